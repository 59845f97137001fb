// The delegate's rules without a display: the openers with test factories,
// the beep, the release notes, the shadow colour and the web-view policy.
#include <gtest/gtest.h>

#include <gdk/gdk.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <map>
#include <string>
#include <vector>

#include "base/registered_defaults.h"
#include "base/shadow.h"
#include "base/user_defaults.h"
#include "base/clock.h"
#include "shell/delegate.h"
#include "shell/document_controller.h"
#include "shell/nib_loader.h"
#include "shell/web_views.h"

namespace {

// Stands in for the application: it records what the delegate asks for and answers from plain
// fields that a test sets beforehand.
class Host : public PlexaDelegateHost {
public:
  bool hasActiveWindow() override { return active; }
  void openHelpAnchor(const std::string &anchor) override { help.push_back(anchor); }
  std::vector<PlexaGraphWindowMethods *> graphWindows() override { return windows; }
  void launchURI(const std::string &uri) override { launched.push_back(uri); }

  bool active = false;
  std::vector<std::string> help;
  std::vector<std::string> launched;
  // Borrowed pointers. The windows belong to the test that puts them here.
  std::vector<PlexaGraphWindowMethods *> windows;
};

// Both panels write to this one log, so a test can check the order of calls as well as the calls
// themselves.
struct Calls {
  std::vector<std::string> log;
};

class NavPanel : public PlexaNavigationControllerMethods {
public:
  // Keeps a reference, so the log must outlive the panel. The fixture owns the log and passes it
  // in through the factory.
  explicit NavPanel(Calls &c) : calls(c) {}
  void activateNavigationDialog(bool show) override { calls.log.push_back(show ? "nav YES" : "nav NO"); }
  void activateSearchDialog() override { calls.log.push_back("search panel"); }
  void searchInIndex(const std::string &text, PlexaDocumentBase *, bool spaceMeansOR) override {
    calls.log.push_back("index " + text + (spaceMeansOR ? " OR" : ""));
  }
  void searchFullText(const std::string &text, PlexaDocumentBase *) override { calls.log.push_back("text " + text); }
  void showGDLNeighborsOf(plexa_node *, PlexaDocumentBase *) override { calls.log.push_back("neighbours"); }
  void showAdjacentEdgesOf(plexa_node *, const plexa_edge_data *start, PlexaDocumentBase *) override {
    // The text tells whether a start segment arrived, so a test sees a null start as plain
    // "edges".
    calls.log.push_back(start ? "edges from segment" : "edges");
  }
  Calls &calls;
};

class InfoPanel : public PlexaInfoControllerMethods {
public:
  explicit InfoPanel(Calls &c) : calls(c) {}
  void activateInfoDialog(bool show) override {
    calls.log.push_back(show ? "info YES" : "info NO");
    // Set even when show is false: any activation counts as making the panel visible.
    // InfoPanelOpeners relies on this, since its panel is activated with false.
    visible = true;
  }
  void toggleFadePanel(GtkWindow *) override { calls.log.push_back("fade"); }
  bool infoDialogIsVisible() const override { return visible; }
  void showInfoForNode(plexa_node *, PlexaDocumentBase *) override { calls.log.push_back("info for node"); }
  Calls &calls;
  bool visible = false;
};

class Layout : public PlexaLayoutDialogMethods {
public:
  // Answers true so that it can be told from the false that the delegate gives when an interface
  // is missing.
  bool editLayoutForContext(plexa_context *) override { return true; }
};

class DelegateServices : public ::testing::Test {
protected:
  // The order matters: the default values are registered before the delegate is built on them, and
  // the loader has its source and factories before an opener can ask for a panel.
  void SetUp() override {
    gchar *d = g_dir_make_tmp("plexa-delegate-XXXXXX", nullptr);
    // The string from GLib is copied and then freed, so the fixture has no C string to look after.
    dir = d;
    g_free(d);
    defaults = std::make_unique<PlexaUserDefaults>(dir + "/defaults.ini");
    defaults->registerDefaults(PlexaPreferencesDiagController::sharedDefaults());
    // The loader asks this function for an interface's text by name, and nullopt means there is
    // none. The text can be a bare element because the factories below ignore the builder they are
    // given.
    loader.setSource([this](const std::string &name) -> std::optional<std::string> {
      if (name == "PlexaNavPanel" || name == "PlexaInfoPanel" || name == "PlexaLayout")
        return std::string("<interface/>");
      return std::nullopt; // the others have no .ui here
    });
    loader.registerFactory("PlexaNavPanel", [this](GtkBuilder *) { return std::make_unique<NavPanel>(calls); });
    loader.registerFactory("PlexaInfoPanel", [this](GtkBuilder *) { return std::make_unique<InfoPanel>(calls); });
    loader.registerFactory("PlexaLayout", [](GtkBuilder *) { return std::make_unique<Layout>(); });
    // This name has a factory but no text in the source above, so the test of a missing interface
    // shows that a factory alone is not enough.
    loader.registerFactory("PlexaEdgeClasses", [](GtkBuilder *) { return std::make_unique<Layout>(); });
    delegate = std::make_unique<PlexaDelegate>(host, *defaults, loader);
  }
  void TearDown() override {
    // The delegate was built on the defaults, so it goes first. The file is deleted before the
    // directory because g_rmdir removes only an empty one.
    delegate.reset();
    defaults.reset();
    g_remove((dir + "/defaults.ini").c_str());
    g_rmdir(dir.c_str());
  }

