// Object allocation, attribute defaults, fold templates, inheritance and the
// error nodes of undefined and multiply defined titles.
//
// Every node, edge and attribute record comes from one of the context's pools.
// Graph objects live as long as the context; layout-time objects (dummy,
// label, anchor and border nodes, substitution and other layout-time edges,
// their attribute records and connections) come from pools of their own and
// go back to them at the start of every layout pass.
//
// A record taken from a pool may be one that was released before and still
// holds its old contents, so every constructor first clears the whole record
// and then writes its preset values: no field of a new record carries a value
// of a record that was given back.
#include <cstring>

#include "gdl/context.h"
#include "gdl/services.h"

namespace {

// Takes one element from the pool and clears sizeof(T) bytes of it, so the pool must hand out
// elements of at least that size. A null pool and a failed allocation both give null, which is why
// the constructors below need just one check.
template <typename T> T *take(plexa_cluster *pool) {
  if (!pool)
    return nullptr;
  void *element = plexa_cluster_alloc(pool);
  if (!element)
    return nullptr;
  std::memset(element, 0, sizeof(T));
  return static_cast<T *>(element);
}

// Accepts a null pool or element, so error paths can hand over whatever they hold:
// plexa_subgraph_node_create passes a null attribute record here when that was the allocation that
// failed.
void give_back(plexa_cluster *pool, void *element) {
  if (pool && element)
    plexa_cluster_release(pool, element, nullptr);
}

// Releases a layout-time node with its attribute record and connection.
void release_layout_node(plexa_context *ctx, plexa_node *node) {
  // The record and the connection go back first, while the node's pointers to them can still be
  // read. They must come from the layout-time pools used here, so a layout-time node's attribute
  // record has to be created with layout_time set.
  if (node->node_attributes)
    give_back(ctx->layout_node_attrib_pool, node->node_attributes);
  if (node->connection)
    give_back(ctx->connection_pool, node->connection);
  node->node_attributes = nullptr;
  node->connection = nullptr;
  give_back(ctx->layout_node_pool, node);
}

// Releases a chain linked through next. Where count is given it drops by one for each node; null
// leaves the counters alone. The caller must reset its head and tail pointers, which still point
// at released nodes afterwards.
void release_layout_node_list(plexa_context *ctx, plexa_node *first, int *count) {
  plexa_node *next = nullptr;
  for (plexa_node *node = first; node; node = next) {
    // Read before the release, because the node's contents can no longer be relied on once it is
    // back in the pool.
    next = node->next;
    if (count)
      (*count)--;
    release_layout_node(ctx, node);
  }
}

// Layout-time edges are chained through intern, as plexa_layout_edge_create links them, not
// through a next field.
void release_layout_edge_list(plexa_context *ctx, plexa_edge *first) {
  plexa_edge *next = nullptr;
  for (plexa_edge *edge = first; edge; edge = next) {
    next = edge->intern;
    give_back(ctx->layout_edge_pool, edge);
  }
}

// Length in bytes of the character or label escape at p (never past the
// terminating NUL): an escape is a form feed with a style letter or '-' (2
// bytes), with a two-byte character (3) or with two three-byte characters (7).
int unit_length(const char *p) {
  auto byte = [](char c) { return static_cast<unsigned char>(c); };
  // A byte that matches none of the cases below, such as a stray UTF-8 continuation byte, counts
  // as a unit of one byte, so a caller stepping through text moves forward in any case.
  int n = 1;
  if (p[0] == '\f') {
    char next = p[1];
    // The test for NUL is needed because strchr also finds the terminator of its string. A form
    // feed at the very end of the text falls through to n = 7, and the loop at the end then
    // shortens it to 1.
    if (next != '\0' && std::strchr("NBInub-", next))
      n = 2;
    else if ((byte(next) & 0xe0) == 0xc0)
      n = 3;
    else
      n = 7;
  } else if ((byte(p[0]) & 0xe0) == 0xc0) {
    // The high bits of a UTF-8 lead byte give the length: 110xxxxx starts two bytes, 1110xxxx
    // three and 11110xxx four.
    n = 2;
  } else if ((byte(p[0]) & 0xf0) == 0xe0) {
    n = 3;
  } else if ((byte(p[0]) & 0xf8) == 0xf0) {
    n = 4;
  }
  // Stops at a terminator inside the unit. For a three-byte lead followed by one byte and then
  // NUL, n is 3 but p[2] is NUL, so the result is 2 and the caller does not step over the end of
  // the text.
  for (int i = 1; i < n; i++)
    if (p[i] == '\0')
      return i;
  return n;
}

// Number of leading bytes of text, at most limit, that end at a character and
// escape boundary.
int cut_at_boundary(const char *text, int limit) {
  int length = static_cast<int>(std::strlen(text));
  // Text that fits is taken whole, without looking at its units.
  if (length <= limit)
    return length;
  int pos = 0;
  while (text[pos]) {
    int n = unit_length(text + pos);
    // A unit that would cross the limit is left out entirely. With limit 42 and 41 ASCII bytes
    // before a two-byte character, pos is 41 and 41 + 2 exceeds 42, so the result is 41. The
    // result is 0 when even the first unit is too long.
    if (pos + n > limit)
      break;
    pos += n;
  }
  return pos;
}

// Turns node into the error node of title, its label made from label_format
// with the title cut to at most 42 bytes.
void make_error_node(plexa_context *ctx, plexa_node *node, const char *title,
                     const char *label_format) {
  // The defaults come first because they clear title and label and set the colours written below.
  // The node must already have an attribute record. The title pointer is stored as it is, so the
  // string has to live as long as the node.
  plexa_node_defaults(ctx, node);
  node->error_node = 1;
  node->node_attributes->title = title;
  int shown = cut_at_boundary(title, 42);
  // label_format must take an int precision and then a string, as '%.*s' does: shown limits how
  // many bytes of title are printed. The title attribute itself keeps the full text.
  node->node_attributes->label = plexa_symtab_printf(ctx, label_format, shown, title);
  node->color = PLEXA_RED;
  node->text_color = PLEXA_YELLOW;
  node->border_color = PLEXA_BLACK;
}

void unlink_from_node_list(plexa_context *ctx, plexa_node *node) {
  // A node without a predecessor is in the list only if it is the head. Without this test an
  // unlinked node would still lower node_count.
  if (!node->before && ctx->node_list != node)
    return; // not in the context's node list
  if (node->before)
    node->before->next = node->next;
  else if (ctx->node_list == node)
    ctx->node_list = node->next;
  if (node->next)
    node->next->before = node->before;
  else if (ctx->node_list_tail == node)
    ctx->node_list_tail = node->before;
  // Both links were needed above to join the neighbours, so they are cleared last.
  node->next = node->before = nullptr;
  ctx->node_count--;
}

} // namespace

