// Progress reporting (only changes go out) and the layout's time budget.
#include <gtest/gtest.h>

#include <vector>

#include "gdl/context.h"
#include "support/library.h"
#include "support/services.h"

namespace {

struct report {
  int percent, phase;
  bool operator==(const report &o) const { return percent == o.percent && phase == o.phase; }
};

std::ostream &operator<<(std::ostream &out, const report &r) {
  return out << "(" << r.percent << ", " << r.phase << ")";
}

class ProgressTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(plexa_test::init_contexts());
    plexa_test::reset_services();
    ctx = plexa_context_create();
    ASSERT_NE(ctx, nullptr);
  }
  void TearDown() override {
    plexa_test::reset_services();
    plexa_context_destroy(ctx);
  }

  // The reports since the last call.
  std::vector<report> sent() {
    std::vector<report> out;
    for (const plexa_test::progress_report &r : plexa_test::progress_reports())
      out.push_back({r.percent, r.phase});
    plexa_test::clear_progress_reports();
    return out;
  }

  plexa_context *ctx = nullptr;
};

TEST_F(ProgressTest, LoadingReportsItsPhasesAndSetsTheLoadedMode) {
  EXPECT_EQ(plexa_progress(ctx, 0, -1), 1);
  EXPECT_EQ(plexa_progress(ctx, 1, -1), 1);
  EXPECT_EQ(sent(), (std::vector<report>{{1, 0}, {3, 1}}));
  EXPECT_EQ(ctx->progress_mode, PLEXA_PROGRESS_LOADED);
  EXPECT_EQ(plexa_progress(ctx, 12, -1), 1);
  EXPECT_EQ(sent(), (std::vector<report>{{100, 12}}));
}

TEST_F(ProgressTest, OnlyChangesAreSent) {
  plexa_progress(ctx, 6, 100); // 500 counted steps: reported as phase 9
  plexa_progress(ctx, 6, -1);  // 0 %
  plexa_progress(ctx, 6, -1);  // still 0 %: nothing
  EXPECT_EQ(sent(), (std::vector<report>{{-1, 6}, {0, 9}}));
  EXPECT_EQ(plexa_progress(ctx, 6, -1), 1);
  EXPECT_TRUE(sent().empty());
  for (int i = 0; i < 4; i++)
    plexa_progress(ctx, 6, -1); // count 7 of 500: 1 %
  EXPECT_EQ(sent(), (std::vector<report>{{1, -1}}));
  // A new phase always goes out, with -1 when the percentage stays.
  plexa_progress(ctx, 7, 2);
  EXPECT_EQ(sent(), (std::vector<report>{{-1, 7}}));
}

TEST_F(ProgressTest, APhaseOfThirtyStepsIsReportedAsPhaseNine) {
  plexa_progress(ctx, 6, 30);
  EXPECT_EQ(ctx->progress_total, 150);
  plexa_progress(ctx, 6, -1);
  EXPECT_EQ(ctx->progress_phase, 9);
  plexa_progress(ctx, 7, 20); // 100 steps: not above 100
  plexa_progress(ctx, 7, -1);
  EXPECT_EQ(ctx->progress_phase, 7);
}

TEST_F(ProgressTest, FoldingStartWithoutStepsSetsNoFoldingMode) {
  plexa_progress(ctx, 2, 0);
  EXPECT_EQ(sent(), (std::vector<report>{{0, 2}}));
  EXPECT_EQ(ctx->progress_mode, 0);

  plexa_context *loaded = plexa_context_create();
  ASSERT_NE(loaded, nullptr);
  plexa_progress(loaded, 0, -1);
  sent();
  plexa_progress(loaded, 2, 0);
  EXPECT_EQ(sent(), (std::vector<report>{{5, 2}}));
  EXPECT_EQ(loaded->progress_mode, PLEXA_PROGRESS_LOADED);
  plexa_progress(loaded, 2, 4);
  EXPECT_EQ(loaded->progress_mode, PLEXA_PROGRESS_LOADED | PLEXA_PROGRESS_FOLDING);
  plexa_context_destroy(loaded);
}

// A step of a phase that started with no steps counts as the whole phase
// done, and a phase that counts more steps than it announced stays at its
// end: no division by zero, no percentage outside the bar.
TEST_F(ProgressTest, StepsOfAnEmptyOrOverrunPhaseStayWithinTheBar) {
  plexa_progress(ctx, 2, 0);
  plexa_progress(ctx, 2, -1); // neither flag: 100 * 1 / 3
  EXPECT_EQ(ctx->progress_percent, 33);

  plexa_progress(ctx, 6, 0);
  plexa_progress(ctx, 6, -1);
  EXPECT_EQ(ctx->progress_percent, 100);

  plexa_progress(ctx, 0, -1); // loaded from now on
  plexa_progress(ctx, 2, 0);
  plexa_progress(ctx, 2, -1); // 100 * (0.95 / 3 + 0.05)
  EXPECT_EQ(ctx->progress_percent, 36);

  plexa_progress(ctx, 7, 1); // 5 counted steps
  for (int i = 0; i < 12; i++)
    plexa_progress(ctx, 7, -1);
  EXPECT_EQ(ctx->progress_percent, 100); // loaded: r * 0.95 + 0.05 with r at most 1
}