  // Members are destroyed in reverse order. The delegate stands last because it is built from
  // host, defaults and loader, and calls stands before loader because the factories and panels
  // refer to it.
  std::string dir;
  Host host;
  Calls calls;
  PlexaNibLoader loader;
  std::unique_ptr<PlexaUserDefaults> defaults;
  std::unique_ptr<PlexaDelegate> delegate;
};

TEST_F(DelegateServices, OpenersLoadEachInterfaceOnceAndPassTheirArguments) {
  delegate->showNavigationPanel();
  delegate->showSearchPanel();
  // The second argument picks the kind of search: true reaches searchInIndex and is logged as
  // "index main OR", false reaches searchFullText and is logged as "text loop".
  delegate->search("main", true, nullptr);
  delegate->search("loop", false, nullptr);
  delegate->showGDLNeighborsOf(nullptr, nullptr);
  delegate->showAdjacentEdgesOf(nullptr, nullptr);
  // Six calls, one load: the first opener loads the panel and the later ones use the same
  // controller.
  EXPECT_EQ(loader.loadCount("PlexaNavPanel"), 1);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"nav YES", "search panel", "index main OR", "text loop",
                                                 "neighbours", "edges"}));
  EXPECT_NE(delegate->navigationController(), nullptr);
}

TEST_F(DelegateServices, AMissingInterfaceDoesNothingAndTheDialogsAnswerNo) {
  delegate->showErrorPanel();
  delegate->editPreferences();
  EXPECT_EQ(delegate->errorsController(), nullptr);
  EXPECT_EQ(delegate->preferencesController(), nullptr);
  // The two dialogs differ in their source text alone, since both factories make a Layout that
  // answers true. The false here therefore comes from the delegate.
  EXPECT_FALSE(delegate->editEdgeClassesForContext(nullptr)); // no .ui
  EXPECT_TRUE(delegate->editLayoutForContext(nullptr));       // the dialog's own answer
  EXPECT_EQ(loader.loadCount("PlexaEdgeClasses"), 0);
  EXPECT_TRUE(calls.log.empty());
}

