// Tree layout (see tree.h).
//
// The placement is a small machine over an explicit stack of frames, one per
// node being placed, so that deep trees need no recursion. A node's `marked`
// is its state in the machine: 1 not started, 2 placing children, 3 children
// placed, 4 right neighbour next, 5 gap to the left neighbour next, 0 done.
#include "layout/tree.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "gdl/services.h"
#include "layout/coords.h"
#include "layout/ports.h"

namespace {

enum node_state {
  STATE_DONE = 0,
  STATE_START = 1,
  STATE_CHILDREN = 2,
  STATE_PLACE = 3,
  STATE_RIGHT = 4,
  STATE_GAP = 5
};

// The near-edge neighbours a node's connection leads to (the node is the
// source of that near edge); NULL when there is none.
plexa_node *left_lead(const plexa_node *n) {
  const plexa_connection *c = n->connection;
  return c && c->left_edge && c->left_edge->end == c->left_node ? c->left_node : nullptr;
}
plexa_node *right_lead(const plexa_node *n) {
  const plexa_connection *c = n->connection;
  return c && c->right_edge && c->right_edge->end == c->right_node ? c->right_node : nullptr;
}

// A node that starts a tree: not done, and not the target of a near edge
// (such a node is reached from its neighbour).
bool root_candidate(const plexa_node *n) {
  if (n->marked == 0)
    return false;
  const plexa_connection *c = n->connection;
  if (!c)
    return true;
  return (!c->left_edge || c->left_edge->end == c->left_node) &&
         (!c->right_edge || c->right_edge->end == c->right_node);
}

int level_entries(const plexa_context *ctx) {
  if (!ctx->levels || ctx->last_level < 0)
    return 0;
  int n = ctx->last_level + 2;
  return n > ctx->levels_capacity ? ctx->levels_capacity : n;
}

int clamp(int64_t v) { return plexa_clamp_int(v); }

bool push_node(plexa_vnode_tp_t *stack, plexa_node *n) {
  return plexa_vnode_tp_append(stack, n) == VAKTA_OK;
}

// Calls visit(w) for every node of the tree below n (n included) except the
// subtree of `excluded`; a visit answering false ends the walk. 0 when the
// stack cannot grow.
template <typename Visit>
int walk_tree(plexa_node *n, const plexa_node *excluded, plexa_context *ctx, Visit visit) {
  plexa_vnode_tp_t *stack = ctx->work_nodes;
  plexa_vnode_tp_clear_noshrink(stack);
  if (n == excluded)
    return 1;
  if (!push_node(stack, n))
    return 0;
  while (plexa_vnode_tp_size(stack) > 0) {
    plexa_node *u = plexa_vnode_tp_last(stack);
    plexa_vnode_tp_remove_last(stack, 1);
    if (!visit(u)) {
      plexa_vnode_tp_clear_noshrink(stack);
      return 1;
    }
    for (plexa_adjacency_edge *a = u->succ; a; a = a->next)
      if (a->edge->end != excluded && !push_node(stack, a->edge->end))
        return 0;
    for (plexa_node *m : {left_lead(u), right_lead(u)})
      if (m && m != excluded && !push_node(stack, m))
        return 0;
  }
  return 1;
}

// Step 2: 1 when the laid-out graph is a forest. Every node is marked 1, then
// 0 as a walk from a root reaches it; a node reached twice, a node with two
// predecessors, a root with a predecessor or a node no root reaches makes
// the graph no forest (answer 0). -1 when the stack cannot grow.
int check_forest(plexa_context *ctx) {
  plexa_mark_all_nodes(ctx, 1);
  plexa_vnode_tp_t *stack = ctx->work_nodes;
  plexa_vnode_tp_clear_noshrink(stack);
  const int entries = level_entries(ctx);
  for (int l = 0; l < entries; l++) {
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next) {
      plexa_node *v = c->node;
      if (!root_candidate(v))
        continue;
      if (v->pred || v->marked != 1)
        return 0;
      v->marked = 0;
      if (!push_node(stack, v))
        return -1;
      while (plexa_vnode_tp_size(stack) > 0) {
        plexa_node *u = plexa_vnode_tp_last(stack);
        plexa_vnode_tp_remove_last(stack, 1);
        if (u->pred && u->pred->next)
          return 0;
        auto reach = [stack](plexa_node *w) {
          if (w->marked != 1)
            return 0;
          w->marked = 0;
          return push_node(stack, w) ? 1 : -1;
        };
        for (plexa_adjacency_edge *a = u->succ; a; a = a->next) {
          int r = reach(a->edge->end);
          if (r <= 0)
            return r;
        }
        for (plexa_node *m : {left_lead(u), right_lead(u)}) {
          if (!m)
            continue;
          int r = reach(m);
          if (r <= 0)
            return r;
        }
      }
    }
  }
  // A node that no root reaches (a ring of near edges) would stay unplaced.
  for (plexa_node *list : {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next)
      if (n->marked != 0)
        return 0;
  return 1;
}

int push_cell(plexa_node *node, plexa_node_list **list, plexa_context *ctx) {
  auto *cell = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->level_cell_pool));
  if (!cell)
    return 0;
  cell->node = node;
  cell->next = *list;
  *list = cell;
  return 1;
}

