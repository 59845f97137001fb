// Plain-text forms of labels: first line, preformatted block, the text form
// with limit, ellipsis, folding, symbol words and escape modes.

#include "gdl/label_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gdl/containers.h"
#include "gdl/context.h"
#include "vakta/vakta.h"

namespace {

// The label in a heap block of exactly its size: the sanitizer build catches
// a read past the terminating NUL.
struct ExactLabel {
  // The extra byte is for the NUL, which c_str() supplies and memcpy copies along with the text.
  explicit ExactLabel(const std::string &s) : p(static_cast<char *>(std::malloc(s.size() + 1))) {
    std::memcpy(p, s.c_str(), s.size() + 1);
  }
  ~ExactLabel() { std::free(p); }
  // The object owns its block, so a copy would free the same pointer twice.
  ExactLabel(const ExactLabel &) = delete;
  ExactLabel &operator=(const ExactLabel &) = delete;
  char *p;
};

// Takes the length from the entry count, so the buffer needs no terminating NUL and a NUL inside
// it would show up in the comparison.
std::string text_of(plexa_vector_char_t *v) {
  return std::string(v->m_table, v->m_table + v->m_nentries);
}

// The defaults ask for the plain form: limit -1 means no limit, and append 0 empties the buffer
// first. Append 1 keeps the old text and puts a space between if needed, 2 keeps it without a
// space. Mode 1 writes C escapes; mode 2 and above writes HTML escapes.
struct TextOptions {
  int limit = -1;
  int append = 0;
  int ellipsis = 0;
  int fold = 0;
  int case_fold = 0;
  int words = 0;
  int mode = 0;
};

// Fills the buffer with the earlier text before the call. The returned count must be the size of
// the whole buffer, not of the added part: "b" appended to "a" with a space returns 3.
std::string to_text(const std::string &label, const TextOptions &o,
                    const std::string &before = "") {
  ExactLabel copy(label);
  plexa_vector_char_t *out = plexa_vector_char_new_default();
  plexa_vector_char_append_bytes(out, before.data(), static_cast<int>(before.size()));
  const int n = plexa_label_to_text(copy.p, o.limit, o.append, o.ellipsis, o.fold, o.case_fold,
                                    o.words, o.mode, out);
  std::string s = text_of(out);
  EXPECT_EQ(n, static_cast<int>(s.size()));
  plexa_vector_char_delete(out);
  return s;
}

// The buffer starts with "old", so each use also checks that the block replaces earlier content
// instead of being appended to it.
std::string to_pre(const std::string &label) {
  ExactLabel copy(label);
  plexa_vector_char_t *out = plexa_vector_char_new_default();
  plexa_vector_char_append_cstr(out, "old");
  const int n = plexa_label_to_pre(copy.p, out);
  std::string s = text_of(out);
  EXPECT_EQ(n, static_cast<int>(s.size()));
  plexa_vector_char_delete(out);
  return s;
}

const std::string kBold = "\fB";
const std::string kRule = "\f-";
const std::string kColorIndex = "\f\xc2\x8c";
// Seven bytes: the form feed and two characters of three bytes each. The tests cut it with substr
// to end a label inside the first or the second character.
const std::string kColorRgb = "\f\xe1\x9f\xb8\xe0\xa0\x80";

class LabelText : public ::testing::Test {
protected:
  // Runs once, before the first context is created; each test then gets a context of its own from
  // SetUp.
  static void SetUpTestSuite() {
    vakta_init(nullptr, nullptr);
    plexa_init_zero_elements();
    ASSERT_EQ(plexa_init_defaults(), 1);
  }
  void SetUp() override {
    ctx = plexa_context_create();
    ASSERT_NE(ctx, nullptr);
  }
  void TearDown() override { plexa_context_destroy(ctx); }
  plexa_context *ctx = nullptr;
};

TEST_F(LabelText, FirstLine) {
  const char *one = plexa_symtab_intern(ctx, "one line");
  // Without a line feed there is nothing to cut, so the result is the argument. Otherwise the
  // first line is interned, which is why comparing pointers with a second intern of "a" works
  // below.
  EXPECT_EQ(plexa_label_first_line(ctx, one), one); // the label pointer itself
  const char *first = plexa_label_first_line(ctx, "a\nb");
  EXPECT_STREQ(first, "a");
  EXPECT_EQ(first, plexa_symtab_intern(ctx, "a")); // interned
  EXPECT_STREQ(plexa_label_first_line(ctx, "\nb"), "");
  EXPECT_EQ(plexa_label_first_line(ctx, nullptr), nullptr);
}

TEST_F(LabelText, PreformattedBlock) {
  EXPECT_EQ(to_pre(""), "");
  // The bell, vertical tab and carriage return each become one space, while tab and line feed
  // stay. Angle brackets are not escaped here, and the two-byte character is not decomposed.
  EXPECT_EQ(to_pre("a<b>\a\v\r\tc\n\xc3\xa9"), "<pre>a<b>   \tc\n\xc3\xa9</pre>");
  // A rule vanishes in this form, whereas the text form turns it into a line feed.
  EXPECT_EQ(to_pre(kBold + "x" + kColorIndex + "y" + kColorRgb + "z" + kRule + "w"),
            "<pre>xyzw</pre>");
  // An escape that the end of the text cuts short ends the text.
  EXPECT_EQ(to_pre("ab\f"), "<pre>ab</pre>");
  EXPECT_EQ(to_pre("ab" + kColorRgb.substr(0, 5)), "<pre>ab</pre>");

  plexa_vector_char_t *out = plexa_vector_char_new_default();
  plexa_vector_char_append_cstr(out, "old");
  // A null label still empties the buffer, but writes no pre tags, just as an empty label does.
  EXPECT_EQ(plexa_label_to_pre(nullptr, out), 0);
  EXPECT_EQ(out->m_nentries, 0u);
  plexa_vector_char_delete(out);
}

struct TextCase {
  const char *name;
  std::string label;
  TextOptions options;
  std::string want;
  std::string before = "";
};

TEST_F(LabelText, TextForms) {
  // The ellipsis appears as soon as the limit is reached, even if nothing follows: "abc" with
  // limit 3 gives "abc...", "ab" stays as it is.
  TextOptions limit3;
  limit3.limit = 3;
  limit3.ellipsis = 1;
  TextOptions fold;
  fold.fold = 1;
  TextOptions c_mode;
  c_mode.mode = 1;
  TextOptions html_mode;
  html_mode.mode = 2;
  TextOptions words;
  words.words = 1;
  TextOptions words_fold = words;
  words_fold.fold = 1;
  TextOptions append;
  append.append = 1;
  // The limit covers only what this call adds. With "a" in the buffer, the separating space, b and
  // c use up the 3, giving "a bc...".
  TextOptions append_limit = append;
  append_limit.limit = 3;
  append_limit.ellipsis = 1;
  TextOptions append_plain;
  append_plain.append = 2;
  TextOptions case_fold;
  case_fold.case_fold = 1;

  // Symbol words bring a trailing space, which folding merges with a blank that follows. Both
  // escape modes put a backslash before a double quote, but only HTML mode drops no angle bracket
  // unescaped. In the last case the lead byte e2 takes a (61) and b (62) as continuation bytes:
  // 2000 + 21 shifted left by 6 + 22, all hexadecimal, is 2862.
  const TextCase cases[] = {
      {"plain", "abc", {}, "abc"},
      {"escapes dropped", kBold + "ab" + kColorIndex + "c" + kColorRgb, {}, "abc"},
      {"rule becomes a line feed", "a" + kRule + "b", {}, "a\nb"},
      {"limit with ellipsis", "abcdef", limit3, "abc..."},
      {"limit reached exactly", "abc", limit3, "abc..."},
      {"limit not reached", "ab", limit3, "ab"},
      {"escapes do not count", kBold + "ab" + kBold + "cd", limit3, "abc..."},
      {"fold", "  a \t\n b  ", fold, "a b"},
      {"fold a rule", "a" + kRule + "b", fold, "a b"},
      {"fold only blanks", " \t\n", fold, ""},
      {"no fold keeps controls", "a\tb", {}, "a\tb"},
      {"C escapes", "a\"b\a\b\t\n\v\r\x01<>", c_mode, "a\\\"b\\a\\b\\t\\n\\v\\r<>"},
      {"HTML escapes", "<a\"b>\x1f", html_mode, "&lt;a\\\"b&gt;"},
      {"mode above 2 escapes like HTML", "<", {.mode = 5}, "&lt;"},
      {"symbol words", "\xe2\x8a\xa4x\xe2\x8a\xa5", words, "top x bot "},
      {"symbol words folded", "a \xe2\x8a\xa4 b", words_fold, "a top b"},
      {"symbols without words", "\xe2\x8a\xa4", {}, "\xe2\x8a\xa4"},
      {"append puts a space", "b", append, "a b", "a"},
      {"append after a space", "b", append, "a b", "a "},
      {"append to nothing", "b", append, "b", ""},
      {"appended space counts", "bcdef", append_limit, "a bc...", "a"},
      {"append without space", "b", append_plain, "ab", "a"},
      {"decomposed", "\xc3\x85", {}, "A\xcc\x8a"},
      {"case folded", "\xc3\x85SS", case_fold, "a\xcc\x8ass"},
      {"cut inside a character", "ab\xe2\x82", {}, "ab"},
      {"cut inside a colour", "ab" + kColorIndex.substr(0, 2), {}, "ab"},
      {"cut after the form feed", "ab\f", {}, "ab"},
      {"lead byte takes what follows",
       "\xe2"
       "ab",
       {},
       "\xe2\xa1\xa2"}, // U+2862
  };
  for (const TextCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_text(c.label, c.options, c.before), c.want);
  }
}

