// plexa-cli tree: the syntax tree the parser builds from a GDL file.
//
//   plexa-cli tree [--encoding N] [--no-line-markers] FILE
//
// Prints the tree one node a line, indented two spaces per level:
// constructor name, source line and value ("-" stands for an empty slot,
// the end of a chain), then the reported messages with level and line. The
// encoding is that of a byte-order mark, else N (a plexa_text_encoding code,
// 0 automatic by default). Exit status 1 when the parse fails.

#include "cli.h"
#include "cli_input.h"
#include "cli_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "gdl/reader.h"
#include "gdl/stree.h"
#include "init/init.h"

namespace {

int run_tree(int argc, char **argv) {
  int encoding = PLEXA_ENCODING_AUTOMATIC;
  int ignore_line_markers = 0;
  const char *path = nullptr;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--encoding") && i + 1 < argc)
      encoding = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--no-line-markers"))
      ignore_line_markers = 1;
    else if (!path)
      path = argv[i];
    else
      usage = true;
  }
  if (!path || usage) {
    std::fprintf(stderr, "usage: plexa-cli tree [--encoding N] [--no-line-markers] FILE\n");
    return 2;
  }
  plexa_cli_input in;
  if (!plexa_cli_open(&argc, &argv, path, &in))
    return 1;
  plexa_context *ctx = in.ctx;
  const size_t length = static_cast<size_t>(in.size);
  ctx->encoding = plexa_detect_encoding(in.data, length, encoding);
  const int ok = gdl_parse_buffer(ctx, path, in.data, length, ignore_line_markers);
  if (ok) {
    plexa_vector_char_t *out = plexa_vector_char_new(4096);
    if (out) {
      gdl_stree_print(ctx, ctx->tree_root, out);
      plexa_cli_write(out, stdout);
      plexa_vector_char_delete(out);
    }
  }
  plexa_cli_print_messages(stdout);
  if (!ok)
    std::printf("parse failed\n");
  return ok ? 0 : 1;
}

} // namespace

PLEXA_CLI_COMMAND("tree", "tree [--encoding N] [--no-line-markers] FILE", run_tree)
