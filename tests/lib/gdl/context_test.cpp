// Contexts: registry, serial numbers, destroying, template values, palette and
// the string table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "gdl/context.h"
#include "support/library.h"

namespace {

class ContextTest : public ::testing::Test {
protected:
  // A failed assertion in SetUp makes the test framework skip the test body, so no test runs
  // without working contexts.
  void SetUp() override { ASSERT_TRUE(plexa_test::init_contexts()); }
};

TEST_F(ContextTest, SerialNumbersAreConsecutiveAndNeverReused) {
  plexa_context *a = plexa_context_create();
  ASSERT_NE(a, nullptr);
  // The number is copied before destroying, since the context may not be read afterwards.
  const int id_a = a->id;
  ASSERT_EQ(plexa_context_destroy(a), 1);
  plexa_context *b = plexa_context_create();
  ASSERT_NE(b, nullptr);
  // Holds only while nothing else creates a context between the two calls, so the threads of other
  // tests must have ended by then.
  EXPECT_EQ(b->id, id_a + 1);
  EXPECT_EQ(plexa_context_lookup(id_a), nullptr);
  EXPECT_EQ(plexa_context_lookup(b->id), b);
  EXPECT_EQ(plexa_context_destroy(b), 1);
}

TEST_F(ContextTest, LookupFindsLiveContextsOnly) {
  plexa_context *a = plexa_context_create();
  plexa_context *b = plexa_context_create();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(plexa_context_lookup(a->id), a);
  EXPECT_EQ(plexa_context_lookup(b->id), b);
  // Neither -1 nor a number that has not been handed out yet may find a context.
  EXPECT_EQ(plexa_context_lookup(-1), nullptr);
  EXPECT_EQ(plexa_context_lookup(b->id + 1000), nullptr);
  const int id_b = b->id;
  EXPECT_EQ(plexa_context_destroy(b), 1);
  EXPECT_EQ(plexa_context_lookup(id_b), nullptr);
  // Removing "b" from the registry must leave the entry of "a" usable.
  EXPECT_EQ(plexa_context_lookup(a->id), a);
  EXPECT_EQ(plexa_context_destroy(a), 1);
}

TEST_F(ContextTest, DestroyAnswersZeroForWhatIsNotALiveContext) {
  plexa_context *a = plexa_context_create();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(plexa_context_destroy(a), 1);
  EXPECT_EQ(plexa_context_destroy(a), 0); // second destroy: nothing touched
  EXPECT_EQ(plexa_context_destroy(nullptr), 0);
  // Readable, correctly aligned memory of the right size is still refused, so being able to read
  // the memory is not enough to pass for a context.
  alignas(plexa_context) static unsigned char not_a_context[sizeof(plexa_context)];
  EXPECT_EQ(plexa_context_destroy(reinterpret_cast<plexa_context *>(not_a_context)), 0);
}

// A holder of a stale pointer keeps the serial number it was given: when a
// newer context sits at the same address it has another number and survives.
TEST_F(ContextTest, DestroyBySerialSparesTheContextAtAReusedAddress) {
  plexa_context *old_ctx = plexa_context_create();
  ASSERT_NE(old_ctx, nullptr);
  const int old_id = old_ctx->id;
  ASSERT_EQ(plexa_context_destroy_serial(old_ctx, old_id), 1);

  plexa_context *newer = plexa_context_create();
  ASSERT_NE(newer, nullptr);
  // Whether or not the allocator reused the address, the old serial number
  // never names the newer context.
  EXPECT_EQ(plexa_context_destroy_serial(newer, old_id), 0);
  // Saved now because the last two calls need the number after the context may be gone.
  const int newer_id = newer->id;
  EXPECT_EQ(plexa_context_lookup(newer_id), newer);
  // Pointer and number must both fit. Here the pointer is live but the number is one too high, so
  // nothing is destroyed and the next call still succeeds.
  EXPECT_EQ(plexa_context_destroy_serial(newer, newer_id + 1), 0);
  EXPECT_EQ(plexa_context_destroy_serial(newer, newer_id), 1);
  EXPECT_EQ(plexa_context_destroy_serial(newer, newer_id), 0); // gone now
}

TEST_F(ContextTest, ContextsAreMadeAndDestroyedOnManyThreads) {
  constexpr int threads = 8, per_thread = 40;
  // The outer vector gets its full size before any thread starts, and each thread appends only to
  // its own inner vector. That is why no lock is needed.
  std::vector<std::vector<int>> ids(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; t++) {
    // The thread number is captured by value because the loop changes it while the threads run.
    // The list is captured by reference and outlives them, as they are joined below.
    workers.emplace_back([t, &ids] {
      for (int i = 0; i < per_thread; i++) {
        plexa_context *ctx = plexa_context_create();
        // A failed creation adds no entry, so the total falls short of 8 * 40 = 320 and the test
        // fails there.
        if (!ctx)
          continue;
        ids[t].push_back(ctx->id);
        // Failures inside a thread are noted as negative entries and judged later on the main
        // thread, where they break the check for numbers of at least 0 and also raise the total
        // above 320.
        if (plexa_context_lookup(ctx->id) != ctx)
          ids[t].push_back(-1);
        if (plexa_context_destroy(ctx) != 1)
          ids[t].push_back(-2);
      }
    });
  }
  // The lists may be read only after all threads have ended.
  for (std::thread &w : workers)
    w.join();
  std::set<int> seen;
  size_t total = 0;
  for (const std::vector<int> &list : ids) {
    for (int id : list) {
      EXPECT_GE(id, 0);
      seen.insert(id);
    }
    total += list.size();
  }
  EXPECT_EQ(total, static_cast<size_t>(threads * per_thread));
  // A set keeps equal numbers once, so a number given out twice would make it smaller than the
  // total.
  EXPECT_EQ(seen.size(), total); // every context got its own number
}

TEST_F(ContextTest, NewContextStartsFromTheTemplate) {
  plexa_context *ctx = plexa_context_create();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->lookahead, -1);
  EXPECT_EQ(ctx->progress_phase, -1);
  EXPECT_EQ(ctx->progress_percent, -1);
  EXPECT_EQ(ctx->current_folding, -1);
  EXPECT_EQ(ctx->max_horizontal_order, -1);
  // The largest 32-bit int, so in effect no limit.
  EXPECT_EQ(ctx->segment_period, 2147483647);
  EXPECT_EQ(ctx->balance_repeats, 2);
  EXPECT_EQ(ctx->arrow_mode, 1);
  // The width attribute starts at -1 while the width itself starts at 5, so the two fields must
  // not be taken for one another.
  EXPECT_EQ(ctx->graph_width_attr, -1);
  EXPECT_EQ(ctx->graph_width, 5);
  EXPECT_EQ(ctx->fdmax, 300);
  EXPECT_EQ(ctx->rand_rounds, -1);
  EXPECT_FLOAT_EQ(ctx->gravity, 0.0625f);
  EXPECT_EQ(ctx->magnetic_force[1], 1);
  EXPECT_DOUBLE_EQ(ctx->fd_adapt_factor, 0.3);
  EXPECT_EQ(ctx->user_data, nullptr);
  EXPECT_EQ(ctx->node_list, nullptr);
  // Everything creation makes is there.
  EXPECT_TRUE(ctx->symtab && ctx->token_text && ctx->string_chars && ctx->tree_pool &&
              ctx->tree_children && ctx->title_map && ctx->selection && ctx->highlight &&
              ctx->foldings && ctx->components && ctx->fold_requests && ctx->cluster_requests &&
              ctx->next_box_requests && ctx->edges && ctx->coord_cell_pool &&
              ctx->random_generator && ctx->decorations);
  // Unlike the members above, the tab stops are not made at creation. Code using them has to
  // expect null.
  EXPECT_EQ(ctx->tab_stops, nullptr);
  // The top graph is the context's own copy of the default graph attributes.
  ASSERT_NE(ctx->top_graph, nullptr);
  EXPECT_EQ(ctx->top_graph->xspace, 20);
  EXPECT_EQ(ctx->top_graph->yspace, 70);
  EXPECT_EQ(ctx->top_graph->cross_max, 2147483647);
  EXPECT_EQ(ctx->top_graph->fine_tuning, 1u);
  EXPECT_EQ(ctx->top_graph->draw_icons, 1u);
  EXPECT_EQ(ctx->top_graph->manhattan, 0u);
  plexa_context *other = plexa_context_create();
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->top_graph, ctx->top_graph);
  // Different addresses alone do not show that the values are separate, so one copy is changed and
  // the other must keep 20.
  ctx->top_graph->xspace = 99;
  EXPECT_EQ(other->top_graph->xspace, 20);
  plexa_context_destroy(other);
  plexa_context_destroy(ctx);
}

