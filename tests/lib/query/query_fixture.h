#pragma once
// Laid-out graphs for the geometry query tests: a GDL text loaded and laid
// out in a fresh context, with lookups of nodes (also inside subgraphs) and
// of the first drawn piece of an edge by the titles of its ends.

#include <gtest/gtest.h>

#include <string>

#include "plexa.h"
#include "support/services.h"

namespace plexa_query_test {

class laid_out {
public:
  explicit laid_out(const std::string &gdl) {
    static const bool started = plexa_init(nullptr, nullptr) == 1;
    EXPECT_TRUE(started);
    ctx = plexa_context_create();
    if (!ctx)
      return;
    ok = plexa_load_buffer(ctx, "q.gdl", gdl.data(), gdl.size(), 0) == 1 &&
         plexa_layout(ctx) == 1;
    EXPECT_TRUE(ok) << gdl;
  }
  ~laid_out() {
    if (ctx)
      plexa_context_destroy(ctx);
  }
  laid_out(const laid_out &) = delete;
  laid_out &operator=(const laid_out &) = delete;

  // A node by title, searched through the top list and every subgraph's list.
  plexa_node *node(const std::string &title) const { return find(ctx->node_list, title); }

  // The piece that leaves the node titled src toward dst (through dummies).
  plexa_edge *edge(const std::string &src, const std::string &dst) const {
    plexa_node *s = node(src);
    plexa_node *d = node(dst);
    if (!s || !d)
      return nullptr;
    plexa_vedata_t_t *v = plexa_adjacent_edge_data(s, nullptr, 0);
    plexa_edge *found = nullptr;
    for (int i = 0; v && i < plexa_vedata_size(v); ++i) {
      plexa_edge_data *r = plexa_vedata_get_ptr(v, i);
      if (r->source_node == s && r->target_node == d)
        found = r->start_segment;
    }
    plexa_vedata_delete(v);
    return found;
  }

  static std::string title(const plexa_node *n) {
    return n && n->node_attributes && n->node_attributes->title ? n->node_attributes->title
                                                               : "(none)";
  }

  plexa_context *ctx = nullptr;
  bool ok = false;

private:
  static plexa_node *find(plexa_node *list, const std::string &title) {
    for (plexa_node *n = list; n; n = n->next) {
      if (n->node_attributes && n->node_attributes->title && title == n->node_attributes->title)
        return n;
      if (n->graph_attributes)
        if (plexa_node *m = find(n->graph_attributes->node_list, title))
          return m;
    }
    return nullptr;
  }
};

} // namespace plexa_query_test
