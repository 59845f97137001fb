// The GDL reader: a whole GDL text to the context's syntax tree.
//
// The text is decoded in the context's encoding (gdl/decoder.h), scanned
// (gdl/scanner.h) and parsed by the LALR(1) grammar of gdl/grammar.y into
// gdl_stree_node records (gdl/stree.h) held by the context; graph building
// starts from ctx->tree_root. A malformed text gives exactly one parse-error
// message (file, line and column) and the parse fails. Several contexts may
// be parsed at the same time on different threads.
#pragma once

#include <cstddef>

struct plexa_context;

// The reader's step of the library start-up. The tables are constant data;
// answers 1.
int gdl_reader_init(void);

// Parses the whole text of `length` bytes (borrowed for the call) in the
// encoding already stored in ctx->encoding. file_name is interned and names
// the text in messages; with ignore_line_markers set, '#' lines never change
// the reported line or file. Answers 1 when the top graph was accepted
// (ctx->tree_root is then its node), 0 otherwise (a syntax error, no memory,
// nesting beyond the parser's 10000-entry stacks, a text over 2 GiB).
int gdl_parse_buffer(plexa_context *ctx, const char *file_name, const void *buffer, size_t length,
                     int ignore_line_markers);

// Points the scanner at a text without parsing it (what gdl_parse_buffer does
// first): position 1/0, both file names, the buffer. 0 when the text is over
// 2 GiB (reported) or the file name cannot be interned. gdl_scan_finish lets
// go of the buffer again. For tools and tests that read tokens with yylex.
int gdl_scan_start(plexa_context *ctx, const char *file_name, const void *buffer, size_t length);
void gdl_scan_finish(plexa_context *ctx);

// The parser generated from gdl/grammar.y: 0 when the text was accepted, 1
// after a syntax error or for lack of memory, 2 when its stacks would exceed
// 10000 entries.
int yyparse(plexa_context *ctx);

// The grammar's name of a token number ("T_GRAPH", "':'"); "?" for none.
const char *gdl_token_name(int token);
