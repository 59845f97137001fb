// Helpers of the reader tests: a fresh context per text, token listings and
// tree listings as strings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdl/context.h"
#include "gdl/reader.h"
#include "gdl/records.h"
#include "gdl/scanner.h"
#include "gdl/stree.h"
#include "support/library.h"
#include "support/services.h"
#include "vakta/format.h"

namespace reader_test {

// A context that goes away with the holder.
struct context {
  plexa_context *ctx = nullptr;
  context() {
    EXPECT_TRUE(plexa_test::init_contexts());
    ctx = plexa_context_create();
    EXPECT_NE(ctx, nullptr);
  }
  ~context() {
    if (ctx != nullptr)
      plexa_context_destroy(ctx);
  }
  context(const context &) = delete;
  context &operator=(const context &) = delete;
};

// One token as "line:column NAME value" (value only for valued tokens).
inline std::string describe(int token, const gdl_token_value &value, const gdl_location &at) {
  std::string s = std::to_string(at.first_line) + ":" + std::to_string(at.first_column) + " " +
                  gdl_token_name(token);
  const std::string name = gdl_token_name(token);
  if (name == "T_INT" || name == "T_NEGATIVE_INT_ZERO" || name == "T_RGB_VAL") {
    s += " " + std::to_string(value.int_value);
  } else if (name == "T_FLOAT" || name == "T_NEGATIVE_FLOAT_ZERO") {
    char text[64];
    snprintf(text, sizeof text, " %g", value.double_value);
    s += text;
  } else if (name == "T_STRING") {
    s += value.text_value != nullptr ? " \"" + std::string(value.text_value) + "\"" : " (null)";
  }
  return s;
}

// The tokens of a text up to and including the first T_ERROR (at most
// `limit`), read with yylex from a scanner started on the text.
inline std::vector<std::string> scan(plexa_context *ctx, const std::string &text,
                                     int encoding = PLEXA_ENCODING_UTF8, int limit = 1000) {
  std::vector<std::string> tokens;
  ctx->encoding = encoding;
  if (!gdl_scan_start(ctx, "f.gdl", text.data(), text.size()))
    return tokens;
  for (int i = 0; i < limit; ++i) {
    gdl_token_value value{};
    gdl_location at{};
    const int token = yylex(&value, &at, ctx);
    tokens.push_back(describe(token, value, at));
    if (std::string(gdl_token_name(token)) == "T_ERROR")
      break;
  }
  gdl_scan_finish(ctx);
  return tokens;
}

inline std::string tree_text(const plexa_context *ctx, const gdl_stree_node *node) {
  plexa_vector_char_t *out = plexa_vector_char_new(256);
  gdl_stree_print(ctx, node, out);
  std::string s(plexa_vector_char_table(out), static_cast<size_t>(plexa_vector_char_size(out)));
  plexa_vector_char_delete(out);
  return s;
}

// The texts of the recorded messages as "level:line text".
inline std::vector<std::string> message_texts() {
  std::vector<std::string> texts;
  for (const plexa_test::message &m : plexa_test::messages())
    texts.push_back(std::to_string(m.level) + ":" + std::to_string(m.line) + " " + m.text);
  return texts;
}

} // namespace reader_test
