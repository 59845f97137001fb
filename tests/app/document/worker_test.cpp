// The layout worker's jobs, run on the test's thread with a fake document:
// the order of the reports, loading, the colour table and tab stops, a
// failed load, relayouts and the search index.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "document/layout_job.h"
#include "document/search_index.h"
#include "document_test_support.h"
#include "gdl/records.h"
#include "vakta/pool.h"

namespace {

// The name is appended without escaping, so fixture names must be valid in a URL as they stand.
std::string fixture_uri(const std::string &name) {
  return "file://" PLEXA_TEST_DATA_DIR "/app/document/fixtures/" + name;
}

// The caller owns the returned reference. g_bytes_new copies the text, so the local string may go
// away. A fixture that cannot be opened gives empty bytes here, not a failure.
GBytes *read_fixture(const std::string &name) {
  std::ifstream in(PLEXA_TEST_DATA_DIR "/app/document/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  return g_bytes_new(text.data(), text.size());
}

// What the document would receive, in order: "p:<progress>/<step>",
// "context", "index".
struct FakeDocument : PlexaWorkerParent {
  void setServerProgress(int progress, int step) override {
    events.push_back("p" + std::to_string(progress) + "/" + std::to_string(step));
    steps.push_back(step);
  }
  std::string fileURL() override {
    ++urlQuestions;
    return url;
  }
  void setServerContext(int serial) override {
    events.push_back("context");
    serials.push_back(serial);
  }
  // The pointer stays null until an index arrives, which is how the tests below tell that a job
  // built none.
  void setSearchIndexes(std::shared_ptr<PlexaSearchIndex> i) override {
    events.push_back("index");
    index = std::move(i);
  }
  // The job's own steps and the library's phases, without percentages.
  std::vector<int> jobSteps() const {
    std::vector<int> out;
    // Drops negative steps and immediate repeats, so 15, 0, -1, 0, 18 becomes 15, 0, 18. A step
    // that comes back after a different one is listed again.
    for (int s : steps)
      if (s >= 0 && (out.empty() || out.back() != s))
        out.push_back(s);
    return out;
  }
  std::string url;
  int urlQuestions = 0;
  std::vector<std::string> events;
  std::vector<int> steps;
  std::vector<int> serials;
  std::shared_ptr<PlexaSearchIndex> index;
};

// Starts the library as well. The call is an argument of the worker's constructor, so the library
// is running before the worker is built.
PlexaWorkerSettings settings() {
  start_library();
  PlexaWorkerSettings s;
  s.iconPath = "/nonexistent-plexa-icons";
  return s;
}

TEST(Worker, GoodGraph) {
  FakeDocument doc;
  doc.url = fixture_uri("good.gdl");
  PlexaLayoutWorkerCore worker(doc, settings());
  ASSERT_TRUE(worker.valid());
  GBytes *bytes = read_fixture("good.gdl");
  // The job runs to its end inside this call, so its results can be read right after it. Bytes
  // mean a load; the later jobs with a null pointer lay out the loaded graph again.
  worker.work({bytes, false});
  g_bytes_unref(bytes);

  plexa_context *ctx = worker.context();
  EXPECT_EQ(ctx->layout_done, 1);
  // 15, the library's phases, 14, 17, then the context.
  std::vector<int> steps = doc.jobSteps();
  ASSERT_GE(steps.size(), 4u);
  EXPECT_EQ(steps.front(), PLEXA_STEP_STARTED);
  EXPECT_EQ(steps[steps.size() - 2], PLEXA_STEP_INDEX);
  EXPECT_EQ(steps.back(), PLEXA_STEP_FINISHED);
  // Checks only the steps between the first and the last two. For 15, 0, 3, 14, 17 that is i = 1
  // and 2; the size assertion above keeps the indexing from the end in range.
  for (size_t i = 1; i + 2 < steps.size(); ++i)
    EXPECT_TRUE(steps[i] >= 0 && steps[i] <= 12) << steps[i];
  EXPECT_EQ(steps[1], 0); // loading
  EXPECT_EQ(doc.events.back(), "context");
  // The finishing report comes directly before the context is handed over.
  EXPECT_EQ(doc.events[doc.events.size() - 2], "p100/17");
  ASSERT_EQ(doc.serials.size(), 1u);
  EXPECT_EQ(doc.serials[0], ctx->id);
  ASSERT_NE(doc.index, nullptr);

  // Icons beside the file and in a sub-folder; labels measured with fonts.
  plexa_node *main_node = nullptr, *sub_node = nullptr;
  for (plexa_node *n = ctx->node_list; n; n = n->next) {
    const char *t = n->node_attributes ? n->node_attributes->title : nullptr;
    if (t && std::string(t) == "main")
      main_node = n;
    if (t && std::string(t) == "sub")
      sub_node = n;
  }
  ASSERT_NE(main_node, nullptr);
  ASSERT_NE(sub_node, nullptr);
  ASSERT_NE(main_node->node_attributes->icon_bitmap, nullptr);
  EXPECT_EQ(main_node->node_attributes->icon_bitmap->width, 5);
  ASSERT_NE(sub_node->node_attributes->icon_bitmap, nullptr);
  EXPECT_EQ(sub_node->node_attributes->icon_bitmap->width, 3);
  EXPECT_TRUE(worker.userData().messages.snapshot()->empty());
  EXPECT_EQ(doc.urlQuestions, 1); // asked once for the load and both icons

  // Colour table: the palette in slots 0 to 254, slot 255 untouched.
  const PlexaUserData &ud = worker.userData();
  for (int i = 0; i < PLEXA_PALETTE_SIZE; ++i) {
    // Palette bytes 0 to 255 are scaled to 0 to 1, with alpha fixed at 1.
    EXPECT_FLOAT_EQ(ud.color[i][0], plexa_color_red(ctx->palette[i]) / 255.0f);
    EXPECT_FLOAT_EQ(ud.color[i][2], plexa_color_blue(ctx->palette[i]) / 255.0f);
    EXPECT_FLOAT_EQ(ud.color[i][3], 1.0f);
  }
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(ud.color[255][k], 0.0f);
  EXPECT_EQ(ud.tabstops, (std::vector<float>{40, 80}));
}

TEST(Worker, SyntaxErrorOnLineThree) {
  FakeDocument doc;
  doc.url = fixture_uri("syntax_error_line3.gdl");
  PlexaLayoutWorkerCore worker(doc, settings());
  GBytes *bytes = read_fixture("syntax_error_line3.gdl");
  worker.work({bytes, false});
  g_bytes_unref(bytes);

  // Step 14 is absent because a failed load builds no index, and 18 replaces 17 as the last step.
  // The context is still handed over, so the document can get at the messages.
  EXPECT_EQ(doc.jobSteps(), (std::vector<int>{15, 0, 18}));
  EXPECT_EQ(doc.events.back(), "context");
  EXPECT_EQ(worker.context()->layout_done, 0);
  EXPECT_EQ(doc.index, nullptr);
  auto snapshot = worker.userData().messages.snapshot();
  ASSERT_FALSE(snapshot->empty());
  bool line3 = false;
  for (const PlexaLayoutMessage &m : *snapshot)
    line3 = line3 || (m.line == 3 && m.level >= 2);
  EXPECT_TRUE(line3);
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(worker.userData().color[0][k], 0.0f); // no colour table after a failed load

  // Every later job fails without laying out.
  doc.steps.clear();
  // Both logs are emptied so that the checks below see the second job alone. Its steps lack 0,
  // since nothing is loaded again.
  doc.events.clear();
  worker.work({nullptr, true});
  EXPECT_EQ(doc.jobSteps(), (std::vector<int>{15, 18}));
  EXPECT_EQ(doc.events.back(), "context");
}

TEST(Worker, RelayoutKeepsColoursTabStopsAndIndex) {
  FakeDocument doc;
  doc.url = fixture_uri("good.gdl");
  PlexaLayoutWorkerCore worker(doc, settings());
  GBytes *bytes = read_fixture("good.gdl");
  worker.work({bytes, false});
  g_bytes_unref(bytes);
  auto index = doc.index;
  float colors[256][4];
  // The table is 256 rows of 4 floats in one block, so it is copied and later compared as 1024
  // values in a row.
  std::copy(&worker.userData().color[0][0], &worker.userData().color[0][0] + 256 * 4, &colors[0][0]);
  worker.context()->palette[3] = plexa_color_rgb(1, 2, 3); // a relayout must not read it again

  doc.events.clear();
  doc.steps.clear();
  worker.work({nullptr, false});
  // Compares pointers: the document must still hold the same index object, not an equal new one.
  EXPECT_EQ(doc.index, index);
  for (const std::string &e : doc.events)
    EXPECT_NE(e, "index");
  std::vector<int> steps = doc.jobSteps();
  EXPECT_EQ(steps.front(), 15);
  EXPECT_EQ(steps.back(), 17);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), 14), 0);
  // Had the palette been read again, slot 3 would now hold 1/255, 2/255 and 3/255.
  EXPECT_TRUE(std::equal(&colors[0][0], &colors[0][0] + 256 * 4, &worker.userData().color[0][0]));
  EXPECT_EQ(worker.userData().tabstops, (std::vector<float>{40, 80}));
  EXPECT_EQ(worker.context()->layout_done, 1);
}

