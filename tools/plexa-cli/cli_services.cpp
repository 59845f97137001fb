// plexa-cli's definitions of the library's services.
#include "cli_services.h"

#include <cmath>
#include <cstdarg>

#include "gdl/label_size.h"
#include "gdl/services.h"
#include "vakta/format.h"

// With the application built, a context that carries the viewer's user data
// (plexa-cli render) is served as the viewer's worker serves it: messages
// also go to its message record, progress to its link, icons come from its
// image cache and labels with a font are measured through the calling
// thread's label cache. Every other context keeps plexa-cli's own answers.
#ifdef PLEXA_CLI_WITH_APP
#include "document/user_data.h"
#endif

namespace {

std::vector<plexa_cli_message> &message_list() {
  static std::vector<plexa_cli_message> list;
  return list;
}

const char *level_name(int level) {
  switch (level) {
  case PLEXA_MSG_WARNING: return "warning";
  case PLEXA_MSG_ERROR: return "error";
  case PLEXA_MSG_FATAL: return "fatal";
  default: return "message";
  }
}

} // namespace

const std::vector<plexa_cli_message> &plexa_cli_messages() { return message_list(); }

void plexa_cli_clear_messages() { message_list().clear(); }

void plexa_cli_print_messages(FILE *out) {
  for (const plexa_cli_message &m : message_list()) {
    if (m.line >= 0)
      std::fprintf(out, "%s line %d: %s\n", level_name(m.level), m.line, m.text.c_str());
    else
      std::fprintf(out, "%s: %s\n", level_name(m.level), m.text.c_str());
  }
}

int report_message(plexa_context *ctx, int level, int line, const char *format, ...) {
  plexa_vector_char_t *buffer = plexa_vector_char_new(64);
  std::string text;
  if (buffer && format) {
    va_list args;
    va_start(args, format);
    plexa_vector_char_vprintf(buffer, format, args);
    va_end(args);
    text.assign(plexa_vector_char_table(buffer), static_cast<size_t>(plexa_vector_char_size(buffer)));
  }
  plexa_vector_char_delete(buffer);
#ifdef PLEXA_CLI_WITH_APP
  if (PlexaUserData *ud = plexa_user_data(ctx))
    ud->messages.report(level, line, text);
#else
  (void)ctx;
#endif
  if (level & PLEXA_MSG_ONCE) {
    level &= ~PLEXA_MSG_ONCE;
    for (const plexa_cli_message &m : message_list())
      if (m.text == text)
        return 0;
  }
  message_list().push_back(plexa_cli_message{level, line < 0 ? -1 : line, text});
  return 0;
}

int report_progress(plexa_context *ctx, int percent, int phase) {
#ifdef PLEXA_CLI_WITH_APP
  if (PlexaUserData *ud = plexa_user_data(ctx))
    return !ud->parent || ud->parent->reportProgress(percent, phase) ? 1 : 0;
#else
  (void)ctx, (void)percent, (void)phase;
#endif
  return 1;
}

int layout_finished_hook(plexa_context *) { return 1; }

plexa_bitmap *load_bitmap_for_file(plexa_context *ctx, const char *file_name) {
#ifdef PLEXA_CLI_WITH_APP
  if (PlexaUserData *ud = plexa_user_data(ctx)) {
    const std::string url = ud->parent ? ud->parent->fileURL() : std::string();
    return ud->imageCache.bitmapForFile(file_name, url.empty() ? nullptr : url.c_str());
  }
#else
  (void)ctx, (void)file_name;
#endif
  return nullptr;
}

void measure_label(plexa_context *ctx, const char *label, const char *font, int *width, int *height,
                   int mode) {
#ifdef PLEXA_CLI_WITH_APP
  PlexaUserData *ud = plexa_user_data(ctx);
  if (font && ud) {
    PlexaTextStorage *ts = ud->labelCache().tsForLabel(label, font, 31, 0, 0, ctx);
    double x, y, w, h;
    ts->usedRect(&x, &y, &w, &h);
    *width = static_cast<int>(std::ceil(w));
    *height = static_cast<int>(std::ceil(h));
    if (mode == 0 && ts->hlines() > 0)
      *height = static_cast<int>(*height + std::rint(ts->hlines() * ts->fontsize()));
    return;
  }
#else
  (void)ctx;
#endif
  plexa_label_size(label, width, height, mode);
}
