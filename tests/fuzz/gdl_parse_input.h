// One fuzz input for the GDL reader, shared by the libFuzzer target and the
// corpus replay test.
//
// Input layout: the first byte selects the text encoding (its value mod 7,
// plexa_text_encoding) and, with bit 3 set, switches line markers off; the
// remaining bytes are the text. The text is parsed into a fresh context and,
// when the parse succeeds, the syntax tree is walked and listed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gdl/context.h"
#include "gdl/reader.h"
#include "gdl/stree.h"
#include "support/library.h"
#include "support/services.h"

namespace plexa_fuzz {

// Answers the parse result (1 accepted, 0 rejected), -1 when no context
// could be made.
inline int parse_input(const uint8_t *data, size_t size) {
  if (!plexa_test::init_contexts())
    return -1;
  plexa_test::clear_messages();
  plexa_context *ctx = plexa_context_create();
  if (ctx == nullptr)
    return -1;
  int encoding = PLEXA_ENCODING_UTF8;
  int ignore_line_markers = 0;
  if (size > 0) {
    encoding = data[0] % 7;
    ignore_line_markers = (data[0] & 0x08) != 0;
    ++data;
    --size;
  }
  ctx->encoding = encoding;
  const int ok = gdl_parse_buffer(ctx, "fuzz.gdl", data, size, ignore_line_markers);
  if (ok) {
    plexa_vector_char_t *out = plexa_vector_char_new(1024);
    if (out != nullptr) {
      gdl_stree_print(ctx, ctx->tree_root, out);
      plexa_vector_char_delete(out);
    }
  }
  plexa_context_destroy(ctx);
  plexa_test::clear_messages();
  return ok;
}

} // namespace plexa_fuzz
