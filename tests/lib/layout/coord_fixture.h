#pragma once
// Hand-built levelled graphs for the tests of coordinate assignment and
// edge finishing: a fresh context with a level table, nodes put on levels in
// order, edges between them, and the fields crossing reduction leaves
// (positions, leaders, sorted adjacency lists, outermost edges).

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gdl/context.h"
#include "support/library.h"

namespace coord_test {

struct level_graph {
  plexa_context *ctx = nullptr;
  plexa_graph_attrib *g = nullptr;
  std::vector<std::vector<plexa_node *>> rows;

  explicit level_graph(int levels) {
    if (!plexa_test::init_contexts())
      return;
    ctx = plexa_context_create();
    if (!ctx)
      return;
    g = ctx->top_graph;
    rows.assign(levels + 1, {});
    ctx->last_level = levels - 1;
  }
  ~level_graph() {
    if (ctx)
      plexa_context_destroy(ctx);
  }

  // A graph node of the given size (kept by node sizing) at the end of a level.
  plexa_node *node(int level, int width, int height, int kind = PLEXA_SHAPE_BOX) {
    plexa_node *n = plexa_graph_node_create(ctx, nullptr);
    plexa_node_defaults(ctx, n);
    n->width = width;
    n->height = height;
    n->shape.kind = static_cast<uint16_t>(kind);
    n->depth = level;
    n->in_nodelist = 1;
    rows[level].push_back(n);
    return n;
  }

  // A dummy node (width and height 0) at the end of a level.
  plexa_node *dummy(int level) {
    const plexa_color c = ctx->graph_color;
    plexa_node *n = plexa_layout_node_create(ctx, 0, 0, 0, 0, c, c, c, -1);
    n->dummy_node = 1;
    n->depth = level;
    n->next = nullptr;
    n->before = ctx->dummy_nodes_tail;
    if (ctx->dummy_nodes_tail)
      ctx->dummy_nodes_tail->next = n;
    else
      ctx->dummy_nodes = n;
    ctx->dummy_nodes_tail = n;
    rows[level].push_back(n);
    return n;
  }

  static void append(plexa_adjacency_edge **list, plexa_adjacency_edge *cell) {
    while (*list)
      list = &(*list)->next;
    cell->next = nullptr;
    *list = cell;
  }

  // An edge from a to b, appended to a's successors and b's predecessors.
  plexa_edge *edge(plexa_node *a, plexa_node *b, int priority = 1) {
    plexa_edge *e = plexa_layout_edge_create(ctx, PLEXA_LINE_SOLID, 2, 1, priority, PLEXA_BLACK,
                                             PLEXA_BLACK, 10, 0, PLEXA_ARROW_SOLID, 0, PLEXA_BLACK,
                                             PLEXA_BLACK, -1);
    e->start = a;
    e->end = b;
    plexa_adjacency_edge *cell = nullptr;
    plexa_adjacency_push(e, &cell, ctx);
    append(&a->succ, cell);
    cell = nullptr;
    plexa_adjacency_push(e, &cell, ctx);
    append(&b->pred, cell);
    return e;
  }

  // A near edge between two nodes of one level (a's right slot, b's left).
  plexa_edge *near_edge(plexa_node *a, plexa_node *b) {
    plexa_edge *e = plexa_layout_edge_create(ctx, PLEXA_LINE_SOLID, 2, 1, 1, PLEXA_BLACK,
                                             PLEXA_BLACK, 10, 0, PLEXA_ARROW_SOLID, 0, PLEXA_BLACK,
                                             PLEXA_BLACK, -1);
    e->start = a;
    e->end = b;
    if (!a->connection)
      plexa_connection_create(a, ctx);
    if (!b->connection)
      plexa_connection_create(b, ctx);
    a->connection->right_node = b;
    a->connection->right_edge = e;
    b->connection->left_node = a;
    b->connection->left_edge = e;
    return e;
  }

  // Builds the level table from the rows: order, leaders (the order
  // reversed), counts, positions and the outermost edges.
  void finish() {
    const int entries = static_cast<int>(rows.size()) + 1;
    std::free(ctx->levels);
    ctx->levels = static_cast<plexa_depth_entry *>(std::calloc(entries, sizeof(plexa_depth_entry)));
    ctx->levels_capacity = entries;
    int widest = 0;
    for (size_t l = 0; l < rows.size(); l++) {
      plexa_depth_entry &e = ctx->levels[l];
      plexa_node_list **tail = &e.order;
      for (size_t i = 0; i < rows[l].size(); i++) {
        plexa_node *n = rows[l][i];
        n->position = static_cast<int>(i);
        auto *cell = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->level_cell_pool));
        cell->node = n;
        cell->next = nullptr;
        *tail = cell;
        tail = &cell->next;
        auto *lead = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->level_cell_pool));
        lead->node = n;
        lead->next = e.leaders;
        e.leaders = lead;
      }
      e.count = static_cast<int>(rows[l].size());
      if (e.count > widest)
        widest = e.count;
    }
    ctx->max_level_width = widest;
    for (auto &row : rows)
      for (plexa_node *n : row) {
        n->pred_left = n->pred ? n->pred->edge : nullptr;
        n->succ_left = n->succ ? n->succ->edge : nullptr;
        n->pred_right = n->succ_right = nullptr;
        for (plexa_adjacency_edge *c = n->pred; c; c = c->next)
          n->pred_right = c->edge;
        for (plexa_adjacency_edge *c = n->succ; c; c = c->next)
          n->succ_right = c->edge;
      }
  }
};

} // namespace coord_test
