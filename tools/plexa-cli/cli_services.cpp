// plexa-cli's definitions of the library's services.
#include "cli_services.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <thread>

#include "gdl/context.h"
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

// The progress display: where it goes, the last phase and percent
// reported, and the line last written (to write only what changed). A
// ticker thread rewrites the line every second, so that the seconds go on
// counting through a long step that reports nothing; the library's reports
// come from the main thread.
struct progress_display {
  FILE *out = nullptr;
  int phase = -1;
  int percent = -1;
  std::chrono::steady_clock::time_point start;
  std::string shown;
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;
  std::thread ticker;
};

progress_display &display() {
  static progress_display d;
  return d;
}

const char *phase_name(int phase) {
  switch (phase) {
  case PLEXA_PHASE_LOAD: return "reading";
  case PLEXA_PHASE_BUILD: return "building the graph";
  case PLEXA_PHASE_FOLDING: return "folding";
  case PLEXA_PHASE_VISIBLE_GRAPH: return "visible graph";
  case PLEXA_PHASE_GRAPHS: return "subgraphs";
  case PLEXA_PHASE_LEVELS: return "levels";
  case PLEXA_PHASE_CROSSINGS: return "crossings";
  case PLEXA_PHASE_COORDINATES: return "coordinates";
  case PLEXA_PHASE_EDGES: return "edges";
  case PLEXA_PHASE_TREE: return "tree layout";
  case PLEXA_PHASE_DONE: return "done";
  default: return "working";
  }
}

// Writes the line when it changed; the display's lock is held.
void show_locked(progress_display &d) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - d.start).count();
  const std::string text = plexa_cli_progress_text(d.phase, d.percent, seconds);
  if (text == d.shown)
    return;
  d.shown = text;
  // Back to the start of the line, the text, the rest of the line cleared.
  std::fprintf(d.out, "\r%s\033[K", text.c_str());
  std::fflush(d.out);
}

void show(int phase, int percent) {
  progress_display &d = display();
  std::lock_guard<std::mutex> hold(d.lock);
  if (phase >= 0)
    d.phase = phase;
  if (percent >= 0)
    d.percent = percent;
  show_locked(d);
}

void tick() {
  progress_display &d = display();
  std::unique_lock<std::mutex> hold(d.lock);
  while (!d.wake.wait_for(hold, std::chrono::seconds(1), [&] { return d.stop; }))
    if (d.phase >= 0)
      show_locked(d);
}

} // namespace

std::string plexa_cli_progress_text(int phase, int percent, double seconds) {
  char text[128];
  if (percent >= 0)
    std::snprintf(text, sizeof text, "layout: %s %d%% (%.0f s)", phase_name(phase), percent, seconds);
  else
    std::snprintf(text, sizeof text, "layout: %s (%.0f s)", phase_name(phase), seconds);
  return text;
}

void plexa_cli_show_progress(FILE *out) {
  plexa_cli_end_progress();
  progress_display &d = display();
  std::lock_guard<std::mutex> hold(d.lock);
  d.out = out;
  d.phase = d.percent = -1;
  d.shown.clear();
  d.stop = false;
  d.start = std::chrono::steady_clock::now();
  if (out)
    d.ticker = std::thread(tick);
}

void plexa_cli_end_progress() {
  progress_display &d = display();
  {
    std::lock_guard<std::mutex> hold(d.lock);
    d.stop = true;
  }
  d.wake.notify_all();
  if (d.ticker.joinable())
    d.ticker.join();
  std::lock_guard<std::mutex> hold(d.lock);
  if (d.out && !d.shown.empty()) {
    std::fprintf(d.out, "\r\033[K");
    std::fflush(d.out);
  }
  d.out = nullptr;
  d.shown.clear();
}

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
  (void)ctx;
#endif
  if (display().out)
    show(phase, percent);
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
  (void)ctx, (void)font;
#endif
  plexa_label_size(label, width, height, mode);
}