TEST(Worker, RelayoutAllComesWithTheJob) {
  FakeDocument doc;
  doc.url = fixture_uri("good.gdl");
  PlexaLayoutWorkerCore worker(doc, settings());
  GBytes *bytes = read_fixture("good.gdl");
  worker.work({bytes, false});
  g_bytes_unref(bytes);
  worker.work({nullptr, true});
  // The layout resets the context's field, so the worker keeps the value it started with; only
  // that copy can show that the flag arrived.
  EXPECT_EQ(worker.relayoutAllAtLastLayout(), 1);
  EXPECT_EQ(worker.context()->relayout_all, 0); // the layout took it
  worker.work({nullptr, false});
  // The previous layout left the field at 0 and a false flag does not set it, so this layout
  // starts with 0.
  EXPECT_EQ(worker.relayoutAllAtLastLayout(), 0); // NO leaves the field as it is
}

TEST(Worker, MessagesStartEmptyWithEveryJob) {
  FakeDocument doc;
  doc.url = fixture_uri("mem.gdl");
  PlexaLayoutWorkerCore worker(doc, settings());
  const std::string text = "graph: { node: { title: \"a\" fontname: \"NoSuchFont\" } }";
  GBytes *bytes = g_bytes_new(text.data(), text.size());
  worker.work({bytes, false});
  g_bytes_unref(bytes);
  auto first = worker.userData().messages.snapshot();
  // The unknown font name is the source of the single message.
  ASSERT_EQ(first->size(), 1u);
  worker.work({nullptr, false});
  auto second = worker.userData().messages.snapshot();
  EXPECT_NE(first, second);
  EXPECT_EQ(first->size(), 1u); // an old snapshot never changes
  // Two entries here would mean that the first job's message had been carried over.
  EXPECT_LE(second->size(), 1u);
}