// ---------------------------------------------------------------------------
// Allocation.

plexa_node *plexa_node_alloc(plexa_context *ctx, int layout_time) {
  // layout_time selects the pool, and the node must later go back to that same pool. The node gets
  // no attribute record and is not linked into a list here; the callers do both.
  plexa_node *n = take<plexa_node>(layout_time ? ctx->layout_node_pool : ctx->node_pool);
  if (!n)
    return nullptr;
  // Graph nodes and layout-time nodes draw from one counter, so their reference numbers do not
  // collide within a context. A failed allocation uses up no number.
  n->reference_number = ctx->next_reference_number++;
  n->importance = 0;
  // Zero is a possible value for these fields, so -1 marks them as not set after the record was
  // cleared to zero.
  n->level = n->horizontal_order = -1;
  n->depth = n->position = -1;
  n->visible_min = n->visible_max = -1;
  n->dfs_num = -1;
  n->shape.kind = PLEXA_SHAPE_BOX;
  n->shape.roundness = PLEXA_SHAPE_UNSET;
  n->bary_weight = -1.0f;
  return n;
}

// Attaches the new record when a node is given; with a null node the caller has to keep the
// returned pointer. The layout_time argument must match the one the node was allocated with,
// because release returns both to pools of the same kind.
plexa_node_attrib *plexa_node_attrib_create(plexa_context *ctx, plexa_node *node, int layout_time) {
  plexa_node_attrib *a =
      take<plexa_node_attrib>(layout_time ? ctx->layout_node_attrib_pool : ctx->node_attrib_pool);
  if (!a)
    return nullptr;
  a->decoration = a->s_x_loc = a->s_y_loc = -1;
  a->shrink = a->stretch = 1;
  if (node)
    node->node_attributes = a;
  return a;
}

// Creates a node with its attribute record, copies the template if there is one, and appends it to
// the context's node list. Without a template the node has only the presets of the two
// constructors, not the values of plexa_node_defaults. The copy includes the template's title.
plexa_node *plexa_graph_node_create(plexa_context *ctx, const plexa_node *templ) {
  plexa_node *n = plexa_node_alloc(ctx, 0);
  if (!n)
    return nullptr;
  // Up to here neither the list nor node_count has changed, so giving back the node undoes
  // everything.
  if (!plexa_node_attrib_create(ctx, n, 0)) {
    give_back(ctx->node_pool, n);
    return nullptr;
  }
  if (templ)
    plexa_node_copy_attributes(templ, n);
  ctx->node_count++;
  n->next = nullptr;
  n->before = ctx->node_list_tail;
  if (ctx->node_list_tail)
    ctx->node_list_tail->next = n;
  else
    ctx->node_list = n;
  ctx->node_list_tail = n;
  return n;
}