// Every level's leaders become its order reversed, in new cells; the count
// and the widest level are set on the way.
int rebuild_leaders(plexa_context *ctx) {
  const int entries = level_entries(ctx);
  ctx->max_level_width = 0;
  for (int l = 0; l < entries; l++) {
    plexa_depth_entry *entry = &ctx->levels[l];
    plexa_node_list *leaders = nullptr;
    int count = 0;
    for (plexa_node_list *c = entry->order; c; c = c->next) {
      c->node->position = count++;
      if (!push_cell(c->node, &leaders, ctx))
        return 0;
    }
    entry->leaders = leaders;
    entry->count = count;
    if (count > ctx->max_level_width)
      ctx->max_level_width = count;
  }
  return 1;
}

// Step 3.
void count_degrees(plexa_context *ctx) {
  const int entries = level_entries(ctx);
  ctx->max_in_degree = 1;
  ctx->max_out_degree = 0;
  for (int l = 0; l < entries; l++)
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next) {
      plexa_node *n = c->node;
      n->in_degree = n->pred ? 1 : 0;
      n->out_degree = plexa_adjacency_length(n->succ);
      if (n->out_degree > ctx->max_out_degree)
        ctx->max_out_degree = n->out_degree;
    }
}

// Step 4's spacings.
void correct_spacings(plexa_graph_attrib *g) {
  if (g->yspace < 5)
    g->yspace = 5;
  if (g->xspace < 5)
    g->xspace = 5;
  if (g->xlspace == 0)
    g->xlspace = g->draw_as_spline ? g->xspace * 4 / 5 : g->xspace / 2;
}

// Step 5: every level on its own row, rows on yraster.
void place_levels(plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  const int yraster = plexa_raster_value(g->yraster);
  int64_t y = static_cast<int64_t>(yraster) * (g->ybase / yraster);
  const int entries = level_entries(ctx);
  for (int l = 0; l < entries; l++) {
    plexa_depth_entry *entry = &ctx->levels[l];
    entry->next_x = g->xbase;
    int height = 0;
    for (plexa_node_list *c = entry->leaders; c; c = c->next) {
      plexa_node *n = c->node;
      if (n->height > height)
        height = n->height;
      if (n->bent_near_node)
        continue;
      n->y_loc = clamp(y);
      plexa_place_bent_near_nodes(n);
    }
    if (g->node_alignment == 1 || g->node_alignment == 2) {
      for (plexa_node_list *c = entry->leaders; c; c = c->next) {
        plexa_node *n = c->node;
        if (n->bent_near_node)
          continue;
        int64_t down = static_cast<int64_t>(height) - n->height;
        if (g->node_alignment == 1)
          down /= 2;
        n->y_loc = clamp(n->y_loc + down);
        plexa_place_bent_near_nodes(n);
      }
    }
    // The next row starts yspace below the tallest node, raised to the
    // raster (lowering it could put the next row onto this one).
    y = plexa_round_up(y + height + g->yspace, yraster);
  }
}

