// Label text storages: the markup scan, font choice, colours, alignment and
// the label cache.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "document/label_cache.h"
#include "document/text_storage.h"
#include "document/text_system.h"
#include "document_test_support.h"
#include "gdl/entry.h"

namespace {

// Checks how a label with form-feed escapes becomes plain text plus attribute runs, and how
// finished storages are cached. The helpers here encode colour escapes, build() passes a label to
// PlexaTextStorage::configure, and runs_of() reduces the result to comparable runs. Run positions
// count UTF-16 units of the text after the escapes are taken out, while Pango is asked by UTF-8
// byte. The cache tests compare storage pointers and the builds() counter to tell a hit from a
// rebuild.
std::string palette_escape(int index) {
  // The index is shifted by 128 so that it takes exactly two bytes in UTF-8: index 2 gives 130,
  // written as C2 82.
  const int cp = 128 + index;
  std::string s = "\f";
  s += static_cast<char>(0xC0 | (cp >> 6));
  s += static_cast<char>(0x80 | (cp & 0x3F));
  return s;
}

// The three-byte UTF-8 pattern, meant for values from 0x800 to 0xFFFF. For 0x923 the bytes are E0
// A4 A3.
std::string three_byte(int cp) {
  std::string s;
  s += static_cast<char>(0xE0 | (cp >> 12));
  s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  s += static_cast<char>(0x80 | (cp & 0x3F));
  return s;
}

// Splits the colour into two 12-bit halves and adds 0x800 to each, so that even a half of 0 needs
// three bytes. 0x123456 becomes 0x923 and 0xC56; the largest half gives 0x17FF. With the form feed
// the escape is seven bytes long.
std::string literal_escape(uint32_t rgb) {
  return "\f" + three_byte(0x800 + static_cast<int>(rgb >> 12)) +
         three_byte(0x800 + static_cast<int>(rgb & 0xFFF));
}

// tc has to come before system, whose initializer reads the settings out of tc.
struct LabelStorageTest : ::testing::Test {
  TestContext tc;
  PlexaTextSystem system{tc.ud->labelCaches.settings()};