TEST_F(ProgressTest, ScalingFollowsTheModeFlags) {
  struct scaling_case {
    int mode;
    int count; // of 10 counted steps
    int percent;
  } const cases[] = {
      {0, 5, 50},
      {PLEXA_PROGRESS_LOADED, 5, 52},                          // 0.5 * 0.95 + 0.05
      {PLEXA_PROGRESS_FOLDING, 5, 66},                         // 2 * 0.5 / 3 + 1/3
      {PLEXA_PROGRESS_LOADED | PLEXA_PROGRESS_FOLDING, 5, 68}, // 0.5 * 1.9 / 3 + 0.3667
      {PLEXA_PROGRESS_LOADED | PLEXA_PROGRESS_FOLDING, 10, 100},
  };
  for (const scaling_case &c : cases) {
    SCOPED_TRACE(c.mode * 100 + c.count);
    ctx->progress_mode = c.mode;
    plexa_progress(ctx, 4, 2);
    for (int i = 0; i < c.count; i++)
      plexa_progress(ctx, 4, -1);
    EXPECT_EQ(ctx->progress_percent, c.percent);
  }
}

TEST_F(ProgressTest, HowTheCountAdvancesDependsOnThePhase) {
  plexa_progress(ctx, 3, 4); // the visible graph rounds up to multiples of 5
  plexa_progress(ctx, 3, -1);
  EXPECT_EQ(ctx->progress_count, 0);
  ctx->progress_count = 3;
  plexa_progress(ctx, 3, -1);
  EXPECT_EQ(ctx->progress_count, 5);

  plexa_progress(ctx, 5, 4); // levels leave it
  plexa_progress(ctx, 5, -1);
  EXPECT_EQ(ctx->progress_count, 0);

  plexa_progress(ctx, 10, 4); // edges after the tree layout count 2
  plexa_progress(ctx, 10, -1);
  plexa_progress(ctx, 8, -1);
  EXPECT_EQ(ctx->progress_count, 3);
  plexa_progress(ctx, 8, -1); // now phase 8 was reported last
  EXPECT_EQ(ctx->progress_count, 4);
}

TEST_F(ProgressTest, ARefusedReportStopsThePhase) {
  plexa_test::set_progress_answer(0);
  EXPECT_EQ(plexa_progress(ctx, 6, 100), 0); // new phase: sent, refused
  EXPECT_EQ(plexa_progress(ctx, 6, -1), 0);  // 0 % of 500 as phase 9: sent, refused
  EXPECT_EQ(plexa_progress(ctx, 6, -1), 1);  // still 0 %: nothing sent, go on
}

TEST_F(ProgressTest, WithoutABudgetTheLimitIsNeverReached) {
  for (int seconds : {0, -5}) {
    plexa_time_limit_start(seconds, ctx);
    ctx->time_start -= 1000;
    EXPECT_EQ(plexa_time_limit_reached(0, ctx), 0);
    EXPECT_EQ(plexa_time_limit_reached(100, ctx), 0);
  }
}

TEST_F(ProgressTest, TheBudgetIsWholeSecondsFromTheStart) {
  EXPECT_EQ(plexa_time_limit_start(10, ctx), 1);
  EXPECT_EQ(ctx->active_time_limit, 10);
  EXPECT_EQ(plexa_time_limit_reached(100, ctx), 0);
  // Pretend the budget started some seconds ago (the clock is monotonic).
  ctx->time_start -= 6; // 6 s used: past 50 % (5 s), not past 60 % (6 s)
  EXPECT_EQ(plexa_time_limit_reached(50, ctx), 1);
  EXPECT_EQ(plexa_time_limit_reached(100, ctx), 0);
  ctx->time_start -= 5;
  EXPECT_EQ(plexa_time_limit_reached(100, ctx), 1);

  // A phase loop that asks its checkpoint stops at once when the budget is
  // used, keeping what it has.
  int rounds = 0;
  while (rounds < 1000000 && !plexa_time_limit_reached(60, ctx))
    rounds++;
  EXPECT_EQ(rounds, 0);
  plexa_time_limit_start(0, ctx);
  EXPECT_EQ(plexa_time_limit_reached(60, ctx), 0);
}

} // namespace