TEST_F(DelegateServices, InfoPanelOpeners) {
  delegate->toggleFadePanels(nullptr); // never opened: nothing
  // With false as the last argument the call is meant for a panel that is already visible, so it
  // must not load one.
  delegate->showInfoForNode(nullptr, nullptr, false);
  EXPECT_EQ(loader.loadCount("PlexaInfoPanel"), 0);
  EXPECT_TRUE(calls.log.empty());
  delegate->showInfoForNode(nullptr, nullptr, true);
  // With true the panel is loaded and activated first, then given the node. The activation passes
  // false, hence "info NO".
  EXPECT_EQ(calls.log, (std::vector<std::string>{"info NO", "info for node"}));
  delegate->showInfoForNode(nullptr, nullptr, false); // visible now
  delegate->toggleFadePanels(nullptr);
  // Only the last entry is compared, so this checks the fade and not what the call before it
  // logged.
  EXPECT_EQ(calls.log.back(), "fade");
  EXPECT_EQ(loader.loadCount("PlexaInfoPanel"), 1);
}

// beepAfterLayout decides first: when it is off the answer is no. When it is on, the beep sounds
// unless beepOnlyInBackground is set and a window is active. So true, true, true gives false, and
// true, true, false gives true.
TEST_F(DelegateServices, BeepAfterLayout) {
  struct {
    bool beep, onlyInBackground, activeWindow, answer;
  } cases[] = {
      {true, true, true, false}, {true, true, false, true},  {true, false, true, true},
      {true, false, false, true}, {false, true, false, false}, {false, false, true, false},
  };
  for (const auto &c : cases) {
    defaults->setBool("beepAfterLayout", c.beep);
    defaults->setBool("beepOnlyInBackground", c.onlyInBackground);
    host.active = c.activeWindow;
    // The three flags are printed side by side on a mismatch, so "110" names the case with both
    // settings on and no active window.
    EXPECT_EQ(delegate->beepAfterLayout(), c.answer) << c.beep << c.onlyInBackground << c.activeWindow;
  }
}

// When asked only for new notes, they open if the stored revision is lower than the bundle's. A
// stored 0 opens them, while an equal or higher one does not.
TEST_F(DelegateServices, ReleaseNotesOpenOncePerNewRevision) {
  struct {
    long stored;
    bool onlyIfNew;
    bool opens;
  } cases[] = {
      {0, true, true},                              // first start
      {kPlexaBundleRevision, true, false},          // same revision
      {kPlexaBundleRevision + 5, true, false},      // after a downgrade
      {kPlexaBundleRevision, false, true},          // the menu always opens them
      {kPlexaBundleRevision + 5, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + (c.onlyIfNew ? " if new" : " always"));
    defaults->setInteger("Revision", c.stored);
    // The host collects anchors across calls, so the list is emptied for each case.
    host.help.clear();
    delegate->showReleaseNotes(c.onlyIfNew);
    EXPECT_EQ(host.help, c.opens ? std::vector<std::string>{"ReleaseNotes"} : std::vector<std::string>{});
    // Opening stores the bundle's revision even over a higher one: in the last case a value 5
    // above it comes down. When nothing opens, the stored value stays untouched.
    EXPECT_EQ(defaults->integerForKey("Revision"), c.opens ? kPlexaBundleRevision : c.stored);
  }
}

// Its answer about a highlight is fixed at construction, and it counts redraw requests so that a
// test can tell one from two.
class GraphWindow : public PlexaGraphWindowMethods {
public:
  explicit GraphWindow(bool shows) : shows_(shows) {}
  bool graphShowsHighlightOrSelectedEdge() const override { return shows_; }
  void setGraphNeedsDisplay() override { ++redraws; }
  int redraws = 0;

private:
  bool shows_;
};

