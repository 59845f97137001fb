// The clipboard forms of a copied label: composed plain text and RTF.
#include <gtest/gtest.h>

#include "app/document/document_test_support.h"
#include "document/text_storage.h"
#include "document/text_system.h"
#include "shell/label_clipboard.h"

namespace {

TEST(LabelCopy, PlainTextIsComposedValidUtf8) {
  EXPECT_EQ(PlexaClipboardPlainText("e\xCC\x81t\xC3\xA9"), "\xC3\xA9t\xC3\xA9"); // e + acute -> é
  EXPECT_EQ(PlexaClipboardPlainText(""), "");
  std::string long_label(300, 'x');
  EXPECT_EQ(PlexaClipboardPlainText(long_label), long_label); // no limit, no ellipsis
  // A stray byte becomes the replacement character rather than bad UTF-8.
  std::string fixed = PlexaClipboardPlainText("a\xFF" "b");
  EXPECT_TRUE(g_utf8_validate(fixed.c_str(), -1, nullptr));
  // The literal is split before the b because a hex escape would otherwise take it as one more
  // digit.
  EXPECT_EQ(fixed, "a\xEF\xBF\xBD" "b");
}

TEST(LabelCopy, RtfRunsTablesAndEscapes) {
  std::vector<PlexaRtfRun> runs(3);
  runs[0] = {"if {a\\b}\n\tx", "DejaVu Sans", 12, PlexaColor{0, 0, 0, 1}, false, false, false};
  runs[1] = {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "DejaVu Sans", 10.5, PlexaColor{1, 0, 0, 1}, true, true, true};
  runs[2] = {"z\x01", "Mono;{x}", 9, PlexaColor{0, 0, 0, 1}, false, false, true};
  std::string rtf = PlexaRtfFromRuns(runs);
  // Sizes are in half points, so 12 gives fs24 and 10.5 gives fs21. Equal fonts and colours share
  // one table entry: the third run reuses cf1. The semicolon in the font name is dropped since it
  // ends a table entry, and the control byte after z is dropped too. The emoji U+1F600 is written
  // as its surrogates D83D and DE00, as signed 16-bit numbers: 55357 - 65536 = -10179 and 56832 -
  // 65536 = -8704.
  EXPECT_EQ(rtf,
            "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n"
            "{\\fonttbl{\\f0\\fnil DejaVu Sans;}{\\f1\\fnil Mono\\{x\\};}}\n"
            "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\n"
            "\\plain\\f0\\fs24\\cf1 if \\{a\\\\b\\}\\par\n\\tab x"
            "\\plain\\f0\\fs21\\cf2\\b\\i\\ul \\u233?\\u8364?\\u-10179?\\u-8704?"
            "\\plain\\f1\\fs18\\cf1\\ul z}");
  // Braces balance: every group the writer opens it closes.
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      // Skipping the character after a backslash keeps escaped braces, which are text, out of the
      // count.
      ++i;
      continue;
    }
    depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
    // A negative depth would mean a group closed before it was opened, which the final total alone
    // could hide.
    EXPECT_GE(depth, 0);
  }
  EXPECT_EQ(depth, 0);
  // Nothing but ASCII in the document.
  for (char c : rtf)
    EXPECT_LT(static_cast<unsigned char>(c), 0x80);

  // Without runs the result is still a complete RTF group, not an empty string.
  std::string empty = PlexaRtfFromRuns({});
  EXPECT_EQ(empty.rfind("{\\rtf1", 0), 0u);
  EXPECT_EQ(empty.back(), '}');
}

TEST(LabelCopy, RunsOfALabelStorage) {
  TestContext tc;
  PlexaTextSystem system{tc.ud->labelCaches.settings()};
  // Plain "ab", bold "cd", a rule, underlined "ef"; label colour 0 (white).
  std::unique_ptr<PlexaTextStorage> ts(PlexaTextStorage::configure(
      system, nullptr, "ab\fBcd\fn\f-\fuef", "DejaVu Sans", 0, 0, 0, tc.ctx));
  ASSERT_TRUE(ts);
  std::vector<PlexaRtfRun> runs = PlexaRtfRunsOfStorage(*ts);
  std::string text;
  for (const PlexaRtfRun &r : runs)
    text += r.text;
  // The rule leaves only a line break in the copied text, and the format codes leave nothing.
  EXPECT_EQ(text, "abcd\nef");
  // Only a minimum is fixed, as the line break may form a run of its own; the underlined text is
  // therefore looked up from the back.
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "ab");
  EXPECT_FALSE(runs[0].bold);
  EXPECT_EQ(runs[1].text, "cd");
  EXPECT_TRUE(runs[1].bold);
  EXPECT_TRUE(runs.back().underline);
  EXPECT_EQ(runs.back().text, "ef");
  EXPECT_EQ(runs[0].family, "DejaVu Sans");
  EXPECT_FLOAT_EQ(runs[0].size, ts->fontsize());
  plexa_color own = ts->labelColor();
  EXPECT_EQ(runs[0].color, (PlexaColor{plexa_color_red(own) / 255.0, plexa_color_green(own) / 255.0,
                                       plexa_color_blue(own) / 255.0, 1}));
}

} // namespace
