// The program without a display: one line, status 1.
#include "app_process.h"

namespace {

TEST(App, WithoutADisplayPrintsItsLineAndExits1) {
  g_unsetenv("DISPLAY");
  g_unsetenv("WAYLAND_DISPLAY");
  plexa_test::Child app({std::string(PLEXA_TEST_DATA_DIR) + "/../examples/hello.gdl"});
  ASSERT_TRUE(app.started());
  EXPECT_EQ(app.waitForExit(20), 1);
  EXPECT_EQ(app.stderrText(), "plexa: cannot open a display (set DISPLAY or run under xvfb-run)\n");
}

} // namespace
