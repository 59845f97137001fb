// The parse entry of the GDL reader.
#include "gdl/reader.h"

#include <climits>

#include "gdl/context.h"
#include "gdl/scanner.h"
#include "gdl/services.h"

// Runs one parse over a borrowed text: the scan state is reset, the parser fills the context, and
// the buffer is released whether or not parsing succeeded.
int gdl_reader_init(void) { return 1; }

int gdl_scan_start(plexa_context *ctx, const char *file_name, const void *buffer, size_t length) {
  ctx->source_column = 0;
  ctx->source_line = 1;
  const char *file = plexa_symtab_intern(ctx, file_name != nullptr ? file_name : "");
  ctx->current_file = file;
  ctx->main_file = file;
  ctx->buffer = nullptr;
  ctx->buffer_position = 0;
  ctx->buffer_length = 0;
  ctx->lookahead = -1;
  plexa_vector_char_clear_noshrink(ctx->token_text);
  // A length of exactly INT_MAX still passes. This check precedes the null test on the interned
  // name, hence the fallback in the message.
  if (length > static_cast<size_t>(INT_MAX)) {
    // Positions in the text are ints.
    report_message(ctx, PLEXA_MSG_FATAL, -1, "File '%s' is too large to be read.",
                   file != nullptr ? file : "");
    return 0;
  }
  if (file == nullptr)
    return 0;
  // A null buffer is accepted as an empty text; its length is ignored.
  if (buffer != nullptr) {
    ctx->buffer = static_cast<const unsigned char *>(buffer);
    ctx->buffer_length = static_cast<int>(length);
  }
  return 1;
}

void gdl_scan_finish(plexa_context *ctx) {
  // The bytes are only borrowed.
  ctx->buffer = nullptr;
  ctx->buffer_length = 0;
  ctx->buffer_position = 0;
}

int gdl_parse_buffer(plexa_context *ctx, const char *file_name, const void *buffer, size_t length,
                     int ignore_line_markers) {
  if (!gdl_scan_start(ctx, file_name, buffer, length))
    return 0;
  // Lists left open by an earlier failed parse belong to no tree.
  plexa_vstreep_clear_noshrink(ctx->list_stack);
  plexa_vector_int_clear_noshrink(ctx->list_counts);
  ctx->tree_root = nullptr;
  gdl_set_ignore_line_markers(ignore_line_markers);
  const int result = yyparse(ctx);
  // The setting would otherwise outlast this parse. The result is tested only afterwards, so
  // failures reset it too.
  gdl_set_ignore_line_markers(0);
  gdl_scan_finish(ctx);
  if (result != 0)
    return 0;
  plexa_vector_char_clear_noshrink(ctx->token_text);
  return 1;
}
