// The viewer's definitions of the five services the layout library calls.
// They reach the document through the context's PlexaUserData; a context
// without one (made outside a document, in a test or a tool) gets the
// library's own fixed-cell measuring, no icons and no progress link.
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <string>

#include "document/text_system.h"
#include "document/user_data.h"
#include "gdl/label_size.h"
#include "gdl/services.h"
#include "vakta/format.h"

int report_message(plexa_context *ctx, int level, int line, const char *format, ...) {
  PlexaUserData *ud = plexa_user_data(ctx);
  if (!ud || !format)
    return 0;
  std::string text;
  if (plexa_vector_char_t *buffer = plexa_vector_char_new(64)) {
    va_list args;
    va_start(args, format);
    plexa_vector_char_vprintf(buffer, format, args);
    va_end(args);
    text.assign(plexa_vector_char_table(buffer), static_cast<size_t>(plexa_vector_char_size(buffer)));
    plexa_vector_char_delete(buffer);
  }
  ud->messages.report(level, line, std::move(text));
  return 0;
}

int report_progress(plexa_context *ctx, int percent, int phase) {
  PlexaUserData *ud = plexa_user_data(ctx);
  if (!ud || !ud->parent)
    return 1;
  return ud->parent->reportProgress(percent, phase) ? 1 : 0;
}

int layout_finished_hook(plexa_context *) { return 1; }

plexa_bitmap *load_bitmap_for_file(plexa_context *ctx, const char *file_name) {
  PlexaUserData *ud = plexa_user_data(ctx);
  if (!ud)
    return nullptr;
  const std::string url = ud->parent ? ud->parent->fileURL() : std::string();
  return ud->imageCache.bitmapForFile(file_name, url.empty() ? nullptr : url.c_str());
}

void measure_label(plexa_context *ctx, const char *label, const char *font, int *width, int *height,
                   int mode) {
  PlexaUserData *ud = plexa_user_data(ctx);
  if (!font || !ud) {
    plexa_label_size(label, width, height, mode);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  // Colour 31 is the named colour black; measuring ignores colours anyway,
  // and one colour keeps one slot per label.
  PlexaTextStorage *ts = ud->labelCache().tsForLabel(label, font, 31, 0, 0, ctx);
  double x, y, w, h;
  ts->usedRect(&x, &y, &w, &h);
  *width = static_cast<int>(std::ceil(w));
  *height = static_cast<int>(std::ceil(h));
  if (mode == 0 && ts->hlines() > 0)
    *height = static_cast<int>(*height + std::rint(ts->hlines() * ts->fontsize()));
  ud->measureNanos += std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
  ++ud->measureCalls;
}