  // The null storage argument asks configure for a new object, which the returned pointer then
  // owns. Colour 31 is the default because a label in it carries no colour attribute.
  std::unique_ptr<PlexaTextStorage> build(const std::string &label, const char *font = nullptr,
                                          plexa_color color = 31, int mode = 0,
                                          char ignore = 0) {
    return std::unique_ptr<PlexaTextStorage>(PlexaTextStorage::configure(
        system, nullptr, label.c_str(), font, color, mode, ignore, tc.ctx));
  }
};

// Leaves the colour out, as the colours have tests of their own; the defaulted comparison lets
// whole run lists be compared at once.
struct ScanRun {
  int kind, start, length;
  bool operator==(const ScanRun &) const = default;
};

std::vector<ScanRun> runs_of(const PlexaTextStorage &ts) {
  std::vector<ScanRun> out;
  for (const PlexaTextRun &r : ts.runs())
    out.push_back(ScanRun{r.kind, r.start, r.length});
  return out;
}

TEST_F(LabelStorageTest, MarkupScan) {
  struct Case {
    const char *what;
    std::string label;
    std::string text;
    std::vector<ScanRun> runs;
    int hlines;
  };
  const std::string smile = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
  // In "ab\fBcd\fnef" the escapes vanish and bold covers c and d, at 2 for 2 units. A style closed
  // where it was opened leaves no run. A rule turns into a line feed carrying a run of length 1,
  // so three rules sit at 1, 3 and 5. The smile takes two units, so the x after it starts at 2.
  const Case cases[] = {
      {"empty", "", "", {}, 0},
      {"bold on c and d", "ab\fBcd\fnef", "abcdef", {{0, 2, 2}}, 0},
      {"bold opened twice", "a\fBb\fBc\fnd", "abcd", {{0, 1, 2}}, 0},
      {"lower-case b is bold", "\fbxy", "xy", {{0, 0, 2}}, 0},
      {"styles off with nothing open", "\fnab", "ab", {}, 0},
      {"style opened just before its end", "a\fB\fnb", "ab", {}, 0},
      {"end of styles closes in order", "\fu\fI\fBab\fn", "ab", {{0, 0, 2}, {1, 0, 2}, {2, 0, 2}}, 0},
      {"open styles close at the end", "\fIab", "ab", {{1, 0, 2}}, 0},
      {"three rules", "a\f-b\f-c\f-", "a\nb\nc\n", {{5, 1, 1}, {5, 3, 1}, {5, 5, 1}}, 3},
      {"supplementary character before bold", smile + "\fBx\fn", smile + "x", {{0, 2, 1}}, 0},
      {"colour then N", palette_escape(2) + "ab\fNcd", "abcd", {{4, 0, 2}}, 0},
      {"same colour twice keeps one run", palette_escape(2) + "a" + palette_escape(2) + "b",
       "ab", {{4, 0, 2}}, 0},
      {"literal colour", literal_escape(0x123456) + "xy", "xy", {{4, 0, 2}}, 0},
  };
  for (const Case &c : cases) {
    // Names the case in a failure message, since the checks below are shared by the whole table.
    SCOPED_TRACE(c.what);
    auto ts = build(c.label);
    EXPECT_EQ(utf8_of(ts->string()), c.text);
    EXPECT_EQ(runs_of(*ts), c.runs);
    EXPECT_EQ(ts->hlines(), c.hlines);
    EXPECT_FLOAT_EQ(ts->fontsize(), 12.0f);
  }
}

TEST_F(LabelStorageTest, ColourRunsCarryTheirColours) {
  const plexa_color red = plexa_resolve_color(2, tc.ctx);
  // The text is "abcdef": red covers 0 and 1, the literal colour 2 and 3, and N ends it before the
  // e at 4.
  auto ts = build(palette_escape(2) + "ab" + literal_escape(0x123456) + "cd\fNef");
  ASSERT_EQ(ts->runs().size(), 2u);
  EXPECT_EQ(ts->runs()[0].color, red);
  EXPECT_EQ(ts->runs()[1].color, plexa_color_rgb(0x12, 0x34, 0x56));
  // Looks up the colour by position too, so a run that was recorded but not applied would show.
  EXPECT_EQ(ts->attributesAt(2).color, plexa_color_rgb(0x12, 0x34, 0x56));
  EXPECT_FALSE(ts->attributesAt(4).has_color); // back to the black label colour
}

TEST_F(LabelStorageTest, ColourOffAfterTheLabelsOwnColourLeavesTheRunOpen) {
  // The label is red; an escape sets red explicitly, N finds the colour equal
  // to the label's and leaves the run open to the next escape.
  const plexa_color red = plexa_resolve_color(2, tc.ctx);
  // The label colour passed at the end is 2, the same as the first escape. The red run therefore
  // goes on over "cd" to length 4 and ends where the next escape starts a new one.
  auto ts = build(palette_escape(2) + "ab\fNcd" + palette_escape(1) + "e", nullptr, 2);
  ASSERT_EQ(ts->runs().size(), 2u);
  EXPECT_EQ(runs_of(*ts)[0], (ScanRun{4, 0, 4}));
  EXPECT_EQ(ts->runs()[0].color, red);
  EXPECT_EQ(runs_of(*ts)[1], (ScanRun{4, 4, 1}));
}

TEST_F(LabelStorageTest, ItalicWinsOverBold) {
  // Both styles are open over "ab", and the single n closes them together.
  auto ts = build("\fB\fIab\fncd", "Helvetica");
  const PangoFontDescription *at0 = ts->attributesAt(0).font;
  EXPECT_EQ(pango_font_description_get_style(at0), PANGO_STYLE_ITALIC);
  EXPECT_EQ(pango_font_description_get_weight(at0), PANGO_WEIGHT_NORMAL);
  // The same pointer, so text outside the styles uses the base font itself and not an equal
  // description.
  EXPECT_EQ(ts->attributesAt(2).font, ts->baseFont());
  // Pango sees the same: the first run of the line is italic, not bold.
  PangoLayoutLine *line = pango_layout_get_line_readonly(ts->layout(), 0);
  // The line belongs to the layout and is not freed here, whereas the description made from the
  // run's font is a new one and is.
  auto *run = static_cast<PangoGlyphItem *>(line->runs->data);
  PangoFontDescription *used = pango_font_describe(run->item->analysis.font);
  EXPECT_EQ(pango_font_description_get_weight(used), PANGO_WEIGHT_NORMAL);
  // Accepts oblique as well as italic, because the font that the system finds for Helvetica may
  // offer either.
  EXPECT_NE(pango_font_description_get_style(used), PANGO_STYLE_NORMAL);
  pango_font_description_free(used);
}

TEST_F(LabelStorageTest, RulesAreMarkedOnTheirLineFeeds) {
  // The text becomes "ab\ncd\nef", with the rule's line feed at 2 and the plain one at 5.
  // Positions outside the text answer false.
  auto ts = build("ab\f-cd\nef");
  EXPECT_TRUE(ts->hlineAt(2));
  EXPECT_FALSE(ts->hlineAt(5)); // a plain line feed
  EXPECT_FALSE(ts->hlineAt(0));
  EXPECT_FALSE(ts->hlineAt(-1));
  EXPECT_FALSE(ts->hlineAt(100));
  // A rule breaks the line just as a plain line feed does.
  EXPECT_EQ(pango_layout_get_line_count(ts->layout()), 3);
}

TEST_F(LabelStorageTest, FontTexts) {
  struct Case {
    const char *text;
    std::string name;
    float size;
  };
  PlexaTextSettings settings;
  settings.normalFontName = "Helvetica";
  // Differs from the sizes written in the texts, so a result of 13 can only be the fallback.
  settings.normalFontSize = 13;
  // A size is taken from behind a single comma if it is a number in range and a name stands before
  // it: 10 and 72 pass, 0, 80, "x" and "nan" do not. A refused text is kept whole as the name,
  // trimmed at both ends, with the default size. "a, 1, 2" is refused for its second comma, " ,
  // 10" for its empty name.
  const Case cases[] = {
      {"timr12", "Times", 12},           {"TIMB", "Times Bold", 13},
      {"  Courier , 10  ", "Courier", 10}, {"Courier, 72", "Courier", 72},
      {"Courier, 0", "Courier, 0", 13},  {"Courier, 80", "Courier, 80", 13},
      {"Courier, x", "Courier, x", 13},  {"a, 1, 2", "a, 1, 2", 13},
      {" , 10", ", 10", 13},             {"Courier,nan", "Courier,nan", 13},
      {nullptr, "Helvetica", 13},        {"\tDejaVu Sans\n", "DejaVu Sans", 13},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(none)");
    std::string name;
    // No case expects -1, so a size that was not written would fail the check.
    float size = -1;
    PlexaTextSystem::parseFontText(c.text, settings, &name, &size);
    EXPECT_EQ(name, c.name);
    EXPECT_FLOAT_EQ(size, c.size);
  }
}

// Letter case does not matter. "Courier, 80" is unknown because the whole text counts as the
// family, although Courier alone is present.
TEST_F(LabelStorageTest, InstalledFamilies) {
  // The base-35 replacements count as present; anything else is unknown.
  for (const char *known : {"Times", "Helvetica", "Courier", "DejaVu Sans", "dejavu sans", "Sans"})
    EXPECT_TRUE(PlexaTextSystem::familyIsInstalled(known)) << known;
  for (const char *unknown : {"NoSuchFont", "Courier, 80", ""})
    EXPECT_FALSE(PlexaTextSystem::familyIsInstalled(unknown)) << unknown;
}

TEST_F(LabelStorageTest, UnknownFontWarnsOnceAndFallsBack) {
  // Known fonts come first, to show that they leave the message list empty before the unknown one
  // is tried.
  auto known = build("x", "Times");
  auto known2 = build("x", "Helvetica Bold");
  EXPECT_TRUE(tc.ud->messages.current().empty());
  EXPECT_STREQ(pango_font_description_get_family(known->baseFont()), "Times");
  EXPECT_EQ(pango_font_description_get_weight(known2->baseFont()), PANGO_WEIGHT_BOLD);

  // Two labels with the same unknown font give one message, so the warning goes by font name and
  // not by label.
  auto a = build("x", "NoSuchFont");
  auto b = build("y", "NoSuchFont");
  const PlexaMessageList messages = tc.ud->messages.current();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message,
            "Unknown font name 'NoSuchFont'. Falling back to default font 'Sans'");
  EXPECT_EQ(messages[0].level, 1);
  EXPECT_FALSE(messages[0].hasLine());
  EXPECT_STREQ(pango_font_description_get_family(a->baseFont()), "Sans");
  EXPECT_FLOAT_EQ(a->fontsize(), 12.0f);

