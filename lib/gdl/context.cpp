// Contexts: the process-wide template and registry, creating, finding and
// destroying contexts, and the string table of interned texts.
//
// A new context is a copy of the context template filled once at start-up,
// with its own string table, vectors, maps, pools and generator. Contexts are
// registered under a serial number that is never reused, so another thread can
// find a context by its number; a context counts as live while it is in the
// live-context set, and destroying checks that set before touching anything.
#include "gdl/context.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "gdl/stree.h"
#include "vakta/format.h"

namespace {

// The pool constructor takes its element size as an int, hence the cast; the size needs the full
// struct from gdl/stree.h, because gdl/context.h only forward-declares it.
constexpr int tree_node_size = static_cast<int>(sizeof(gdl_stree_node));

constexpr int pool_block = 512;

// Guards the registry, the live-context set and the serial counter.
std::mutex registry_lock;
// Null until plexa_init_defaults has run. A serial number without an entry reads as the map's zero
// value, nullptr, so lookup needs no separate test for unknown numbers.
plexa_mint_context_tp_t *registry;
// Maps the address of a context to 1. Membership is tested by comparing the value with 1, so a
// pointer can be checked without reading the memory behind it.
plexa_mnode_tp_int_t *live_contexts;
// Starts at 0 and is advanced only in plexa_context_create, under registry_lock. A creation that
// fails later has still used up its number, so the serial numbers of live contexts may have gaps.
int next_context_id;

// Copied byte for byte into each new context. Any pointer set here would therefore be shared by
// all contexts unless plexa_context_create replaces it after the copy, as it does for top_graph
// and foldnode.node_attributes.
plexa_context context_template;
plexa_graph_attrib graph_attrib_template;

// Value initialization clears the whole record first, so only fields whose start value is not zero
// need a line below. The null pointers this leaves matter too: they let plexa_context_free_members
// handle a context whose creation stopped halfway.
void fill_context_template(plexa_context *t) {
  *t = plexa_context{};
  t->lookahead = -1;
  t->encoding = PLEXA_ENCODING_LATIN1;
  // Stands in only until plexa_context_create gives the copy its own record. The address refers to
  // static storage, and plexa_context_free_members compares against it before freeing.
  t->top_graph = &graph_attrib_template;
  t->graph_color = PLEXA_WHITE;

  t->near_alignment = 1;
  t->near_alignment_rounds = 3;
  // The largest value of a 32-bit signed int.
  t->segment_period = 2147483647;
  t->balance_repeats = 2;

  t->arrow_mode = 1;
  t->scale_shrink = 1;
  t->scale_stretch = 1;
  t->graph_width_attr = -1;
  t->graph_height_attr = -1;
  t->previous_graph_width = 5;
  t->previous_graph_height = 5;
  t->graph_width = 5;
  t->graph_height = 5;

  t->attraction = 60;
  t->repulsion = 60;
  t->fdmax = 300;
  t->tempmax = 128;
  t->tempmin = 1;
  t->temptresh = 3;
  t->tempscheme = 1;
  t->tempfactor = 1.3;
  t->rand_factor = 70;
  t->rand_rounds = -1;
  t->gravity = 0.0625f;
  t->rand_impulse = 32;
  t->magnetic_field[0] = t->magnetic_field[1] = 0;
  t->magnetic_force[0] = t->magnetic_force[1] = 1;
  t->energetic = 0;
  t->ecrossing = 80.0;
  t->elapping = 80.0;
  t->egravity = 0.3;
  t->erepulsion = 70.0;
  t->eattraction = 70.0;
  t->eborder = 70.0;
  t->exborder = 1000;
  t->eyborder = 1000;
  t->fd_adapt_factor = 0.3;
  t->fd_cooling = 1.0;
  t->fd_cooling_end = 1.0;

  // Fills the named colors from the three component tables and marks them defined. The remaining
  // slots up to PLEXA_PALETTE_SIZE hold a valid color value as well, so palette_defined is what
  // tells a set entry from an unset one.
  for (int i = 0; i < PLEXA_PALETTE_SIZE; i++) {
    if (i < PLEXA_NAMED_COLORS) {
      t->palette[i] = plexa_color_rgb(plexa_named_color_red[i], plexa_named_color_green[i],
                                      plexa_named_color_blue[i]);
      t->palette_defined[i] = 1;
    } else {
      t->palette[i] = PLEXA_COLOR_LITERAL_TAG; // black, undefined
      t->palette_defined[i] = 0;
    }
  }

  t->progress_phase = -1;
  t->progress_percent = -1;
  // This address lies inside the template itself. A byte copy keeps it unchanged, so each new
  // context has to point the field at its own foldnode_attributes.
  t->foldnode.node_attributes = &t->foldnode_attributes;
  t->max_horizontal_order = -1;
  t->current_folding = -1;
}

// Frees every distinct spline point vector of the top graph and the subgraph
// records: copying settings between records shares these vectors.
void free_spline_vectors(plexa_context *ctx) {
  // Collects one entry per record, duplicates included. If the top graph and one subgraph share
  // vector A and another subgraph has B, the list may be A, A, B; after sorting and removing
  // repeats it is A, B, and each is deleted once.
  std::vector<plexa_vector_float_t *> seen;
  if (ctx->top_graph && ctx->top_graph->spline_points)
    seen.push_back(ctx->top_graph->spline_points);
  for (plexa_graph_attrib *g = ctx->graph_records; g; g = g->next_record)
    if (g->spline_points)
      seen.push_back(g->spline_points);
  // std::unique drops only adjacent repeats, so equal pointers must be brought together by sorting
  // first. Skipping either step would delete a shared vector twice.
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  for (plexa_vector_float_t *v : seen)
    plexa_vector_float_delete(v);
}

// Sets ok to false on failure and never back to true, so one flag can gather the result of a whole
// run of calls and be tested once at the end of the group.
plexa_cluster *make_pool(int element_size, bool *ok) {
  plexa_cluster *pool = plexa_cluster_create(element_size, pool_block);
  if (!pool)
    *ok = false;
  return pool;
}

// Counterpart of make_pool for containers. It hands the pointer through even when it is null, so
// the result can be stored in its field directly.
template <typename T> T *check(T *made, bool *ok) {
  if (!made)
    *ok = false;
  return made;
}

// Steps 3 to 9 of creation; false as soon as something cannot be made.
bool make_members(plexa_context *ctx, bool *in_live_set) {
  // Each result is stored in the context before the flag is tested. On a false return, whatever
  // was made is therefore reachable from ctx, and the caller releases it with
  // plexa_context_free_members; nothing is undone here.
  bool ok = true;
  ctx->symtab = check(plexa_symtab_new_default(), &ok);
  ctx->token_text = check(plexa_vector_char_new_default(), &ok);
  ctx->string_chars = check(plexa_vector_int_new_default(), &ok);
  if (!ok)
    return false;
  // From here on a failure must also take the address out of the live set, which is what
  // in_live_set tells the caller. Otherwise the set would keep the address of freed memory.
  if (plexa_mnode_tp_int_insert(live_contexts, ctx, 1) != VAKTA_MAP_OK)
    return false;
  *in_live_set = true;

  ctx->tree_pool = make_pool(tree_node_size, &ok);
  ctx->tree_children = check(plexa_vstreep_new(1024), &ok);
  ctx->list_stack = check(plexa_vstreep_new_default(), &ok);
  ctx->list_counts = check(plexa_vector_int_new_default(), &ok);
  if (!ok)
    return false;

  ctx->level_work_pool = make_pool(sizeof(plexa_node_list), &ok);
  // Graph objects and layout-time objects get separate pools although their element types are the
  // same, here and for node attributes and edges below.
  ctx->node_pool = make_pool(sizeof(plexa_node), &ok);
  ctx->layout_node_pool = make_pool(sizeof(plexa_node), &ok);
  ctx->html_pool = make_pool(sizeof(plexa_html_attrib), &ok);
  ctx->node_attrib_pool = make_pool(sizeof(plexa_node_attrib), &ok);
  ctx->layout_node_attrib_pool = make_pool(sizeof(plexa_node_attrib), &ok);
  ctx->graph_attrib_pool = make_pool(sizeof(plexa_graph_attrib), &ok);
  ctx->edge_pool = make_pool(sizeof(plexa_edge), &ok);
  ctx->layout_edge_pool = make_pool(sizeof(plexa_edge), &ok);
  if (!ok)
    return false;

  ctx->title_map = check(plexa_map_charp_plexa_node_tp_new(512), &ok);
  ctx->selection = check(plexa_mnode_tp_int_new_with_zero(0, 512), &ok);
  ctx->highlight = check(plexa_mnode_tp_int_new_with_zero(0, 512), &ok);
  if (!ok)
    return false;

  ctx->foldings = check(plexa_vfolding_new_default(), &ok);
  ctx->work_nodes = check(plexa_vnode_tp_new_default(), &ok);
  ctx->work_edges = check(plexa_vedge_tp_new_default(), &ok);
  ctx->node_pair_edges = check(plexa_mnodetuple_t_edge_tp_new_default(), &ok);
  ctx->components = check(plexa_vcomponent_new(128), &ok);
  ctx->fold_requests = check(plexa_vnode_tp_new_default(), &ok);
  ctx->box_requests = check(plexa_vnode_tp_new_default(), &ok);
  ctx->unfold_requests = check(plexa_vnode_tp_new_default(), &ok);
  ctx->wrap_requests = check(plexa_vnode_tp_new_default(), &ok);
  ctx->cluster_requests = check(plexa_vnode_tp_new_default(), &ok);
  ctx->next_fold_requests = check(plexa_vnode_tp_new_default(), &ok);
  ctx->next_box_requests = check(plexa_vnode_tp_new_default(), &ok);
  if (!ok)
    return false;

  ctx->adjacency_pool = make_pool(sizeof(plexa_adjacency_edge), &ok);
  ctx->edges = check(plexa_vedge_tp_new_default(), &ok);
  ctx->near_edges = check(plexa_vedge_tp_new_default(), &ok);
  ctx->back_edges = check(plexa_vedge_tp_new_default(), &ok);
  ctx->connection_pool = make_pool(sizeof(plexa_connection), &ok);
  ctx->member_cell_pool = make_pool(sizeof(plexa_node_list), &ok);
  ctx->level_cell_pool = make_pool(sizeof(plexa_node_list), &ok);
  ctx->manhattan_pool = make_pool(sizeof(plexa_dllist), &ok);
  ctx->segment_pool = make_pool(sizeof(plexa_lin_segment), &ok);
  ctx->coord_cell_pool = make_pool(sizeof(plexa_coord_cell), &ok);
  if (!ok)
    return false;

  ctx->random_generator = check(px_random_generator_new(0), &ok);
  ctx->decorations = check(plexa_vdecocmd_new_default(), &ok);
  return ok;
}

// The context is live: in the live set and registered under its own serial
// number. The pointer is dereferenced only once the set holds it.
bool is_live(plexa_context *ctx) {
  // The map tests cover calls made before plexa_init_defaults has succeeded. The caller must hold
  // registry_lock.
  if (!ctx || !live_contexts || !registry)
    return false;
  if (plexa_mnode_tp_int_get(live_contexts, ctx) != 1)
    return false;
  return plexa_mint_context_tp_get(registry, ctx->id) == ctx;
}

// Expects registry_lock to be held and is_live to have been checked. It does not lock itself,
// because std::mutex is not recursive and its callers already own the lock.
int destroy_locked(plexa_context *ctx) {
  // Saved first because plexa_context_free_members frees ctx, after which the field can no longer
  // be read for the registry removal.
  int id = ctx->id;
  plexa_context_free_members(ctx);
  plexa_mnode_tp_int_remove(live_contexts, ctx);
  plexa_mint_context_tp_remove(registry, id);
  return 1;
}

} // namespace