TEST_F(ContextTest, FoldTemplatesBelongToTheirContext) {
  plexa_context *a = plexa_context_create();
  plexa_context *b = plexa_context_create();
  ASSERT_TRUE(a && b);
  // The template points to attributes inside the same context. Copying the structure alone would
  // leave this pointer aimed at the attributes of the source, so creation has to set it for each
  // context.
  EXPECT_EQ(a->foldnode.node_attributes, &a->foldnode_attributes);
  EXPECT_EQ(b->foldnode.node_attributes, &b->foldnode_attributes);
  a->foldnode.node_attributes->label = plexa_symtab_intern(a, "folded");
  EXPECT_EQ(b->foldnode.node_attributes->label, nullptr);
  plexa_context_destroy(a);
  plexa_context_destroy(b);
}

TEST_F(ContextTest, PaletteHoldsTheNamedColoursAndUndefinedBlack) {
  plexa_context *ctx = plexa_context_create();
  ASSERT_NE(ctx, nullptr);
  // A sample of the palette, with the first and last named index, 0 and 31, among its entries.
  struct named {
    int index;
    unsigned r, g, b;
  } const named_colours[] = {{0, 255, 255, 255}, {1, 0, 0, 255},      {2, 255, 0, 0},
                             {7, 85, 85, 85},    {14, 255, 215, 0},   {22, 238, 130, 238},
                             {26, 160, 32, 240}, {30, 218, 112, 214}, {31, 0, 0, 0}};
  for (const named &c : named_colours) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(ctx->palette[c.index], plexa_color_rgb(c.r, c.g, c.b));
  }
  for (int i = 0; i < PLEXA_PALETTE_SIZE; i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(plexa_color_is_literal(ctx->palette[i]));
    // Only the first 32 entries count as defined. The rest can still be read and hold black, so an
    // undefined index gives a usable colour.
    EXPECT_EQ(ctx->palette_defined[i], i < 32 ? 1 : 0);
    if (i >= 32) {
      EXPECT_EQ(ctx->palette[i], 254); // black, byte a 254
    }
  }
  EXPECT_EQ(plexa_color_red(ctx->palette[2]), 255u);
  EXPECT_EQ(plexa_color_green(ctx->palette[2]), 0u);
  // Joining the three parts with a bitwise or gives 0 only if each of them is 0. Index 40 lies in
  // the undefined range.
  EXPECT_EQ(plexa_color_red(ctx->palette[40]) | plexa_color_green(ctx->palette[40]) |
                plexa_color_blue(ctx->palette[40]),
            0u);
  plexa_context_destroy(ctx);
}