TEST_F(DelegateServices, ShadowColourRedrawsOnlyWindowsWithAHighlightAndOnlyOnChange) {
  // The shadow colour is read through static functions and outlives the delegate, so it is cleared
  // before the test and again at its end. Otherwise the check for an unset colour would depend on
  // which tests ran earlier.
  PlexaShadowResetForTesting();
  GraphWindow plain(false), highlighted(true);
  host.windows = {&plain, &highlighted};
  EXPECT_FALSE(PlexaDelegate::PlexaShadow().has_value());
  // The fourth component is 0.75 before a colour is set and remains so afterwards, although the
  // colour passed in has 1 there.
  EXPECT_EQ(PlexaDelegate::PlexaShadowCGColor()[3], 0.75f);
  PlexaColor selected{0.2, 0.4, 0.8, 1};
  delegate->prepareActiveStatus(selected);
  EXPECT_EQ(plain.redraws, 0);
  EXPECT_EQ(highlighted.redraws, 1);
  ASSERT_TRUE(PlexaDelegate::PlexaShadow().has_value());
  EXPECT_EQ(PlexaDelegate::PlexaShadow()->color, selected);
  // The stored colour can be compared exactly, but this component is a float made from the double
  // 0.8, so it needs the tolerant comparison. 0.75 is exact in both types.
  EXPECT_FLOAT_EQ(PlexaDelegate::PlexaShadowCGColor()[2], 0.8f);
  EXPECT_EQ(PlexaDelegate::PlexaShadowCGColor()[3], 0.75f);
  delegate->prepareActiveStatus(selected); // the same colour again
  EXPECT_EQ(highlighted.redraws, 1);
  // A different colour counts as a change whichever of the two calls brings it, so the count goes
  // from 1 to 2.
  delegate->prepareInactiveStatus(PlexaColor{0.5, 0.5, 0.5, 1});
  EXPECT_EQ(highlighted.redraws, 2);
  EXPECT_EQ(plain.redraws, 0);
  PlexaShadowResetForTesting();
}

TEST_F(DelegateServices, OpenURLHandsOnlyBrowserAndMailSchemesOutside) {
  for (const char *uri : {"https://example.org/a", "http://example.org", "file:///tmp/x.html", "mailto:a@b.c"})
    EXPECT_TRUE(delegate->openURL(uri, false)) << uri;
  EXPECT_TRUE(delegate->openURL("https://example.org/b", true)); // the background wish changes nothing
  for (const char *uri : {"javascript:alert(1)", "ssh://host", "x-scheme-handler:run", "smb://h/s", "data:,x", ""})
    EXPECT_FALSE(delegate->openURL(uri, false)) << uri;
  // Four addresses from the first loop and the background one make five. The six refused ones, the
  // empty string among them, must not have reached the host.
  EXPECT_EQ(host.launched.size(), 5u);
}

TEST_F(DelegateServices, ReopenDocumentClosesAtOnceAndOpensAgainAfterAWaitOnTheMainLoop) {
  PlexaManualClock clock;
  // The manual clock has to be in place before reopenDocument starts its wait, so that advance can
  // run it without real time passing.
  PlexaClock::setShared(&clock);
  PlexaDocumentController &controller = PlexaDocumentController::sharedDocumentController();
  GFile *f = g_file_new_for_path("/g/reopened.gdl");
  // The controller owns the document from here on and doc is a borrowed pointer. The test does not
  // use it again once reopenDocument has closed the document.
  PlexaDocumentBase *doc = controller.addDocument(std::make_unique<PlexaDocumentBase>(f));
  g_object_unref(f);
  std::vector<std::string> opened;
  // Replaces the real opening, so no file has to exist at that path. Its true is what the
  // completion callback later receives.
  delegate->setFileOpener([&](const std::string &uri) {
    opened.push_back(uri);
    return true;
  });
  // Optional, so that a callback that never ran differs from one that reported failure.
  std::optional<bool> answer;
  delegate->reopenDocument(doc, [&](bool ok) { answer = ok; });
  EXPECT_TRUE(controller.documents().empty()); // closed at once
  // The two steps enclose the wait: nothing has opened at 0.59 seconds, and by 0.61 the file has.
  clock.advance(0.59);
  EXPECT_TRUE(opened.empty());
  clock.advance(0.02);
  EXPECT_EQ(opened, std::vector<std::string>{"file:///g/reopened.gdl"});
  EXPECT_EQ(answer, std::optional<bool>(true));
  PlexaClock::setShared(nullptr);
}