// Creates the summary node of a subgraph with both an attribute record and a graph record. It is
// appended to the detached subgraphs, not to the node list, and is not added to node_count.
plexa_node *plexa_subgraph_node_create(plexa_context *ctx, const plexa_node *templ) {
  plexa_node *n = plexa_node_alloc(ctx, 0);
  if (!n)
    return nullptr;
  plexa_graph_attrib *g = nullptr;
  if (!plexa_node_attrib_create(ctx, n, 0) ||
      !(g = take<plexa_graph_attrib>(ctx->graph_attrib_pool))) {
    // Reached when either allocation failed. If it was the attribute record, node_attributes is
    // still null from the clearing and give_back ignores it.
    give_back(ctx->node_attrib_pool, n->node_attributes);
    give_back(ctx->node_pool, n);
    return nullptr;
  }
  n->graph_attributes = g;
  // The graph record joins the context's chain only after both allocations succeeded, so the error
  // path above has nothing to unlink.
  g->next_record = ctx->graph_records;
  ctx->graph_records = g;
  // Defaults come before the template, because the settings copy leaves out fields such as the box
  // geometry and members, which would otherwise stay zero instead of, for example, a box width of
  // -1.
  plexa_graph_attrib_defaults(ctx, g);
  if (templ) {
    plexa_node_copy_attributes(templ, n);
    plexa_subgraph_copy_settings(templ, n);
  }
  n->dfs_num = 0;
  n->next = nullptr;
  n->before = ctx->detached_subgraphs_tail;
  if (ctx->detached_subgraphs_tail)
    ctx->detached_subgraphs_tail->next = n;
  else
    ctx->detached_subgraphs = n;
  ctx->detached_subgraphs_tail = n;
  return n;
}

// Returns a node without an attribute record and without a place in a list.
// plexa_reset_layout_nodes finds nodes through the layout and dummy lists, so the caller has to
// link the node into one of them for it to be released there.
plexa_node *plexa_layout_node_create(plexa_context *ctx, int text_mode, int width, int height,
                                     int border_width, plexa_color color, plexa_color text_color,
                                     plexa_color border_color, int horizontal_order) {
  plexa_node *n = plexa_node_alloc(ctx, 1);
  if (!n)
    return nullptr;
  n->frame_root = ctx->current_summary;
  n->text_mode = text_mode;
  n->width = width;
  n->height = height;
  n->border_width = border_width;
  n->color = color;
  n->text_color = text_color;
  n->border_color = border_color;
  n->horizontal_order = horizontal_order;
  n->frame_width = -1;
  n->dfs_num = 0;
  return n;
}

// Sets the presets shared by graph and layout-time edges. The edge is not registered anywhere yet;
// plexa_graph_edge_create appends it to the edge vector and plexa_layout_edge_create puts it on
// the layout chain.
plexa_edge *plexa_edge_alloc(plexa_context *ctx, int layout_time) {
  plexa_edge *e = take<plexa_edge>(layout_time ? ctx->layout_edge_pool : ctx->edge_pool);
  if (!e)
    return nullptr;
  e->label_color = PLEXA_BLACK;
  e->is_invisible = PLEXA_EDGE_PLACED;
  e->edge_type = 'U';
  return e;
}

plexa_edge *plexa_graph_edge_create(plexa_context *ctx, const plexa_edge *templ) {
  plexa_edge *e = plexa_edge_alloc(ctx, 0);
  if (!e)
    return nullptr;
  if (templ)
    plexa_edge_copy_attributes(templ, e);
  // The append comes last, so after a failure the edge can go straight back to its pool without
  // being removed from anywhere.
  if (plexa_vedge_tp_append(ctx->edges, e) != VAKTA_OK) {
    give_back(ctx->edge_pool, e);
    return nullptr;
  }
  return e;
}

plexa_edge *plexa_layout_edge_create(plexa_context *ctx, int line_style, int thickness,
                                     int edge_class, int priority, plexa_color color,
                                     plexa_color label_color, int arrow_size_target,
                                     int arrow_size_source, int arrow_style_target,
                                     int arrow_style_source, plexa_color arrow_color_target,
                                     plexa_color arrow_color_source, int horizontal_order) {
  plexa_edge *e = plexa_edge_alloc(ctx, 1);
  if (!e)
    return nullptr;
  e->line_style = line_style;
  e->thickness = thickness;
  e->edge_class = edge_class;
  e->priority = priority;
  e->color = color;
  e->label_color = label_color;
  // In the arrow arrays index 0 is the target end and index 1 the source end.
  e->arrow_size[0] = arrow_size_target;
  e->arrow_size[1] = arrow_size_source;
  e->arrow_style[0] = arrow_style_target;
  e->arrow_style[1] = arrow_style_source;
  e->arrow_color[0] = arrow_color_target;
  e->arrow_color[1] = arrow_color_source;
  e->horizontal_order = horizontal_order;
  // Pushed at the front, so the chain runs from the newest edge to the oldest. This chain is what
  // later returns the edge to its pool.
  e->intern = ctx->layout_edges;
  ctx->layout_edges = e;
  return e;
}