TEST_F(ContextTest, InterningGivesOnePointerPerText) {
  plexa_context *ctx = plexa_context_create();
  ASSERT_NE(ctx, nullptr);
  // The same text at another address shows that the table compares contents and hands out its own
  // copy, not the pointer of the caller. Equal texts can then be compared by pointer.
  char buffer[] = "node title";
  const char *a = plexa_symtab_intern(ctx, "node title");
  const char *b = plexa_symtab_intern(ctx, buffer);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, buffer);
  EXPECT_STREQ(a, "node title");
  EXPECT_EQ(plexa_symtab_intern(ctx, nullptr), nullptr);

  // A length of zero or less gives null, not an empty text.
  EXPECT_EQ(plexa_symtab_intern_n(ctx, "abcdef", 0), nullptr);
  EXPECT_EQ(plexa_symtab_intern_n(ctx, "abcdef", -3), nullptr);
  // Three characters of "abcdef" become the entry "abc", so the part needs no terminator of its
  // own in the source.
  EXPECT_EQ(plexa_symtab_intern_n(ctx, "abcdef", 3), plexa_symtab_intern(ctx, "abc"));

  // The table takes a heap text over, and frees it when the text is present.
  char *heap = static_cast<char *>(std::malloc(4));
  std::memcpy(heap, "abc", 4);
  // "abc" is already in the table, so the call returns the older pointer and the heap text may not
  // be used any more.
  EXPECT_EQ(plexa_symtab_intern_owned(ctx, heap), plexa_symtab_intern(ctx, "abc"));
  char *fresh = static_cast<char *>(std::malloc(6));
  std::memcpy(fresh, "fresh", 6);
  // A text that was not present is kept as it is, without copying, so the same pointer comes back.
  // From here on it belongs to the table and must not be freed by the caller.
  EXPECT_EQ(plexa_symtab_intern_owned(ctx, fresh), fresh);
  EXPECT_EQ(plexa_symtab_intern_owned(ctx, nullptr), nullptr);

  const char *formatted = plexa_symtab_printf(ctx, "%s-%d", "n", 42);
  EXPECT_STREQ(formatted, "n-42");
  EXPECT_EQ(formatted, plexa_symtab_intern(ctx, "n-42"));
  plexa_context_destroy(ctx);
}