  // A size the comma rule refuses keeps the whole text as the name.
  auto c = build("x", "Courier, 80");
  // A different unknown name gives its own message, which makes two.
  EXPECT_EQ(tc.ud->messages.current().size(), 2u);
  EXPECT_FLOAT_EQ(c->fontsize(), 12.0f);
}

TEST_F(LabelStorageTest, LabelColourAndIgnoreColors) {
  auto black = build("ab", nullptr, 31);
  EXPECT_FALSE(black->attributesAt(0).has_color);

  const plexa_color red = plexa_resolve_color(2, tc.ctx);
  auto red_label = build("ab", nullptr, 2);
  EXPECT_TRUE(red_label->attributesAt(0).has_color);
  EXPECT_EQ(red_label->attributesAt(0).color, red);

  const plexa_color blue = plexa_resolve_color(1, tc.ctx);
  // The final 1 turns colour escapes off. The scan still records the run, but the attributes keep
  // the label's own blue.
  auto escaped = build(palette_escape(2) + "ab", nullptr, 1, 0, 1);
  EXPECT_EQ(escaped->runs().size(), 1u); // the run is there, unapplied
  EXPECT_EQ(escaped->attributesAt(0).color, blue);

  // The colour argument takes a literal colour as well as a palette index.
  auto literal = build("ab", nullptr, plexa_color_rgb(1, 2, 3));
  EXPECT_EQ(literal->attributesAt(1).color, plexa_color_rgb(1, 2, 3));
}

