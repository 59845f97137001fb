// The small shared services of the platform layer: notifications, texts by
// key, the shadow colour, the test clock and the delegate's file and frame
// arithmetic.
#include <gtest/gtest.h>

#include <glib.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/delegate_utilities.h"
#include "base/localization.h"
#include "base/notification_center.h"
#include "base/shadow.h"
#include "base/user_defaults.h"
#include "gdl/context.h"
#include "init/init.h"

namespace {

// Both observers register under the key &seen, so the single removeObserver(&seen) clears the two
// of them. A post for docA matches the observer bound to docA and the one registered with nullptr,
// a post for docB only the latter, and the Finished post has no observer, which leaves three
// entries.
TEST(Notifications, DeliverByNameAndObjectInRegistrationOrder) {
  PlexaNotificationCenter center;
  int docA = 0, docB = 0;
  std::vector<std::string> seen;
  center.addObserver(&seen, PlexaRelayoutStartedNotification, &docA,
                     [&](const PlexaNotification &) { seen.push_back("A only"); });
  center.addObserver(&seen, PlexaRelayoutStartedNotification, nullptr,
                     [&](const PlexaNotification &n) { seen.push_back(n.object == &docB ? "any: B" : "any: A"); });
  center.post(PlexaRelayoutStartedNotification, &docA);
  center.post(PlexaRelayoutStartedNotification, &docB);
  center.post(PlexaRelayoutFinishedNotification, &docA);
  EXPECT_EQ(seen, (std::vector<std::string>{"A only", "any: A", "any: B"}));
  center.removeObserver(&seen);
  EXPECT_EQ(center.observerCount(), 0u);
}

// The first callback removes the second observer while the same post is still under way. A center
// that walked a copied list without checking it again would call both and leave calls at 2.
TEST(Notifications, AnObserverRemovedDuringAPostIsNotCalled) {
  PlexaNotificationCenter center;
  int first = 0, second = 0, calls = 0;
  center.addObserver(&first, PlexaDocumentClosedNotification, nullptr,
                     [&](const PlexaNotification &) { ++calls; center.removeObserver(&second); });
  center.addObserver(&second, PlexaDocumentClosedNotification, nullptr, [&](const PlexaNotification &) { ++calls; });
  center.post(PlexaDocumentClosedNotification);
  EXPECT_EQ(calls, 1);
}

TEST(Localization, KeysAnswerTheirTextsAndAMissingKeyItself) {
  // The table is shared by the whole process, so the test takes its own table away again with
  // nullptr; a table left in place would hide the bundled texts from later tests.
  PlexaLocalizationSetTableForTesting("[strings]\nSTEP_INI=Starting\nlayoutError=The graph could not be laid out\n");
  EXPECT_EQ(PlexaLocalizedString("STEP_INI"), "Starting");
  EXPECT_EQ(PlexaLocalizedString("layoutError"), "The graph could not be laid out");
  EXPECT_EQ(PlexaLocalizedString("noSuchKey"), "noSuchKey");
  PlexaLocalizationSetTableForTesting(nullptr);
}

TEST(Localization, TheBundledTableHasTheApplicationsTexts) {
  PlexaLocalizationSetTableForTesting(nullptr);
  // A lookup without an entry returns its key, so a result that differs from the key proves that
  // an entry exists, without tying the test to the wording.
  EXPECT_NE(PlexaLocalizedString("ApplicationName"), "ApplicationName");
  EXPECT_NE(PlexaLocalizedString("layoutError"), "layoutError");
}

TEST(Shadow, NoShadowBeforeTheFirstColourThenTheColourWithAlphaThreeQuarters) {
  PlexaShadowResetForTesting();
  EXPECT_FALSE(PlexaShadowCurrent().has_value());
  // Taken before a colour is set and kept: the array already has alpha 0.75 while there is still
  // no current shadow, and the later checks read new values through this same pointer.
  const float *cg = PlexaShadowCGColor();
  EXPECT_EQ(cg[0], 0.0f);
  EXPECT_EQ(cg[3], 0.75f);
  PlexaColor blue{0.2, 0.4, 0.8, 1};
  EXPECT_TRUE(PlexaShadowSetColor(blue));
  ASSERT_TRUE(PlexaShadowCurrent().has_value());
  EXPECT_DOUBLE_EQ(PlexaShadowCurrent()->blurRadius, 2 * std::numbers::pi);
  EXPECT_EQ(PlexaShadowCurrent()->color, blue);
  EXPECT_EQ(PlexaShadowCGColor(), cg); // the same array, kept in step
  EXPECT_FLOAT_EQ(cg[1], 0.4f);
  EXPECT_EQ(cg[3], 0.75f);
  EXPECT_FALSE(PlexaShadowSetColor(blue)); // the same colour again changes nothing
  EXPECT_TRUE(PlexaShadowSetColor(PlexaColor::darkRedColor()));
  // The shadow is process-wide state, so it is put back for whichever test runs next.
  PlexaShadowResetForTesting();
}

TEST(Colors, DarkRedAndDarkBlue) {
  EXPECT_EQ(PlexaColor::darkRedColor(), (PlexaColor{0.5, 0, 0, 1}));
  EXPECT_EQ(PlexaColor::darkBlueColor(), (PlexaColor{0, 0, 0.5, 1}));
}

TEST(ManualClock, FiresDueTimersInOrderIncludingOnesTheyArm) {
  PlexaManualClock clock;
  std::vector<std::string> fired;
  // At 0.84 s only a (0.8) is due. It arms c for 0.1 s later, which falls after b (0.85), so the
  // second step to 0.94 s has to fire b before c although c was armed during the first step.
  clock.schedule(0.8, [&] {
    fired.push_back("a");
    clock.schedule(0.1, [&] { fired.push_back("c"); });
  });
  auto b = clock.schedule(0.85, [&] { fired.push_back("b"); });
  auto d = clock.schedule(5.0, [&] { fired.push_back("d"); });
  clock.cancel(d);
  clock.advance(0.84);
  EXPECT_EQ(fired, std::vector<std::string>{"a"});
  clock.advance(0.1);
  EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c"}));
  clock.cancel(b); // already fired: nothing
  clock.advance(10);
  EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(MainLoopClock, ATimerFiresOnTheMainLoopAndACancelledOneNever) {
  PlexaMainLoopClock clock;
  int fired = 0;
  clock.schedule(0.001, [&] { ++fired; });
  // Adding 100 rather than 1 makes a wrongly fired timer show up as 101, distinct from the good
  // timer firing twice.
  auto cancelled = clock.schedule(0.001, [&] { fired += 100; });
  clock.cancel(cancelled);
  gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
  while (fired == 0 && g_get_monotonic_time() < deadline)
    g_main_context_iteration(nullptr, TRUE);
  // 5 ms is well past the cancelled timer's 1 ms, so if it were still armed, the loop below would
  // run it before the count is checked.
  g_usleep(5000);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(fired, 1);
}

struct FrameCase {
  PlexaRect frame;
  PlexaRect visible;
  PlexaRect expected;
};

TEST(DelegateServices, ConstrainFrame) {
  const PlexaRect v{0, 25, 1280, 775}; // a top panel of 25 points
  // Moving in works from the far edges: 0 + 1280 - 400 = 880 and 25 + 775 - 300 = 500. Rounding
  // goes outward on both sides: x runs from 10.4 to 110.6, which becomes 10 to 111 and so a width
  // of 101; y runs from 30.6 to 80.6, which becomes 30 to 81 and a height of 51.
  const FrameCase cases[] = {
      {{100, 100, 400, 300}, v, {100, 100, 400, 300}},   // inside: unchanged
      {{-50, 100, 2000, 300}, v, {0, 100, 1280, 300}},   // too wide: the visible width at its left edge
      {{100, 0, 400, 300}, v, {100, 25, 400, 300}},      // above the top edge: moved down
      {{1100, 600, 400, 300}, v, {880, 500, 400, 300}},  // past the far edges: moved in, same size
      {{10, 10, 3000, 3000}, v, {0, 25, 1280, 775}},     // larger than the screen: the visible frame
      {{10.4, 30.6, 100.2, 50}, v, {10, 30, 101, 51}},   // made integral
  };
  for (const FrameCase &c : cases)
    EXPECT_EQ(PlexaConstrainFrame(c.frame, c.visible), c.expected);
}

// There is no value when the path has no last component, or when the name already has the wanted
// extension, compared without regard to case; with an empty extension that means a name that has
// none. A trailing slash is ignored, and a leading dot starts the name, not an extension.
TEST(DelegateServices, LastComponentOf) {
  struct {
    const char *path, *ext;
    std::optional<std::string> out;
  } cases[] = {
      {"/a/graph.gdl", "js", "graph.js"}, {"/a/graph.JS", "js", std::nullopt}, {"/a/graph", "js", "graph.js"},
      {"/a/", "js", "a.js"},              {"", "js", std::nullopt},             {"/", "js", std::nullopt},
      {"/x/net.gdl", "", "net"},          {"/x/net", "", std::nullopt},         {"/x/.gdl", "svg", ".gdl.svg"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(PlexaLastComponentOf(c.path, c.ext), c.out) << c.path << " " << c.ext;
}

TEST(DelegateServices, BasenameForContext) {
  ASSERT_EQ(plexa_init(nullptr, nullptr), 1);
  plexa_context *ctx = plexa_context_create();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(PlexaBasenameForContext(nullptr), std::nullopt);
  // An empty string and no value are different answers: a context without a main file gives "",
  // while a null context, or a main file without an extension to remove, gives no value.
  EXPECT_EQ(PlexaBasenameForContext(ctx), std::optional<std::string>(""));
  ctx->main_file = "/x/net.gdl";
  EXPECT_EQ(PlexaBasenameForContext(ctx), std::optional<std::string>("net"));
  ctx->main_file = "/x/net";
  EXPECT_EQ(PlexaBasenameForContext(ctx), std::nullopt);
  // The field points at a string literal that the context does not own, so it is cleared before
  // the context is destroyed.
  ctx->main_file = nullptr;
  plexa_context_destroy(ctx);
}

// A set path is returned as it is. Otherwise the documents folder is used, with the home prefix
// shortened to ~; a folder outside the home stays whole, and without a documents folder the home
// itself is the answer.
TEST(DelegateServices, IconPathSetOrEmpty) {
  EXPECT_EQ(PlexaIconPathFrom("/icons", "/home/ann/Documents", "/home/ann"), "/icons");
  EXPECT_EQ(PlexaIconPathFrom("", "/home/ann/Documents", "/home/ann"), "~/Documents");
  EXPECT_EQ(PlexaIconPathFrom("", "/srv/docs", "/home/ann"), "/srv/docs");
  EXPECT_EQ(PlexaIconPathFrom("", std::nullopt, "/home/ann"), "~/");
}

TEST(DelegateServices, UnitsForTheLocale) {
  float factor = 0;
  std::string unit;
  PlexaPointToUnitDataForMeasurement(1, &factor, &unit);
  // A point is 1/72 inch, so the factors are 2.54 / 72 = 0.0352778 for cm and 1 / 72 = 0.0138889
  // for inch.
  EXPECT_FLOAT_EQ(factor, 0.0352778f);
  EXPECT_EQ(unit, "cm");
  PlexaPointToUnitDataForMeasurement(2, &factor, &unit);
  EXPECT_FLOAT_EQ(factor, 0.0138889f);
  EXPECT_EQ(unit, "inch");
  PlexaPointToUnitDataForMeasurement(1, nullptr, nullptr); // null outputs are skipped
  EXPECT_FALSE(PlexaIsTiger());
}

} // namespace