TEST_F(ContextTest, TextsOfTwoContextsAreSeparate) {
  plexa_context *a = plexa_context_create();
  plexa_context *b = plexa_context_create();
  ASSERT_TRUE(a && b);
  const char *in_a = plexa_symtab_intern(a, "shared");
  const char *in_b = plexa_symtab_intern(b, "shared");
  // Comparing texts by pointer works only within one context; across contexts equal texts have
  // different addresses.
  EXPECT_NE(in_a, in_b);
  plexa_context_destroy(a);
  EXPECT_STREQ(in_b, "shared");
  plexa_context_destroy(b);
}

// A spline point vector shared by the top graph and a subgraph record (the
// layout copies settings both ways) is freed once with the context.
TEST_F(ContextTest, DestroyFreesSharedSplineVectorsOnce) {
  plexa_context *ctx = plexa_context_create();
  ASSERT_NE(ctx, nullptr);
  plexa_node *sub = plexa_subgraph_node_create(ctx, nullptr);
  ASSERT_NE(sub, nullptr);
  plexa_vector_float_t *points = plexa_vector_float_new_default();
  ASSERT_NE(points, nullptr);
  plexa_vector_float_append(points, 0.5f);
  sub->graph_attributes->spline_points = points;
  plexa_graph_attrib_copy_to_top(sub->graph_attributes, ctx);
  // The copy takes over the pointer, not the vector behind it, so two records now refer to the
  // same memory.
  EXPECT_EQ(ctx->top_graph->spline_points, points);
  // Arrays the phases leave behind go with the context too.
  ctx->cross_tree = static_cast<int *>(std::calloc(8, sizeof(int)));
  // Destroying has to cope with an array whose entries are still null.
  ctx->class_names = static_cast<const char **>(std::calloc(2, sizeof(char *)));
  // A second free of the shared vector would not show in the return value; it would stop the
  // program or be reported by a sanitizer build.
  EXPECT_EQ(plexa_context_destroy(ctx), 1);
}

} // namespace
