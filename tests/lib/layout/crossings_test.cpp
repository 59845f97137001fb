// Crossing reduction: the fixed sort, weights, the search on small level
// tables with known answers, and the invariants on generated tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "crossing_fixture.h"
#include "graph_gen.h"
#include "layout_test_util.h"
#include "layout/check_crossings.h"
#include "layout/crossings.h"
#include "layout/driver.h"

namespace {

using crossing_fixture::Graph;
using Order = std::vector<std::string>;

void expect_valid(Graph &g) {
  char violation[256];
  EXPECT_EQ(plexa_check_crossings(g.ctx, violation, sizeof violation), 1) << violation;
}

// The ASSERT leaves only this helper, so a test goes on with its own expectations even when the
// phase has failed. finish() has to come first, as it closes the hand-built table.
void run_phase(Graph &g) {
  g.finish();
  ASSERT_EQ(plexa_reduce_crossings(g.ctx), 1);
  expect_valid(g);
}

// ---------------------------------------------------------------------------
// The fixed sort.

std::mt19937 sort_random(7);
// Ignores both elements and draws -1, 0 or 1, so the same pair can get different answers. The cast
// stands before the subtraction because an unsigned 0 minus 1 would wrap. The generator is shared
// between calls and not reseeded.
int random_answer(const void *, const void *) { return static_cast<int>(sort_random() % 3) - 1; }

// The comparison sees only key; index records where the element stood before the sort, so elements
// with equal keys can still be told apart.
struct Keyed {
  int key;
  int index;
};
int compare_keyed(const void *a, const void *b) {
  const Keyed *x = static_cast<const Keyed *>(a), *y = static_cast<const Keyed *>(b);
  return x->key < y->key ? -1 : (x->key > y->key ? 1 : 0);
}

TEST(FixedSort, EndsAndKeepsTheElementsUnderInconsistentAnswers) {
  for (int n : {0, 1, 2, 7, 13, 64, 1000}) {
    for (int buffered = 0; buffered < 2; buffered++) {
      std::vector<int> items(static_cast<size_t>(n)), buffer(static_cast<size_t>(n));
      for (int i = 0; i < n; i++) {
        items[static_cast<size_t>(i)] = i;
      }
      plexa_sort_array(items.data(), n, buffered ? buffer.data() : nullptr, random_answer);
      // With random answers no order can be expected, but sorting properly must give back 0 to n -
      // 1; a lost or doubled element would show.
      std::sort(items.begin(), items.end());
      for (int i = 0; i < n; i++) {
        ASSERT_EQ(items[static_cast<size_t>(i)], i);
      }
    }
  }
}

// Keys lie in 0 to 9, so from 12 elements on some key must repeat and stability is really at
// stake; with 5 there may be no tie.
TEST(FixedSort, IsStableForConsistentComparisons) {
  std::mt19937 random(3);
  for (int n : {5, 12, 13, 100, 777}) {
    for (int buffered = 0; buffered < 2; buffered++) {
      std::vector<Keyed> items, buffer(static_cast<size_t>(n));
      for (int i = 0; i < n; i++) {
        items.push_back({static_cast<int>(random() % 10), i});
      }
      std::vector<Keyed> expected = items;
      std::stable_sort(expected.begin(), expected.end(),
                       [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
      plexa_sort_array(items.data(), n, buffered ? buffer.data() : nullptr, compare_keyed);
      for (int i = 0; i < n; i++) {
        ASSERT_EQ(items[static_cast<size_t>(i)].index, expected[static_cast<size_t>(i)].index)
            << "n " << n << " buffered " << buffered;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Weights and the weight comparison.

struct Star {
  Graph g{2};
  std::vector<plexa_node *> top;
  plexa_node *below = nullptr;
  // Sources at the given 1-based positions (repeat a position for several
  // edges from one source), with the given anchors.
  Star(std::vector<int> positions, std::vector<int> anchors = {}) {
    // Level 0 needs a source at each position up to the highest, even without an edge, or the
    // later ones would move left: {1, 3} makes t1, t2 and t3 and leaves t2 bare. The list must not
    // be empty, since its maximum is read at once.
    const int width = *std::max_element(positions.begin(), positions.end());
    for (int i = 1; i <= width; i++) {
      top.push_back(g.node(0, "t" + std::to_string(i)));
    }
    below = g.node(1, "v");
    for (size_t i = 0; i < positions.size(); i++) {
      g.edge(top[static_cast<size_t>(positions[i] - 1)], below, 1,
             i < anchors.size() ? anchors[i] : 0);
    }
    g.finish();
    plexa_crossing_reserve_nodes(g.ctx, 64);
    // Weights are computed from positions, so level 0 is numbered here, starting at 1. Level 1 is
    // not: a test that weighs a source by its successors has to number that level first.
    plexa_number_level(g.ctx->levels[0].order, 1);
  }
};

TEST(Weights, BarycentreAndMedian) {
  {
    Star s({1, 3});
    EXPECT_FLOAT_EQ(plexa_barycenter_pred(s.below), 2.0f);
    EXPECT_FLOAT_EQ(plexa_median_pred(s.below, s.g.ctx), 2.0f);
  }
  {
    // The anchor of 256 takes 256 / 512 off its edge, so position 1 counts as 0.5, and the mean of
    // 0.5 and 3 is 1.75.
    Star s({1, 3}, {256, 0});
    EXPECT_FLOAT_EQ(plexa_barycenter_pred(s.below), (512.0f - 256.0f + 1536.0f) / 1024.0f);
  }
  {
    Star s({2, 9, 4});
    EXPECT_FLOAT_EQ(plexa_median_pred(s.below, s.g.ctx), 4.0f);
  }
  {
    // The medians are 2 and 3, the gaps beside them 2 - 1 and 10 - 3. Each median is weighted with
    // the gap on the other side, so the result, 17 / 8 = 2.125, leans to the closer pair.
    Star s({10, 1, 3, 2}); // sorted 1 2 3 10: L = 1, R = 7
    EXPECT_FLOAT_EQ(plexa_median_pred(s.below, s.g.ctx), (2.0f * 7 + 3.0f * 1) / 8.0f);
  }
  {
    // The weighted formula would divide by L + R, which is 0 here, so equal gaps of 0 need their
    // own branch.
    Star s({5, 5, 5, 5}); // L + R = 0: the middle of the two medians
    EXPECT_FLOAT_EQ(plexa_median_pred(s.below, s.g.ctx), 5.0f);
  }
  {
    Star s({2, 2, 4, 4}); // L + R = 0 with different medians
    EXPECT_FLOAT_EQ(plexa_median_pred(s.below, s.g.ctx), 3.0f);
  }
}

TEST(Weights, SingleAnchoredEdgeInMedianMode) {
  // One edge leaves nothing to average, so the anchor shifts the weight by a fraction of a
  // position: about 2.99 seen from the target, about 1.01 seen from the source, as the sign turns
  // with the side.
  Star s({3}, {-5});
  // Predecessor side: source position + anchor / 512.
  EXPECT_FLOAT_EQ(plexa_median_pred(s.below, s.g.ctx), 3.0f - 5.0f / 512.0f);
  // Successor side of the source: target position - anchor / 512.
  plexa_number_level(s.g.ctx->levels[1].order, 1);
  EXPECT_FLOAT_EQ(plexa_median_succ(s.top[2], s.g.ctx), 1.0f + 5.0f / 512.0f);
  // Without edges the median is the node's own position.
  s.top[0]->position = 7;
  EXPECT_FLOAT_EQ(plexa_median_succ(s.top[0], s.g.ctx), 7.0f);
}

// A weight of 0 ties with 5 in both directions, while 5 and 2 still differ. Such ties need not be
// transitive, so a sort by this comparison can meet the contradictory answers that the random sort
// test produces.
TEST(Weights, ZeroWeightComparesEqualWithinItsComponent) {
  plexa_node a{}, b{}, c{};
  a.bary_weight = 0.0f;
  b.bary_weight = 5.0f;
  c.bary_weight = 2.0f;
  plexa_node *pa = &a, *pb = &b, *pc = &c;
  EXPECT_EQ(plexa_compare_weight(&pa, &pb), 0);
  EXPECT_EQ(plexa_compare_weight(&pb, &pa), 0);
  EXPECT_GT(plexa_compare_weight(&pb, &pc), 0);
  a.marked_2 = 1; // another component: the component decides
  EXPECT_GT(plexa_compare_weight(&pa, &pb), 0);
}

TEST(Weights, EqualRunsRotateWithinAComponent) {
  plexa_node n[6] = {};
  // Steps of 0.005 and less count as equal here, 1.995 does not. The last weight would fit the
  // second run, but its component ends that run before it.
  const float weights[6] = {1.0f, 1.005f, 3.0f, 3.001f, 3.002f, 3.003f};
  plexa_node *a[6];
  for (int i = 0; i < 6; i++) {
    n[i].bary_weight = weights[i];
    n[i].marked_2 = i < 5 ? 0 : 1; // the last one starts another component
    a[i] = &n[i];
  }
  ASSERT_EQ(plexa_rotate_equal_runs(a, 6), 1);
  // In each run the last node goes to the front and the others move one place right: 0 1 becomes 1
  // 0, and 2 3 4 becomes 4 2 3.
  plexa_node *expected[6] = {&n[1], &n[0], &n[4], &n[2], &n[3], &n[5]};
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(a[i], expected[i]) << i;
  }
  plexa_node *single[2] = {&n[0], &n[2]};
  EXPECT_EQ(plexa_rotate_equal_runs(single, 2), 0);
}

// ---------------------------------------------------------------------------
// The phase on small tables.

TEST(ReduceCrossings, UntanglesAReversedMatching) {
  Graph g(2);
  plexa_node *a = g.node(0, "a"), *b = g.node(0, "b"), *c = g.node(0, "c");
  plexa_node *x = g.node(1, "x"), *y = g.node(1, "y"), *z = g.node(1, "z");
  g.edge(a, z);
  g.edge(b, y);
  g.edge(c, x);
  run_phase(g);
  EXPECT_EQ(g.total_stored(), 0);
  // c b a over x y z would have no crossing either; the expectation pins that level 1 is the one
  // turned.
  EXPECT_EQ(g.order(1), (Order{"z", "y", "x"}));
}

// p and q both hang on a and on b, so one crossing cannot be avoided. The orders a b, r q p and t
// s reach exactly 1, and the enumeration finds the minimum without the code under test.
TEST(ReduceCrossings, FindsTheOptimumOfSmallTables) {
  // Three levels; the only crossing left is the one K(2,2) forces.
  Graph g(3);
  plexa_node *a = g.node(0, "a"), *b = g.node(0, "b");
  plexa_node *p = g.node(1, "p"), *q = g.node(1, "q"), *r = g.node(1, "r");
  plexa_node *s = g.node(2, "s"), *t = g.node(2, "t");
  g.edge(a, r);
  g.edge(a, p);
  g.edge(b, p);
  g.edge(b, q);
  g.edge(a, q);
  g.edge(r, t);
  g.edge(p, s);
  g.edge(q, t);
  g.edge(q, s);
  run_phase(g);
  // Exhaustive minimum over all orders of levels 1 and 2.
  int64_t best = INT64_MAX;
  std::vector<plexa_node *> one{p, q, r}, two{s, t};
  // next_permutation reaches all orders only from the sorted one. Sorting is by address, so the
  // sequence may differ between runs, but the minimum over 3! * 2! = 12 tables does not.
  std::sort(one.begin(), one.end());
  do {
    std::sort(two.begin(), two.end());
    do {
      auto pos = [](std::vector<plexa_node *> &v, plexa_node *n) {
        return static_cast<int>(std::find(v.begin(), v.end(), n) - v.begin());
      };
      // Level 0 can stay fixed: reversing all three levels keeps each crossing, so the tables with
      // b before a are mirror images of those counted here.
      std::vector<plexa_node *> zero{a, b};
      int64_t total = 0;
      std::vector<std::pair<std::vector<plexa_node *> *, std::vector<plexa_node *> *>> pairs{
          {&zero, &one}, {&one, &two}};
      for (auto [up, low] : pairs) {
        std::vector<std::pair<int, int>> e;
        for (plexa_node *u : *up) {
          for (plexa_adjacency_edge *ad = u->succ; ad; ad = ad->next) {
            e.push_back({pos(*up, u), pos(*low, ad->edge->end)});
          }
        }
        for (size_t i = 0; i < e.size(); i++) {
          for (size_t j = i + 1; j < e.size(); j++) {
            const int du = e[i].first - e[j].first, dl = e[i].second - e[j].second;
            // Edges cross when their ends lie in strictly opposite order; a shared end gives a
            // difference of 0 and no crossing. With p before q, a-q at (0, 1) and b-p at (1, 0)
            // give du = -1 and dl = 1, one crossing.
            total += (du < 0 && dl > 0) || (du > 0 && dl < 0);
          }
        }
      }
      best = std::min(best, total);
    } while (std::next_permutation(two.begin(), two.end()));
  } while (std::next_permutation(one.begin(), one.end()));
  EXPECT_EQ(g.total_stored(), best);
  EXPECT_EQ(g.total_stored(), g.ctx->best_crossings);
}

// q's nodes are created first on levels 1 and 2, so creation order cannot give the expected
// result. On level 1 only the place of qc is checked, because swapping pc and pd costs no
// crossing.
TEST(ReduceCrossings, KeepsComponentsTogetherInScanOrder) {
  Graph g(3);
  plexa_node *p = g.node(0, "p"), *q = g.node(0, "q");
  plexa_node *qc = g.node(1, "qc"), *pc = g.node(1, "pc"), *pd = g.node(1, "pd");
  plexa_node *qe = g.node(2, "qe"), *pe = g.node(2, "pe");
  g.edge(p, pc);
  g.edge(p, pd);
  g.edge(q, qc);
  g.edge(qc, qe);
  g.edge(pd, pe);
  run_phase(g);
  // p's part was met first (level 0, left); its nodes come first everywhere.
  EXPECT_EQ(g.order(0), (Order{"p", "q"}));
  EXPECT_EQ(g.order(1)[2], "qc");
  EXPECT_EQ(g.order(2), (Order{"pe", "qe"}));
}

// A node without edges moves right past nodes with edges until a node with a
// near edge or a horizontal order above 0 stops it, here inside the other
// part; the check accepts that, since such a node is a part of its own.
TEST(ReduceCrossings, ANodeWithoutEdgesStopsInsideAPartThatHoldsIt) {
  for (const bool near : {true, false}) {
    SCOPED_TRACE(near ? "stopped by a near edge" : "stopped by a horizontal order");
    Graph g(2);
    g.node(0, "lone");
    plexa_node *a = g.node(0, "a"), *v = g.node(0, "v");
    plexa_node *c = g.node(1, "c"), *d = g.node(1, "d");
    for (plexa_node *from : {a, v}) {
      g.edge(from, c); // one crossing stays, so the refinements run
      g.edge(from, d);
    }
    if (near) {
      g.near(v, g.node(0, "w"));
    } else {
      v->horizontal_order = 1;
    }
    run_phase(g);
    EXPECT_EQ(g.order(0), near ? (Order{"a", "lone", "v", "w"}) : (Order{"a", "lone", "v"}));
  }
}

// The component check itself: a node with edges of another part between two
// nodes of one part is still a split.
TEST(CrossingCheck, ANodeWithEdgesInsideAnotherPartIsASplit) {
  Graph g(3);
  plexa_node *p = g.node(0, "p");
  plexa_node *c1 = g.node(1, "c1"), *c2 = g.node(1, "c2"), *q = g.node(1, "q");
  plexa_node *r = g.node(2, "r");
  g.edge(p, c1);
  g.edge(p, c2);
  g.edge(q, r);
  run_phase(g);
  ASSERT_EQ(g.order(1), (Order{"c1", "c2", "q"}));
  // q between c1 and c2: no crossing changes, only the parts' order.
  plexa_depth_entry *level = &g.ctx->levels[1];
  // The swap is made by hand in the order list, the positions and the leaders alike, so that the
  // table agrees with itself and the split is what the check reports.
  level->order->next->node = q;
  level->order->next->next->node = c2;
  q->position = 1;
  c2->position = 2;
  level->leaders->node = c2;
  level->leaders->next->node = q;
  char violation[256];
  EXPECT_EQ(plexa_check_crossings(g.ctx, violation, sizeof violation), 0);
  EXPECT_STREQ(violation, "crossings: the component of node c2 is split in level 1");
}

// a b c over x y z would have no crossing at all, so y z x can only come from the orders 0, 1 and
// 2 overruling the count.
TEST(ReduceCrossings, HorizontalOrdersWinOverCrossings) {
  Graph g(2);
  plexa_node *a = g.node(0, "a"), *b = g.node(0, "b"), *c = g.node(0, "c");
  plexa_node *x = g.node(1, "x"), *y = g.node(1, "y"), *z = g.node(1, "z");
  x->horizontal_order = 2;
  y->horizontal_order = 0; // order 0 is an order too
  z->horizontal_order = 1;
  g.edge(a, x);
  g.edge(b, y);
  g.edge(c, z);
  g.edge(a, y); // one component: orders hold within a component
  g.edge(b, z);
  run_phase(g);
  EXPECT_EQ(g.order(1), (Order{"y", "z", "x"}));
}

// Nodes without an order keep their places: w stays first and v third. The places two, four and
// five are filled by rising order, that is y, z, x.
TEST(HorizontalOrder, OrderZeroIsSortedLikeAnyOther) {
  Graph g(1);
  g.node(0, "w");
  g.node(0, "x")->horizontal_order = 2;
  g.node(0, "v");
  g.node(0, "y")->horizontal_order = 0;
  g.node(0, "z")->horizontal_order = 1;
  g.finish();
  g.make_work_table();
  ASSERT_EQ(plexa_apply_horizontal_order(0, g.ctx), 1);
  EXPECT_EQ(g.work_order(0), (Order{"w", "y", "v", "z", "x"}));
}

TEST(ReduceCrossings, NoSearchWithoutIterations) {
  Graph g(2);
  plexa_node *a = g.node(0, "a"), *b = g.node(0, "b");
  plexa_node *x = g.node(1, "x"), *y = g.node(1, "y");
  g.edge(a, x);
  g.edge(a, y);
  g.edge(b, x);
  g.edge(b, y);
  g.ctx->top_graph->cross_max = 0;
  run_phase(g);
  EXPECT_EQ(g.ctx->cross_iterations, 0);
  EXPECT_EQ(g.total_stored(), 1);
}

TEST(ReduceCrossings, PhaseTwoRunsUnlessSwitchedOff) {
  for (int skip : {0, 1}) {
    Graph g(2);
    plexa_node *a = g.node(0, "a"), *b = g.node(0, "b");
    plexa_node *x = g.node(1, "x"), *y = g.node(1, "y");
    g.edge(a, x);
    g.edge(a, y);
    g.edge(b, x);
    g.edge(b, y);
    // This field works as an off switch: 1 skips phase 2, so the phase 1 flag is still set at the
    // end and equals skip.
    g.ctx->top_graph->crossing_phase2 = skip;
    run_phase(g);
    // Phase 1 leaves the forced crossing; only phase 2 clears the flag.
    EXPECT_EQ(g.ctx->cross_phase1_active, skip) << "skip " << skip;
  }
}

TEST(ReduceCrossings, FirstChainWithTheHighestPriorityIsMarked) {
  Graph g(3);
  plexa_node *a = g.node(0, "a"), *b = g.node(0, "b");
  plexa_node *da = g.dummy(1, "da"), *db = g.dummy(1, "db");
  plexa_node *t = g.node(2, "t");
  plexa_edge *a1 = g.edge(a, da, 5);
  plexa_edge *a2 = g.edge(da, t, 5);
  plexa_edge *b1 = g.edge(b, db, 5);
  plexa_edge *b2 = g.edge(db, t, 5);
  run_phase(g);
  // Both chains carry 5 throughout, so the tie goes to the chain from a, and both of its edges are
  // marked, not only the first.
  EXPECT_EQ(a1->weight_successor, 1);
  EXPECT_EQ(a2->weight_successor, 1);
  EXPECT_EQ(b1->weight_successor, 0);
  EXPECT_EQ(b2->weight_successor, 0);
}

TEST(ReduceCrossings, SpentTimeBudgetStillGivesACompleteResult) {
  Graph g(2);
  plexa_node *a = g.node(0, "a"), *b = g.node(0, "b"), *c = g.node(0, "c");
  plexa_node *x = g.node(1, "x"), *y = g.node(1, "y"), *z = g.node(1, "z");
  g.edge(a, z);
  g.edge(b, x);
  g.edge(c, y);
  g.edge(a, x);
  plexa_time_limit_start(1, g.ctx);
  g.ctx->time_start -= 100; // long past the 60 % checkpoint
  run_phase(g);
  EXPECT_EQ(g.ctx->cross_iterations, 0);
  // The work after the search is still done without a single iteration: pred_left of x, which has
  // two incoming edges, names the one at the head of its list.
  EXPECT_EQ(x->pred_left, x->pred->edge);
}

// ---------------------------------------------------------------------------
// Generated tables: every invariant, every weight mode, same result twice.

struct Generated {
  std::unique_ptr<Graph> g;
  explicit Generated(unsigned seed, int crossing_weight, int phase2_off) {
    std::mt19937 random(seed);
    const int levels = 2 + static_cast<int>(random() % 5);
    g = std::make_unique<Graph>(levels);
    std::vector<std::vector<plexa_node *>> nodes(static_cast<size_t>(levels));
    int id = 0;
    for (int l = 0; l < levels; l++) {
      const int width = 1 + static_cast<int>(random() % 6);
      for (int i = 0; i < width; i++) {
        plexa_node *n = g->node(l, "n" + std::to_string(id++));
        if (random() % 8 == 0) {
          n->horizontal_order = static_cast<int>(random() % 4);
        }
        n->shape.kind = static_cast<uint16_t>(random() % 5);
        nodes[static_cast<size_t>(l)].push_back(n);
      }
    }
    const int edges = static_cast<int>(random() % (4 * levels + 1));
    for (int i = 0; i < edges; i++) {
      // The source level stops one short of the last, so there is always a level left for the
      // target: with 4 levels and from = 2, to can only be 3.
      const int from = static_cast<int>(random() % static_cast<unsigned>(levels - 1));
      const int to = from + 1 + static_cast<int>(random() % static_cast<unsigned>(levels - 1 - from));
      auto &up = nodes[static_cast<size_t>(from)];
      auto &low = nodes[static_cast<size_t>(to)];
      g->long_edge(up[random() % up.size()], low[random() % low.size()]);
    }
    g->ctx->top_graph->crossing_weight = crossing_weight;
    g->ctx->top_graph->crossing_phase2 = phase2_off;
  }
};

// Weight goes by seed % 4 and phase 2 is off for each third seed, so the 12 combinations come up
// 10 times each. The second table is built anew from the same seed; a result that hangs on
// addresses or leftover state would end in other orders.
TEST(ReduceCrossings, GeneratedTablesKeepEveryInvariant) {
  for (unsigned seed = 1; seed <= 120; seed++) {
    Generated one(seed, static_cast<int>(seed % 4), static_cast<int>(seed % 3 == 0));
    SCOPED_TRACE(seed);
    run_phase(*one.g);
    Generated two(seed, static_cast<int>(seed % 4), static_cast<int>(seed % 3 == 0));
    two.g->finish();
    ASSERT_EQ(plexa_reduce_crossings(two.g->ctx), 1);
    for (int l = 0; l <= one.g->ctx->last_level; l++) {
      ASSERT_EQ(one.g->order(l), two.g->order(l));
    }
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Loaded graphs laid out up to crossings: the level and crossing invariants
// on every graph of every family, level algorithm and crossing weight.

namespace generated {

using plexa_gen::options;
using plexa_gen::shape;

struct Family {
  const char *name;
  options base;
};

std::vector<Family> families() {
  std::vector<Family> f;
  auto add = [&f](const char *name, shape kind, int nodes, int edges, auto tweak) {
    options o;
    o.kind = kind;
    o.nodes = nodes;
    o.edges = edges;
    tweak(o);
    f.push_back({name, o});
  };
  add("dag", shape::dag, 40, 90, [](options &) {});
  add("dag-labels", shape::dag, 40, 80, [](options &o) { o.labels = true; });
  add("cyclic-near-anchors", shape::cyclic, 40, 80, [](options &o) {
    o.near_edges = true;
    o.anchors = true;
    o.back_edges = true;
  });
  add("cyclic-levels", shape::cyclic, 40, 80, [](options &o) {
    o.given_levels = true;
    o.near_edges = true;
  });
  add("cyclic-sharing", shape::cyclic, 30, 90, [](options &o) {
    o.port_sharing = true;
    o.labels = true;
  });
  add("nested", shape::nested, 50, 90, [](options &o) { o.classes = true; });
  add("nested-near", shape::nested, 40, 70, [](options &o) {
    o.near_edges = true;
    o.anchors = true;
    o.given_levels = true;
  });
  return f;
}

struct Watch {
  std::string failure;
  int checked = 0;
  int crossing_weight = 0;
};

// Data runs both ways through the Watch: the crossing weight goes in and is set at the visible
// stage, before the crossings are reduced; the violation text and the number of checks come out.
// Stages other than the crossing stage just answer 1.
int after_stage(plexa_context *ctx, int stage, plexa_node *, void *data) {
  auto *w = static_cast<Watch *>(data);
  if (stage == PLEXA_STAGE_VISIBLE) {
    ctx->top_graph->crossing_weight = w->crossing_weight;
  }
  if (stage != PLEXA_STAGE_CROSSINGS) {
    return 1;
  }
  char violation[512];
  if (!plexa_check_crossings(ctx, violation, sizeof violation)) {
    w->failure = violation;
    return 0;
  }
  w->checked++;
  return 1;
}

TEST(CrossingsGenerated, EveryFamilyAlgorithmAndWeightKeepsTheInvariants) {
  for (const Family &fam : families()) {
    // 39 runs per family: algorithm is run % 13 and weight run % 4, so an algorithm meets three
    // different weights, such as 0, 1 and 2 for algorithm 0 in runs 0, 13 and 26. No pair repeats
    // within a family.
    for (int run = 0; run < 3 * 13; run++) {
      const int algorithm = run % 13;
      options o = fam.base;
      o.algorithm = algorithm;
      o.seed = 4241 + static_cast<uint64_t>(run);
      const std::string gdl = plexa_gen::make_graph(o);
      plexa_layout_test::loaded l(gdl);
      ASSERT_TRUE(l.ok) << fam.name;
      Watch w;
      w.crossing_weight = run % 4;
      plexa_layout_observer observer{PLEXA_STAGE_CROSSINGS, after_stage, &w};
      const int ok = plexa_layout_observed(l.ctx, &observer);
      ASSERT_TRUE(w.failure.empty())
          << fam.name << " algorithm " << algorithm << ": " << w.failure << "\n" << gdl;
      ASSERT_EQ(ok, 1) << fam.name << " algorithm " << algorithm;
      // Without this a layout that skips the crossing stage would pass, since failure stays empty
      // when nothing is checked.
      EXPECT_GE(w.checked, 1) << fam.name;
    }
  }
}

} // namespace generated