TEST_F(LabelText, EmptyLabelKeepsOrEmptiesTheBuffer) {
  EXPECT_EQ(to_text("", {}, "old"), "");
  TextOptions append;
  append.append = 1;
  EXPECT_EQ(to_text("", append, "old"), "old");
  plexa_vector_char_t *out = plexa_vector_char_new_default();
  plexa_vector_char_append_cstr(out, "old");
  // With append set, a null label leaves "old" in place and returns its length, 3.
  EXPECT_EQ(plexa_label_to_text(nullptr, -1, 1, 0, 0, 0, 0, 0, out), 3);
  plexa_vector_char_delete(out);
}

TEST_F(LabelText, StaticBufferPerThread) {
  // The arguments after the label are fold, case fold and escape mode. This result is compared
  // before the next call on this thread, since the buffer is shared by calls of one thread.
  const char *a = plexa_label_to_text_static("  x\ty  ", 1, 0, 0);
  EXPECT_STREQ(a, "x y");
  EXPECT_STREQ(plexa_label_to_text_static("<t>", 1, 0, 2), "&lt;t&gt;");
  EXPECT_STREQ(plexa_label_to_text_static(nullptr, 1, 0, 2), "");
  std::string other;
  // The text is copied into a string inside the thread, because the buffer belongs to that thread.
  // The join must come before other is read; checking mine after it shows that the second thread
  // left this thread's buffer alone.
  std::thread t([&] { other = plexa_label_to_text_static("other \"thread\"", 0, 1, 1); });
  const char *mine = plexa_label_to_text_static("MINE", 0, 1, 0);
  t.join();
  EXPECT_STREQ(mine, "mine");
  EXPECT_EQ(other, "other \\\"thread\\\"");
}

