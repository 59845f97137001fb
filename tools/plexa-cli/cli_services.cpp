// plexa-cli's definitions of the library's services.
#include "cli_services.h"

#include <cstdarg>

#include "gdl/label_size.h"
#include "gdl/services.h"
#include "vakta/format.h"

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
  if (level & PLEXA_MSG_ONCE) {
    level &= ~PLEXA_MSG_ONCE;
    for (const plexa_cli_message &m : message_list())
      if (m.text == text)
        return 0;
  }
  message_list().push_back(plexa_cli_message{level, line < 0 ? -1 : line, text});
  return 0;
}

int report_progress(plexa_context *, int, int) { return 1; }

int layout_finished_hook(plexa_context *) { return 1; }

plexa_bitmap *load_bitmap_for_file(plexa_context *, const char *) { return nullptr; }

void measure_label(plexa_context *, const char *label, const char *, int *width, int *height,
                   int mode) {
  plexa_label_size(label, width, height, mode);
}
