// A fake window controller that writes every call into a log, and a main
// loop helper, for the document tests.
#pragma once

#include <glib.h>

#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/document_window.h"

// Runs the default main context until pred holds (or about 20 s passed).
template <class P> bool spin_until(P pred) {
  // The limit is taken from the monotonic clock, in microseconds (20 * 1,000,000), so a change of
  // the wall clock cannot shorten or stretch the wait.
  gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!pred()) {
    if (g_get_monotonic_time() > deadline)
      return false;
    // FALSE keeps the iteration from blocking when no source is ready; a blocking one could sleep
    // past the deadline and past a pred that another thread makes true. The short sleep below
    // keeps the loop from using a whole core.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(200);
  }
  return true;
}

struct WindowLog {
  // Entries stay in call order, so a test can check sequence as well as counts.
  std::vector<std::string> calls;
  int mode = 0;
  // Compares whole entries, so modeCount(1) counts "mode 1" but not "mode 10".
  int modeCount(int m) const {
    int n = 0;
    for (const std::string &c : calls)
      n += c == "mode " + std::to_string(m);
    return n;
  }
  int count(const std::string &call) const {
    int n = 0;
    for (const std::string &c : calls)
      n += c == call;
    return n;
  }
};

class FakeWindow : public PlexaDocumentWindow {
public:
  // The log is shared, so a test can still read it after the document has destroyed its window.
  explicit FakeWindow(std::shared_ptr<WindowLog> log) : m_log(std::move(log)) {}
  void setProgress(int progress, int step) override {
    m_log->calls.push_back("progress " + std::to_string(progress) + " " + std::to_string(step));
  }
  bool openProgressSheet() override {
    m_log->calls.push_back("open sheet");
    return true;
  }
  bool closeProgressSheet() override {
    m_log->calls.push_back("close sheet");
    return false;
  }
  void setGraph(plexa_context *ctx) override {
    // Logs whether there was a context, not which one.
    m_log->calls.push_back(ctx ? "graph" : "graph none");
  }
  void setDisplayMode(int mode) override {
    // The mode lives in the shared log, so displayMode() answers the last value set, also when
    // that was through another window on the same log.
    m_log->mode = mode;
    m_log->calls.push_back("mode " + std::to_string(mode));
  }
  int displayMode() const override { return m_log->mode; }
  PlexaView *graphView() const override { return nullptr; }
  GtkWindow *window() const override { return nullptr; }
  void PlexaPerformIndexSearch(const std::string &text) override {
    m_log->calls.push_back("search " + text);
  }
  void revalidateToolbar() override { m_log->calls.push_back("toolbar"); }

private:
  std::shared_ptr<WindowLog> m_log;
};

// An environment whose windows write into log.
inline PlexaDocumentEnvironment fake_environment(std::shared_ptr<WindowLog> log) {
  PlexaDocumentEnvironment env;
  // The closures hold the shared pointer by value, which keeps the log alive as long as the
  // environment or a copy of it. Windows made from one environment write into the same log.
  env.makeWindowController = [log](PlexaDocument &) {
    return std::unique_ptr<PlexaDocumentWindow>(new FakeWindow(log));
  };
  env.beepAfterLayout = [] { return false; };
  env.beep = [log] { log->calls.push_back("beep"); };
  env.requestAttention = [log](PlexaDocument &) { log->calls.push_back("attention"); };
  return env;
}

// The caller owns the returned reference and must unref it. The file need not exist, as creating a
// GFile does no I/O.
inline GFile *test_file(const char *name = "/tmp/graph.gdl") { return g_file_new_for_path(name); }
