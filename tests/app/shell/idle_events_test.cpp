// Idle detection, the help key and deactivation on a test clock.
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>

#include <string>
#include <vector>

#include "shell/idle_events.h"

namespace {

// The pointer is a made-up address used only as an identity to compare, so the tests need no
// display; nothing may dereference it.
GtkWindow *window_a() { return reinterpret_cast<GtkWindow *>(0xa000); }

class Host : public PlexaIdleEvents::Host {
public:
  GtkWindow *activeWindow() override { return active; }
  std::optional<PlexaPoint> pointerPosition() override { return pointer; }
  std::optional<PlexaRect> windowFrame(GtkWindow *w) override {
    // The frame covers x 100 to 500 and y 100 to 400, which puts the default pointer inside it and
    // (600, 200) to its right.
    if (w == window_a())
      return PlexaRect{100, 100, 400, 300};
    return std::nullopt;
  }
  bool pointHitsFloatingPanel(PlexaPoint p) override { return floating.contains(p); }
  void deliver(const PlexaApplicationEvent &e) override {
    events.push_back(e);
    log.push_back("sub" + std::to_string(e.subtype));
  }
  void openHelpAnchor(const std::string &anchor) override { log.push_back("help " + anchor); }

  GtkWindow *active = window_a();
  std::optional<PlexaPoint> pointer = PlexaPoint{200, 200};
  // The panel spans 150 to 200 on both axes, so the default pointer at (200, 200) sits exactly on
  // its far corner. The tests that expect idle to begin need that edge to count as outside.
  PlexaRect floating{150, 150, 50, 50};
  std::vector<PlexaApplicationEvent> events;
  std::vector<std::string> log;
};

class IdleEvents : public ::testing::Test {
protected:
  PlexaModelEvent move(double t) {
    PlexaModelEvent e;
    e.window = window_a();
    e.x = 10;
    e.y = 20;
    e.modifiers = 0x1;
    e.timestamp = t;
    return e;
  }
  Host host;
  PlexaManualClock clock;
  // Declared after host and clock because members are built in order: both must exist before it is
  // constructed and are destroyed after it.
  PlexaIdleEvents idle{host, clock};
};

TEST_F(IdleEvents, RestBeginsIdleOnceThenEndsAfterSixSecondsThenMovementEndsAgain) {
  idle.motion(move(50.0), false);
  EXPECT_EQ(host.log, std::vector<std::string>{"sub1"}); // every movement ends idle first
  clock.advance(0.79);
  EXPECT_EQ(host.log.size(), 1u);
  // The two steps add up to 0.81 s and so straddle the 0.8 s delay.
  clock.advance(0.02);
  ASSERT_EQ(host.log, (std::vector<std::string>{"sub1", "sub0"}));
  // The time stamp continues the movement's own time, 50.0 + 0.8, although the test clock counts
  // from a different start.
  EXPECT_DOUBLE_EQ(host.events[1].timestamp, 50.8);
  EXPECT_EQ(host.events[1].window, window_a());
  EXPECT_EQ(host.events[1].modifiers, 0x1u);
  clock.advance(5.9);
  EXPECT_EQ(host.log.size(), 2u);
  // The clock goes from 6.71 to 6.91 s, past the end of the 6 s idle period that began after 0.8
  // s; the stamp becomes 50.8 + 6.0.
  clock.advance(0.2);
  ASSERT_EQ(host.log, (std::vector<std::string>{"sub1", "sub0", "sub1"}));
  EXPECT_DOUBLE_EQ(host.events[2].timestamp, 56.8);
  clock.advance(60);
  EXPECT_EQ(host.log.size(), 3u); // nothing more without movement
  idle.motion(move(120.0), false);
  EXPECT_EQ(host.log.back(), "sub1");
  EXPECT_DOUBLE_EQ(idle.pendingTimer(), 0.8);
}

TEST_F(IdleEvents, MovementDuringIdleEndsItAndArmsTheShortTimer) {
  idle.motion(move(1.0), false);
  clock.advance(0.8);
  // An advance of exactly 0.8 s already fires the short timer, and the 6 s one takes its place.
  EXPECT_DOUBLE_EQ(idle.pendingTimer(), 6.0);
  idle.motion(move(3.0), false);
  EXPECT_DOUBLE_EQ(idle.pendingTimer(), 0.8);
  EXPECT_EQ(host.log, (std::vector<std::string>{"sub1", "sub0", "sub1"}));
}

TEST_F(IdleEvents, NoIdleOverAFloatingPanelOrOutsideTheWindow) {
  struct {
    std::optional<PlexaPoint> pointer;
    const char *why;
  } cases[] = {
      {PlexaPoint{160, 160}, "over a floating panel"},
      {PlexaPoint{600, 200}, "outside the window it moved in"},
      {std::nullopt, "no global pointer (Wayland)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    // All cases share one idle object, so each starts from an empty log.
    host.log.clear();
    host.pointer = c.pointer;
    idle.motion(move(1.0), false);
    clock.advance(10);
    EXPECT_EQ(host.log, std::vector<std::string>{"sub1"});
    // Zero means no timer is pending: the refused idle is not tried again until the pointer moves.
    EXPECT_DOUBLE_EQ(idle.pendingTimer(), 0);
  }
}

TEST_F(IdleEvents, ADragArmsNothingAndSendsNothing) {
  idle.motion(move(1.0), true);
  clock.advance(10);
  EXPECT_TRUE(host.log.empty());
  EXPECT_DOUBLE_EQ(idle.pendingTimer(), 0);
}

TEST_F(IdleEvents, TheHelpKeyOpensAccessAndIsDroppedOtherKeysPass) {
  EXPECT_TRUE(idle.keyPressed(GDK_KEY_Help));
  EXPECT_TRUE(idle.keyPressed(GDK_KEY_F1));
  EXPECT_FALSE(idle.keyPressed(GDK_KEY_F2));
  EXPECT_FALSE(idle.keyPressed(GDK_KEY_a));
  EXPECT_EQ(host.log, (std::vector<std::string>{"help access", "help access"}));
}

TEST_F(IdleEvents, DeactivationSendsSubtypeTwoToTheWindowThatWasActive) {
  idle.deactivated(window_a());
  ASSERT_EQ(host.log, std::vector<std::string>{"sub2"});
  EXPECT_EQ(host.events[0].window, window_a());
  idle.deactivated(nullptr); // no key window: nothing
  EXPECT_EQ(host.log.size(), 1u);
  // A broken grab names no window, so the host's active window decides whether anything is sent.
  idle.grabBroken();
  EXPECT_EQ(host.log.size(), 2u);
  host.active = nullptr;
  idle.grabBroken();
  EXPECT_EQ(host.log.size(), 2u);
}

} // namespace
