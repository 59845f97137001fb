// Level tables built by hand for the crossing tests and benchmarks: nodes on
// levels in a given order, edges between neighbouring levels, near-edge
// groups, and the table as the level phase leaves it (orders, leaders,
// degrees, group leaders carrying their group's edges).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gdl/context.h"
#include "init/init.h"
#include "layout/crossing_count.h"
#include "layout/crossings.h"

namespace crossing_fixture {

inline bool init_library() {
  static const bool ready = plexa_init(nullptr, nullptr) == 1;
  return ready;
}

class Graph {
public:
  explicit Graph(int level_count) : levels_(static_cast<size_t>(level_count)) {
    init_library();
    ctx = plexa_context_create();
  }
  ~Graph() {
    if (ctx) {
      plexa_reduce_crossings_free(ctx);
      plexa_context_destroy(ctx);
    }
  }
  Graph(const Graph &) = delete;
  Graph &operator=(const Graph &) = delete;

  // A graph node with a title, appended to the right of its level.
  plexa_node *node(int level, const std::string &title) {
    plexa_node *n = plexa_graph_node_create(ctx, nullptr);
    n->node_attributes->title = plexa_symtab_intern(ctx, title.c_str());
    n->node_attributes->label = n->node_attributes->title;
    place(n, level);
    return n;
  }
  // A dummy node of the second layout-time list.
  plexa_node *dummy(int level, const std::string &name = "") {
    plexa_node *n = plexa_layout_node_create(ctx, 0, 0, 0, 0, PLEXA_WHITE, PLEXA_BLACK,
                                             PLEXA_BLACK, -1);
    n->dummy_node = 1;
    n->next = nullptr;
    n->before = ctx->dummy_nodes_tail;
    if (ctx->dummy_nodes_tail) {
      ctx->dummy_nodes_tail->next = n;
    } else {
      ctx->dummy_nodes = n;
    }
    ctx->dummy_nodes_tail = n;
    names_.push_back({n, name.empty() ? "d" + std::to_string(names_.size()) : name});
    place(n, level);
    return n;
  }
  // An edge from a node to a node of the next level, appended to both
  // adjacency lists.
  plexa_edge *edge(plexa_node *from, plexa_node *to, int priority = 1, int anchor = 0) {
    plexa_edge *e = plexa_layout_edge_create(ctx, PLEXA_LINE_SOLID, 1, 1, priority, PLEXA_BLACK,
                                             PLEXA_BLACK, 10, 0, PLEXA_ARROW_SOLID,
                                             PLEXA_ARROW_NONE, PLEXA_BLACK, PLEXA_BLACK, -1);
    e->start = from;
    e->end = to;
    e->anchor = anchor;
    append(&from->succ, e);
    append(&to->pred, e);
    return e;
  }
  // A chain of dummies from `from` down to `to`, one per level between.
  void long_edge(plexa_node *from, plexa_node *to) {
    plexa_node *prev = from;
    for (int level = from->depth + 1; level < to->depth; level++) {
      plexa_node *d = dummy(level);
      edge(prev, d);
      prev = d;
    }
    edge(prev, to);
  }
  // A near edge left -> right on one level: a connection in both nodes' first
  // free slots, not in the adjacency lists.
  plexa_edge *near(plexa_node *left, plexa_node *right, int side = 0) {
    plexa_edge *e = plexa_layout_edge_create(ctx, PLEXA_LINE_SOLID, 1, 1, 0, PLEXA_BLACK,
                                             PLEXA_BLACK, 0, 0, 0, 0, PLEXA_BLACK, PLEXA_BLACK, -1);
    e->start = left;
    e->end = right;
    fill_slot(left, right, e, side);
    fill_slot(right, left, e, side == 1 ? 2 : (side == 2 ? 1 : 0));
    return e;
  }