TEST_F(LabelStorageTest, CentredLinesAndRebuildToModeZero) {
  auto ts = build("ab\nlonger line here", "DejaVu Sans", 31, PLEXA_TEXT_CENTER);
  // usedRect measures in pixels while Pango counts in units of 1/PANGO_SCALE pixel, hence the
  // factors below.
  double x, y, w, h;
  ts->usedRect(&x, &y, &w, &h);
  const int width = pango_layout_get_width(ts->layout());
  // Together the three checks ask for the used width rounded up to a whole pixel: 100.3 pixels
  // would have to give 101 * PANGO_SCALE.
  EXPECT_EQ(width % PANGO_SCALE, 0);
  EXPECT_GE(width, static_cast<int>(w * PANGO_SCALE));
  EXPECT_LT(width, static_cast<int>((w + 1) * PANGO_SCALE));
  EXPECT_EQ(pango_layout_get_alignment(ts->layout()), PANGO_ALIGN_CENTER);
  PangoRectangle short_line, long_line;
  pango_layout_line_get_extents(pango_layout_get_line_readonly(ts->layout(), 0), nullptr,
                                &short_line);
  pango_layout_index_to_pos(ts->layout(), 0, &short_line);
  // Positions are byte indexes, and 3 is the first byte after "ab\n", the start of the second
  // line.
  pango_layout_index_to_pos(ts->layout(), 3, &long_line);
  EXPECT_GT(short_line.x, long_line.x + PANGO_SCALE); // the short line is moved in

  // Passing the storage in rebuilds it in place, so ts still owns the result and the return value
  // can be dropped.
  PlexaTextStorage::configure(system, ts.get(), "ab\nlonger line here", "DejaVu Sans", 31,
                              PLEXA_TEXT_CENTER_LEFT, 0, tc.ctx);
  // -1 is Pango's value for no set width. If the width from the centred build stayed, the storage
  // would still carry the old layout.
  EXPECT_EQ(pango_layout_get_width(ts->layout()), -1);
  EXPECT_EQ(pango_layout_get_alignment(ts->layout()), PANGO_ALIGN_LEFT);
  pango_layout_index_to_pos(ts->layout(), 0, &short_line);
  EXPECT_EQ(short_line.x, 0);

  auto right = build("ab\nlonger line here", "DejaVu Sans", 31, PLEXA_TEXT_RIGHT);
  EXPECT_EQ(pango_layout_get_alignment(right->layout()), PANGO_ALIGN_RIGHT);
}