// Maps that already exist are kept, so calling again after a failure makes only what is still
// lacking. The templates are filled last, once both maps exist.
int plexa_init_defaults(void) {
  std::lock_guard<std::mutex> guard(registry_lock);
  if (!live_contexts) {
    live_contexts = plexa_mnode_tp_int_new_default();
    if (!live_contexts)
      return 0;
  }
  if (!registry) {
    registry = plexa_mint_context_tp_new_default();
    if (!registry)
      return 0;
  }
  plexa_graph_attrib_defaults(nullptr, &graph_attrib_template);
  fill_context_template(&context_template);
  return 1;
}

// The lock is held throughout, so no lookup can see a half-built context. The steps are: copy the
// template, replace what must not be shared, make the members, and register last.
plexa_context *plexa_context_create(void) {
  std::lock_guard<std::mutex> guard(registry_lock);
  if (!registry || !live_contexts)
    return nullptr;
  auto *ctx = static_cast<plexa_context *>(std::malloc(sizeof(plexa_context)));
  if (!ctx)
    return nullptr;
  std::memcpy(static_cast<void *>(ctx), &context_template, sizeof(plexa_context));
  ctx->id = next_context_id++;
  ctx->foldnode.node_attributes = &ctx->foldnode_attributes;

  bool in_live_set = false;
  bool ok = false;
  // Overwrites the template's pointer even when malloc fails; the field is then null, ok stays
  // false, and the cleanup below frees a null pointer, which does nothing.
  ctx->top_graph = static_cast<plexa_graph_attrib *>(std::malloc(sizeof(plexa_graph_attrib)));
  if (ctx->top_graph) {
    *ctx->top_graph = graph_attrib_template;
    // The registry insertion runs only if all members were made. Since it is the last step that
    // can fail, the failure path has only the live set to clean up, not the registry.
    ok = make_members(ctx, &in_live_set) &&
         plexa_mint_context_tp_insert(registry, ctx->id, ctx) == VAKTA_MAP_OK;
  }
  if (!ok) {
    if (in_live_set)
      plexa_mnode_tp_int_remove(live_contexts, ctx);
    plexa_context_free_members(ctx);
    return nullptr;
  }
  return ctx;
}