// The placement machine of step 6.
class placer {
public:
  explicit placer(plexa_context *ctx) : ctx_(ctx), g_(ctx->top_graph) {}
  ~placer() {
    plexa_vector_rec40_delete(frames_);
    std::free(right_end_);
    std::free(leftmost_);
    std::free(moving_);
  }
  placer(const placer &) = delete;
  placer &operator=(const placer &) = delete;

  int run() {
    frames_ = plexa_vector_rec40_new(128);
    if (!frames_)
      return 0;
    plexa_mark_all_nodes(ctx_, 1);
    const int entries = level_entries(ctx_);
    const size_t level_bytes = sizeof(int64_t) * (entries > 0 ? entries : 1);
    right_end_ = static_cast<int64_t *>(std::malloc(level_bytes));
    leftmost_ = static_cast<int64_t *>(std::malloc(level_bytes));
    if (!right_end_ || !leftmost_)
      return 0;
    for (int l = 0; l < entries; l++)
      right_end_[l] = INT64_MIN;
    for (int l = 0; l < entries; l++)
      for (plexa_node_list *c = ctx_->levels[l].leaders; c; c = c->next) {
        plexa_node *r = c->node;
        if (!root_candidate(r))
          continue;
        if (!push(r, clamp(static_cast<int64_t>(r->width / 2) + g_->xbase), PLEXA_TREE_ROOT))
          return 0;
        while (plexa_vector_rec40_size(frames_) > 0)
          if (!step())
            return 0;
      }
    return 1;
  }

private:
  plexa_context *ctx_;
  plexa_graph_attrib *g_;
  plexa_vector_rec40_t *frames_ = nullptr;
  // Per level: the right side of the rightmost node placed there so far.
  int64_t *right_end_ = nullptr;
  // Moving a crowded node: per level the leftmost moving node's x, and the
  // moving nodes.
  int64_t *leftmost_ = nullptr;
  plexa_node **moving_ = nullptr;
  int moving_count_ = 0, moving_capacity_ = 0;

  plexa_depth_entry &level_of(const plexa_node *n) { return ctx_->levels[n->depth]; }

  void note_right_end(const plexa_node *n) {
    const int64_t end = static_cast<int64_t>(n->x_loc) + n->width;
    if (end > right_end_[n->depth])
      right_end_[n->depth] = end;
  }

  // The room a node placed next to another one on its level must keep: the
  // check of the drawing asks for xspace, or only no overlap with a
  // treefactor above 0.5 (which packs children closer than xspace).
  int64_t least_room() const { return g_->treefactor <= 0.5 ? g_->xspace : 0; }

  int push(plexa_node *n, int min_x, int kind) {
    plexa_tree_frame f = {n, min_x, -1, -1, -1, nullptr, nullptr, -1, nullptr, kind};
    if (plexa_vector_rec40_append(frames_, f) != VAKTA_OK)
      return 0;
    n->marked = STATE_START;
    return 1;
  }

  void pop() { plexa_vector_rec40_remove_last(frames_, 1); }

  plexa_tree_frame *top() { return plexa_vector_rec40_last_ptr(frames_); }

  plexa_tree_frame *below_top() {
    int size = plexa_vector_rec40_size(frames_);
    return size >= 2 ? plexa_vector_rec40_get_ptr(frames_, size - 2) : nullptr;
  }

  int step() {
    plexa_node *u = top()->node;
    switch (u->marked) {
    case STATE_START:
      return start();
    case STATE_CHILDREN:
      return next_child();
    case STATE_PLACE:
      return place();
    case STATE_RIGHT:
      return right_neighbor();
    case STATE_GAP:
      return close_gap();
    default:
      pop(); // a node placed already: nothing left to do for it
      return 1;
    }
  }