  // Builds the level table: `order` as given, `leaders` the group leaders in
  // reverse order, degrees, group edges gathered on their leaders.
  void finish() {
    const int entries = static_cast<int>(levels_.size()) + 1;
    ctx->last_level = static_cast<int>(levels_.size()) - 1;
    free(ctx->levels);
    ctx->levels = static_cast<plexa_depth_entry *>(calloc(entries, sizeof(plexa_depth_entry)));
    ctx->levels_capacity = entries;
    ctx->max_in_degree = ctx->max_out_degree = 0;
    for (auto &level : levels_) {
      for (plexa_node *n : level) {
        n->marked = 0;
      }
    }
    for (int i = 0; i < entries; i++) {
      plexa_depth_entry *entry = &ctx->levels[i];
      entry->has_horizontal_order = 1;
      if (i == entries - 1) {
        continue;
      }
      const auto &level = levels_[static_cast<size_t>(i)];
      for (auto it = level.rbegin(); it != level.rend(); ++it) {
        entry->order = cell(*it, entry->order);
      }
      entry->count = static_cast<int>(level.size());
      for (plexa_node *n : level) {
        if (is_leader_candidate(n) && points_out(n) && !n->marked) {
          gather_group(n);
        }
      }
      for (plexa_node *n : level) {
        if (is_leader_candidate(n) && !n->marked) {
          entry->leaders = cell(n, entry->leaders);
        }
      }
    }
    for (auto &level : levels_) {
      for (plexa_node *n : level) {
        n->in_degree = length(n->pred);
        n->out_degree = length(n->succ);
        if (n->in_degree > ctx->max_in_degree) {
          ctx->max_in_degree = n->in_degree;
        }
        if (n->out_degree > ctx->max_out_degree) {
          ctx->max_out_degree = n->out_degree;
        }
      }
    }
  }

  // A work table with its own cells, as the phase starts it: the group
  // leaders in level order (or every node, as after the groups are
  // expanded), one component, scratch arrays sized. For testing single steps
  // and refinements without running the whole phase.
  void make_work_table(bool leaders_only = true) {
    const int entries = ctx->last_level + 2;
    free(ctx->work_levels);
    ctx->work_levels = static_cast<plexa_depth_entry *>(calloc(entries, sizeof(plexa_depth_entry)));
    ctx->work_levels_capacity = entries;
    int widest = 1;
    for (int i = 0; i < entries; i++) {
      plexa_node_list **link = &ctx->work_levels[i].order;
      int n = 0;
      std::vector<plexa_node *> nodes;
      for (plexa_node_list *c = ctx->levels[i].order; c; c = c->next) {
        if (!leaders_only || !c->node->marked) {
          nodes.push_back(c->node);
        }
      }
      for (plexa_node *node : nodes) {
        *link = cell(node, nullptr);
        node->marked_2 = 0;
        link = &(*link)->next;
        n++;
      }
      ctx->work_levels[i].count = n;
      ctx->work_levels[i].has_horizontal_order = ctx->levels[i].has_horizontal_order;
      widest = n > widest ? n : widest;
    }
    plexa_crossing_reserve_nodes(ctx, 2 * widest + ctx->max_in_degree + ctx->max_out_degree + 2);
    plexa_cross_tree_reserve(ctx, widest);
  }

  // Titles of a level of the result table `levels`, left to right.
  std::vector<std::string> order(int level) const {
    std::vector<std::string> out;
    for (plexa_node_list *c = ctx->levels[level].order; c; c = c->next) {
      out.push_back(name(c->node));
    }
    return out;
  }
  std::vector<std::string> work_order(int level) const {
    std::vector<std::string> out;
    for (plexa_node_list *c = ctx->work_levels[level].order; c; c = c->next) {
      out.push_back(name(c->node));
    }
    return out;
  }
  std::string name(const plexa_node *n) const {
    if (n->node_attributes && n->node_attributes->title) {
      return n->node_attributes->title;
    }
    for (const auto &entry : names_) {
      if (entry.first == n) {
        return entry.second;
      }
    }
    return "?";
  }
  int64_t total_stored() const {
    int64_t total = 0;
    for (int i = 0; i <= ctx->last_level + 1; i++) {
      total += ctx->levels[i].crossings;
    }
    return total;
  }

