// Helpers of the document tests: the library started once, contexts with
// the application's record, graphs loaded from text.
#pragma once

#include <memory>
#include <string>

#include "document/user_data.h"
#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"

inline void start_library() {
  static const int ok = plexa_init(nullptr, nullptr);
  (void)ok;
}

// A context with its PlexaUserData, destroyed in the right order.
struct TestContext {
  explicit TestContext(PlexaTextSettings settings = PlexaTextSettings(),
                       std::string icon_path = "~/") {
    start_library();
    ctx = plexa_context_create();
    ud = std::make_unique<PlexaUserData>(settings, std::move(icon_path));
    if (ctx)
      ctx->user_data = ud.get();
  }
  ~TestContext() {
    if (ctx)
      plexa_context_destroy(ctx);
  }
  TestContext(const TestContext &) = delete;
  TestContext &operator=(const TestContext &) = delete;

  // Loads the GDL text; answers the library's result.
  int load(const std::string &text, const char *file = "test.gdl") {
    return plexa_load_buffer(ctx, file, text.data(), text.size(), PLEXA_ENCODING_UTF8);
  }

  plexa_context *ctx = nullptr;
  std::unique_ptr<PlexaUserData> ud;
};

// UTF-8 of a UTF-16 text, for readable expectations.
inline std::string utf8_of(const std::u16string &s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size())
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}