  // The children in the order of their horizontal order (stable), written
  // back into the successor list.
  int sort_children(plexa_node *u) {
    plexa_vedge_tp_t *edges = ctx_->work_edges;
    plexa_vedge_tp_clear_noshrink(edges);
    for (plexa_adjacency_edge *a = u->succ; a; a = a->next)
      if (plexa_vedge_tp_append(edges, a->edge) != VAKTA_OK)
        return 0;
    plexa_vedge_tp_sort(edges, plexa_compare_edge_target_order);
    int i = 0;
    for (plexa_adjacency_edge *a = u->succ; a; a = a->next)
      a->edge = plexa_vedge_tp_get(edges, i++);
    plexa_vedge_tp_clear_noshrink(edges);
    return 1;
  }

  // State 1: neighbours, children, the first centre.
  int start() {
    plexa_tree_frame *f = top();
    plexa_node *u = f->node;
    plexa_node *a = left_lead(u), *b = right_lead(u);
    const plexa_connection *conn = u->connection;
    plexa_node *left = nullptr, *right = nullptr;
    if (f->kind == PLEXA_TREE_LEFT && !a) {
      left = b;
    } else if (a && b) {
      if (conn->left_side == 2 || conn->right_side == 1) {
        left = b;
        right = a;
      } else {
        left = a;
        right = b;
      }
    } else if (b) {
      (conn->right_side == 1 ? left : right) = b;
    } else if (a) {
      (conn->left_side == 1 ? left : right) = a;
    }
    f->left_neighbor = left;
    f->right_neighbor = right;
    if (!sort_children(u))
      return 0;
    if (f->min_x < 0)
      f->min_x = 0;
    int64_t x = static_cast<int64_t>(u->width / 2) + level_of(u).next_x;
    f->x = x > f->min_x ? clamp(x) : f->min_x;
    f->child_index = 0;
    f->next_child = u->succ;
    u->marked = u->succ ? STATE_CHILDREN : STATE_PLACE;
    if (left) {
      int64_t min_x = static_cast<int64_t>(f->x) - u->width / 2 - g_->xspace - left->width / 2;
      return push(left, clamp(min_x), PLEXA_TREE_LEFT);
    }
    return 1;
  }

  // State 2: start the next child with its lower bound.
  int next_child() {
    plexa_tree_frame *f = top();
    plexa_node *u = f->node;
    const int k = f->child_index;
    const int d = u->out_degree;
    plexa_adjacency_edge *c = f->next_child;
    int64_t bound;
    int kind;
    if (k == 0 && !c->next) {
      bound = f->x;
      kind = PLEXA_TREE_ONLY_CHILD;
    } else if (k == 0) {
      int64_t w = static_cast<int64_t>(d - 1) * g_->xspace;
      for (plexa_adjacency_edge *a = c->next; a && a->next; a = a->next)
        w += a->edge->end->width;
      bound = static_cast<int64_t>(f->x) -
              static_cast<int64_t>(static_cast<double>(w) * g_->treefactor);
      kind = PLEXA_TREE_FIRST_CHILD;
    } else {
      if (u->depth <= g_->spreadlevel && k >= (d + 1) / 2)
        bound = f->x;
      else
        bound = f->first_child_x +
                (static_cast<int64_t>(f->x) - f->first_child_x) * k * 2 / (d > 1 ? d - 1 : 1);
      kind = PLEXA_TREE_LATER_CHILD;
    }
    f->child_index = k + 1;
    f->next_child = c->next;
    if (!c->next)
      u->marked = STATE_PLACE;
    return push(c->edge->end, clamp(bound), kind);
  }

  // True once the machine has given n its x_loc.
  static bool placed(const plexa_node *n) {
    return n->marked == STATE_DONE || n->marked == STATE_RIGHT || n->marked == STATE_GAP;
  }