// The lock is released on return, so it does not keep the context alive. The caller must make sure
// that no other thread destroys the context while the pointer is in use.
plexa_context *plexa_context_lookup(int id) {
  std::lock_guard<std::mutex> guard(registry_lock);
  if (!registry)
    return nullptr;
  return plexa_mint_context_tp_get(registry, id);
}

int plexa_context_destroy(plexa_context *ctx) {
  std::lock_guard<std::mutex> guard(registry_lock);
  if (!is_live(ctx))
    return 0;
  return destroy_locked(ctx);
}

int plexa_context_destroy_serial(plexa_context *ctx, int id) {
  std::lock_guard<std::mutex> guard(registry_lock);
  // is_live comes first, so ctx->id is read only from a live context. For example, if a holder
  // kept id 4 and the address now belongs to context 9, the first test passes, 9 differs from 4,
  // and the answer is 0.
  if (!is_live(ctx) || ctx->id != id)
    return 0;
  return destroy_locked(ctx);
}

// Touches neither the registry nor the live set and takes no lock; the caller removes those
// entries. It also serves contexts whose creation failed, so members may still be null.
void plexa_context_free_members(plexa_context *ctx) {
  if (!ctx)
    return;
  plexa_symtab_delete(ctx->symtab);
  plexa_vector_char_delete(ctx->token_text);
  plexa_vector_int_delete(ctx->string_chars);
  if (ctx->tree_pool)
    plexa_cluster_destroy(ctx->tree_pool);
  plexa_vstreep_delete(ctx->tree_children);
  plexa_vstreep_delete(ctx->list_stack);
  plexa_vector_int_delete(ctx->list_counts);

  plexa_vfolding_delete(ctx->foldings);
  plexa_vnode_tp_delete(ctx->work_nodes);
  plexa_vedge_tp_delete(ctx->work_edges);
  plexa_mnodetuple_t_edge_tp_delete(ctx->node_pair_edges);
  plexa_vnode_tp_delete(ctx->fold_requests);
  plexa_vnode_tp_delete(ctx->box_requests);
  plexa_vnode_tp_delete(ctx->unfold_requests);
  plexa_vnode_tp_delete(ctx->wrap_requests);
  plexa_vnode_tp_delete(ctx->cluster_requests);
  plexa_vnode_tp_delete(ctx->next_fold_requests);
  plexa_vnode_tp_delete(ctx->next_box_requests);

  // Level tables and the phases' arrays.
  std::free(ctx->levels);
  std::free(ctx->work_levels);
  std::free(ctx->cross_tree);
  std::free(ctx->edge_scratch);
  std::free(ctx->node_scratch_a);
  std::free(ctx->node_scratch_b);
  std::free(ctx->coord_shift);
  std::free(ctx->coord_weight);
  std::free(ctx->coord_nodes);
  plexa_vcomponent_delete(ctx->components);
  std::free(ctx->upper_cells);
  std::free(ctx->lower_cells);
  // Frees the array only, not the names its entries point to.
  std::free(ctx->class_names);
  std::free(ctx->hidden_edge_classes);
  std::free(ctx->class_dialog_flags);

  // The spline vectors hang off records of the graph-attribute pool: free them
  // before the pools go.
  free_spline_vectors(ctx);

  // Lists the pools of make_members except tree_pool, which was destroyed above. A pool added
  // there must be added here too, or its memory leaks with each context.
  plexa_cluster *pools[] = {
      ctx->level_work_pool,   ctx->node_pool,        ctx->layout_node_pool,
      ctx->html_pool,         ctx->node_attrib_pool, ctx->layout_node_attrib_pool,
      ctx->graph_attrib_pool, ctx->edge_pool,        ctx->layout_edge_pool,
      ctx->adjacency_pool,    ctx->connection_pool,  ctx->member_cell_pool,
      ctx->level_cell_pool,   ctx->manhattan_pool,   ctx->segment_pool,
      ctx->coord_cell_pool};
  for (plexa_cluster *pool : pools)
    if (pool)
      plexa_cluster_destroy(pool);

  plexa_vedge_tp_delete(ctx->edges);
  plexa_vedge_tp_delete(ctx->near_edges);
  plexa_vedge_tp_delete(ctx->back_edges);
  plexa_map_charp_plexa_node_tp_delete(ctx->title_map);
  plexa_mnode_tp_int_delete(ctx->selection);
  plexa_mnode_tp_int_delete(ctx->highlight);
  px_random_generator_delete(ctx->random_generator);
  plexa_vdecocmd_delete(ctx->decorations);
  plexa_vector_int_delete(ctx->tab_stops);
  // The template's record is static storage and must not reach free.
  if (ctx->top_graph != &graph_attrib_template)
    std::free(ctx->top_graph);
  std::free(ctx);
}

