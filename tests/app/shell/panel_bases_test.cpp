// The panel bases' rules: the window frame after a page change, the saved
// frame text, and which notifications reload or re-validate a panel.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include "base/notification_center.h"
#include "shell/document_controller.h"
#include "shell/panel_bases.h"

namespace {

// The window frame, its content area, the size of the page now shown and the size wanted for the
// next page go in; the new frame comes out. y grows downwards, so a frame's y is its top edge.
struct FrameCase {
  const char *what;
  PlexaRect frame;
  PlexaSize content, page, view;
  PlexaRect expected;
};

TEST(PanelBases, TabResizeFrame) {
  // The visible frame runs from y 30 to 800 and from x 0 to 1280. The growing case adds the page
  // difference: width 420 + 600 - 400 = 620, height 340 + 500 - 300 = 540, and x = 400 - (620 -
  // 420) / 2 = 300. The shrinking case has width 221, so x is 499.5, rounded to 500. The
  // pushed-back case ends at x = 1280 - 420 = 860 and y = 800 - 340 = 460.
  const PlexaRect v{0, 30, 1280, 770}; // a 30-point top bar
  // 20 points of title bar above a content area; the stack fills the content
  // but for a 10-point margin on each side.
  const FrameCase cases[] = {
      {"the page already shown: the same frame", {400, 200, 420, 340}, {420, 320}, {400, 300}, {400, 300},
       {400, 200, 420, 340}},
      {"a larger page grows about the centre, the top edge stays", {400, 200, 420, 340}, {420, 320}, {400, 300},
       {600, 500}, {300, 200, 620, 540}},
      {"a smaller page shrinks about the centre", {400, 200, 420, 340}, {420, 320}, {400, 300}, {201, 100},
       {500, 200, 221, 140}},
      {"pushed back inside on the right and bottom", {1000, 600, 420, 340}, {420, 320}, {400, 300}, {400, 300},
       {860, 460, 420, 340}},
      {"moved below the top bar", {400, 0, 420, 340}, {420, 320}, {400, 300}, {400, 300}, {400, 30, 420, 340}},
      {"oversize: aligned with the visible frame's top and right edges", {400, 200, 420, 340}, {420, 320},
       {400, 300}, {2000, 1500}, {1280 - 2020, 30, 2020, 1540}},
  };
  for (const FrameCase &c : cases)
    EXPECT_EQ(PlexaTabResizeFrame(c.frame, c.content, c.page, c.view, v), c.expected) << c.what;
}

TEST(PanelBases, FrameStrings) {
  EXPECT_EQ(PlexaFrameString(PlexaRect{10, 20, 300, 400}), "10 20 300 400");
  EXPECT_EQ(PlexaFrameFromString("10 20 300 400"), (PlexaRect{10, 20, 300, 400}));
  // In turn: no text, too few numbers, one too many, no numbers, a zero width and a negative
  // width. A frame needs four numbers and a positive size.
  for (const char *bad : {"", "10 20 300", "10 20 300 400 5", "a b c d", "0 0 0 10", "1 2 -3 4"})
    EXPECT_FALSE(PlexaFrameFromString(bad).has_value()) << bad;
  EXPECT_EQ(PlexaFrameDefaultsKey("PlexaPreferences"), "NSWindow Frame PlexaPreferences");
}

// Logs the load and validate calls in order, so a test can compare the whole sequence and notice
// an extra call.
class Panel : public PlexaPanelController {
public:
  using PlexaPanelController::PlexaPanelController;
  void loadDataForDocument(PlexaDocumentBase *d) override { log.push_back(std::string("load ") + name(d)); }
  void validateDataForDocument(PlexaDocumentBase *d) override {
    // dataValid is read during the call, so the log shows whether the flag had changed before
    // validation ran.
    log.push_back(std::string("validate ") + name(d) + (dataValid() ? " valid" : " invalid"));
  }
  static std::string name(PlexaDocumentBase *d) { return d ? d->displayName() : "nil"; }
  std::vector<std::string> log;
};

class PanelBasesNotifications : public ::testing::Test {
protected:
  // The controller takes the document over through the unique_ptr; the returned pointer is
  // borrowed and must not be used after closeDocument.
  PlexaDocumentBase *add(const char *path, int window) {
    GFile *f = g_file_new_for_path(path);
    PlexaDocumentBase *d = controller.addDocument(std::make_unique<PlexaDocumentBase>(f));
    g_object_unref(f);
    controller.addWindow(d, fake(window));
    return d;
  }
  // A made-up address that serves as an identity: fake(1) is 0x1000 and fake(7) is 0x7000. No
  // GtkWindow lives there, so dereferencing one would be undefined.
  static GtkWindow *fake(int n) { return reinterpret_cast<GtkWindow *>(static_cast<intptr_t>(0x1000 * n)); }
  void post(const char *name, const void *object) { PlexaNotificationCenter::defaultCenter().post(name, object); }

  PlexaDocumentController controller;
  // Declared after the controller whose address it takes, so it is destroyed first.
  Panel panel{&controller};
};

TEST_F(PanelBasesNotifications, RelayoutsOfTheCurrentDocumentToggleDataValidAndOthersAreIgnored) {
  panel.awakeFromNib();
  PlexaDocumentBase *a = add("/g/a.gdl", 1);
  PlexaDocumentBase *b = add("/g/b.gdl", 2);
  controller.windowBecameActive(fake(1)); // loads a
  // Drops the entries from activation, leaving just what the notifications cause.
  panel.log.clear();
  std::vector<bool> seen;
  panel.observeDataValid([&](bool v) { seen.push_back(v); });
  post(PlexaRelayoutStartedNotification, b); // a background document
  EXPECT_TRUE(panel.log.empty());
  EXPECT_TRUE(panel.dataValid());
  post(PlexaRelayoutStartedNotification, a);
  post(PlexaRelayoutFinishedNotification, a);
  EXPECT_EQ(panel.log, (std::vector<std::string>{"validate a.gdl invalid", "validate a.gdl valid"}));
  // Two entries for two changes: registering the observer reported nothing by itself, and the
  // background document's notification did not reach it.
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(PanelBasesNotifications, AWindowWithoutADocumentChangesNothingAndClosingTheLastReloadsWithNil) {
  panel.awakeFromNib();
  PlexaDocumentBase *a = add("/g/a.gdl", 1);
  controller.windowBecameActive(fake(1));
  EXPECT_EQ(panel.log, (std::vector<std::string>{"load a.gdl", "validate a.gdl valid"}));
  panel.log.clear();
  // No document was added with window 7, so the panel keeps showing a.
  controller.windowBecameActive(fake(7)); // a panel or a dialog
  EXPECT_TRUE(panel.log.empty());
  // The document is still in the controller here, so this call reloads a; nil can come up once
  // closeDocument has removed it.
  panel.documentClosed(); // as the closed notification of the last document
  controller.closeDocument(a);
  panel.documentClosed();
  EXPECT_EQ(panel.log, (std::vector<std::string>{"load a.gdl", "validate a.gdl valid", "load nil", "validate nil valid"}));
}

} // namespace