  // A parent takes its centre from its children: the middle of the first and
  // the last, or an only child's centre. When the children started far to
  // the left (a treefactor above 0.5 lets the first child's bound lie further
  // left than the children's span reaches back), the parent can come to lie
  // on a node placed before it on its level; and a parent that moved left
  // into free room leaves its level's next_x left of nodes placed before,
  // where the next node of the level then lands. Such a node moves right,
  // and its children's trees with it so that it stays centred: on every
  // level they reach, right of everything else placed there, xspace apart
  // (a node of the trees may lie in free room left of another node, which it
  // must not move onto). The shift is a multiple of xraster, as when a left
  // neighbour's tree is moved. A node that lies clear of the nodes placed
  // before it stays where it is. Answers 0 when memory runs out.
  int clear_crowded_node(plexa_tree_frame *f) {
    plexa_node *u = f->node;
    const int64_t least = least_room();
    const int64_t u0 = u->x_loc, u1 = u0 + u->width;
    bool crowded = false;
    for (const plexa_node_list *c = level_of(u).order; c && !crowded; c = c->next) {
      const plexa_node *w = c->node;
      if (w == u || !placed(w))
        continue;
      const int64_t w0 = w->x_loc, w1 = w0 + w->width;
      crowded = (w0 <= u0 ? u0 - w1 : w0 - u1) < least;
    }
    if (!crowded)
      return 1;

    // The nodes that move, sorted by address for the membership test, and
    // the leftmost of them on every level.
    moving_count_ = 0;
    if (!add_moving(u))
      return 0;
    for (plexa_adjacency_edge *a = u->succ; a; a = a->next)
      if (!walk_tree(a->edge->end, nullptr, ctx_, [&](plexa_node *w) { return add_moving(w); }) ||
          moving_count_ < 0)
        return 0;
    std::sort(moving_, moving_ + moving_count_, std::less<plexa_node *>());
    const int entries = level_entries(ctx_);
    for (int l = 0; l < entries; l++)
      leftmost_[l] = INT64_MAX;
    for (int i = 0; i < moving_count_; i++) {
      int64_t &left = leftmost_[moving_[i]->depth];
      left = std::min(left, int64_t{moving_[i]->x_loc});
    }
    int64_t need = 1;
    for (int l = 0; l < entries; l++) {
      if (leftmost_[l] == INT64_MAX)
        continue;
      for (const plexa_node_list *c = ctx_->levels[l].order; c; c = c->next) {
        const plexa_node *w = c->node;
        if (!placed(w) || std::binary_search(moving_, moving_ + moving_count_, w,
                                             std::less<const plexa_node *>()))
          continue;
        const int64_t beyond = static_cast<int64_t>(w->x_loc) + w->width + g_->xspace;
        need = std::max(need, beyond - leftmost_[l]);
      }
    }
    const int64_t shift = plexa_round_up(need, plexa_raster_value(g_->xraster));
    f->x = clamp(f->x + shift);
    for (int i = 0; i < moving_count_; i++) {
      plexa_node *w = moving_[i];
      w->x_loc = clamp(w->x_loc + shift);
      if (w == u)
        continue; // its level's next_x and right end follow from its place
      note_right_end(w);
      plexa_depth_entry &e = level_of(w);
      const int64_t next = static_cast<int64_t>(w->x_loc) + w->width + g_->xspace;
      if (next > e.next_x)
        e.next_x = clamp(next);
    }
    return 1;
  }

  // Appends n to the moving nodes; false (and a negative count) when the
  // array cannot grow.
  bool add_moving(plexa_node *n) {
    if (moving_count_ == moving_capacity_) {
      const int capacity = moving_capacity_ ? 2 * moving_capacity_ : 64;
      auto *grown =
          static_cast<plexa_node **>(std::realloc(moving_, sizeof(plexa_node *) * capacity));
      if (!grown) {
        moving_count_ = -1;
        return false;
      }
      moving_ = grown;
      moving_capacity_ = capacity;
    }
    moving_[moving_count_++] = n;
    return true;
  }