TEST_F(LabelStorageTest, TabStopsComeFromTheGraph) {
  // The stops have to be loaded and copied from the context before the storage is built.
  ASSERT_EQ(tc.load("graph: { tabstops: 100 200 node: { title: \"a\" } }"), 1);
  tc.ud->fillFromContext(tc.ctx);
  auto ts = build("a\tb", "DejaVu Sans");
  // Pango hands out a copy of the tab array, which the caller frees.
  PangoTabArray *tabs = pango_layout_get_tabs(ts->layout());
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(pango_tab_array_get_size(tabs), 2);
  int pos = 0;
  // Index 1 is the second stop, at 200 pixels.
  pango_tab_array_get_tab(tabs, 1, nullptr, &pos);
  EXPECT_EQ(pos, 200 * PANGO_SCALE);
  pango_tab_array_free(tabs);
  PangoRectangle b;
  // Byte 2 is the b behind "a\t"; the a is narrower than 100 pixels, so the tab leads to the first
  // stop.
  pango_layout_index_to_pos(ts->layout(), 2, &b);
  EXPECT_EQ(b.x, 100 * PANGO_SCALE);

  // A second context without tab stops, used with the same text system, shows that the stops come
  // from the context and do not stick to the system.
  TestContext plain;
  auto untabbed = std::unique_ptr<PlexaTextStorage>(
      PlexaTextStorage::configure(system, nullptr, "a\tb", "DejaVu Sans", 31, 0, 0, plain.ctx));
  EXPECT_EQ(pango_layout_get_tabs(untabbed->layout()), nullptr); // Pango's default tabs
}

TEST_F(LabelStorageTest, FirstLineOption) {
  // The label is cut at the line feed, and the bold that is still open there is closed at the end
  // of "ab".
  auto ts = std::unique_ptr<PlexaTextStorage>(PlexaTextStorage::configure(
      system, nullptr, "\fBab\ncd", nullptr, 31, 0, 0, tc.ctx, PLEXA_LABEL_FIRST_LINE));
  EXPECT_EQ(utf8_of(ts->string()), "ab");
  EXPECT_EQ(runs_of(*ts), (std::vector<ScanRun>{{0, 0, 2}}));
  // A rule ends the first line too and is then not counted, so hlines() stays 0.
  ts.reset(PlexaTextStorage::configure(system, nullptr, "xy\f-z", nullptr, 31, 0, 0, tc.ctx,
                                       PLEXA_LABEL_FIRST_LINE));
  EXPECT_EQ(utf8_of(ts->string()), "xy");
  EXPECT_EQ(ts->hlines(), 0);
}