// Attaches the connection to the node if there is one. release_layout_node gives back the
// connection the node points to at that time, so a node should not be given a second one while it
// still holds the first.
plexa_connection *plexa_connection_create(plexa_node *node, plexa_context *ctx) {
  plexa_connection *c = take<plexa_connection>(ctx->connection_pool);
  if (c && node)
    node->connection = c;
  return c;
}

plexa_lin_segment *plexa_lin_segment_create(plexa_node *node, plexa_context *ctx) {
  plexa_lin_segment *s = take<plexa_lin_segment>(ctx->segment_pool);
  if (!s)
    return nullptr;
  s->node = node;
  // The newest segment becomes the head of the context's chain, which plexa_lin_segments_clear
  // drops as a whole.
  s->next = ctx->segments;
  ctx->segments = s;
  return s;
}

// Segments are not released one by one: the pool is cleared and the head dropped with it, so the
// chain cannot lead into cleared elements. Pointers to segments held elsewhere must not be used
// after this.
void plexa_lin_segments_clear(plexa_context *ctx) {
  if (ctx->segment_pool)
    plexa_cluster_clear(ctx->segment_pool);
  ctx->segments = nullptr;
}

plexa_coord_cell *plexa_coord_cell_alloc(plexa_context *ctx) {
  return take<plexa_coord_cell>(ctx->coord_cell_pool);
}

void plexa_coord_cells_clear(plexa_context *ctx) {
  if (ctx->coord_cell_pool)
    plexa_cluster_clear(ctx->coord_cell_pool);
}

// Puts the edge at the front of the list, so the list runs in the reverse order of the pushes.
// When no cell can be had, the head stays unchanged and the list remains usable.
plexa_adjacency_edge *plexa_adjacency_push(plexa_edge *edge, plexa_adjacency_edge **head,
                                           plexa_context *ctx) {
  plexa_adjacency_edge *cell = take<plexa_adjacency_edge>(ctx->adjacency_pool);
  if (!cell)
    return nullptr;
  cell->edge = edge;
  cell->next = *head;
  *head = cell;
  return cell;
}

// ---------------------------------------------------------------------------
// Defaults and templates.

void plexa_node_defaults(plexa_context *ctx, plexa_node *node) {
  // Resets the visible attributes and leaves identity and links alone: reference number, list
  // neighbours, degrees and error_node keep their values. A node without an attribute record still
  // gets the node fields.
  plexa_node_attrib *a = node->node_attributes;
  if (a) {
    a->title = a->label = a->icon = a->font = nullptr;
    const char *empty = plexa_symtab_intern(ctx, "");
    a->info[0] = a->info[1] = a->info[2] = empty;
    a->decoration = a->s_x_loc = a->s_y_loc = -1;
    a->shrink = a->stretch = 1;
  }
  node->level = node->horizontal_order = -1;
  node->width = node->height = -1;
  node->frame_width = -1;
  node->importance = node->hidden = 0;
  node->text_mode = PLEXA_TEXT_CENTER_LEFT;
  node->border_style = PLEXA_LINE_SOLID;
  node->border_width = 2;
  node->shape.kind = PLEXA_SHAPE_BOX;
  node->shape.roundness = 5;
  // The fill colour follows the context's graph_color at the time of the call; a later change of
  // that colour does not reach this node.
  node->color = ctx->graph_color;
  node->text_color = node->border_color = PLEXA_BLACK;
  node->useractioncmd3 = nullptr;
  node->html_attributes = nullptr;
  // A subgraph's summary node has its layout settings reset along with its own attributes.
  if (node->graph_attributes)
    plexa_graph_attrib_defaults(ctx, node->graph_attributes);
}

void plexa_edge_defaults(plexa_context *, plexa_edge *edge) {
  edge->label = edge->font = nullptr;
  edge->html_attributes = nullptr;
  edge->line_style = PLEXA_LINE_SOLID;
  edge->thickness = 2;
  edge->edge_class = 1;
  edge->priority = 1;
  edge->horizontal_order = -1;
  edge->color = edge->label_color = PLEXA_BLACK;
  // Both ends get size 10, but just the target end, index 0, gets a solid arrow; the source end
  // starts as unset.
  edge->arrow_size[0] = edge->arrow_size[1] = 10;
  edge->arrow_style[0] = PLEXA_ARROW_SOLID;
  edge->arrow_style[1] = PLEXA_ARROW_UNSET;
  edge->arrow_color[0] = edge->arrow_color[1] = PLEXA_BLACK;
}

