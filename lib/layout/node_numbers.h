// Numbers for the nodes of the three node lists (the graph's, then the two
// layout-time lists), for steps of the level phase that work over arrays
// indexed by node.
//
// A node's number is kept, for as long as the numbering lives, in one int
// field of the node itself (the caller names one that nothing reads in the
// meantime), so that finding the number of the node an edge leads to is one
// read of that node instead of a search. A node outside the lists, or one
// whose field happens to hold a number, is told apart by checking that the
// numbered node is the node asked about. The fields get their old values
// back from restore() (or when the numbering goes away).
#pragma once

#include <cstdlib>
#include <initializer_list>

#include "gdl/context.h"

struct plexa_node_numbers {
  int plexa_node::*field = nullptr;
  int n = 0;
  plexa_node **node = nullptr; // node[i] has number i
  int *saved = nullptr;        // the fields' values before numbering

  explicit plexa_node_numbers(int plexa_node::*f) : field(f) {}
  plexa_node_numbers(const plexa_node_numbers &) = delete;
  plexa_node_numbers &operator=(const plexa_node_numbers &) = delete;
  ~plexa_node_numbers() {
    restore();
    std::free(node);
  }

  // 1 numbered, 0 out of memory, -1 when a node stands twice in the lists
  // (nothing is numbered then).
  int number(plexa_context *ctx) {
    for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
      for (plexa_node *x = list; x; x = x->next)
        n++;
    const size_t un = static_cast<size_t>(n) + 1;
    node = static_cast<plexa_node **>(std::malloc(un * sizeof(plexa_node *)));
    saved = static_cast<int *>(std::malloc(un * sizeof(int)));
    if (!node || !saved) {
      std::free(saved);
      saved = nullptr;
      return 0;
    }
    int id = 0;
    for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
      for (plexa_node *x = list; x; x = x->next, id++) {
        node[id] = x;
        saved[id] = x->*field;
      }
    for (int i = 0; i < n; i++)
      node[i]->*field = i;
    // A node listed twice keeps the later number only.
    for (int i = 0; i < n; i++)
      if (node[i]->*field != i) {
        restore();
        return -1;
      }
    return 1;
  }

  // The node's number, or -1 for a node outside the lists.
  int of(const plexa_node *x) const {
    if (!x)
      return -1;
    const int v = x->*field;
    return v >= 0 && v < n && node[v] == x ? v : -1;
  }

  // Gives the fields their old values back (once; later calls do nothing).
  void restore() {
    if (!saved)
      return;
    for (int i = 0; i < n; i++)
      node[i]->*field = saved[i];
    std::free(saved);
    saved = nullptr;
  }
};
