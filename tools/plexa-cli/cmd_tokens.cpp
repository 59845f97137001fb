// plexa-cli tokens: the scanner's view of a GDL file.
//
//   plexa-cli tokens [--encoding N] FILE
//
// Prints one token a line as "LINE:COLUMN-LINE:COLUMN NAME [VALUE]", up to
// and including the T_ERROR at which the scanner stops (at the end of the
// text, or where it cannot go on), then parses the file and prints the
// parse's messages with level and line. The encoding is that of a byte-order
// mark, else N (a plexa_text_encoding code, 0 automatic by default). Exit
// status 1 when the parse fails.

#include "cli.h"
#include "cli_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "gdl/grammar.hpp"
#include "gdl/reader.h"
#include "gdl/scanner.h"
#include "init/init.h"

namespace {

void print_text(const char *text) {
  if (text == nullptr) {
    std::printf("(null)");
    return;
  }
  std::putchar('"');
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p == '"' || *p == '\\')
      std::printf("\\%c", *p);
    else if (*p == '\n')
      std::printf("\\n");
    else if (*p == '\f')
      std::printf("\\f");
    else if (*p < 0x20 || *p == 0x7F)
      std::printf("\\x%02X", *p);
    else
      std::putchar(*p);
  }
  std::putchar('"');
}

void print_token(int token, const gdl_token_value &value, const gdl_location &at) {
  std::printf("%d:%d-%d:%d %s", at.first_line, at.first_column, at.last_line, at.last_column,
              gdl_token_name(token));
  switch (token) {
  case T_INT:
  case T_NEGATIVE_INT_ZERO:
    std::printf(" %d", value.int_value);
    break;
  case T_RGB_VAL:
    std::printf(" #%06X", static_cast<unsigned>(value.int_value));
    break;
  case T_FLOAT:
  case T_NEGATIVE_FLOAT_ZERO:
    std::printf(" %.17g", value.double_value);
    break;
  case T_STRING:
    std::putchar(' ');
    print_text(value.text_value);
    break;
  default:
    break;
  }
  std::putchar('\n');
}

int run_tokens(int argc, char **argv) {
  int encoding = PLEXA_ENCODING_AUTOMATIC;
  const char *path = nullptr;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--encoding") && i + 1 < argc)
      encoding = std::atoi(argv[++i]);
    else if (!path)
      path = argv[i];
    else
      usage = true;
  }
  if (!path || usage) {
    std::fprintf(stderr, "usage: plexa-cli tokens [--encoding N] FILE\n");
    return 2;
  }
  if (!plexa_init(&argc, &argv)) {
    std::fprintf(stderr, "plexa-cli: failed to initialize libplexa\n");
    return 1;
  }
  char *data = nullptr;
  long size = 0;
  if (!plexa_cli_read_file(path, &data, &size))
    return 1;
  const size_t length = static_cast<size_t>(size);
  plexa_context *scan_ctx = plexa_context_create();
  plexa_context *parse_ctx = plexa_context_create();
  if (!scan_ctx || !parse_ctx) {
    std::fprintf(stderr, "plexa-cli: out of memory\n");
    std::free(data);
    return 1;
  }
  scan_ctx->encoding = plexa_detect_encoding(data, length, encoding);
  if (gdl_scan_start(scan_ctx, path, data, length)) {
    for (;;) {
      gdl_token_value value{};
      gdl_location at{};
      const int token = yylex(&value, &at, scan_ctx);
      print_token(token, value, at);
      if (token == T_ERROR)
        break;
    }
    gdl_scan_finish(scan_ctx);
  }
  // The messages shown are those of the parse, which reads the same text.
  plexa_cli_clear_messages();
  parse_ctx->encoding = plexa_detect_encoding(data, length, encoding);
  const int ok = gdl_parse_buffer(parse_ctx, path, data, length, 0);
  plexa_cli_print_messages(stdout);
  if (!ok)
    std::printf("parse failed\n");
  plexa_context_destroy(scan_ctx);
  plexa_context_destroy(parse_ctx);
  std::free(data);
  return ok ? 0 : 1;
}

} // namespace

PLEXA_CLI_COMMAND("tokens", "tokens [--encoding N] FILE", run_tokens)
