// Invariant checks after crossing reduction.

#include "layout/check_crossings.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gdl/context.h"

namespace {

// One edge between neighbouring levels, given by list indices. Two pairs cross when their upper
// and lower indices differ in opposite directions: (0,2) and (1,1) cross, while (0,2) and (0,1)
// share a source and do not.
struct Pair {
  int upper; // index of the source in level L
  int lower; // index of the target in level L + 1
};

// Index of every node of a level in its list, -1 for nodes elsewhere; kept
// in a side table so that the recount does not trust `position`.
struct LevelIndex {
  std::vector<const plexa_node *> nodes;
  int index_of(const plexa_node *node) const {
    // Levels are checked to be numbered before this is used for speed;
    // fall back to a search when the stored position does not match.
    const int p = node->position;
    // The stored position is only a hint. It is accepted when that slot really holds the node, so
    // a wrong position costs a linear search but never a wrong index.
    if (p >= 0 && p < static_cast<int>(nodes.size()) && nodes[p] == node) {
      return p;
    }
    for (size_t i = 0; i < nodes.size(); i++) {
      if (nodes[i] == node) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
};

// Follows the order list and ignores the entry's count, so the index reflects what is actually
// linked. The pointers are borrowed and stay valid only while the nodes do.
LevelIndex index_level(const plexa_depth_entry &entry) {
  LevelIndex index;
  for (const plexa_node_list *c = entry.order; c; c = c->next) {
    index.nodes.push_back(c->node);
  }
  return index;
}

// Strict inversions of `lower` in pairs sorted by (upper, lower).
int64_t count_inversions(std::vector<Pair> &pairs, std::vector<Pair> &buffer, size_t lo,
                         size_t hi) {
  // The range is half open, so an empty or one-element range is already sorted and has no
  // inversions.
  if (hi - lo < 2) {
    return 0;
  }
  const size_t mid = lo + (hi - lo) / 2;
  int64_t count = count_inversions(pairs, buffer, lo, mid) + count_inversions(pairs, buffer, mid, hi);
  size_t i = lo, j = mid, k = lo;
  while (i < mid && j < hi) {
    // The strict comparison takes the left element on a tie, so edges that meet in one target are
    // not counted.
    if (pairs[j].lower < pairs[i].lower) {
      // The left half is sorted, so everything from i to mid is also greater than pairs[j]. With
      // left 1, 4, 6 and right 3, the 3 is taken while i stands at 4 and adds 2.
      count += static_cast<int64_t>(mid - i);
      buffer[k++] = pairs[j++];
    } else {
      buffer[k++] = pairs[i++];
    }
  }
  while (i < mid) {
    buffer[k++] = pairs[i++];
  }
  while (j < hi) {
    buffer[k++] = pairs[j++];
  }
  // The merged range goes back into pairs because the caller's own merge reads its two sorted
  // halves from there.
  for (k = lo; k < hi; k++) {
    pairs[k] = buffer[k];
  }
  return count;
}

// Runs the checks one after the other over one context. Each check returns 1 when its invariants
// hold, or 0 after fail has written the message.
class Checker {
public:
  Checker(plexa_context *ctx, char *violation, int size)
      : ctx_(ctx), violation_(violation), size_(size) {}

  int run();

private:
  // The implicit this pointer counts as argument 1 for the format attribute, so the format string
  // is argument 2 and the values start at 3.
  int fail(const char *format, ...) __attribute__((format(printf, 2, 3)));
  int check_levels();
  int check_edges();
  int check_counts();
  int check_components();
  int check_refined();

  plexa_context *ctx_;
  char *violation_;
  int size_;
  std::vector<int> component_;
};

// Returns 0 in every case, so a check can report and leave in one statement. Text longer than the
// buffer is cut and still terminated; a null buffer or a size of 0 drops the text but not the
// result.
int Checker::fail(const char *format, ...) {
  if (violation_ && size_ > 0) {
    va_list args;
    va_start(args, format);
    vsnprintf(violation_, static_cast<size_t>(size_), format, args);
    va_end(args);
  }
  return 0;
}

const char *title_of(const plexa_node *node) {
  if (node->node_attributes && node->node_attributes->title) {
    return node->node_attributes->title;
  }
  return node->dummy_node ? "(dummy)" : (node->label_node ? "(label)" : "(node)");
}

// Comes first because the later checks index the level table and use depth and position as
// coordinates into it without repeating these tests.
int Checker::check_levels() {
  const int last = ctx_->last_level;
  // The loops here go up to last_level + 1, and a recount of the last level reads the entry after
  // it. A last_level of 3 therefore needs entries 0 to 4, five in all.
  if (last < 0 || !ctx_->levels || ctx_->levels_capacity < last + 2) {
    return fail("crossings: the level table has fewer than last_level + 2 = %d entries", last + 2);
  }
  if (ctx_->levels[last + 1].order) {
    return fail("crossings: the sentinel level %d is not empty", last + 1);
  }
  // Including the sentinel level means that its count must be 0 and its leaders list empty too.
  for (int level = 0; level <= last + 1; level++) {
    const plexa_depth_entry &entry = ctx_->levels[level];
    int n = 0;
    for (const plexa_node_list *c = entry.order; c; c = c->next, n++) {
      const plexa_node *node = c->node;
      if (node->depth != level) {
        return fail("crossings: node %s in level %d has depth %d", title_of(node), level,
                    node->depth);
      }
      if (node->position != n) {
        return fail("crossings: node %s at index %d of level %d has position %d", title_of(node),
                    n, level, node->position);
      }
    }
    if (entry.count != n) {
      return fail("crossings: level %d counts %d nodes but lists %d", level, entry.count, n);
    }
    // leaders: the order reversed.
    std::vector<const plexa_node *> order;
    for (const plexa_node_list *c = entry.order; c; c = c->next) {
      order.push_back(c->node);
    }
    size_t i = order.size();
    // The index i counts down from the end of the order while leaders is walked forwards. For the
    // order A B C, the leaders C B leave i at 1 and fail after the loop, and a fourth leader fails
    // inside it because i is already 0.
    for (const plexa_node_list *c = entry.leaders; c; c = c->next) {
      if (i == 0 || order[--i] != c->node) {
        return fail("crossings: the leaders of level %d are not its order reversed", level);
      }
    }
    if (i != 0) {
      return fail("crossings: the leaders of level %d are not its order reversed", level);
    }
  }
  return 1;
}

// Compares neighbours by their stored position, which check_levels has matched with the list
// order. Both directions are checked separately, with previous and tail reset in between.
int Checker::check_edges() {
  const int last = ctx_->last_level;
  for (int level = 0; level <= last + 1; level++) {
    for (const plexa_node_list *c = ctx_->levels[level].order; c; c = c->next) {
      const plexa_node *node = c->node;
      int previous = -1;
      const plexa_adjacency_edge *tail = nullptr;
      for (const plexa_adjacency_edge *a = node->succ; a; a = a->next) {
        const plexa_node *target = a->edge->end;
        if (a->edge->start != node) {
          return fail("crossings: an edge in the successor list of %s does not start there",
                      title_of(node));
        }
        if (target->depth != level + 1) {
          return fail("crossings: edge %s -> %s spans from level %d to %d", title_of(node),
                      title_of(target), level, target->depth);
        }
        // Equal positions pass, so parallel edges to one target are allowed. Starting previous at
        // -1 lets the first edge end at position 0.
        if (target->position < previous) {
          return fail("crossings: the successor list of %s is not sorted by target position",
                      title_of(node));
        }
        previous = target->position;
        tail = a;
      }
      // With an empty list tail stays null, so both end pointers must be null as well.
      if (node->succ_left != (node->succ ? node->succ->edge : nullptr) ||
          node->succ_right != (tail ? tail->edge : nullptr)) {
        return fail("crossings: succ_left/succ_right of %s are not its first and last edge",
                    title_of(node));
      }
      previous = -1;
      tail = nullptr;
      for (const plexa_adjacency_edge *a = node->pred; a; a = a->next) {
        const plexa_node *source = a->edge->start;
        if (a->edge->end != node) {
          return fail("crossings: an edge in the predecessor list of %s does not end there",
                      title_of(node));
        }
        if (source->depth != level - 1) {
          return fail("crossings: edge %s -> %s spans from level %d to %d", title_of(source),
                      title_of(node), source->depth, level);
        }
        if (source->position < previous) {
          return fail("crossings: the predecessor list of %s is not sorted by source position",
                      title_of(node));
        }
        previous = source->position;
        tail = a;
      }
      if (node->pred_left != (node->pred ? node->pred->edge : nullptr) ||
          node->pred_right != (tail ? tail->edge : nullptr)) {
        return fail("crossings: pred_left/pred_right of %s are not its first and last edge",
                    title_of(node));
      }
    }
  }
  return 1;
}

// For the last level the recount runs against the empty sentinel and gives 0, so the count stored
// there must be 0.
int Checker::check_counts() {
  for (int level = 0; level <= ctx_->last_level; level++) {
    const int64_t recount = plexa_crossings_recount(ctx_->levels, level);
    if (recount < 0) {
      return fail("crossings: out of memory while recounting level %d", level);
    }
    if (recount != ctx_->levels[level].crossings) {
      return fail("crossings: level %d stores %lld crossings, a recount gives %lld", level,
                  static_cast<long long>(ctx_->levels[level].crossings),
                  static_cast<long long>(recount));
    }
  }
  return 1;
}

// Union-find over the level nodes, joined by edges and near-edge connections.
struct Components {
  // Each entry holds the id of another member of its set; a root holds its own id.
  std::vector<int> parent;
  int find(int i) {
    while (parent[i] != i) {
      // Points each visited entry at its grandparent, which shortens the path for later lookups
      // without a second pass.
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  }
  // Joining two members of one set only writes the root's own id back to it, so repeated edges do
  // no harm.
  void join(int a, int b) { parent[find(a)] = find(b); }
};

// First gives each node an id, then joins the ids along edges and near-edge connections, and last
// scans every level for components that are left and entered again.
int Checker::check_components() {
  if (ctx_->has_clustered_subgraphs) {
    return 1; // the cluster order places members by cluster, not by component
  }
  const int entries = ctx_->last_level + 2;
  // Node ids: the running index over all levels, found through a table of
  // level starts and the (checked) positions.
  std::vector<int> start(static_cast<size_t>(entries) + 1, 0);
  // Prefix sums of the level counts. Counts 3, 2 and 0 give the starts 0, 3, 5, 5, so the node at
  // position 1 of level 1 gets id 4.
  for (int level = 0; level < entries; level++) {
    start[level + 1] = start[level] + ctx_->levels[level].count;
  }
  // Gives -1 for a node whose depth or position falls outside the table, so that the joins below
  // skip it instead of indexing past parent.
  auto id_of = [&](const plexa_node *node) -> int {
    if (node->depth < 0 || node->depth >= entries || node->position < 0 ||
        node->position >= ctx_->levels[node->depth].count) {
      return -1;
    }
    return start[node->depth] + node->position;
  };
  Components sets;
  sets.parent.resize(static_cast<size_t>(start[entries]));
  for (size_t i = 0; i < sets.parent.size(); i++) {
    sets.parent[i] = static_cast<int>(i);
  }
  for (int level = 0; level < entries; level++) {
    for (const plexa_node_list *c = ctx_->levels[level].order; c; c = c->next) {
      const int id = id_of(c->node);
      for (const plexa_adjacency_edge *a = c->node->succ; a; a = a->next) {
        const int other = id_of(a->edge->end);
        if (other >= 0) {
          // Joining is symmetric, so walking the successor lists is enough to connect both ends of
          // an edge.
          sets.join(id, other);
        }
      }
      if (const plexa_connection *cn = c->node->connection) {
        for (const plexa_node *other_node : {cn->left_node, cn->right_node}) {
          const int other = other_node ? id_of(other_node) : -1;
          if (other >= 0) {
            sets.join(id, other);
          }
        }
      }
    }
  }
  // Both tables are indexed by root id. No joins follow, so the root of a component stays the same
  // for the whole scan.
  std::vector<int> last_seen(sets.parent.size(), -1);
  std::vector<int> last_order(sets.parent.size(), -1);
  for (int level = 0; level < entries; level++) {
    int previous = -1;
    for (const plexa_node_list *c = ctx_->levels[level].order; c; c = c->next) {
      const plexa_node *node = c->node;
      // The neighbour exchange moves a node without edges right past the
      // nodes with edges until a node with a near edge or a horizontal order
      // stops it, which may be inside another part: such a node is a part of
      // its own and splits none.
      if (!node->pred && !node->succ && !node->connection) {
        continue;
      }
      const int comp = sets.find(id_of(node));
      // The component was met earlier in this level, but another one stood in between. The
      // sequence A A B A fails at the last A, while A B B passes.
      if (comp != previous && last_seen[comp] == level) {
        return fail("crossings: the component of node %s is split in level %d", title_of(node),
                    level);
      }
      // At the first node of a component in a level, the horizontal order starts afresh, so orders
      // are compared within one level only.
      if (last_seen[comp] != level) {
        last_order[comp] = -1;
      }
      last_seen[comp] = level;
      previous = comp;
      // A negative horizontal order takes no part in the comparison, and equal orders may stand
      // side by side. Nodes with a connection are left out here but still count for the split test
      // above.
      if (node->horizontal_order >= 0 && !node->connection) {
        if (node->horizontal_order < last_order[comp]) {
          return fail("crossings: node %s with horizontal order %d stands right of one with %d "
                      "in level %d",
                      title_of(node), node->horizontal_order, last_order[comp], level);
        }
        last_order[comp] = node->horizontal_order;
      }
    }
  }
  return 1;
}

// A single connection or anchored edge on any level makes the comparison meaningless for the whole
// graph, so the check passes at once instead of skipping that level.
int Checker::check_refined() {
  if (ctx_->has_clustered_subgraphs) {
    return 1;
  }
  int64_t total = 0;
  for (int level = 0; level <= ctx_->last_level + 1; level++) {
    for (const plexa_node_list *c = ctx_->levels[level].order; c; c = c->next) {
      if (c->node->connection) {
        return 1; // expanded groups add their own crossings
      }
      for (const plexa_adjacency_edge *a = c->node->succ; a; a = a->next) {
        if (a->edge->anchor != 0) {
          return 1; // the anchor balance may trade a crossing for anchor order
        }
      }
    }
    // Uses the stored counts; up to last_level, check_counts has already matched them with a
    // recount.
    total += ctx_->levels[level].crossings;
  }
  if (total > ctx_->cross_search_crossings) {
    return fail("crossings: the refinements raised the count from %lld to %lld",
                static_cast<long long>(ctx_->cross_search_crossings),
                static_cast<long long>(total));
  }
  return 1;
}

// The order matters: check_levels establishes the table size and positions that the others build
// on. The && chain stops at the first failure, so a later check cannot overwrite its message.
int Checker::run() {
  return check_levels() && check_edges() && check_counts() && check_components() &&
         check_refined();
}

} // namespace

// The table must have an entry at level + 1, which is read even when it is empty. Edges whose
// target is not in that level's list are left out of the count.
int64_t plexa_crossings_recount(const plexa_depth_entry *table, int level) {
  const LevelIndex upper = index_level(table[level]);
  const LevelIndex lower = index_level(table[level + 1]);
  std::vector<Pair> pairs;
  for (size_t i = 0; i < upper.nodes.size(); i++) {
    for (const plexa_adjacency_edge *a = upper.nodes[i]->succ; a; a = a->next) {
      const int j = lower.index_of(a->edge->end);
      if (j >= 0) {
        pairs.push_back(Pair{static_cast<int>(i), j});
      }
    }
  }
  // At this limit the double loop makes 4000 * 3999 / 2 = 7,998,000 comparisons; above it the
  // quadratic cost would grow quickly, so the merge count takes over.
  if (pairs.size() <= 4000) {
    int64_t count = 0;
    for (size_t i = 0; i < pairs.size(); i++) {
      for (size_t j = i + 1; j < pairs.size(); j++) {
        const int du = pairs[i].upper - pairs[j].upper;
        const int dl = pairs[i].lower - pairs[j].lower;
        // A difference of 0 on either side means a shared end node, and neither condition holds
        // for it.
        count += (du < 0 && dl > 0) || (du > 0 && dl < 0);
      }
    }
    return count;
  }
  // Pairs come in upper order; sort each upper node's run by lower index so
  // that edges of one source never count as inversions.
  size_t run = 0;
  // Runs one step past the last pair so that the final run is closed too. With uppers 0, 0, 2 the
  // first run closes at i = 2 and the second at i = 3.
  for (size_t i = 1; i <= pairs.size(); i++) {
    if (i == pairs.size() || pairs[i].upper != pairs[run].upper) {
      std::vector<Pair> part(pairs.begin() + static_cast<long>(run), pairs.begin() + static_cast<long>(i));
      std::vector<Pair> scratch(part.size());
      // The returned count is dropped because it would only hold pairs of edges with the same
      // source.
      count_inversions(part, scratch, 0, part.size()); // sorts the run by lower
      std::copy(part.begin(), part.end(), pairs.begin() + static_cast<long>(run));
      run = i;
    }
  }
  std::vector<Pair> buffer(pairs.size());
  // All pairs are now ordered by upper and then lower, so each inversion left belongs to two
  // different sources and is a real crossing.
  return count_inversions(pairs, buffer, 0, pairs.size());
}

// Clears the buffer first, so after a successful run it holds an empty string and no stale
// message.
int plexa_check_crossings(plexa_context *ctx, char *violation, int size) {
  if (violation && size > 0) {
    violation[0] = '\0';
  }
  Checker checker(ctx, violation, size);
  return checker.run();
}