TEST(Worker, StopsWhenTerminated) {
  FakeDocument doc;
  doc.url = fixture_uri("good.gdl");
  bool terminated = false;
  PlexaLayoutWorkerCore worker(doc, settings(), [&] { return terminated; });
  // The hook raises the flag in the middle of the job, at the first report of step 0, and the
  // worker sees it through the callback given above. Both run on this thread, so a plain bool is
  // enough.
  PlexaLayoutWorkerCore::setReportHook([&](PlexaLayoutWorkerCore &, int, int step) {
    if (step == 0)
      terminated = true;
  });
  GBytes *bytes = read_fixture("good.gdl");
  worker.work({bytes, false});
  g_bytes_unref(bytes);
  // The hook is shared by all workers and refers to this test's locals, so it must be removed
  // before they go out of scope.
  PlexaLayoutWorkerCore::setReportHook(nullptr);
  EXPECT_EQ(worker.context()->layout_done, 0);
  EXPECT_EQ(doc.index, nullptr);
  // Step 0 reached the hook but not the document, and a terminated job sends no closing 17 or 18
  // either.
  EXPECT_EQ(doc.jobSteps(), (std::vector<int>{15}));
}

// --- the search index --------------------------------------------------------

struct IndexTest : ::testing::Test {
  // Loads into the fixture's own context and computes the index directly, without a worker. The
  // file name matters because its base name goes into the graph's row.
  std::shared_ptr<PlexaSearchIndex> build(const std::string &gdl, const char *file = "g.gdl") {
    EXPECT_EQ(tc.load(gdl, file), 1);
    return PlexaSearchIndex::compute(tc.ctx, PlexaLayoutWorkerCore::baseName(tc.ctx));
  }
  // A node's row is its slot in the node pool plus one, because row 0 belongs to the graph. Slots
  // that are not live are skipped, and -1 means that no node has the title.
  int64_t rowOf(const char *title) {
    const int n = plexa_cluster_count(tc.ctx->node_pool, 0);
    for (int i = 0; i < n; ++i) {
      auto *node = static_cast<plexa_node *>(plexa_cluster_is_live(tc.ctx->node_pool, i));
      if (node && node->node_attributes && std::string(node->node_attributes->title) == title)
        return i + 1;
    }
    return -1;
  }
  TestContext tc;
};

