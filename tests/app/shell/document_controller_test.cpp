// The open documents, the current one, and the order of closing.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include "base/notification_center.h"
#include "shell/document_controller.h"

namespace {

// Drives a document controller with minimal documents and made-up window pointers, so no real
// window is created. The fixture's open() installs a factory and a window maker, then makes one
// document through them. The tests report windows as active or closed and check which document is
// current. Documents and an observer write to the fixture's one log, so its order shows the order
// of closing, notifying and freeing.
class TestDocument : public PlexaDocumentBase {
public:
  TestDocument(GFile *file, bool result, std::vector<std::string> *log)
      : PlexaDocumentBase(file), result_(result), log_(log) {}
  ~TestDocument() override { log_->push_back("freed " + displayName()); }
  void close() override { log_->push_back("close " + displayName()); }
  bool hasResult() const override { return result_; }

private:
  bool result_;
  std::vector<std::string> *log_;
};

// The pointer serves only as an identity, for example 2 gives 0x2000. No GtkWindow lies behind it,
// so it must not be dereferenced or handed to GTK.
GtkWindow *fake_window(int n) { return reinterpret_cast<GtkWindow *>(static_cast<intptr_t>(0x1000 * n)); }

class DocumentControllerTest : public ::testing::Test {
protected:
  PlexaDocumentBase *open(const char *path, bool result, int window) {
    GFile *f = g_file_new_for_path(path);
    // The result is captured by value because the parameter ends with open(), while the log is
    // reached through the fixture.
    controller.setDocumentFactory([&, result](GFile *file, GBytes *, std::string &) {
      return std::make_unique<TestDocument>(file, result, &log);
    });
    controller.setWindowMaker([window](PlexaDocumentBase &) { return fake_window(window); });
    std::string error;
    PlexaDocumentBase *d = controller.makeDocument(f, nullptr, error);
    g_object_unref(f);
    return d;
  }
  // The default center outlives the test, and the observers capture locals and the fixture by
  // reference, so they must not stay registered.
  void TearDown() override { PlexaNotificationCenter::defaultCenter().removeObserver(this); }

  // Members are destroyed in reverse order, so this must stay declared before the controller.
  std::vector<std::string> log; // outlives the documents the controller frees
  PlexaDocumentController controller;
};

TEST_F(DocumentControllerTest, TheCurrentDocumentIsThatOfTheMostRecentlyActiveWindow) {
  PlexaDocumentBase *a = open("/tmp/a.gdl", true, 1);
  PlexaDocumentBase *b = open("/tmp/b.gdl", true, 2);
  // Opening alone makes no document current; a window must first become active.
  EXPECT_EQ(controller.currentDocument(), nullptr);
  std::vector<const void *> became_main;
  PlexaNotificationCenter::defaultCenter().addObserver(
      this, NSWindowDidBecomeMainNotification, nullptr,
      [&](const PlexaNotification &n) { became_main.push_back(n.object); });
  controller.windowBecameActive(fake_window(1));
  controller.windowBecameActive(fake_window(2));
  EXPECT_EQ(controller.currentDocument(), b);
  controller.windowBecameActive(fake_window(9)); // a panel: no document, current stays
  EXPECT_EQ(controller.currentDocument(), b);
  // Windows 1, 2 and 9 each post once, even the one without a document.
  EXPECT_EQ(became_main.size(), 3u);
  EXPECT_EQ(controller.documentForWindow(fake_window(1)), a);
  // A new GFile for the same path, so the lookup has to compare files and not pointers.
  GFile *f = g_file_new_for_path("/tmp/a.gdl");
  EXPECT_EQ(controller.documentForFile(f), a);
  g_object_unref(f);
  controller.windowClosed(fake_window(2));
  EXPECT_EQ(controller.currentDocument(), a); // the one active before
  EXPECT_EQ(controller.documents(), std::vector<PlexaDocumentBase *>{a});
}

TEST_F(DocumentControllerTest, AClosingDocumentIsGoneBeforeItsClosedNotification) {
  PlexaDocumentBase *a = open("/tmp/a.gdl", true, 1);
  PlexaDocumentBase *b = open("/tmp/b.gdl", false, 2);
  controller.windowBecameActive(fake_window(1));
  PlexaNotificationCenter::defaultCenter().addObserver(
      this, PlexaDocumentClosedNotification, nullptr, [&](const PlexaNotification &n) {
        log.push_back("closed notification");
        EXPECT_EQ(n.object, a);
        for (PlexaDocumentBase *d : controller.documents())
          EXPECT_NE(d, a);
        EXPECT_NE(controller.currentDocument(), a);
      });
  controller.closeDocument(a);
  // A document that never had a result closes without the notification.
  controller.closeDocument(b);
  // The document is freed only after its notification, so observers can still use the object they
  // are given.
  EXPECT_EQ(log, (std::vector<std::string>{"close a.gdl", "closed notification", "freed a.gdl", "close b.gdl",
                                           "freed b.gdl"}));
  EXPECT_EQ(controller.currentDocument(), nullptr);
}

TEST_F(DocumentControllerTest, ARefusingFactoryGivesItsErrorAndNoDocument) {
  controller.setDocumentFactory([](GFile *, GBytes *, std::string &error) -> std::unique_ptr<PlexaDocumentBase> {
    error = "not a graph";
    return nullptr;
  });
  GFile *f = g_file_new_for_path("/tmp/x.gdl");
  std::string error;
  // The factory's null result comes back as null, with its error text unchanged and nothing added
  // to the list.
  EXPECT_EQ(controller.makeDocument(f, nullptr, error), nullptr);
  EXPECT_EQ(error, "not a graph");
  EXPECT_TRUE(controller.documents().empty());
  g_object_unref(f);
}

} // namespace