// Resets settings, fold state, members and box geometry. The node list and the saved layout lists
// are not touched, so this does not release layout-time objects; plexa_graph_attrib_reset_layout
// does that.
void plexa_graph_attrib_defaults(plexa_context *, plexa_graph_attrib *g) {
  g->layoutalgorithm = PLEXA_LAYOUT_NORMAL;
  g->orientation = PLEXA_ORIENT_TOP_TO_BOTTOM;
  g->decoration = -1;
  g->xbase = g->ybase = 5;
  g->xspace = 20;
  g->yspace = 70;
  g->xlspace = 10;
  g->xraster = g->yraster = g->xlraster = 1;
  g->cross_min = 0;
  // The largest 32-bit signed value, so that by default no int count lies above this bound.
  g->cross_max = 2147483647;
  g->bend_max = 100;
  g->pendel_min = 0;
  g->pendel_max = 100;
  g->rubber_min = 0;
  g->rubber_max = 100;
  g->straight_max = 100;
  g->downfactor = g->upfactor = g->nearfactor = 1;
  g->treefactor = 0.5;
  g->spreadlevel = 1;
  g->splinefactor = 0.0f;
  g->manhattan_roundness = 5;
  g->crossing_weight = 0;
  g->node_alignment = 1;

  g->display_edge_labels = g->dirty_edge_labels = 0;
  g->port_sharing = g->inport_sharing = g->outport_sharing = 0;
  g->late_labels = g->hide_singles = g->priority_phase = g->straight_phase = 0;
  g->f_straight = g->linear_segments = g->manhattan = g->s_manhattan = 0;
  g->directional_s_manhattan = 0;
  g->fine_tuning = 1;
  g->crossing_anchors = 1;

  // The low 24 bits of the second word; has_wrapped_nodes is kept.
  g->crossing_phase2 = g->fast_crossing_phase2 = 0;
  g->crossing_opt = 1;
  g->near_edges = 1;
  g->equidistant_y = g->topsort_pre_sorting = g->draw_as_spline = 0;
  g->draw_icons = 1;
  g->draw_subgraphlabel = 1;
  g->interleaving = g->summarize_double_edges = g->region = 0;

  // prepared and nodes_located are kept.
  g->state = PLEXA_SUBGRAPH_UNFOLDED;
  g->consistent = 0;

  g->spline_points = nullptr;
  g->members = nullptr;
  // Width and height use -1 for a box not yet known, while the position starts at 0, since a
  // coordinate has no spare value to mark it.
  g->box_width = g->box_height = -1;
  g->box_x = g->box_y = 0;
  g->old_box_width = g->old_box_height = -1;
  g->old_box_x = g->old_box_y = 0;
}

// Fills a template for plexa_node_inherit, where null and -1 mean that the node keeps its own
// value. So info is null here, and shrink and stretch are -1 instead of the 1 used for real nodes.
void plexa_foldnode_defaults(plexa_context *, plexa_node *t) {
  plexa_node_attrib *a = t->node_attributes;
  if (a) {
    a->title = a->label = a->icon = a->font = nullptr;
    a->info[0] = a->info[1] = a->info[2] = nullptr;
    a->decoration = a->s_x_loc = a->s_y_loc = a->shrink = a->stretch = -1;
  }
  t->width = t->height = t->border_style = t->border_width = t->frame_width = -1;
  t->level = t->horizontal_order = t->importance = t->text_mode = -1;
  t->color = t->text_color = t->border_color = -1;
  t->hidden = 0;
  // The shape gets real values, not the unset marks, so it is part of what a fresh template hands
  // on.
  t->shape.kind = PLEXA_SHAPE_BOX;
  t->shape.roundness = 5;
  t->useractioncmd3 = nullptr;
  t->html_attributes = nullptr;
}

// Unlike the node template, this one sets two values of its own, the label and a thickness of 4;
// the -1 fields let an edge keep what it has. The label is returned so the caller can use the
// interned string.
const char *plexa_foldedge_defaults(plexa_context *ctx, plexa_edge *t) {
  t->label = plexa_symtab_intern(ctx, "...");
  t->thickness = 4;
  t->line_style = t->edge_class = t->priority = t->horizontal_order = -1;
  t->color = t->label_color = -1;
  for (int i = 0; i < 2; i++)
    t->arrow_size[i] = t->arrow_style[i] = t->arrow_color[i] = -1;
  t->html_attributes = nullptr;
  return t->label;
}

// ---------------------------------------------------------------------------
// Inheritance (set fields only) and full copies.