TEST(WebPolicy, Table) {
  using T = PlexaNavigationType;
  using A = PlexaPolicyAnswer;
  // Each row is one request and its expected answer. A new window outweighs the rest: the last row
  // is the program's own load and is still ignored. After that an own load is used, and otherwise
  // only a clicked link can get more than Ignore.
  struct {
    T type;
    const char *uri;
    unsigned modifiers;
    // helpView matters for clicked links: the same index.html address gives Use inside the help
    // window and Ignore elsewhere. It does not help a load of type Other that is not the program's
    // own.
    bool newWindow, ownLoad, helpView;
    A answer;
  } cases[] = {
      // The program's own loads are used, whatever their type.
      {T::Other, "file:///g/info.html", 0, false, true, false, A::Use},
      {T::Other, "resource:///org/plexa/Plexa/help/index.html#access", 0, false, true, true, A::Use},
      // Clicked links open outside for browser and mail schemes only.
      {T::LinkClicked, "https://example.org/", 0, false, false, false, A::IgnoreAndOpenOutside},
      {T::LinkClicked, "http://example.org/", GDK_CONTROL_MASK, false, false, false, A::IgnoreAndOpenOutside},
      {T::LinkClicked, "file:///etc/passwd", 0, false, false, false, A::IgnoreAndOpenOutside},
      {T::LinkClicked, "mailto:dev@example.org", GDK_SHIFT_MASK, false, false, false, A::IgnoreAndOpenOutside},
      {T::LinkClicked, "javascript:alert(1)", 0, false, false, false, A::Ignore},
      {T::LinkClicked, "ftp://example.org/x", 0, false, false, false, A::Ignore},
      {T::LinkClicked, "vnc://host", GDK_CONTROL_MASK, false, false, false, A::Ignore},
      {T::LinkClicked, "resource:///org/plexa/Plexa/help/index.html", 0, false, false, false, A::Ignore},
      // Links between the help pages stay in the help window.
      {T::LinkClicked, "resource:///org/plexa/Plexa/help/index.html#Keyboard", 0, false, false, true, A::Use},
      {T::LinkClicked, "https://example.org/", 0, false, false, true, A::IgnoreAndOpenOutside},
      {T::LinkClicked, "resource:///org/plexa/Plexa/other.html", 0, false, false, true, A::Ignore},
      // Everything else a page could start is ignored.
      {T::FormSubmitted, "https://example.org/post", 0, false, false, false, A::Ignore},
      {T::FormResubmitted, "https://example.org/post", 0, false, false, false, A::Ignore},
      {T::BackForward, "file:///g/info.html", 0, false, false, false, A::Ignore},
      {T::Reload, "file:///g/info.html", 0, false, false, false, A::Ignore},
      {T::Other, "https://example.org/redirect", 0, false, false, false, A::Ignore},
      {T::Other, "resource:///org/plexa/Plexa/help/index.html", 0, false, false, true, A::Ignore},
      // New windows never open, not even from a click.
      {T::LinkClicked, "https://example.org/", 0, true, false, false, A::Ignore},
      {T::Other, "https://example.org/", 0, true, true, false, A::Ignore},
  };
  for (const auto &c : cases) {
    // A fresh request for each row, with all six fields set from it, so nothing carries over from
    // the row before.
    PlexaNavigationRequest r;
    r.type = c.type;
    r.uri = c.uri;
    r.modifiers = c.modifiers;
    r.newWindow = c.newWindow;
    r.ownLoad = c.ownLoad;
    r.helpView = c.helpView;
    EXPECT_EQ(PlexaHandlePolicyFor(r), c.answer) << static_cast<int>(c.type) << " " << c.uri;
  }
}

} // namespace