  // State 3: the node's place, reported to the frame below.
  int place() {
    plexa_tree_frame *f = top();
    plexa_node *u = f->node;
    if (u->out_degree > 1)
      f->x = clamp((static_cast<int64_t>(f->first_child_x) + f->last_child_x) / 2);
    const int r =
        u->dummy_node ? plexa_raster_value(g_->xlraster) : plexa_raster_value(g_->xraster);
    u->x_loc = clamp(plexa_round_up(f->x, r) - u->width / 2);
    plexa_depth_entry &level = level_of(u);
    if (u->x_loc < right_end_[u->depth] + least_room() && !clear_crowded_node(f))
      return 0;
    note_right_end(u);
    level.next_x = clamp(static_cast<int64_t>(u->x_loc) + u->width + g_->xspace);
    if (plexa_tree_frame *p = below_top()) {
      switch (f->kind) {
      case PLEXA_TREE_ONLY_CHILD:
        p->x = f->x;
        break;
      case PLEXA_TREE_LEFT:
        if (static_cast<int64_t>(p->x) - p->node->width / 2 < level.next_x)
          p->x = clamp(static_cast<int64_t>(p->node->width / 2) + level.next_x);
        break;
      case PLEXA_TREE_FIRST_CHILD:
        p->first_child_x = f->x;
        break;
      case PLEXA_TREE_LATER_CHILD:
        p->last_child_x = f->x;
        if (u->depth >= g_->spreadlevel) {
          int64_t spread = p->first_child_x + static_cast<int64_t>(p->node->out_degree - 1) *
                                                  (static_cast<int64_t>(f->x) - p->first_child_x) /
                                                  (p->child_index > 0 ? p->child_index * 2 : 1);
          p->x = spread > p->min_x ? clamp(spread) : p->min_x;
        }
        break;
      default:
        break;
      }
    }
    if (f->right_neighbor) {
      u->marked = STATE_RIGHT;
    } else if (f->left_neighbor) {
      u->marked = STATE_GAP;
    } else {
      u->marked = STATE_DONE;
      pop();
    }
    return 1;
  }

  // State 4: the right neighbour starts right of the node's centre.
  int right_neighbor() {
    plexa_tree_frame *f = top();
    plexa_node *u = f->node;
    plexa_node *m = f->right_neighbor;
    const int x = f->x;
    f->right_neighbor = nullptr;
    if (f->left_neighbor) {
      u->marked = STATE_GAP;
    } else {
      u->marked = STATE_DONE;
      pop();
    }
    return push(m, x, PLEXA_TREE_ROOT);
  }

  // State 5: moves the left neighbour's tree as far right as xspace to the
  // node's tree allows on every level they share.
  int close_gap() {
    plexa_tree_frame *f = top();
    plexa_node *u = f->node;
    plexa_node *n = f->left_neighbor;
    u->marked = STATE_DONE;
    pop();
    if (u == n)
      return 1;
    const int entries = level_entries(ctx_);
    for (int l = 0; l < entries; l++)
      ctx_->levels[l].crossings = INT_MAX;
    int deepest = -1;
    if (!walk_tree(u, n, ctx_, [&](plexa_node *w) {
          plexa_depth_entry &e = level_of(w);
          if (w->x_loc < e.crossings)
            e.crossings = w->x_loc;
          if (w->depth > deepest)
            deepest = w->depth;
          return true;
        }))
      return 0;
    int64_t gap = INT_MAX;
    if (!walk_tree(n, nullptr, ctx_, [&](plexa_node *w) {
          if (w->depth > deepest) {
            gap = 0;
            return false;
          }
          int64_t room = level_of(w).crossings - (static_cast<int64_t>(w->x_loc) + w->width);
          if (room < gap)
            gap = room;
          return gap >= 1;
        }))
      return 0;
    const int xraster = plexa_raster_value(g_->xraster);
    const int64_t shift = xraster * ((gap - g_->xspace) / xraster);
    if (shift >= 1)
      return walk_tree(n, nullptr, ctx_, [&](plexa_node *w) {
        w->x_loc = clamp(w->x_loc + shift);
        note_right_end(w);
        return true;
      });
    return 1;
  }
};

