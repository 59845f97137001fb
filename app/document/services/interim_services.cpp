// The program's definitions of the five services the layout library calls,
// in their least form until the document worker provides them: messages are
// kept in call order (a text already reported is dropped when the library
// asks for it), progress and the end-of-layout hook always answer 1, no icon
// file is loaded, and labels are measured in the library's own fixed cell.
#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include "gdl/label_size.h"
#include "gdl/services.h"
#include "vakta/format.h"

namespace {

struct InterimMessage {
  int level;
  int line;
  std::string text;
};

std::mutex &message_lock() {
  static std::mutex *m = new std::mutex;
  return *m;
}

std::vector<InterimMessage> &message_list() {
  static auto *list = new std::vector<InterimMessage>;
  return *list;
}

} // namespace

int report_message(plexa_context *, int level, int line, const char *format, ...) {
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
  std::lock_guard<std::mutex> guard(message_lock());
  if (level & PLEXA_MSG_ONCE) {
    level &= ~PLEXA_MSG_ONCE;
    for (const InterimMessage &m : message_list())
      if (m.text == text)
        return 0;
  }
  message_list().push_back(InterimMessage{level, line < 0 ? -1 : line, text});
  return 0;
}

int report_progress(plexa_context *, int, int) { return 1; }

int layout_finished_hook(plexa_context *) { return 1; }

plexa_bitmap *load_bitmap_for_file(plexa_context *, const char *) { return nullptr; }

void measure_label(plexa_context *, const char *label, const char *, int *width, int *height, int mode) {
  plexa_label_size(label, width, height, mode);
}
