/*
 * Keeps a document's layout messages under one lock and converts a context's palette and tab stops
 * into floats for drawing. Messages gather in a working list, and readers get an immutable copy
 * once it is published.
 */
#include "document/user_data.h"

#include "gdl/services.h"

PlexaMessageColor plexa_message_color(int level) {
  switch (level & ~PLEXA_MSG_ONCE) {
  case 2: return {0.5f, 0, 0, 1};  // error: dark red
  case 3: return {1.0f, 0, 0, 1};  // fatal: red
  default: return {0, 0, 0.5f, 1}; // dark blue
  }
}

// The published snapshot is left in place, so readers keep the previous messages until the next
// publish.
void PlexaMessageRecord::clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_list.clear();
  m_reported.clear();
}

bool PlexaMessageRecord::report(int level, int line, std::string text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (level & PLEXA_MSG_ONCE) {
    // Only the text is the key: the same words at another line or level are dropped too.
    if (!m_reported.insert(text).second)
      return false;
  }
  PlexaLayoutMessage m;
  m.level = level & ~PLEXA_MSG_ONCE;
  m.line = line < 0 ? -1 : line;
  m.color = plexa_message_color(m.level);
  m.message = std::move(text);
  m_list.push_back(std::move(m));
  return true;
}

std::shared_ptr<const PlexaMessageList> PlexaMessageRecord::publish() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_snapshot = std::make_shared<const PlexaMessageList>(m_list);
  return m_snapshot;
}

std::shared_ptr<const PlexaMessageList> PlexaMessageRecord::snapshot() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_snapshot;
}

PlexaMessageList PlexaMessageRecord::current() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_list;
}

// ctx must not be null. Channels are scaled to 0-1, so 255 becomes 1.0.
void PlexaUserData::fillFromContext(const plexa_context *ctx) {
  for (int i = 0; i < PLEXA_PALETTE_SIZE; ++i) {
    const plexa_color c = ctx->palette[i];
    color[i][0] = static_cast<float>(plexa_color_red(c)) / 255.0f;
    color[i][1] = static_cast<float>(plexa_color_green(c)) / 255.0f;
    color[i][2] = static_cast<float>(plexa_color_blue(c)) / 255.0f;
    color[i][3] = 1.0f;
  }
  // Emptied first, so a second fill replaces the stops instead of adding to them.
  tabstops.clear();
  if (ctx->tab_stops) {
    const int n = plexa_vector_int_size(ctx->tab_stops);
    for (int i = 0; i < n; ++i)
      tabstops.push_back(static_cast<float>(plexa_vector_int_table(ctx->tab_stops)[i]));
  }
}