TEST_F(IndexTest, InfoWordFindsItsNode) {
  auto index = build("graph: { title: \"calls\" node: { title: \"a\" } node: { title: \"b\" "
                     "label: \"second\" info2: \"zebracorn appears\" } }",
                     "/tmp/callgraph.gdl");
  ASSERT_NE(index, nullptr);
  const int64_t b = rowOf("b");
  EXPECT_EQ(index->match("zebracorn"), (std::vector<int64_t>{b}));
  // A node's text is its label, then its info text, then its title, joined by single spaces.
  EXPECT_EQ(index->body(b), "second zebracorn appears b");
  EXPECT_EQ(index->body(0), "calls callgraph");
  EXPECT_EQ(index->match("callgraph"), (std::vector<int64_t>{0}));
  EXPECT_EQ(PlexaSearchIndex::nodeForRow(tc.ctx, b)->node_attributes->title, std::string("b"));
  EXPECT_EQ(PlexaSearchIndex::nodeForRow(tc.ctx, 0), nullptr);
  // A row beyond the pool gives null, as the graph's row does.
  EXPECT_EQ(PlexaSearchIndex::nodeForRow(tc.ctx, 100000), nullptr);
  // User text goes to FTS5 as a bound query: malformed syntax finds nothing.
  EXPECT_TRUE(index->match("\"unterminated").empty());
  EXPECT_TRUE(index->match("') ; DROP TABLE title_index; --").empty());
  // The index still answers after the malformed queries.
  EXPECT_EQ(index->match("zebracorn").size(), 1u);
}

TEST_F(IndexTest, NoGraphRowWithoutTitleOrFile) {
  auto index = build("graph: { node: { title: \"a\" } }", nullptr);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->body(0), "");
  // The one hit must be the node, so its row cannot be 0.
  EXPECT_TRUE(index->match("a").size() == 1u && index->match("a")[0] != 0);
}

// A node without a label uses its title as the label, so the title is not added a second time.
// Where the two differ, both are kept.
TEST_F(IndexTest, TitleThatIsItsLabelGoesInOnce) {
  auto index = build("graph: { node: { title: \"lonely\" } node: { title: \"t\" label: \"t2\" } }");
  EXPECT_EQ(index->body(rowOf("lonely")), "lonely");
  EXPECT_EQ(index->body(rowOf("t")), "t2 t");
}

TEST_F(IndexTest, PieceLimits) {
  const std::string label(600, 'L');
  const std::string info(600, 'i');
  auto index = build("graph: { node: { title: \"n\" label: \"" + label + "\" info1: \"" + info +
                     "\" } }");
  const std::string body = index->body(rowOf("n"));
  // Both texts are 600 characters long and get cut: the label keeps 512 and the info text 511. The
  // title still follows them.
  EXPECT_EQ(body, std::string(512, 'L') + " " + std::string(511, 'i') + " n");
}

TEST_F(IndexTest, SymbolWordsAndFolding) {
  auto index = build("graph: { title: \"a\xE2\x8A\xA4z\" node: { title: \"x\" label: "
                     "\"one\\ttwo\\n  three\" } }");
  // A run of white space becomes one space, the line break with its two spaces included.
  EXPECT_EQ(index->body(rowOf("x")), "one two three x");
  // The symbol between "a" and "z" in the graph's title is indexed as the separate word "top",
  // although no letters of that word are in the source.
  EXPECT_EQ(index->match("top"), (std::vector<int64_t>{0}));
}

TEST(WorkerBaseName, LastComponentWithoutExtension) {
  start_library();
  struct Case {
    const char *file;
    const char *base;
  };
  // Only the last extension is removed, so "graph.tar.gdl" keeps ".tar". A name without a dot
  // gives an empty base name rather than the whole name, and so do a name that is all extension
  // and a missing file.
  const Case cases[] = {{"/a/b/graph.gdl", "graph"}, {"graph.tar.gdl", "graph.tar"},
                        {"/a/noext", ""},            {"/a/.gdl", ""},
                        {nullptr, ""}};
  for (const Case &c : cases) {
    TestContext tc;
    tc.ctx->main_file = c.file ? plexa_symtab_intern(tc.ctx, c.file) : nullptr;
    EXPECT_EQ(PlexaLayoutWorkerCore::baseName(tc.ctx), c.base) << (c.file ? c.file : "(none)");
  }
}

} // namespace
