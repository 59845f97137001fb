// Loading GDL snippets in tests: one context per snippet, the messages it
// reported, and lookups of its nodes, subgraphs and edges by title.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "init/init.h"
#include "support/services.h"

namespace plexa_test {

inline bool init_library() {
  static const bool ready = plexa_init(nullptr, nullptr) == 1;
  return ready;
}

// A context loaded from a GDL text; destroyed with the object.
class loaded_graph {
public:
  explicit loaded_graph(const std::string &text, const char *file_name = "t.gdl",
                        int default_encoding = 0) {
    EXPECT_TRUE(init_library());
    clear_messages();
    clear_progress_reports();
    ctx = plexa_context_create();
    EXPECT_NE(ctx, nullptr);
    if (ctx)
      ok = plexa_load_buffer(ctx, file_name, text.data(), text.size(), default_encoding);
  }
  ~loaded_graph() {
    if (ctx)
      plexa_context_destroy(ctx);
  }
  loaded_graph(const loaded_graph &) = delete;
  loaded_graph &operator=(const loaded_graph &) = delete;

  // A graph node (also one inside an unfolded subgraph) by title.
  plexa_node *node(const std::string &title) const {
    for (plexa_node *n = ctx->node_list; n; n = n->next)
      if (n->node_attributes && n->node_attributes->title && title == n->node_attributes->title)
        return n;
    return nullptr;
  }
  // A subgraph's summary node by title.
  plexa_node *subgraph(const std::string &title) const {
    for (plexa_node *n = ctx->detached_subgraphs; n; n = n->next)
      if (n->node_attributes && n->node_attributes->title && title == n->node_attributes->title)
        return n;
    return nullptr;
  }
  // The i-th graph edge in creation order.
  plexa_edge *edge(int i) const { return plexa_vedge_tp_get(ctx->edges, i); }
  int edge_count() const { return plexa_vedge_tp_size(ctx->edges); }
  int node_count() const {
    int n = 0;
    for (plexa_node *p = ctx->node_list; p; p = p->next)
      n++;
    return n;
  }

  // Messages of this context, in order.
  std::vector<message> messages() const {
    std::vector<message> mine;
    for (const message &m : plexa_test::messages())
      if (m.ctx == ctx)
        mine.push_back(m);
    return mine;
  }
  // The messages with the text, in order.
  std::vector<message> messages_with(const std::string &text) const {
    std::vector<message> found;
    for (const message &m : messages())
      if (m.text == text)
        found.push_back(m);
    return found;
  }
  bool has_message(int level, const std::string &text) const {
    for (const message &m : messages())
      if (m.level == level && m.text == text)
        return true;
    return false;
  }
  std::string all_messages() const {
    std::string s;
    for (const message &m : messages())
      s += std::to_string(m.level) + "@" + std::to_string(m.line) + ": " + m.text + "\n";
    return s;
  }

  plexa_context *ctx = nullptr;
  int ok = 0;
};

} // namespace plexa_test
