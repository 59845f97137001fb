// The status bar's texts and layout: statistics, selection and edge texts,
// the scale text, progress steps, the tag layout, the status text's
// temporary values and timed clearing, and the white silhouette of images.
#include <gtest/gtest.h>

#include <cmath>

#include "base/clock.h"
#include "base/localization.h"
#include "shell/status_text.h"

namespace {

// Texts that show the structure: each key in brackets, counts kept.
const char *kTable = "[strings]\n"
                     "STATS_PRE=<\n"
                     "STATS_G1=G1\nSTATS_GN=G%d\nSTATS_N1=N1\nSTATS_NN=N%d\n"
                     "STATS_L1=L1\nSTATS_LN=L%d\nSTATS_D1=D1\nSTATS_DN=D%d\n"
                     "STATS_E1=E1\nSTATS_EN=E%d\nSTATS_SEP=,\nSTATS_AND=&\n"
                     "SELECT_N1=n1\nSELECT_N=n%d\nSELECT_G1=g1\nSELECT_G=g%d\n"
                     "SELECT_N1G1=n1g1\nSELECT_NG1=n%dg1\nSELECT_N1G=n1g%d\nSELECT_NG=n%dg%d\n"
                     "SELECT_H=h[%s]\nSELECT_E1=from\\s\nSELECT_E2=\\s<to>\\s\nSELECT_E3=.\n"
                     "APPROX=~\nMUL=x\nSELECT_AREA=area %s\n";

// Swaps the process-wide text table for the bracket table, so expectations show which keys were
// joined and do not depend on the English wording.
class StatusTextTest : public ::testing::Test {
protected:
  void SetUp() override { PlexaLocalizationSetTableForTesting(kTable); }
  // A null table brings back the application's own texts; without this the bracket table would
  // stay for tests outside this fixture.
  void TearDown() override { PlexaLocalizationSetTableForTesting(nullptr); }
};

using StatisticsText = StatusTextTest;
using ScaleStatus = StatusTextTest;
using StatusView = StatusTextTest;
using SelectionText = StatusTextTest;

TEST_F(StatisticsText, CountsJoinedInOrder) {
  struct Case {
    PlexaLayoutCounts counts;
    const char *text;
  };
  // The counts stand in the order subgraphs, nodes, labels, dummy nodes, edges. Zero counts are
  // left out, a count of 1 takes the singular key, and edges are joined with AND instead of SEP:
  // {2, 5, 0, 0, 7} gives G2, then a comma, N5, then & and E7. With nothing to count the prefix
  // remains.
  const Case cases[] = {
      {{0, 1, 0, 0, 0}, "<N1"},
      {{0, 3, 0, 0, 2}, "<N3&E2"},
      {{2, 5, 0, 0, 7}, "<G2,N5&E7"},
      {{1, 1, 1, 1, 1}, "<G1,N1,L1,D1&E1"},
      {{0, 0, 4, 0, 1}, "<L4&E1"},
      {{0, 0, 0, 0, 0}, "<"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(PlexaStatisticsText(c.counts), c.text);
}

TEST(FormatText, PlaceholdersTakeArgumentsInOrderAndArgumentsAreNeverFormats) {
  EXPECT_EQ(PlexaFormatText("%d of %s, %ld%%", {"3", "x", "7"}), "3 of x, 7%");
  // The inserted argument is not scanned again, so a label holding %s cannot swallow a later
  // argument. A placeholder without an argument stays as written.
  EXPECT_EQ(PlexaFormatText("a %s b %s", {"%s%d"}), "a %s%d b %s");
  EXPECT_EQ(PlexaFormatText("100%", {}), "100%");
  // An unknown conversion is copied and uses up no argument, so y still goes to %s.
  EXPECT_EQ(PlexaFormatText("%x %s", {"y"}), "%x y");
}

TEST_F(SelectionText, FirstApplyingRuleWins) {
  struct Case {
    long n, g;
    const char *text;
  };
  // One selected item takes its own text, and so does each mix of one and several, which is why
  // eight cases are needed for two counts.
  const Case counts[] = {{1, 0, "n1"},   {4, 0, "n4"},   {0, 1, "g1"},   {0, 3, "g3"},
                         {1, 1, "n1g1"}, {5, 1, "n5g1"}, {1, 6, "n1g6"}, {2, 9, "n2g9"}};
  for (const Case &c : counts) {
    PlexaSelectionStatusInput in;
    in.displayMode = 1;
    in.selectedNodes = c.n;
    in.selectedSubgraphs = c.g;
    in.layoutDone = 1;
    // Statistics are on offer here as well, so these cases also show that a selection goes before
    // them.
    in.counts = {0, 3, 0, 0, 2};
    PlexaSelectionStatus st = PlexaSelectionStatusFor(in);
    EXPECT_EQ(st.text, c.text);
    EXPECT_FALSE(st.markup);
    EXPECT_EQ(st.clearAfter, 0);
  }

  PlexaSelectionStatusInput in;
  in.displayMode = 1;
  in.layoutDone = 1;
  in.counts = {0, 3, 0, 0, 2};
  PlexaSelectionStatus stats = PlexaSelectionStatusFor(in);
  EXPECT_EQ(stats.text, "<N3&E2");
  // The statistics come with a time after which they clear; the selection texts above return 0 and
  // stay.
  EXPECT_EQ(stats.clearAfter, 42.0);

  // Shown once: after the first status update layout_done is 2.
  in.layoutDone = 2;
  EXPECT_EQ(PlexaSelectionStatusFor(in).text, "");
  // Only labels and dummies counted: nothing to offer.
  in.layoutDone = 1;
  in.counts = {0, 0, 3, 4, 0};
  EXPECT_EQ(PlexaSelectionStatusFor(in).text, "");

  // The input is carried on from here, each step adding a condition that must win over those
  // already set. Two selected nodes alone would give n2, but the highlight text goes first.
  in.selectedNodes = 2;
  in.singleHighlight = true;
  // The label holds a placeholder and a tag on purpose: both must come through unchanged.
  in.highlightLabel = "a %s <b>";
  EXPECT_EQ(PlexaSelectionStatusFor(in).text, "h[a %s <b>]");

  // The edge wins although the highlight and the selected nodes are still set.
  in.edgeSelected = true;
  in.edgeSource = "s";
  in.edgeTarget = "t";
  PlexaSelectionStatus edge = PlexaSelectionStatusFor(in);
  EXPECT_TRUE(edge.markup);
  EXPECT_NE(edge.text.find(kPlexaFollowSourceLink), std::string::npos);

  // Leaving display mode 1 silences everything, even with the edge, highlight and nodes still in
  // the input.
  in.displayMode = 2;
  EXPECT_EQ(PlexaSelectionStatusFor(in).text, "");
  EXPECT_FALSE(PlexaSelectionStatusFor(in).markup);
}

TEST_F(StatusView, EdgeDescriptionIsEscapedMarkupWithLinkedColouredEnds) {
  // The names contain every character that XML has to escape. Left raw, they would break the
  // markup or be taken for tags. The joining word from the table, <to>, is escaped as well, since
  // table texts are plain text.
  std::string m = PlexaEdgeDescriptionMarkup("a<&>\"b", "T'", true, true);
  EXPECT_EQ(m, "from <a href=\"plexa:follow-source\"><span foreground=\"#000080\">a&lt;&amp;&gt;&quot;b"
               "</span></a> &lt;to&gt; <a href=\"plexa:follow-target\"><span foreground=\"#800000\">"
               "T&apos;</span></a>.");
  // Stripping the tags and decoding the entities gives back the names exactly.
  EXPECT_EQ(PlexaPlainTextOfMarkup(m), "from a<&>\"b <to> T'.");

  // Near end the target: the colours swap; without links no <a>.
  std::string plain = PlexaEdgeDescriptionMarkup("s", "t", false, false);
  EXPECT_EQ(plain, "from <span foreground=\"#800000\">s</span> &lt;to&gt; "
                   "<span foreground=\"#000080\">t</span>.");
}

TEST_F(SelectionText, AreaSizeInTheUsersUnit) {
  // 100 x 50 graph units at 0.5 cm a unit.
  EXPECT_EQ(PlexaAreaSizeText(10, 20, 100, 50, 0.5, "cm", false), "50.00 x 25.00 cm");
  // The corner form counts the last unit as inside the area: from 10 x 0.5 = 5.00 to (10 + 100 -
  // 1) x 0.5 = 54.50 across, and from 10.00 to (20 + 50 - 1) x 0.5 = 34.50 down.
  EXPECT_EQ(PlexaAreaSizeText(10, 20, 100, 50, 0.5, "cm", true), "5.00/10.00 ... 54.50/34.50 cm");
  EXPECT_EQ(PlexaAreaStatusText("1.00 x 2.00 %s"), "area 1.00 x 2.00 %s");
}

TEST_F(ScaleStatus, PercentTextsAndStepper) {
  struct Case {
    double scale;
    const char *status;
    const char *field;
    double increment;
  };
  // The status text rounds to a whole percent and marks a rounded value with the approximation
  // sign, while the field keeps one decimal and groups thousands. 0.4999 is 49.99 %, so both texts
  // say 50, but the increment is still 5 because it follows the unrounded scale, which is below
  // 0.5. A scale of 0 is marked as approximate too.
  const Case cases[] = {
      {1.5, "150%", "150%", 10},    {0.333, "~33%", "33.3%", 5},  {0.001, "~0%", "0.1%", 5},
      {0.0, "~0%", "0%", 5},        {0.4999, "~50%", "50%", 5},   {0.5, "50%", "50%", 10},
      {12.5, "1250%", "1,250%", 10}, {1.0, "100%", "100%", 10},
  };
  for (const Case &c : cases) {
    PlexaScaleStatus st = PlexaScaleStatusFor(c.scale, 0.01, 16);
    EXPECT_TRUE(st.enabled);
    EXPECT_EQ(st.statusText, c.status) << c.scale;
    EXPECT_EQ(st.fieldText, c.field) << c.scale;
    EXPECT_EQ(st.stepperIncrement, c.increment) << c.scale;
    // The stepper gets the percentage without rounding to the text and without clamping: 0.001
    // gives 0.1, below the stepper's minimum of 1.
    EXPECT_NEAR(st.stepperValue, c.scale * 100, 1e-3);
    EXPECT_NEAR(st.stepperMin, 1, 1e-9);
    EXPECT_NEAR(st.stepperMax, 1600, 1e-9);
  }
  // NaN stands for no scale, which disables the controls and empties both texts.
  PlexaScaleStatus none = PlexaScaleStatusFor(std::nan(""), 0.01, 16);
  EXPECT_FALSE(none.enabled);
  EXPECT_EQ(none.statusText, "");
  EXPECT_EQ(none.fieldText, "");
}

TEST(ProgressSteps, KeysValuesAndPulsing) {
  // With neither a value nor a step, progress starts at 0 with the initial text.
  PlexaProgressUpdate start = PlexaProgressFor(-1, -1);
  EXPECT_EQ(start.textKey, "STEP_INI");
  EXPECT_TRUE(start.setValue);
  EXPECT_EQ(start.value, 0);
  EXPECT_FALSE(start.indeterminate);

  // At 100 the bar pulses, as work may go on after the last measured value. No step was given, so
  // there is no text key.
  PlexaProgressUpdate full = PlexaProgressFor(100, -1);
  EXPECT_TRUE(full.indeterminate);
  EXPECT_EQ(full.textKey, "");
  EXPECT_EQ(full.value, 100);

  PlexaProgressUpdate half = PlexaProgressFor(40, 7);
  EXPECT_FALSE(half.indeterminate);
  EXPECT_EQ(half.value, 40);
  EXPECT_EQ(half.textKey, "STEP_500");

  // A negative value leaves the bar where it is, so a step can change the text alone.
  PlexaProgressUpdate step_only = PlexaProgressFor(-1, 2);
  EXPECT_FALSE(step_only.setValue);
  EXPECT_EQ(step_only.textKey, "STEP_200");

  // Steps 4 and 5 share a text. 13 has none although its neighbours 12 and 14 do, and numbers
  // outside the range give an empty string, not null.
  const std::pair<int, const char *> keys[] = {{0, "STEP_100"}, {4, "STEP_300"}, {5, "STEP_300"},
                                               {6, "STEP_400"}, {12, "STEP_900"}, {13, ""},
                                               {14, "STEP_IDX"}, {15, ""}, {-2, ""}};
  for (auto [step, key] : keys)
    EXPECT_STREQ(PlexaProgressStepKey(step), key) << step;
  EXPECT_EQ(PlexaProgressFor(-1, 13).textKey, "");
}

TEST(StatusBarLayout, TagOrderSharesAndGaps) {
  // 200, 101, 7550 lay out as places 0, 1, 50.
  std::vector<PlexaStatusBarItem> items = {
      {101, false, true, false, 0}, {200, false, true, false, 0}, {7550, false, false, true, 40}};
  // The numbers fit a tag read in two parts: tag % 100 is the place in the row and tag / 100 the
  // share of the flexible room. So 200 comes first with share 2, and 101 second with share 1.
  PlexaStatusBarLayout l = PlexaLayoutStatusBar(400, items);
  // order holds indexes into the input. x and width are indexed by input item, but separatorPos by
  // place in the row, so the same index can mean different items.
  EXPECT_EQ(l.order, (std::vector<int>{1, 0, 2}));
  // avail = 400 - 20 - 40 + 5 (101 is odd) = 345; flex = 345 - 10 = 335,
  // shared 2 : 1.
  double w200 = std::rint(335 * 2.0 / 3.0);
  // 335 x 2 / 3 = 223.33, rounded to 223; tag 101 then starts at 5 + 223 + 5 = 233.
  EXPECT_EQ(l.width[1], w200);
  EXPECT_EQ(l.x[1], 5);
  EXPECT_EQ(l.x[0], 5 + w200 + 5);
  // 101 is odd: no gap after it.
  EXPECT_EQ(l.x[2], l.x[0] + l.width[0]);
  EXPECT_EQ(l.width[2], 40);
  EXPECT_EQ(l.separatorPos[1], static_cast<int>(l.x[0] + l.width[0]));
  // Bit 2 is the button, which is third both in the input and in the row.
  EXPECT_EQ(l.buttonMask, 4u);
  // The button background spans from the previous separator to its own.
  ASSERT_EQ(l.buttonBackgrounds.size(), 1u);
  EXPECT_EQ(l.buttonBackgrounds[0].first, l.separatorPos[1]);
  EXPECT_EQ(l.separators, (std::vector<double>{double(l.separatorPos[0]), double(l.separatorPos[1])}));
}

TEST(StatusBarLayout, RoundingErrorCarriedAndHiddenTakeNoRoom) {
  // Three equal shares of 100 points: 33, 34, 33.
  std::vector<PlexaStatusBarItem> items = {{1000, false, true, false, 0},
                                           {1002, false, true, false, 0},
                                           {1004, false, true, false, 0},
                                           {3, true, false, true, 80}};
  // 100 points to share, 20 taken off at the edges and two 5-point gaps. The hidden item's 80
  // points are not in the sum.
  PlexaStatusBarLayout l = PlexaLayoutStatusBar(100 + 20 + 10, items);
  // Each share is 33.33. The first rounds to 33 and hands on 0.33; the second becomes 33.67,
  // rounds to 34 and hands on -0.33; the third is then 33. The widths add up to 100, where
  // separate rounding would lose a point.
  EXPECT_EQ(l.width[0], 33);
  EXPECT_EQ(l.width[1], 34);
  EXPECT_EQ(l.width[2], 33);
  // -1 marks an item without a position, so drawing code has to test for it.
  EXPECT_EQ(l.x[3], -1);
  EXPECT_EQ(l.separatorPos[2], -1); // row position 2 is the hidden tag 3
  EXPECT_EQ(l.buttonMask, 0u);
  // A separator after each visible item but the last.
  EXPECT_EQ(l.separators.size(), 2u);
  EXPECT_TRUE(l.buttonBackgrounds.empty());

  // Flexible items whose shares are all 0 get no width, not NaN.
  PlexaStatusBarLayout zero = PlexaLayoutStatusBar(300, {{4, false, true, false, 10}});
  // Tag 4 is below 100, so its share is 0. The item's own width of 10 does not count, because it
  // is flexible.
  EXPECT_EQ(zero.width[0], 0);
}

TEST_F(StatusView, TemporaryValueOverAClearingTimer) {
  // Time moves only when the test calls advance, so timers fire at exact moments. The clock is
  // declared first and so outlives the model that uses it.
  PlexaManualClock clock;
  PlexaStatusTextModel model(clock);
  std::vector<std::string> shown;
  model.setShowHandler([&](const std::string &t, bool) { shown.push_back(t); });

  model.setStringValue("stats", 42.0);
  EXPECT_TRUE(model.clearPending());
  model.setTemporaryStringValue("area 1");
  // A second temporary text replaces the first but not the saved value, so reverting leads back to
  // what lies beneath both.
  model.setTemporaryStringValue("area 2");
  clock.advance(42.0);
  // The timer cleared the value beneath: the temporary text stays...
  EXPECT_EQ(model.text(), "area 2");
  EXPECT_FALSE(model.clearPending());
  // ... and reverting shows nothing.
  model.revertTemporaryStringValue();
  EXPECT_EQ(model.text(), "");
  EXPECT_FALSE(model.hasSaved());
  // There is no entry for the moment the timer fired: the visible text did not change, so the
  // handler was not called.
  EXPECT_EQ(shown, (std::vector<std::string>{"stats", "area 1", "area 2", ""}));

  // Without a temporary value the clearing empties the text; a new value
  // cancels it.
  model.setStringValue("a", 1.0);
  clock.advance(1.0);
  EXPECT_EQ(model.text(), "");
  model.setStringValue("b", 1.0);
  // The new value cancels the timer of b. Otherwise the advance below would empty a text that
  // asked for no clearing.
  model.setMarkupValue("<b>c</b>");
  clock.advance(5.0);
  EXPECT_EQ(model.text(), "<b>c</b>");
  EXPECT_TRUE(model.isMarkup());
  EXPECT_EQ(clock.pendingCount(), 0u);

  // Reverting shows the plain text of saved markup; reverting twice does
  // nothing more.
  model.setTemporaryStringValue("t");
  // The saved value was markup, but it comes back as plain text: <b>c</b> returns as c with the
  // markup flag off.
  model.revertTemporaryStringValue();
  EXPECT_EQ(model.text(), "c");
  EXPECT_FALSE(model.isMarkup());
  size_t count = shown.size();
  model.revertTemporaryStringValue();
  EXPECT_EQ(shown.size(), count);
}

TEST_F(StatusView, DestroyedModelCancelsItsTimer) {
  PlexaManualClock clock;
  {
    PlexaStatusTextModel model(clock);
    model.setStringValue("x", 3.0);
    EXPECT_EQ(clock.pendingCount(), 1u);
  }
  EXPECT_EQ(clock.pendingCount(), 0u);
  // A timer left behind would fire here and call into the destroyed model.
  clock.advance(10);
}

// Reads one 32-bit pixel with alpha in the top byte. The flush finishes pending drawing first, and
// the row offset uses the stride in bytes because rows may be padded beyond the width.
uint32_t pixel(cairo_surface_t *s, int x, int y) {
  cairo_surface_flush(s);
  auto *row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<uint32_t *>(row)[x];
}

TEST_F(StatusView, HighlightImageIsAWhiteSilhouette) {
  EXPECT_EQ(PlexaHighlightImage(nullptr), nullptr);

  // A new image surface starts out transparent. Columns 0 to 3 become opaque and 4 to 5 half
  // transparent, while 6 and 7 stay empty, so each kind of alpha can be sampled.
  cairo_surface_t *img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 4);
  cairo_t *cr = cairo_create(img);
  cairo_set_source_rgb(cr, 0.2, 0.4, 0.1); // opaque left half
  cairo_rectangle(cr, 0, 0, 4, 4);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 0, 0, 1, 0.5); // half-transparent blue
  cairo_rectangle(cr, 4, 0, 2, 4);
  cairo_fill(cr);
  cairo_destroy(cr);

  cairo_surface_t *white = PlexaHighlightImage(img);
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(white), 8);
  EXPECT_EQ(cairo_image_surface_get_height(white), 4);
  EXPECT_EQ(pixel(white, 1, 1), 0xffffffffu);
  uint32_t half = pixel(white, 4, 2); // premultiplied white at alpha 0.5
  // 0.5 x 255 = 127.5 may be stored as 127 or 128, hence the tolerance of 1. Premultiplied white
  // has colour bytes equal to its alpha, which the next two checks compare exactly.
  EXPECT_NEAR(half >> 24, 128, 1);
  EXPECT_EQ(half >> 24, (half >> 16) & 0xff);
  EXPECT_EQ(half >> 24, half & 0xff);
  // Where the source is empty, the colour bytes must be 0 as well as the alpha; white at alpha 0
  // would not be valid premultiplied data.
  EXPECT_EQ(pixel(white, 7, 3), 0u);
  cairo_surface_destroy(white);