// ---------------------------------------------------------------------------
// String table.

const char *plexa_symtab_intern(plexa_context *ctx, const char *text) {
  if (!text || !ctx || !ctx->symtab)
    return nullptr;
  const char *stored = nullptr;
  int code = plexa_symtab_find_or_insert(&stored, nullptr, ctx->symtab, text,
                                         plexa_symtab_size(ctx->symtab), 1, 0);
  // A text that was already present counts as success: stored then refers to the earlier entry,
  // which is how equal texts come to share one pointer.
  return (code == VAKTA_MAP_OK || code == VAKTA_MAP_PRESENT) ? stored : nullptr;
}

// heap_text must come from malloc, since it is released with std::free. Ownership passes on every
// path, including the one without a table, so the caller must go on with the returned pointer and
// not with its own.
const char *plexa_symtab_intern_owned(plexa_context *ctx, char *heap_text) {
  if (!heap_text)
    return nullptr;
  if (!ctx || !ctx->symtab) {
    std::free(heap_text);
    return nullptr;
  }
  const char *stored = nullptr;
  int code = plexa_symtab_find_or_insert_owned(&stored, nullptr, ctx->symtab, heap_text,
                                               plexa_symtab_size(ctx->symtab), 1, 0);
  return (code == VAKTA_MAP_OK || code == VAKTA_MAP_PRESENT) ? stored : nullptr;
}

