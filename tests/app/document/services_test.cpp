// The library's services as the viewer defines them: messages, progress,
// icons and label measuring through a context's PlexaUserData.
#include <gtest/gtest.h>

#include <cmath>

#include "document/user_data.h"
#include "document_test_support.h"
#include "gdl/label_size.h"
#include "gdl/services.h"

namespace {

// Stands in for the worker's side of the services. It logs each progress report in arrival order
// and answers with go_on, so a test can ask the library to stop by setting it to false.
struct FakeLink : PlexaWorkerLink {
  bool reportProgress(int progress, int step) override {
    reports.emplace_back(progress, step);
    return go_on;
  }
  std::string fileURL() override {
    ++url_questions;
    return url;
  }
  std::vector<std::pair<int, int>> reports;
  bool go_on = true;
  std::string url;
  int url_questions = 0;
};

// The 0x80 bit in the level marks a once-only text. Repeats are judged on the formatted text, not
// the format string, so "twice other" gets in after "twice same" and seven calls leave six
// entries.
TEST(Worker, ReportTable) {
  TestContext tc;
  report_message(tc.ctx, 0x81, 4, "twice %s", "same");
  report_message(tc.ctx, 0x81, 4, "twice %s", "same");
  report_message(tc.ctx, 0x81, 4, "twice %s", "other");
  report_message(tc.ctx, 1, -1, "warning");
  report_message(tc.ctx, 2, 7, "error");
  report_message(tc.ctx, 3, 0, "fatal");
  report_message(tc.ctx, 0x82, -5, "error once");
  PlexaMessageList list = tc.ud->messages.current();
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0].message, "twice same");
  EXPECT_EQ(list[1].message, "twice other");
  const PlexaMessageColor dark_blue{0, 0, 0.5f, 1}, dark_red{0.5f, 0, 0, 1}, red{1, 0, 0, 1};
  struct Expect {
    int level, line;
    PlexaMessageColor color;
  };
  const Expect expect[] = {{1, 4, dark_blue}, {1, 4, dark_blue}, {1, -1, dark_blue},
                           {2, 7, dark_red},  {3, 0, red},       {2, -1, dark_red}};
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(list[i].message);
    EXPECT_EQ(list[i].level, expect[i].level);
    EXPECT_EQ(list[i].line, expect[i].line);
    EXPECT_EQ(list[i].hasLine(), expect[i].line >= 0);
    EXPECT_EQ(list[i].color, expect[i].color);
  }

  // A published snapshot does not change with later reports; a new job
  // reports the once-only texts again.
  auto snapshot = tc.ud->messages.publish();
  // Clearing also forgets which once-only texts were seen. The published snapshot stays the
  // current one until the next publish, hence the same pointer below beside a live list of one
  // entry.
  tc.ud->messages.clear();
  report_message(tc.ctx, 0x81, 4, "twice %s", "same");
  EXPECT_EQ(snapshot->size(), 6u);
  EXPECT_EQ(tc.ud->messages.snapshot(), snapshot);
  EXPECT_EQ(tc.ud->messages.current().size(), 1u);
}

TEST(Worker, ProgressGoesToTheLinkAndCanStop) {
  TestContext tc;
  // Without a link the answer is 1, carry on, and the report is dropped: 10/2 is missing from the
  // list checked below.
  EXPECT_EQ(report_progress(tc.ctx, 10, 2), 1); // no link yet
  FakeLink link;
  tc.ud->parent = &link;
  EXPECT_EQ(report_progress(tc.ctx, 40, -1), 1);
  link.go_on = false;
  // The report that is answered with stop still reaches the link.
  EXPECT_EQ(report_progress(tc.ctx, -1, 3), 0);
  EXPECT_EQ(link.reports, (std::vector<std::pair<int, int>>{{40, -1}, {-1, 3}}));
  // Returns 1 although the link still answers stop.
  EXPECT_EQ(layout_finished_hook(tc.ctx), 1);
}

TEST(Worker, IconsResolveAgainstTheDocumentsFile) {
  TestContext tc(PlexaTextSettings(), "/nonexistent-plexa-icons");
  FakeLink link;
  link.url = "file://" PLEXA_TEST_DATA_DIR "/app/document/fixtures/graph.gdl";
  tc.ud->parent = &link;
  plexa_bitmap *icon = load_bitmap_for_file(tc.ctx, "icons/dot.png");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 3);
  EXPECT_EQ(load_bitmap_for_file(tc.ctx, "icons/missing.png"), nullptr);
  // The link is asked once per lookup, the failed one included.
  EXPECT_EQ(link.url_questions, 2);
}

TEST(Worker, MeasureLabel) {
  TestContext tc;
  // Without a font: the library's fixed cell.
  const char *plain = "abc\f-def";
  int w = 0, h = 0, fw = 0, fh = 0;
  measure_label(tc.ctx, plain, nullptr, &w, &h, 0);
  plexa_label_size(plain, &fw, &fh, 0);
  EXPECT_EQ(w, fw);
  EXPECT_EQ(h, fh);

  // With a 12-point font, two rules add 24 to a box label and nothing to an
  // edge label.
  const char *ruled = "first\f-second\f-third";
  // The expected sizes come from the laid-out text itself, rounded up to whole pixels. The last
  // argument of measure_label selects a box label (0) or an edge label (1).
  PlexaTextStorage *ts = tc.ud->labelCache().tsForLabel(ruled, "Helvetica, 12", 31, 0, 0, tc.ctx);
  double x, y, uw, uh;
  ts->usedRect(&x, &y, &uw, &uh);
  int box_w = 0, box_h = 0, edge_w = 0, edge_h = 0;
  measure_label(tc.ctx, ruled, "Helvetica, 12", &box_w, &box_h, 0);
  measure_label(tc.ctx, ruled, "Helvetica, 12", &edge_w, &edge_h, 1);
  EXPECT_EQ(box_w, static_cast<int>(std::ceil(uw)));
  EXPECT_EQ(edge_h, static_cast<int>(std::ceil(uh)));
  // Each "\f-" rule costs 12 in height and nothing in width.
  EXPECT_EQ(box_h, edge_h + 24);
  EXPECT_EQ(box_w, edge_w);
  EXPECT_GE(edge_h, 3 * 12); // three lines

  // A context made outside a document measures on the fixed cell.
  start_library();
  plexa_context *bare = plexa_context_create();
  measure_label(bare, plain, "Helvetica", &w, &h, 0);
  EXPECT_EQ(w, fw);
  // With nowhere to store the message, the call returns 0.
  EXPECT_EQ(report_message(bare, 1, 1, "nowhere"), 0);
  plexa_context_destroy(bare);
}

} // namespace