  // A fully opaque image gives a white rectangle.
  cairo_surface_t *rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 3);
  // RGB24 has no alpha channel and counts as opaque everywhere, so even this undrawn black image
  // turns white.
  cairo_surface_t *w2 = PlexaHighlightImage(rgb);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(pixel(w2, x, y), 0xffffffffu);
  cairo_surface_destroy(w2);
  cairo_surface_destroy(rgb);
  cairo_surface_destroy(img);
}

} // namespace

namespace {

// The application's own table: the spaces around joining words survive the
// key file (written as \s), and every count is an argument.
TEST(StatisticsTextTable, EnglishTexts) {
  // Selects the application's own table explicitly, since this test has no fixture to do it.
  PlexaLocalizationSetTableForTesting(nullptr);
  EXPECT_EQ(PlexaStatisticsText({0, 3, 0, 0, 2}), "Laid out 3 nodes and 2 edges");
  // The zero label count drops out without leaving a stray comma, and singular and plural are
  // chosen for each count on its own.
  EXPECT_EQ(PlexaStatisticsText({1, 1, 0, 2, 5}), "Laid out 1 subgraph, 1 node, 2 dummy nodes and 5 edges");
  EXPECT_EQ(PlexaSelectionCountText(2, 3), "2 nodes and 3 subgraphs selected");
  EXPECT_EQ(PlexaPlainTextOfMarkup(PlexaEdgeDescriptionMarkup("a", "b", true, true)), "Edge from a to b");
  EXPECT_EQ(PlexaScaleStatusFor(0.333, 0.1, 4).statusText, "≈33%");
  EXPECT_EQ(PlexaPlainTextOfMarkup("a <b"), "a <b"); // not markup: as it is
}

} // namespace