// Step 7: level orders by x, adjacency lists in level order.
int final_order(plexa_context *ctx) {
  const int entries = level_entries(ctx);
  plexa_vnode_tp_t *nodes = ctx->work_nodes;
  for (int l = 0; l < entries; l++) {
    plexa_vnode_tp_clear_noshrink(nodes);
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next)
      if (!push_node(nodes, c->node))
        return 0;
    plexa_vnode_tp_qsort(nodes, plexa_compare_x_loc);
    int i = 0;
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next)
      c->node = plexa_vnode_tp_get(nodes, i++);
  }
  plexa_vnode_tp_clear_noshrink(nodes);
  if (!rebuild_leaders(ctx))
    return 0;

  // The cursor technique of crossing counting: every predecessor list of a
  // level gets its edges in the order of the level above, then every
  // successor list of the level above in the order of this level.
  for (int l = 0; l + 1 < entries; l++) {
    plexa_depth_entry *upper = &ctx->levels[l], *lower = &ctx->levels[l + 1];
    for (plexa_node_list *c = upper->order; c; c = c->next)
      c->node->tmp_adj = c->node->succ;
    for (plexa_node_list *c = lower->order; c; c = c->next)
      c->node->tmp_adj = c->node->pred;
    for (plexa_node_list *c = upper->order; c; c = c->next)
      for (plexa_adjacency_edge *a = c->node->succ; a; a = a->next) {
        plexa_node *t = a->edge->end;
        if (plexa_adjacency_edge *cell = t->tmp_adj) {
          cell->edge = a->edge;
          t->tmp_adj = cell->next;
        }
      }
    for (plexa_node_list *c = lower->order; c; c = c->next)
      for (plexa_adjacency_edge *a = c->node->pred; a; a = a->next) {
        plexa_node *s = a->edge->start;
        if (plexa_adjacency_edge *cell = s->tmp_adj) {
          cell->edge = a->edge;
          s->tmp_adj = cell->next;
        }
      }
  }
  for (int l = 0; l < entries; l++)
    for (plexa_node_list *c = ctx->levels[l].order; c; c = c->next) {
      plexa_node *n = c->node;
      n->tmp_adj = nullptr;
      n->pred_left = n->pred ? n->pred->edge : nullptr;
      n->succ_left = n->succ ? n->succ->edge : nullptr;
      n->pred_right = n->succ_right = nullptr;
      for (plexa_adjacency_edge *a = n->pred; a; a = a->next)
        n->pred_right = a->edge;
      for (plexa_adjacency_edge *a = n->succ; a; a = a->next)
        n->succ_right = a->edge;
    }
  return 1;
}

} // namespace

int plexa_compare_x_loc(const void *a, const void *b) {
  const plexa_node *x = *static_cast<plexa_node *const *>(a);
  const plexa_node *y = *static_cast<plexa_node *const *>(b);
  return (x->x_loc > y->x_loc) - (x->x_loc < y->x_loc);
}

int plexa_compare_edge_target_order(const void *a, const void *b) {
  const plexa_edge *x = *static_cast<plexa_edge *const *>(a);
  const plexa_edge *y = *static_cast<plexa_edge *const *>(b);
  const int p = x->end->horizontal_order, q = y->end->horizontal_order;
  return (p > q) - (p < q);
}

int plexa_tree_layout(plexa_context *ctx) {
  plexa_graph_attrib *g = ctx->top_graph;
  if (!plexa_progress(ctx, PLEXA_PHASE_TREE, -1))
    return 0;
  if (g->treefactor < 0)
    g->treefactor = -g->treefactor;
  if (g->treefactor < 0.001)
    g->treefactor = 0.5;

  const int forest = check_forest(ctx);
  plexa_vnode_tp_clear_noshrink(ctx->work_nodes);
  if (forest < 0)
    return 0;
  if (forest == 0) {
    report_message(ctx, PLEXA_MSG_WARNING, -1, "Tree layout impossible since graph is not a tree.");
    g->layoutalgorithm = PLEXA_LAYOUT_NORMAL;
    return 1;
  }

  count_degrees(ctx);
  if (!rebuild_leaders(ctx))
    return 0;
  plexa_coord_node_sizes(ctx);
  correct_spacings(g);
  place_levels(ctx);
  {
    placer machine(ctx);
    if (!machine.run())
      return 0;
  }
  if (!final_order(ctx))
    return 0;
  plexa_number_ports(1, ctx);
  ctx->best_crossings = 0;
  return 1;
}
