// plexa-cli normalize: shows what the library's Unicode normaliser makes of a
// text.
//
//   plexa-cli normalize [--fold] TEXT
//
// Decodes TEXT as UTF-8 (laxly, as label texts and search strings are),
// decomposes it (NFKD on the Unicode 4.1.0 data), with --fold also case-folds
// it, and prints the UTF-8 bytes of the result in hexadecimal, separated by
// spaces, on one line. "normalize --fold Å" prints "61 cc 8a".

#include "cli.h"

#include "vakta/format.h"
#include "vakta/unicode.h"

#include <cstdio>
#include <cstring>

namespace {

int run_normalize(int argc, char **argv) {
  int fold = 0;
  int i = 1;
  if (i < argc && !std::strcmp(argv[i], "--fold")) {
    fold = 1;
    i++;
  }
  if (argc - i != 1) {
    std::fprintf(stderr, "usage: plexa-cli normalize [--fold] TEXT\n");
    return 2;
  }
  plexa_vector_char_t *normal = plexa_vector_char_new_default();
  plexa_vector_char_t *line = plexa_vector_char_new_default();
  if (!normal || !line) {
    std::fprintf(stderr, "plexa-cli: out of memory\n");
    plexa_vector_char_delete(normal);
    plexa_vector_char_delete(line);
    return 1;
  }
  plexa_normalize_utf8(normal, argv[i], 1, fold);
  for (int k = 0; k < plexa_vector_char_size(normal); k++)
    plexa_vector_char_printf(line, k ? " %02x" : "%02x",
                             static_cast<unsigned char>(normal->m_table[k]));
  const char *text = plexa_vector_char_cstr(line);
  std::printf("%s\n", text ? text : "");
  plexa_vector_char_delete(normal);
  plexa_vector_char_delete(line);
  return 0;
}

} // namespace

PLEXA_CLI_COMMAND("normalize", "normalize [--fold] TEXT", run_normalize)