  plexa_context *ctx = nullptr;

private:
  void place(plexa_node *n, int level) {
    n->depth = level;
    n->in_nodelist = 1;
    levels_[static_cast<size_t>(level)].push_back(n);
  }
  void append(plexa_adjacency_edge **list, plexa_edge *e) {
    while (*list) {
      list = &(*list)->next;
    }
    plexa_adjacency_push(e, list, ctx);
  }
  plexa_node_list *cell(plexa_node *n, plexa_node_list *next) {
    auto *c = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->level_cell_pool));
    c->node = n;
    c->next = next;
    return c;
  }
  void fill_slot(plexa_node *n, plexa_node *other, plexa_edge *e, int side) {
    plexa_connection *c = n->connection ? n->connection : plexa_connection_create(n, ctx);
    if (!c->left_node) {
      c->left_node = other;
      c->left_edge = e;
      c->left_side = side;
    } else {
      c->right_node = other;
      c->right_edge = e;
      c->right_side = side;
    }
  }
  static int length(const plexa_adjacency_edge *a) {
    int n = 0;
    for (; a; a = a->next) {
      n++;
    }
    return n;
  }
  // An edge in a slot points into the node when its end is not the slot's node.
  static bool is_leader_candidate(const plexa_node *n) {
    const plexa_connection *c = n->connection;
    if (!c) {
      return true;
    }
    return !(c->left_edge && c->left_edge->end != c->left_node) &&
           !(c->right_edge && c->right_edge->end != c->right_node);
  }
  static bool points_out(const plexa_node *n) {
    const plexa_connection *c = n->connection;
    return c && ((c->left_edge && c->left_edge->end == c->left_node) ||
                 (c->right_edge && c->right_edge->end == c->right_node));
  }
  static int merge_member(plexa_node *leader, plexa_node *member, plexa_context *ctx) {
    if (member == leader) {
      return 1;
    }
    member->marked = 1;
    for (plexa_adjacency_edge *a = member->succ; a; a = a->next) {
      a->edge->start = leader;
      plexa_adjacency_push(a->edge, &leader->succ, ctx);
    }
    for (plexa_adjacency_edge *a = member->pred; a; a = a->next) {
      a->edge->end = leader;
      plexa_adjacency_push(a->edge, &leader->pred, ctx);
    }
    return 1;
  }
  void gather_group(plexa_node *leader) {
    leader->save_succ = leader->succ;
    leader->save_pred = leader->pred;
    leader->succ = leader->pred = nullptr;
    for (plexa_adjacency_edge *a = leader->save_succ; a; a = a->next) {
      plexa_adjacency_push(a->edge, &leader->succ, ctx);
    }
    for (plexa_adjacency_edge *a = leader->save_pred; a; a = a->next) {
      plexa_adjacency_push(a->edge, &leader->pred, ctx);
    }
    plexa_connection_chain_foreach(leader, merge_member, ctx);
  }

  std::vector<std::vector<plexa_node *>> levels_;
  std::vector<std::pair<const plexa_node *, std::string>> names_;
};

// Crossings of a level pair of `levels`, counted pair by pair from the list
// order (all edges).
inline int64_t brute_force(const plexa_depth_entry *table, int level) {
  std::vector<const plexa_node *> upper, lower;
  for (const plexa_node_list *c = table[level].order; c; c = c->next) {
    upper.push_back(c->node);
  }
  for (const plexa_node_list *c = table[level + 1].order; c; c = c->next) {
    lower.push_back(c->node);
  }
  std::vector<std::pair<int, int>> pairs;
  for (size_t i = 0; i < upper.size(); i++) {
    for (const plexa_adjacency_edge *a = upper[i]->succ; a; a = a->next) {
      for (size_t j = 0; j < lower.size(); j++) {
        if (lower[j] == a->edge->end) {
          pairs.push_back({static_cast<int>(i), static_cast<int>(j)});
        }
      }
    }
  }
  int64_t count = 0;
  for (size_t i = 0; i < pairs.size(); i++) {
    for (size_t j = i + 1; j < pairs.size(); j++) {
      const int du = pairs[i].first - pairs[j].first, dl = pairs[i].second - pairs[j].second;
      count += (du < 0 && dl > 0) || (du > 0 && dl < 0);
    }
  }
  return count;
}

} // namespace crossing_fixture