// Random markup through every reader: each label sits in a block of exactly
// its size, so the sanitizer build catches any read past its end.
TEST_F(LabelText, RandomMarkupStaysInsideItsString) {
  // A fixed seed makes the generator give the same number sequence in each run, so a failing label
  // can be produced again.
  std::mt19937 rng(7151);
  const std::vector<std::string> pieces = {"a",
                                           "Z",
                                           " ",
                                           "\t",
                                           "\n",
                                           "\a",
                                           "\r",
                                           "\v",
                                           "\b",
                                           "\"",
                                           "<",
                                           kBold,
                                           "\fI",
                                           kRule,
                                           kColorIndex,
                                           kColorRgb,
                                           "\f",
                                           "\f\xc2",
                                           "\f\xe1",
                                           "\f\xe1\x9f\xb8",
                                           "\xc3",
                                           "\xe2",
                                           "\xe2\x82",
                                           "\xf0",
                                           "\xf0\x9f\x98",
                                           "\xcc\x81",
                                           "\xc3\xa9",
                                           "\xe2\x8a\xa4",
                                           "\xff",
                                           "\x80"};
  plexa_vector_char_t *out = plexa_vector_char_new_default();
  for (int round = 0; round < 3000; ++round) {
    std::string label;
    const int n = static_cast<int>(rng() % 12);
    // Pieces are joined without regard to their meaning, so a cut escape or lead byte can run into
    // the bytes of the next piece as well as into the NUL. With n at 0 the label is empty.
    for (int i = 0; i < n; ++i)
      label += pieces[rng() % pieces.size()];
    ExactLabel copy(label);
    // Ranges from -1, no limit, to 6, so a limit of 0 is covered too.
    const int limit = static_cast<int>(rng() % 8) - 1;
    plexa_label_to_text(copy.p, limit, static_cast<int>(rng() % 3), 1, static_cast<int>(rng() % 2),
                        static_cast<int>(rng() % 2), 1, static_cast<int>(rng() % 3), out);
    // Replaces the content of the shared buffer, so text from the append modes cannot pile up over
    // the rounds; the next append starts behind this block.
    plexa_label_to_pre(copy.p, out);
    // The result can be copy.p itself when the label has no line feed, so the copy has to live
    // until the checks below are done.
    const char *first = plexa_label_first_line(ctx, copy.p);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::strchr(first, '\n'), nullptr);
  }
  plexa_vector_char_delete(out);
}

} // namespace