// The text need not be zero-terminated, but length bytes must be readable. With "abcdef" and
// length 3, four bytes are allocated, "abc" and a terminator are written, and that copy is handed
// to the table.
const char *plexa_symtab_intern_n(plexa_context *ctx, const char *text, int length) {
  if (!text || length < 1)
    return nullptr;
  char *copy = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
  if (!copy)
    return nullptr;
  std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  return plexa_symtab_intern_owned(ctx, copy);
}

// Formats into a temporary buffer and interns the result, so the returned pointer belongs to the
// string table and not to the buffer. args is used up by the call; va_end remains the caller's
// task.
const char *plexa_symtab_vprintf(plexa_context *ctx, const char *format, va_list args) {
  plexa_vector_char_t *buffer = plexa_vector_char_new(64);
  if (!buffer)
    return nullptr;
  *vakta_vector_status() = VAKTA_OK;
  plexa_vector_char_vprintf(buffer, format, args);
  const char *text = nullptr;
  // The status was reset just before formatting, so a failure left by an earlier vector operation
  // is not taken for one of this call. After a failed format nothing is interned and the answer
  // stays null.
  if (*vakta_vector_status() == VAKTA_OK) {
    const char *formatted = plexa_vector_char_cstr(buffer);
    if (formatted)
      text = plexa_symtab_intern(ctx, formatted);
  }
  plexa_vector_char_delete(buffer);
  return text;
}

const char *plexa_symtab_printf(plexa_context *ctx, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const char *text = plexa_symtab_vprintf(ctx, format, args);
  va_end(args);
  return text;
}