void plexa_node_inherit(const plexa_node *t, plexa_node *n) {
  const plexa_node_attrib *ta = t->node_attributes;
  plexa_node_attrib *na = n->node_attributes;
  if (ta && na) {
    if (ta->label)
      na->label = ta->label;
    for (int i = 0; i < 3; i++)
      if (ta->info[i])
        na->info[i] = ta->info[i];
    // The bitmap travels with the icon name, so the node does not keep the bitmap of its former
    // icon under the new name.
    if (ta->icon) {
      na->icon = ta->icon;
      na->icon_bitmap = ta->icon_bitmap;
    }
    if (ta->font)
      na->font = ta->font;
    if (ta->decoration != -1)
      na->decoration = ta->decoration;
    if (ta->s_x_loc != -1)
      na->s_x_loc = ta->s_x_loc;
    if (ta->s_y_loc != -1)
      na->s_y_loc = ta->s_y_loc;
    if (ta->shrink != -1)
      na->shrink = ta->shrink;
    if (ta->stretch != -1)
      na->stretch = ta->stretch;
  }
  // Since -1 means not set, a template cannot put a field back to -1; use
  // plexa_node_copy_attributes for that.
  auto set_int = [](int from, int &to) {
    if (from != -1)
      to = from;
  };
  set_int(t->level, n->level);
  set_int(t->importance, n->importance);
  set_int(t->horizontal_order, n->horizontal_order);
  set_int(t->text_mode, n->text_mode);
  set_int(t->width, n->width);
  set_int(t->height, n->height);
  set_int(t->border_width, n->border_width);
  set_int(t->border_style, n->border_style);
  set_int(t->frame_width, n->frame_width);
  set_int(t->color, n->color);
  set_int(t->text_color, n->text_color);
  set_int(t->border_color, n->border_color);
  if (t->shape.kind != PLEXA_SHAPE_UNSET)
    n->shape.kind = t->shape.kind;
  if (t->shape.roundness != PLEXA_SHAPE_UNSET)
    n->shape.roundness = t->shape.roundness;
  if (t->useractioncmd3)
    n->useractioncmd3 = t->useractioncmd3;
}

// The edge counterpart of plexa_node_inherit, with the same marks: null for strings and -1 for
// numbers. Both arrow ends are handled separately, so a template may change just one.
// html_attributes stays as it is.
void plexa_edge_inherit(const plexa_edge *t, plexa_edge *e) {
  if (t->label)
    e->label = t->label;
  if (t->font)
    e->font = t->font;
  auto set_int = [](int from, int &to) {
    if (from != -1)
      to = from;
  };
  set_int(t->line_style, e->line_style);
  set_int(t->thickness, e->thickness);
  set_int(t->edge_class, e->edge_class);
  set_int(t->priority, e->priority);
  set_int(t->horizontal_order, e->horizontal_order);
  set_int(t->color, e->color);
  set_int(t->label_color, e->label_color);
  for (int i = 0; i < 2; i++) {
    set_int(t->arrow_size[i], e->arrow_size[i]);
    set_int(t->arrow_style[i], e->arrow_style[i]);
    set_int(t->arrow_color[i], e->arrow_color[i]);
  }
}

// Copies the attributes whether set or not, so null and -1 overwrite values in n, unlike
// plexa_node_inherit. The title is copied too, so a caller that wants another title must set it
// afterwards. Strings are shared by pointer. List links, reference number and graph_attributes of
// n are left alone.
void plexa_node_copy_attributes(const plexa_node *t, plexa_node *n) {
  const plexa_node_attrib *ta = t->node_attributes;
  plexa_node_attrib *na = n->node_attributes;
  if (ta && na) {
    na->title = ta->title;
    na->label = ta->label;
    for (int i = 0; i < 3; i++)
      na->info[i] = ta->info[i];
    na->icon = ta->icon;
    na->font = ta->font;
    na->decoration = ta->decoration;
    na->s_x_loc = ta->s_x_loc;
    na->s_y_loc = ta->s_y_loc;
    na->shrink = ta->shrink;
    na->stretch = ta->stretch;
  }
  n->width = t->width;
  n->height = t->height;
  n->border_style = t->border_style;
  n->border_width = t->border_width;
  n->frame_width = t->frame_width;
  n->level = t->level;
  n->horizontal_order = t->horizontal_order;
  n->importance = t->importance;
  n->hidden = t->hidden;
  n->text_mode = t->text_mode;
  n->color = t->color;
  n->text_color = t->text_color;
  n->border_color = t->border_color;
  n->shape = t->shape;
  n->useractioncmd3 = t->useractioncmd3;
  n->html_attributes = t->html_attributes;
}

// Copies unset values as well; which nodes the edge joins is not copied.
void plexa_edge_copy_attributes(const plexa_edge *t, plexa_edge *e) {
  e->label = t->label;
  e->font = t->font;
  e->line_style = t->line_style;
  e->thickness = t->thickness;
  e->edge_class = t->edge_class;
  e->priority = t->priority;
  e->horizontal_order = t->horizontal_order;
  e->color = t->color;
  e->label_color = t->label_color;
  for (int i = 0; i < 2; i++) {
    e->arrow_size[i] = t->arrow_size[i];
    e->arrow_style[i] = t->arrow_style[i];
    e->arrow_color[i] = t->arrow_color[i];
  }
  e->html_attributes = t->html_attributes;
}