// Labels the reader never writes: each is copied to a buffer of its exact
// size, so that a read past the NUL shows under AddressSanitizer.
TEST_F(LabelStorageTest, MalformedLabels) {
  struct Case {
    const char *what;
    std::string label;
    std::string text;
  };
  // A label that stops inside an escape or a character ends before it. A complete but unknown
  // escape is skipped by the length its first character stands for: after the form feed "i012xy"
  // and "abcdef" are six bytes each, leaving "z" and "gh". Byte sequences that give no valid
  // character become U+FFFD, while a lone 0x80 is kept as U+0080.
  const Case cases[] = {
      {"ends after the form feed", "ab\f", "ab"},
      {"ends inside a palette escape", "ab\f\xC3", "ab"},
      {"ends inside a literal colour", "ab\f\xE0\xA0\x80\xE0", "ab"},
      {"ends inside a character", "ab\xE2\x82", "ab"},
      {"unknown escape letter is skipped by its length", "\fi012xyz", "z"},
      {"overlong palette escape", "\f\xC1\x80x", "x"},
      {"palette index above 254", "\f\xDF\xBFx", "x"},
      {"literal escape without three-byte characters", "\fabcdefgh", "gh"},
      {"surrogate code point", "a\xED\xA0\x80z", "a\xEF\xBF\xBDz"},
      {"beyond U+10FFFF", "a\xF7\xBF\xBF\xBFz", "a\xEF\xBF\xBDz"},
      {"overlong NUL", "a\xC0\x80z", "a\xEF\xBF\xBDz"},
      {"lone continuation byte", "a\x80z", "a\xC2\x80z"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A std::string may have spare room behind its text, which would hide a read past the end; the
    // vector is built from the exact range plus the NUL.
    std::vector<char> exact(c.label.begin(), c.label.end());
    exact.push_back('\0');
    std::unique_ptr<PlexaTextStorage> ts(
        PlexaTextStorage::configure(system, nullptr, exact.data(), nullptr, 31, 1, 0, tc.ctx));
    EXPECT_EQ(utf8_of(ts->string()), c.text);
    // The UTF-8 copy must agree with the UTF-16 string, since positions are mapped between them.
    EXPECT_EQ(ts->utf8(), c.text);
  }
  // A palette index past the palette is black.
  auto ts = build("\f\xDF\xBFx");
  EXPECT_TRUE(ts->runs().empty() || ts->runs()[0].color == plexa_color_rgb(0, 0, 0));
}

TEST_F(LabelStorageTest, PositionsMapBetweenUtf16AndUtf8) {
  auto ts = build("a\xF0\x9F\x98\x80\xC3\xA9z"); // a, U+1F600, é, z
  // One unit for a, two for U+1F600, one for é and one for z.
  EXPECT_EQ(ts->string().size(), 5u);
  // In bytes the characters start at 0, 1, 5 and 7, and the text ends at 8. Units 1 and 2 are the
  // two halves of one character and both map to byte 1; unit 5 is the end of the text.
  const int bytes[] = {0, 1, 1, 5, 7, 8};
  for (int i = 0; i <= 5; ++i)
    EXPECT_EQ(ts->byteIndex(i), bytes[i]) << i;
  EXPECT_EQ(ts->utf16Index(0), 0);
  EXPECT_EQ(ts->utf16Index(1), 1);
  // A byte in the middle of a character maps back to the unit where that character starts.
  EXPECT_EQ(ts->utf16Index(3), 1); // inside U+1F600
  EXPECT_EQ(ts->utf16Index(5), 3);
  EXPECT_EQ(ts->utf16Index(7), 4);
}

// --- the cache --------------------------------------------------------------

TEST(LabelCache, LeastRecentlyUsedWithCapacityTwo) {
  TestContext tc;
  PlexaLabelCache cache(PlexaTextSettings(), 2);
  // Kept in variables so that repeated requests pass the same pointers.
  const char *a = "A", *b = "B", *c = "C";
  PlexaTextStorage *sa = cache.tsForLabel(a, nullptr, 31, 0, 0, tc.ctx);
  PlexaTextStorage *sb = cache.tsForLabel(b, nullptr, 31, 0, 0, tc.ctx);
  // This hit makes A the more recently used of the two, so B is the one to go when C arrives.
  EXPECT_EQ(cache.tsForLabel(a, nullptr, 31, 0, 0, tc.ctx), sa);
  EXPECT_EQ(cache.builds(), 2);
  PlexaTextStorage *sc = cache.tsForLabel(c, nullptr, 31, 0, 0, tc.ctx);
  // The evicted entry's object is reused, so sb now shows C. A pointer from the cache keeps its
  // text only until its entry is evicted.
  EXPECT_EQ(sc, sb); // B's storage is rebuilt for C
  EXPECT_EQ(utf8_of(sc->string()), "C");
  EXPECT_EQ(cache.builds(), 3);
  // The order of these two hits matters: A is asked for before C and is therefore the oldest when
  // B returns.
  EXPECT_EQ(cache.tsForLabel(a, nullptr, 31, 0, 0, tc.ctx), sa); // A stays
  EXPECT_EQ(cache.tsForLabel(c, nullptr, 31, 0, 0, tc.ctx), sc); // C stays
  EXPECT_EQ(cache.builds(), 3);
  cache.tsForLabel(b, nullptr, 31, 0, 0, tc.ctx); // B again: a miss that takes A's slot
  EXPECT_EQ(cache.builds(), 4);
  EXPECT_EQ(utf8_of(sa->string()), "B");
}

TEST(LabelCache, KeyParts) {
  TestContext tc;
  // Eight places for six keys, so nothing is evicted and a rise in builds() can only mean a new
  // key.
  PlexaLabelCache cache(PlexaTextSettings(), 8);
  const char *label = "x";
  PlexaTextStorage *m0 = cache.tsForLabel(label, nullptr, 31, 0, 0, tc.ctx);
  PlexaTextStorage *m1 = cache.tsForLabel(label, nullptr, 31, 1, 0, tc.ctx);
  EXPECT_NE(m0, m1);
  EXPECT_EQ(cache.builds(), 2);
  // These four requests differ from the first one in a single part each: colour, ignore flag, font
  // and options. With the two modes that makes six builds.
  cache.tsForLabel(label, nullptr, 2, 0, 0, tc.ctx);
  cache.tsForLabel(label, nullptr, 31, 0, 1, tc.ctx);
  cache.tsForLabel(label, "Times", 31, 0, 0, tc.ctx);
  cache.tsForLabel(label, nullptr, 31, 0, 0, tc.ctx, PLEXA_LABEL_FIRST_LINE);
  EXPECT_EQ(cache.builds(), 6);
  EXPECT_EQ(cache.tsForLabel(label, nullptr, 31, 1, 0, tc.ctx), m1);
  EXPECT_EQ(cache.builds(), 6);
}

TEST(LabelCache, CapacityBelowOneCountsAsOne) {
  TestContext tc;
  for (int capacity : {0, -5}) {
    PlexaLabelCache cache(PlexaTextSettings(), capacity);
    EXPECT_EQ(cache.capacity(), 1);
    PlexaTextStorage *s = cache.tsForLabel("a", nullptr, 31, 0, 0, tc.ctx);
    // With one place the second label takes over the first one's storage, hence the same pointer
    // and the new text.
    EXPECT_EQ(cache.tsForLabel("b", nullptr, 31, 0, 0, tc.ctx), s);
    EXPECT_EQ(utf8_of(s->string()), "b");
  }
}

TEST(LabelCache, FlagsWordLayout) {
  // The mode sits in the low bits, the first-line option shows as bit 8 and the ignore value
  // starts at bit 16. An ignore value of -1 fills the upper half, giving 0xFFFF0000.
  EXPECT_EQ(plexa_label_key_flags(3, 0, 0), 3u);
  EXPECT_EQ(plexa_label_key_flags(1, 1, 0), 0x10001u);
  EXPECT_EQ(plexa_label_key_flags(0, -1, 0), 0xFFFF0000u);
  EXPECT_EQ(plexa_label_key_flags(2, 0, PLEXA_LABEL_FIRST_LINE), 0x102u);
}

TEST(LabelCache, EveryThreadMeasuresAlike) {
  TestContext tc;
  const char *label = "\fBmain\fn(int argc, char **argv)\f-\fIreturns\fn 0";
  double here[4], there[4];
  PlexaTextStorage *ts = tc.ud->labelCache().tsForLabel(label, "Times", 31, 0, 0, tc.ctx);
  ts->usedRect(&here[0], &here[1], &here[2], &here[3]);
  PlexaLabelCache *other = nullptr;
  std::thread worker([&] {
    // labelCache() is called on the worker because its answer depends on the calling thread.
    other = &tc.ud->labelCache();
    PlexaTextStorage *s = other->tsForLabel(label, "Times", 31, 0, 0, tc.ctx);
    s->usedRect(&there[0], &there[1], &there[2], &there[3]);
  });
  // The results are read after the join, which makes the worker's writes visible here. The other
  // cache is only compared by address, since its thread has ended.
  worker.join();
  EXPECT_NE(other, &tc.ud->labelCache()); // a cache of its own
  for (int i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(here[i], there[i]) << i;
  // Four zeros on both sides would also be equal, so this makes sure that something was measured.
  EXPECT_GT(here[2], 50.0);
}

} // namespace