// Copies layout settings only. State, region, members, box geometry and the node and saved layout
// lists stay with their own record, since they describe one particular subgraph. A new setting has
// to be added here as well as in plexa_graph_attrib_defaults, or templates will not pass it on.
void plexa_graph_attrib_copy_settings(plexa_graph_attrib *d, const plexa_graph_attrib *s) {
  if (!d || !s || d == s)
    return;
  d->layoutalgorithm = s->layoutalgorithm;
  d->orientation = s->orientation;
  d->decoration = s->decoration;
  d->xbase = s->xbase;
  d->ybase = s->ybase;
  d->xspace = s->xspace;
  d->yspace = s->yspace;
  d->xlspace = s->xlspace;
  d->xraster = s->xraster;
  d->yraster = s->yraster;
  d->xlraster = s->xlraster;
  d->cross_min = s->cross_min;
  d->cross_max = s->cross_max;
  d->bend_max = s->bend_max;
  d->pendel_min = s->pendel_min;
  d->pendel_max = s->pendel_max;
  d->rubber_min = s->rubber_min;
  d->rubber_max = s->rubber_max;
  d->straight_max = s->straight_max;
  d->downfactor = s->downfactor;
  d->upfactor = s->upfactor;
  d->nearfactor = s->nearfactor;
  d->treefactor = s->treefactor;
  d->spreadlevel = s->spreadlevel;
  d->splinefactor = s->splinefactor;
  d->manhattan_roundness = s->manhattan_roundness;
  d->crossing_weight = s->crossing_weight;
  d->node_alignment = s->node_alignment;
  // The pointer is copied, not the points: both records then use the same vector, and
  // plexa_graph_attrib_reset_layout on one of them empties it for both.
  d->spline_points = s->spline_points;

  d->display_edge_labels = s->display_edge_labels;
  d->dirty_edge_labels = s->dirty_edge_labels;
  d->port_sharing = s->port_sharing;
  d->inport_sharing = s->inport_sharing;
  d->outport_sharing = s->outport_sharing;
  d->late_labels = s->late_labels;
  d->hide_singles = s->hide_singles;
  d->priority_phase = s->priority_phase;
  d->straight_phase = s->straight_phase;
  d->f_straight = s->f_straight;
  d->linear_segments = s->linear_segments;
  d->manhattan = s->manhattan;
  d->s_manhattan = s->s_manhattan;
  d->directional_s_manhattan = s->directional_s_manhattan;
  d->fine_tuning = s->fine_tuning;
  d->crossing_anchors = s->crossing_anchors;

  d->crossing_phase2 = s->crossing_phase2;
  d->fast_crossing_phase2 = s->fast_crossing_phase2;
  d->crossing_opt = s->crossing_opt;
  d->near_edges = s->near_edges;
  d->equidistant_y = s->equidistant_y;
  d->topsort_pre_sorting = s->topsort_pre_sorting;
  d->draw_as_spline = s->draw_as_spline;
  d->draw_icons = s->draw_icons;
  d->draw_subgraphlabel = s->draw_subgraphlabel;
  d->interleaving = s->interleaving;
  d->summarize_double_edges = s->summarize_double_edges;
}

// A missing top graph, or dst being the top graph itself, makes this a no-op through the checks in
// plexa_graph_attrib_copy_settings.
void plexa_graph_attrib_copy_from_top(plexa_graph_attrib *dst, plexa_context *ctx) {
  plexa_graph_attrib_copy_settings(dst, ctx->top_graph);
}

void plexa_graph_attrib_copy_to_top(const plexa_graph_attrib *src, plexa_context *ctx) {
  plexa_graph_attrib_copy_settings(ctx->top_graph, src);
}

void plexa_subgraph_copy_settings(const plexa_node *t, plexa_node *n) {
  if (!t || !t->graph_attributes || !n->graph_attributes)
    return;
  plexa_graph_attrib_copy_settings(n->graph_attributes, t->graph_attributes);
  // The fold state is not among the copied settings, so it is passed on here, where a new subgraph
  // starts out from a template.
  n->graph_attributes->state = t->graph_attributes->state;
}

// Stores the result of a layout in g. The node list and the hidden nodes are recorded while the
// context keeps them too; the layout nodes, dummy nodes and layout edges move to g. The saved
// fields are overwritten, so lists of an earlier layout must have been released by
// plexa_graph_attrib_reset_layout before.
void plexa_graph_attrib_take_lists(plexa_graph_attrib *g, plexa_context *ctx) {
  g->node_list = ctx->node_list;
  g->node_list_tail = ctx->node_list_tail;
  g->hidden_nodes = ctx->hidden_nodes;
  g->saved_layout_nodes = ctx->layout_nodes;
  g->saved_layout_nodes_tail = ctx->layout_nodes_tail;
  g->saved_dummy_nodes = ctx->dummy_nodes;
  g->saved_dummy_nodes_tail = ctx->dummy_nodes_tail;
  g->saved_layout_edges = ctx->layout_edges;
  // Emptying the context's lists completes the move: otherwise the next plexa_reset_layout_nodes
  // would release objects that g still refers to.
  ctx->layout_nodes = ctx->layout_nodes_tail = nullptr;
  ctx->dummy_nodes = ctx->dummy_nodes_tail = nullptr;
  ctx->layout_edges = nullptr;
}

// Releases the context's current layout-time objects and leaves the lists saved in graph records
// alone. With empty lists it does nothing to the pools, so it can be called repeatedly.
void plexa_reset_layout_nodes(plexa_context *ctx) {
  release_layout_node_list(ctx, ctx->layout_nodes, &ctx->layout_node_count);
  ctx->layout_nodes = ctx->layout_nodes_tail = nullptr;
  release_layout_node_list(ctx, ctx->dummy_nodes, &ctx->dummy_node_count);
  ctx->dummy_nodes = ctx->dummy_nodes_tail = nullptr;
  release_layout_edge_list(ctx, ctx->layout_edges);
  ctx->layout_edges = nullptr;
  // The entries are dropped together with the layout edges, so that none is left over for the next
  // pass.
  if (ctx->node_pair_edges)
    plexa_mnodetuple_t_edge_tp_clear_entries(ctx->node_pair_edges);
}

void plexa_graph_attrib_reset_layout(plexa_graph_attrib *g, plexa_context *ctx) {
  plexa_reset_layout_nodes(ctx);
  // The layout-time objects of the record's previous layout go back to their
  // pools as well: a subgraph that is laid out again (every fold click) would
  // otherwise keep them allocated until the context is destroyed.
  release_layout_node_list(ctx, g->saved_layout_nodes, nullptr);
  release_layout_node_list(ctx, g->saved_dummy_nodes, nullptr);
  release_layout_edge_list(ctx, g->saved_layout_edges);
  // Cleared so that a second reset does not give the same objects back twice.
  g->saved_layout_nodes = g->saved_layout_nodes_tail = nullptr;
  g->saved_dummy_nodes = g->saved_dummy_nodes_tail = nullptr;
  g->saved_layout_edges = nullptr;
  if (g->spline_points)
    plexa_vector_float_clear(g->spline_points);
}

// ---------------------------------------------------------------------------
// Error nodes.

plexa_node *plexa_undefined_node(plexa_context *ctx, int line, const char *title) {
  // The node and the title map keep this pointer without copying the text, so it is replaced by
  // the interned string before use.
  title = plexa_symtab_intern(ctx, title);
  if (!title)
    return nullptr;
  // The error node is entered in the map below, so a further reference to the same undefined title
  // ends here: one message and one node per title.
  plexa_node *known = plexa_map_charp_plexa_node_tp_get(ctx->title_map, title);
  if (known)
    return known;
  report_message(ctx, PLEXA_MSG_ERROR, line,
                 "Node '%s' is undefined. Creating an artificial error node.", title);
  // This also appends the node to the node list and counts it, so the error node takes part like a
  // defined one.
  plexa_node *n = plexa_graph_node_create(ctx, nullptr);
  if (!n)
    return nullptr;
  if (plexa_map_charp_plexa_node_tp_insert(ctx->title_map, title, n) != VAKTA_MAP_OK)
    return nullptr;
  make_error_node(ctx, n, title, "undefined node '%.*s'");
  return n;
}

// Registers n under its title, or resolves a clash. Returns 1 when the map holds n; 2 when the
// older node stands for the title and n has been released, so the caller must drop its pointer; 0
// when n has no title, the map insertion failed or a graph title was used twice.
int plexa_redefined_node(plexa_context *ctx, int line, plexa_node *n) {
  const char *title = n->node_attributes ? n->node_attributes->title : nullptr;
  plexa_node *old = title ? plexa_map_charp_plexa_node_tp_get(ctx->title_map, title) : nullptr;
  if (!title)
    return 0;
  if (old == n)
    return 1;
  if (!old)
    return plexa_map_charp_plexa_node_tp_insert(ctx->title_map, title, n) == VAKTA_MAP_OK ? 1 : 0;
  // Graphs are not merged into an error node: if either side is a subgraph the definition is
  // refused, and both nodes stay as they are.
  if (old->graph_attributes || n->graph_attributes) {
    report_message(ctx, PLEXA_MSG_FATAL, line, "Graph '%s' is redefined.", title);
    return 0;
  }
  // A node that is already an error node, from an earlier duplicate or from plexa_undefined_node,
  // stays as it is without another message. With three definitions of one title, the second
  // reports and the third is just discarded.
  if (!old->error_node) {
    report_message(ctx, PLEXA_MSG_ERROR, line,
                   "Node '%s' is redefined. Creating an artificial error node.", title);
    make_error_node(ctx, old, title, "multiply defined node '%.*s'");
  }
  // Must come before the clearing below, which wipes the links that unlinking reads.
  unlink_from_node_list(ctx, n);
  // Kept in a local because clearing n also wipes its pointer to the record. It cannot be null
  // here, since the title was read from it.
  plexa_node_attrib *a = n->node_attributes;
  std::memset(static_cast<void *>(a), 0, sizeof *a);
  std::memset(static_cast<void *>(n), 0, sizeof *n);
  give_back(ctx->node_attrib_pool, a);
  give_back(ctx->node_pool, n);
  return 2;
}
