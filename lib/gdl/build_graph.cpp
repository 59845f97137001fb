// Graph building: walks the syntax tree of a GDL text and makes the graph.
//
// Reads: the context's syntax tree and title map. Writes: nodes, subgraphs,
// edges, near-edge and back-edge vectors, folding records, fold requests,
// edge-class tables and fold templates. Afterwards every node and subgraph
// title is unique, every edge has both ends (an error node stands in for an
// undefined title), nodes joined by near edges share one level, and the
// syntax tree is gone.
#include "gdl/build_graph.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "gdl/attributes.h"
#include "gdl/graph_attributes.h"
#include "gdl/services.h"
#include "layout/fold_requests.h"
#include "vakta/pool.h"

namespace {

// The node defaults of one graph level: a node with its own attribute and
// graph-attribute records, and the level's border-colour-given flag. Kept on
// the heap so that deep nesting costs little stack.
struct node_level {
  // Its attribute pointers lead into this same struct, to the two records below, so a level must
  // stay where it was allocated; a plain struct copy would still point into the old one.
  plexa_node node;
  plexa_node_attrib attributes;
  plexa_graph_attrib settings;
  // Starts at 0 on each level, so it records only what this level's own defaults have given.
  int border_color_given;
};

// Makes a zeroed level and wires the node to its two embedded records. One free() of the result
// therefore releases all three; NULL means that memory ran out.
node_level *node_level_new() {
  auto *level = static_cast<node_level *>(calloc(1, sizeof(node_level)));
  if (!level)
    return nullptr;
  level->node.node_attributes = &level->attributes;
  level->node.graph_attributes = &level->settings;
  return level;
}

// The edge defaults of one graph level with their three colour-given flags.
struct edge_level {
  plexa_edge edge;
  // The three flags start at 0 on every level: gdl_build_edges copies the parent's edge attributes
  // but not its flags.
  int label_color_given;
  int arrow_color_given;
  int backarrow_color_given;
};

gdl_stree_node *child(plexa_context *ctx, const gdl_stree_node *node, int i) {
  return gdl_tree_child(ctx, node, i);
}

// Reports at the tree node's line (-1 when where is NULL) and returns 0, so that callers can stop
// with "return fatal(...)". The text goes through "%s", so a percent sign in it is harmless.
int fatal(plexa_context *ctx, const gdl_stree_node *where, const char *text) {
  report_message(ctx, PLEXA_MSG_FATAL, gdl_tree_line(where), "%s", text);
  return 0;
}

// For messages only: a missing attribute record, a NULL title and an empty title all give "?".
const char *title_or_question_mark(const plexa_node *node) {
  const char *t = node->node_attributes ? node->node_attributes->title : nullptr;
  return t && *t ? t : "?";
}

bool title_taken(plexa_context *ctx, const char *title) {
  return plexa_map_charp_plexa_node_tp_get(ctx->title_map, title) != nullptr;
}

// Appends a member cell at *tail (the link slot behind the last member).
int append_member(plexa_context *ctx, plexa_node_list ***tail, plexa_node *node) {
  // Because *tail is the address of the last link, the append needs no walk and keeps text order,
  // and an empty list needs no special case. When the pool is exhausted the list and the tail stay
  // as they were.
  auto *cell = static_cast<plexa_node_list *>(plexa_cluster_alloc(ctx->member_cell_pool));
  if (!cell)
    return 0;
  cell->node = node;
  cell->next = nullptr;
  **tail = cell;
  *tail = &cell->next;
  return 1;
}

// --- the whole-tree pass before building --------------------------------------------

// Counts the graphs and nodes of the tree (to size the title map) and finds
// the largest edge class named anywhere. 0 after a fatal message or when
// memory runs out.
int scan_tree(plexa_context *ctx, int *objects, int *classes) {
  *objects = 0;
  *classes = 1;
  // Without a tree the result is 0 objects and 1 class, which still counts as success.
  if (!ctx->tree_root)
    return 1;
  // An explicit stack replaces recursion: list cells hang below one another, so a long list would
  // otherwise cost one call frame per cell.
  plexa_vstreep_t *stack = plexa_vstreep_new(256);
  if (!stack)
    return 0;
  int ok = plexa_vstreep_append(stack, ctx->tree_root) == VAKTA_OK;
  while (ok && plexa_vstreep_size(stack) > 0) {
    gdl_stree_node *n = plexa_vstreep_last(stack);
    plexa_vstreep_remove_last(stack, 1);
    // Absent children are pushed as NULL by the loop below and dropped here.
    if (!n)
      continue;
    int class_number = 0;
    switch (n->constructor) {
    case T_Co_graph:
    case T_Co_node: (*objects)++; break;
    // A class name entry carries its number in its first child, while the hidden and class entries
    // carry it as their own value.
    case T_Co_classname: class_number = gdl_tree_int(child(ctx, n, 0)); break;
    case T_Co_hidden:
    case T_Co_class: class_number = gdl_tree_int(n); break;
    default: break;
    }
    if (class_number > PLEXA_MAX_EDGE_CLASS) {
      report_message(ctx, PLEXA_MSG_FATAL, n->line_number,
                     "Edge class %d is too large: only classes 1..%d are allowed.", class_number,
                     PLEXA_MAX_EDGE_CLASS);
      ok = 0;
      break;
    }
    // The maximum starts at 1, so numbers of 0 or less change nothing, and the class tables made
    // from it have at least one entry. Classes 3 and 7 in a text give 7.
    if (class_number > *classes)
      *classes = class_number;
    // Chains of list cells and region attributes are children too, so the
    // walk reaches every node of the tree.
    for (int i = 0; ok && i < n->child_count; i++)
      ok = plexa_vstreep_append(stack, child(ctx, n, i)) == VAKTA_OK;
  }
  plexa_vstreep_delete(stack);
  return ok;
}

int make_class_tables(plexa_context *ctx, int classes) {
  // Tables of an earlier call go first; free() accepts NULL, so the first call needs no test.
  free(ctx->class_names);
  free(ctx->hidden_edge_classes);
  free(ctx->class_dialog_flags);
  // classes is at least 1 here, so a NULL from calloc can only mean that memory ran out. All
  // entries start as NULL or 0.
  ctx->class_names = static_cast<const char **>(calloc(static_cast<size_t>(classes), sizeof(char *)));
  ctx->hidden_edge_classes = static_cast<int *>(calloc(static_cast<size_t>(classes), sizeof(int)));
  ctx->class_dialog_flags = static_cast<int *>(calloc(static_cast<size_t>(classes), sizeof(int)));
  // All or nothing: if one table is missing the others go too and the count becomes 0, so
  // class_count never promises entries that do not exist.
  if (!ctx->class_names || !ctx->hidden_edge_classes || !ctx->class_dialog_flags) {
    free(ctx->class_names);
    free(ctx->hidden_edge_classes);
    free(ctx->class_dialog_flags);
    ctx->class_names = nullptr;
    ctx->hidden_edge_classes = nullptr;
    ctx->class_dialog_flags = nullptr;
    ctx->class_count = 0;
    report_message(ctx, PLEXA_MSG_FATAL, -1, "Not enough memory for %d edge classes.", classes);
    return 0;
  }
  ctx->class_count = classes;
  return 1;
}

// --- HTML pairs in the third information text ---------------------------------------------

bool has_html(const plexa_node *node) {
  // A record whose fields are all NULL counts as no HTML, since gdl_html_record can make such an
  // empty one.
  const plexa_html_attrib *h = node->html_attributes;
  return h && (h->href || h->target || h->onclick || h->onmousedown || h->onmousemove ||
               h->onmouseout || h->onmouseover || h->onmouseup);
}

// Reads "href:...;target:...;" pairs from the front of info[2] into the
// node's HTML record; the rest of the text stays the information text.
int read_html_pairs(plexa_context *ctx, plexa_node *node) {
  // With "href:a;target:b; Hello" the first round stores "a" as href, the second "b" as target,
  // and the third skips "; " and finds no prefix at "Hello", which becomes the new info[2].
  plexa_node_attrib *a = node->node_attributes;
  const char *text = a->info[2];
  // HTML values that the node already has, from its own attributes or from the defaults, win; the
  // text is then kept whole, pairs included.
  if (!text || !*text || has_html(node))
    return 1;
  struct prefix {
    const char *name;
    const char *plexa_html_attrib::*field;
  };
  // Each name includes its colon, so no entry is the beginning of another and the order of the
  // table does not affect which one matches.
  static const prefix prefixes[] = {
      {"href:", &plexa_html_attrib::href},
      {"target:", &plexa_html_attrib::target},
      {"onclick:", &plexa_html_attrib::onclick},
      {"onmouseover:", &plexa_html_attrib::onmouseover},
      {"onmouseout:", &plexa_html_attrib::onmouseout},
      {"onmousedown:", &plexa_html_attrib::onmousedown},
      {"onmouseup:", &plexa_html_attrib::onmouseup},
      {"onmousemove:", &plexa_html_attrib::onmousemove},
  };
  const char *p = text;
  bool any = false;
  for (;;) {
    // The cast matters: isspace() is undefined for negative char values, which bytes above 127 can
    // be.
    while (*p && (isspace(static_cast<unsigned char>(*p)) || *p == ';'))
      p++;
    if (!*p)
      break;
    const prefix *match = nullptr;
    for (const prefix &pre : prefixes) {
      const plexa_html_attrib *h = node->html_attributes;
      // A filled field is not matched again. In "href:a;href:b" the second pair therefore ends the
      // reading, and "href:b" stays as information text.
      if (h && h->*pre.field)
        continue;
      if (vakta_strncasecmp(p, pre.name, strlen(pre.name)) == 0) {
        match = &pre;
        break;
      }
    }
    // The first piece that is no pair ends the reading, so a pair standing after ordinary text is
    // left in that text.
    if (!match)
      break;
    // The record is made only once a prefix has matched, so a text without pairs creates none.
    plexa_html_attrib *h = gdl_html_record(ctx, &node->html_attributes);
    if (!h)
      return 0;
    const char *value = p + strlen(match->name);
    int length = gdl_html_value_length(value);
    // An empty value, as in "href:;", is consumed but leaves the field NULL, so a later "href:"
    // can still fill it.
    if (length > 0) {
      const char *interned = plexa_symtab_intern_n(ctx, value, length);
      if (!interned)
        return 0;
      h->*match->field = interned;
    }
    // The position moves past at least the prefix, so every round makes progress and the loop
    // ends.
    p = value + length;
    any = true;
  }
  // Without a single pair the text keeps even its leading spaces and semicolons.
  if (any) {
    // The information text is never NULL: nothing left is the empty text.
    const char *rest = plexa_symtab_intern(ctx, p);
    if (!rest)
      return 0;
    a->info[2] = rest;
  }
  return 1;
}

// --- nodes and subgraphs ------------------------------------------------------------------

struct level_context {
  plexa_context *ctx;
  // The subgraph whose members are being built, or NULL on the top level.
  plexa_node *enclosing;
  node_level *defaults;
  int depth;
  // Both are at least 1, so multiplying by them never turns a factor into 0.
  int shrink, stretch;
  // Address of the link behind the last member. It is used only when enclosing is set, and it
  // moves on with each append.
  plexa_node_list **member_tail;
};

int build_node(level_context &lv, gdl_stree_node *list) {
  plexa_context *ctx = lv.ctx;
  plexa_node *n = plexa_graph_node_create(ctx, &lv.defaults->node);
  // The node needs its own HTML record before any attribute is evaluated; otherwise an href given
  // for this node would be written into the record of the level's defaults and show up on other
  // nodes.
  if (!n || !gdl_html_own_copy(ctx, &n->html_attributes))
    return 0;
  // Read again after the attributes. Without the reset, a folding value left by an earlier node
  // would open a folding record for this one.
  ctx->node_folding = 0;
  int border_color_given = 0;
  for (int i = 0; i < list->child_count; i++) {
    gdl_stree_node *attr = child(ctx, list, i);
    if (attr && !gdl_eval_node_attribute(ctx, attr, n, lv.shrink, lv.stretch, &border_color_given))
      return 0;
  }
  plexa_node_attrib *a = n->node_attributes;
  // Tested only after the whole list, as attributes may come in any order.
  if (!a->title)
    return fatal(ctx, list, "Missing title of a node.");
  if (!a->label)
    a->label = a->title;
  if (!read_html_pairs(ctx, n))
    return 0;

  // This needs the final title and must come before the folding record and the member list below,
  // so that a dropped node appears in neither.
  switch (plexa_redefined_node(ctx, gdl_tree_line(list), n)) {
  case 1: break;
  case 2: return 1; // dropped; the earlier node became an error node
  default: return 0;
  }

  // A folding value of 3 gives the mask 7, the bits of classes 1, 2 and 3. The case of 32 or more
  // is separate because shifting a 32-bit value by 32 is undefined.
  const int f = ctx->node_folding;
  if (f > 0) {
    plexa_folding_t *record = plexa_add_folding_record(2, ctx);
    if (!record)
      return 0;
    // Classes 1..f; above 32 every class, as a mask has only 32 bits.
    record->class_mask = f >= 32 ? 0xffffffffu : (1u << f) - 1u;
    if (!plexa_folding_toggle_start_node(n, ctx))
      return 0;
  }
  if (lv.enclosing) {
    n->root = lv.enclosing;
    if (!append_member(ctx, &lv.member_tail, n))
      return 0;
  }
  return 1;
}

// An untitled subgraph gets a title of its own, so that several of them never
// collide; it shows the graph's title unless it has a label.
const char *untitled_subgraph_title(plexa_context *ctx, plexa_node *s) {
  // For reference number 5 the candidates are "_untitled_graph_5_", "_untitled_graph_5_1_",
  // "_untitled_graph_5_2_" and so on until one is free in the title map. NULL means that the text
  // could not be made.
  for (int k = 0;; k++) {
    const char *t = k == 0 ? plexa_symtab_printf(ctx, "_untitled_graph_%d_", s->reference_number)
                           : plexa_symtab_printf(ctx, "_untitled_graph_%d_%d_", s->reference_number, k);
    if (!t || !title_taken(ctx, t))
      return t;
  }
}

int build_subgraph(level_context &lv, gdl_stree_node *entry, gdl_stree_node *graph) {
  plexa_context *ctx = lv.ctx;
  // Done again for each top-level subgraph, since graph attributes may stand between two of them.
  // Deeper levels get their settings from the parent level's defaults in gdl_build_nodes.
  if (lv.depth == 0)
    plexa_graph_attrib_copy_from_top(&lv.defaults->settings, ctx);
  plexa_node *s = plexa_subgraph_node_create(ctx, &lv.defaults->node);
  if (!s || !gdl_html_own_copy(ctx, &s->html_attributes))
    return 0;
  plexa_graph_attrib *g = s->graph_attributes;
  g->nesting_depth = lv.depth + 1;
  // Unlike a node, a subgraph joins the member list before its title is checked. That works
  // because a failed check ends the whole build, so no dropped subgraph can stay in the list.
  if (lv.enclosing) {
    s->root = lv.enclosing;
    if (!append_member(ctx, &lv.member_tail, s))
      return 0;
  }

  ctx->node_folding = 0;
  int border_color_given = 0;
  for (int i = 0; i < graph->child_count; i++) {
    gdl_stree_node *e = child(ctx, graph, i);
    // Only the subgraph's own attributes are taken here, all of them before any member is built,
    // because the members need its final scale factors. The other entries follow in
    // gdl_build_nodes.
    if (!e || e->constructor != T_Co_graph_attribute)
      continue;
    gdl_stree_node *attr = child(ctx, e, 0);
    if (attr && !gdl_eval_graph_attribute(ctx, attr, s, lv.shrink, lv.stretch, &border_color_given,
                                          lv.depth + 1))
      return 0;
  }

  plexa_node_attrib *a = s->node_attributes;
  if (!a->title) {
    a->title = untitled_subgraph_title(ctx, s);
    if (!a->title)
      return 0;
    if (!a->label)
      a->label = ctx->graph_title;
  }
  // Also catches an untitled subgraph in a graph without a title: its label is then the generated
  // title.
  if (!a->label)
    a->label = a->title;

  // The state given in the text becomes a request; the layout sets the state
  // when it executes it.
  int queued = 1;
  switch (g->state) {
  case PLEXA_SUBGRAPH_FOLDED: queued = plexa_request_fold(s, ctx); break;
  case PLEXA_SUBGRAPH_BOXED: queued = plexa_request_box(s, ctx); break;
  case PLEXA_SUBGRAPH_WRAPPED: queued = plexa_request_wrap(s, ctx); break;
  case PLEXA_SUBGRAPH_CLUSTERED: queued = plexa_request_cluster(s, ctx); break;
  default: break;
  }
  if (!queued)
    return 0;
  g->state = PLEXA_SUBGRAPH_UNFOLDED;

  // Here a result of 2, which merely drops a node in build_node, ends the build as well.
  if (plexa_redefined_node(ctx, gdl_tree_line(entry), s) != 1)
    return 0;
  // The members inherit the defaults of the level around the subgraph, not the attributes of its
  // summary node s. This call comes last because it reads the scale factors and the member list of
  // s.
  return gdl_build_nodes(ctx, graph, s, &lv.defaults->node, lv.depth + 1);
}

int build_node_entry(level_context &lv, gdl_stree_node *entry) {
  plexa_context *ctx = lv.ctx;
  gdl_stree_node *c = child(ctx, entry, 0);
  if (!c)
    return 1;
  switch (entry->constructor) {
  case T_Co_graph_attribute:
    // A subgraph's own graph attributes were evaluated with its summary node.
    if (lv.depth != 0)
      return 1;
    // A NULL node stands for the graph itself.
    return gdl_eval_graph_attribute(ctx, c, nullptr, lv.shrink, lv.stretch,
                                    &lv.defaults->border_color_given, 0);
  // The defaults are changed in place while the entries are walked in text order, so they reach
  // only the nodes and subgraphs that follow on this level. A title is refused because titles must
  // be unique.
  case T_Co_node_defaults:
    if (c->constructor == T_Co_title)
      return fatal(ctx, c, "Title is not allowed as default node attribute.");
    return gdl_eval_node_attribute(ctx, c, &lv.defaults->node, lv.shrink, lv.stretch,
                                   &lv.defaults->border_color_given);
  // There is one foldnode template for the whole graph, kept in the context, so a nested level may
  // not change it.
  case T_Co_foldnode_defaults:
    if (lv.depth != 0)
      return fatal(ctx, entry, "Folding defaults are only allowed on top level of graph.");
    if (c->constructor == T_Co_folding)
      return fatal(ctx, c, "Folding is not allowed as default foldnode attribute.");
    if (c->constructor == T_Co_title)
      return fatal(ctx, c, "Title is not allowed as default foldnode attribute.");
    return gdl_eval_node_attribute(ctx, c, &ctx->foldnode, lv.shrink, lv.stretch,
                                   &ctx->foldnode_border_color_given);
  case T_Co_node: return build_node(lv, c);
  case T_Co_graph: return build_subgraph(lv, entry, c);
  default: return 1; // edges and regions come later
  }
}

// --- edges and regions ----------------------------------------------------------------------

bool is_anchor(int constructor) {
  return constructor == T_Co_anchor || constructor == T_Co_left_anchor ||
         constructor == T_Co_right_anchor;
}

// Source and target names, like anchors, belong to one particular edge, so build_edge_entry
// refuses them in both kinds of edge defaults.
bool is_end_name(int constructor) {
  return constructor == T_Co_sourcename || constructor == T_Co_targetname;
}

int build_region(plexa_context *ctx, gdl_stree_node *region, gdl_stree_node *first_cell) {
  if (!plexa_add_folding_record(1, ctx))
    return 0;
  enum { MODE_NONE, MODE_TARGETS, MODE_RANGE };
  // A region without a status attribute keeps 1, the same value as grey.
  ctx->region_status = 1;
  ctx->region_mode = MODE_NONE;
  // The attributes form a chain: child 0 of a cell is the attribute and child 1 the next cell. The
  // node and class lists below are built the same way.
  for (gdl_stree_node *cell = first_cell; cell; cell = child(ctx, cell, 1)) {
    gdl_stree_node *attr = child(ctx, cell, 0);
    if (!attr)
      continue;
    // Fetched by index for each attribute instead of being held across the loop, as a pointer into
    // a vector does not survive its growth.
    plexa_folding_t *record = plexa_vfolding_get_ptr(ctx->foldings, ctx->current_folding);
    switch (attr->constructor) {
    case T_Co_startnodes:
    case T_Co_endnodes: {
      const bool end = attr->constructor == T_Co_endnodes;
      // Target nodes and a range exclude each other. This test catches a range given first, the
      // one under T_Co_pathlen catches target nodes given first.
      if (end && ctx->region_mode == MODE_RANGE)
        return fatal(ctx, attr, "A region cannot have range and targetnodes at the same time.");
      for (gdl_stree_node *item = child(ctx, attr, 0); item; item = child(ctx, item, 1)) {
        gdl_stree_node *name = child(ctx, item, 0);
        plexa_node *n = gdl_node_of_title(ctx, gdl_tree_line(name), gdl_tree_text(name));
        // An undefined title still yields a node, the error node, so NULL means a real failure.
        if (!n)
          return 0;
        if (!(end ? plexa_folding_toggle_end_node(n, ctx) : plexa_folding_toggle_start_node(n, ctx)))
          return 0;
      }
      if (end)
        ctx->region_mode = MODE_TARGETS;
      break;
    }
    case T_Co_pathlen:
      if (ctx->region_mode == MODE_TARGETS)
        return fatal(ctx, attr, "A region cannot have range and targetnodes at the same time.");
      record->path_length = gdl_tree_int(child(ctx, attr, 0));
      ctx->region_mode = MODE_RANGE;
      break;
    case T_Co_classlist:
      for (gdl_stree_node *item = child(ctx, attr, 0); item; item = child(ctx, item, 1)) {
        gdl_stree_node *number = child(ctx, item, 0);
        const int c = gdl_tree_int(number);
        // The mask has 32 bits, one per class, so a larger class cannot be represented.
        if (c > 32)
          return fatal(ctx, number ? number : attr, "Can only fold up to edge class 32.");
        if (c < 1) {
          report_message(ctx, PLEXA_MSG_WARNING, gdl_tree_line(number ? number : attr),
                         "Ignoring edge class %d of a region: classes start at 1.", c);
          continue;
        }
        // Class c sets bit c - 1: classes 1 and 3 give 1 | 4 = 5. Repeated numbers and further
        // class lists only add to the mask.
        record->class_mask |= 1u << (c - 1);
      }
      break;
    case T_Co_status:
      switch (gdl_tree_constructor(child(ctx, attr, 0))) {
      case T_Co_black: ctx->region_status = 2; break;
      case T_Co_grey: ctx->region_status = 1; break;
      case T_Co_exclusive: ctx->region_status = 3; break;
      default: return fatal(ctx, attr, "Illegal state of a region.");
      }
      break;
    default:
      report_message(ctx, PLEXA_MSG_FATAL, gdl_tree_line(attr),
                     "Attribute '%s' is currently not implemented.",
                     gdl_constructor_name(attr->constructor));
      return 0;
    }
  }
  plexa_folding_t *record = plexa_vfolding_get_ptr(ctx->foldings, ctx->current_folding);
  // Grey, black and exclusive give 1, 2 and 3, and a range adds 3, so a black region with a range
  // has code 5. It is computed after the loop because status and range may come in either order.
  record->code = ctx->region_status + (ctx->region_mode == MODE_RANGE ? 3 : 0);
  if (!record->start_nodes)
    return fatal(ctx, region, "Missing source of a region.");
  return 1;
}

int build_edge_entry(plexa_context *ctx, gdl_stree_node *entry, edge_level *level, int depth) {
  gdl_stree_node *c = child(ctx, entry, 0);
  const int kind = entry->constructor;
  // The edge kinds leave the switch and are built below it; every other kind is finished inside
  // it.
  switch (kind) {
  case T_Co_edge:
  case T_Co_back_edge:
  case T_Co_near_edge:
  case T_Co_lnear_edge:
  case T_Co_rnear_edge:
  case T_Co_bent_near_edge:
  case T_Co_lbent_near_edge:
  case T_Co_rbent_near_edge: break;
  case T_Co_edge_defaults:
    if (!c)
      return 1;
    if (is_anchor(c->constructor))
      return fatal(ctx, c, "Anchorpoints are not allowed as default edge attribute.");
    if (is_end_name(c->constructor))
      return fatal(ctx, c, "Source- or targetname are not allowed as default edge attribute.");
    return gdl_eval_edge_attribute(ctx, c, &level->edge, &level->label_color_given,
                                   &level->arrow_color_given, &level->backarrow_color_given);
  case T_Co_foldedge_defaults:
    if (!c)
      return 1;
    if (depth != 0)
      return fatal(ctx, entry, "Default foldedge attributes are only allowed on top level of graph.");
    if (is_anchor(c->constructor))
      return fatal(ctx, c, "Anchorpoints are not allowed as default foldedge attribute.");
    if (is_end_name(c->constructor))
      return fatal(ctx, c, "Source- or targetname are not allowed as default foldedge attribute.");
    return gdl_eval_edge_attribute(ctx, c, &ctx->foldedge, &ctx->foldedge_label_color_given,
                                   &ctx->foldedge_arrow_color_given,
                                   &ctx->foldedge_backarrow_color_given);
  // The nested graph starts from this level's edge defaults as they stand at this point of the
  // text; later changes do not reach it.
  case T_Co_graph: return c ? gdl_build_edges(ctx, c, &level->edge, depth + 1) : 1;
  case T_Co_region: return build_region(ctx, entry, c);
  default: return 1;
  }

  if (!c)
    return 1;
  plexa_edge *e = plexa_graph_edge_create(ctx, &level->edge);
  if (!e || !gdl_html_own_copy(ctx, &e->html_attributes))
    return 0;
  if (!gdl_build_edge(ctx, c, e))
    return 0;

  if (kind == T_Co_back_edge) {
    e->is_back_edge = 1;
    return plexa_vedge_tp_append(ctx->back_edges, e) == VAKTA_OK;
  }
  const bool near = kind == T_Co_near_edge || kind == T_Co_lnear_edge || kind == T_Co_rnear_edge;
  const bool bent = kind == T_Co_bent_near_edge || kind == T_Co_lbent_near_edge ||
                    kind == T_Co_rbent_near_edge;
  if (!near && !bent)
    return 1;
  // 1 for the two l kinds, 2 for the two r kinds, and 0 when no side is given.
  const unsigned direction =
      (kind == T_Co_lnear_edge || kind == T_Co_lbent_near_edge)   ? 1u
      : (kind == T_Co_rnear_edge || kind == T_Co_rbent_near_edge) ? 2u
                                                                  : 0u;
  const int line = gdl_tree_line(c);
  // The edge is already linked to its node, so it stays in the graph as an ordinary edge; only the
  // neighbouring is given up. The same holds for an edge with an anchor below.
  if (e->start == e->end) {
    report_message(ctx, PLEXA_MSG_WARNING, line,
                   near ? "Nearedge neighbouring is ignored because of a self loop."
                        : "Bent-nearedge neighbouring is ignored because of a self loop.");
    return 1;
  }
  if (e->anchor != 0) {
    report_message(ctx, PLEXA_MSG_WARNING, line,
                   near ? "Nearedge neighbouring is ignored because of an anchorpoint."
                        : "Bent-nearedge neighbouring is ignored because of an anchorpoint.");
    return 1;
  }
  // Bent near edges are only marked. They do not enter near_edges, so their ends may keep
  // different levels.
  if (bent) {
    e->is_bent_near_edge = 1;
    e->bent_near_direction = direction;
    return 1;
  }
  e->near_direction = direction;
  e->is_near_edge = 1;
  return plexa_vedge_tp_append(ctx->near_edges, e) == VAKTA_OK;
}

// Nodes joined by a near edge lie on one level: the larger given level wins,
// so repeating until nothing changes ends.
void reconcile_near_edge_levels(plexa_context *ctx) {
  // One pass is not enough for chains. With levels -1, 2 and 5 along a-b and b-c, the first pass
  // gives a = 2 and then b = 5, the second raises a to 5, and the third changes nothing and ends
  // the loop.
  bool changed = true;
  while (changed) {
    changed = false;
    int it;
    plexa_edge *e;
    plexa_vedge_tp_iter_init(ctx->near_edges, &it);
    while (plexa_vedge_tp_iter_next(ctx->near_edges, &it, &e)) {
      plexa_node *s = e->start, *t = e->end;
      const int ls = s->level, lt = t->level;
      if (ls == lt)
        continue;
      // -1 means that no level is set, so taking over the other end's level loses nothing and
      // needs no warning.
      if (ls == -1) {
        s->level = lt;
      } else if (lt == -1) {
        t->level = ls;
      } else if (ls > lt) {
        report_message(ctx, PLEXA_MSG_WARNING, -1,
                       "Level of target is ignored in nearedge connection %s %s.",
                       title_or_question_mark(s), title_or_question_mark(t));
        t->level = ls;
      } else {
        report_message(ctx, PLEXA_MSG_WARNING, -1,
                       "Level of source is ignored in nearedge connection %s %s.",
                       title_or_question_mark(s), title_or_question_mark(t));
        s->level = lt;
      }
      changed = true;
    }
  }
}

void free_syntax_tree(plexa_context *ctx) {
  // The tree nodes live in this pool, so every pointer into the tree is dead from here on,
  // tree_root included. Each pointer is cleared so that nothing is released twice.
  plexa_cluster_destroy(ctx->tree_pool);
  ctx->tree_pool = nullptr;
  plexa_vstreep_delete(ctx->tree_children);
  ctx->tree_children = nullptr;
  plexa_vstreep_delete(ctx->list_stack);
  ctx->list_stack = nullptr;
  plexa_vector_int_delete(ctx->list_counts);
  ctx->list_counts = nullptr;
  ctx->tree_root = nullptr;
  plexa_map_charp_plexa_node_tp_delete(ctx->title_map);
  // The NULL also marks the context as used: plexa_build_graph refuses to run without a title map.
  ctx->title_map = nullptr;
}

} // namespace

// Counts up to the first semicolon or the end of the text, neither included: "ab;c" gives 2 and
// ";c" gives 0. The text must not be NULL.
int gdl_html_value_length(const char *text) {
  int n = 0;
  while (text[n] && text[n] != ';')
    n++;
  return n;
}

int gdl_build_nodes(plexa_context *ctx, gdl_stree_node *graph, plexa_node *enclosing,
                    const plexa_node *parent_defaults, int depth) {
  node_level *defaults = node_level_new();
  if (!defaults)
    return 0;
  plexa_node_copy_attributes(parent_defaults, &defaults->node);
  plexa_subgraph_copy_settings(parent_defaults, &defaults->node);
  // The level's defaults own their HTML record, so that a nested level's
  // "node.href" never reaches its parent's nodes.
  int ok = gdl_html_own_copy(ctx, &defaults->node.html_attributes);
  // A border colour inherited from the parent level does not count as given on this one.
  defaults->border_color_given = 0;
  if (ctx->max_nesting_depth < depth + 1)
    ctx->max_nesting_depth = depth + 1;

  level_context lv{ctx, enclosing, defaults, depth, 1, 1, nullptr};
  // The enclosing subgraph's factors are final by now, as build_subgraph evaluates its attributes
  // before calling this. Values of 0 or less count as 1.
  if (enclosing && enclosing->node_attributes) {
    lv.shrink = enclosing->node_attributes->shrink > 0 ? enclosing->node_attributes->shrink : 1;
    lv.stretch = enclosing->node_attributes->stretch > 0 ? enclosing->node_attributes->stretch : 1;
  }
  if (enclosing && enclosing->graph_attributes) {
    lv.member_tail = &enclosing->graph_attributes->members;
    // Walks to the end of the list once, so that each later append is a single step.
    while (*lv.member_tail)
      lv.member_tail = &(*lv.member_tail)->next;
  }
  for (int i = 0; ok && i < graph->child_count; i++) {
    gdl_stree_node *entry = child(ctx, graph, i);
    if (entry)
      ok = build_node_entry(lv, entry);
  }
  // Reached on success and failure alike; the attribute and settings records are part of this
  // block and go with it.
  free(defaults);
  return ok;
}

int gdl_build_edges(plexa_context *ctx, gdl_stree_node *graph, const plexa_edge *parent_defaults,
                    int depth) {
  auto *level = static_cast<edge_level *>(calloc(1, sizeof(edge_level)));
  if (!level)
    return 0;
  plexa_edge_copy_attributes(parent_defaults, &level->edge);
  int ok = gdl_html_own_copy(ctx, &level->edge.html_attributes);
  // A level's entries are taken in text order, so edge defaults affect only the edges and nested
  // graphs after them.
  for (int i = 0; ok && i < graph->child_count; i++) {
    gdl_stree_node *entry = child(ctx, graph, i);
    if (entry)
      ok = build_edge_entry(ctx, entry, level, depth);
  }
  free(level);
  return ok;
}

int gdl_build_edge(plexa_context *ctx, gdl_stree_node *attributes, plexa_edge *edge) {
  // The flags start at 0 for each edge, so a colour inherited from the defaults does not count as
  // given for this edge.
  int label_color_given = 0, arrow_color_given = 0, backarrow_color_given = 0;
  for (int i = 0; i < attributes->child_count; i++) {
    gdl_stree_node *attr = child(ctx, attributes, i);
    if (attr && !gdl_eval_edge_attribute(ctx, attr, edge, &label_color_given, &arrow_color_given,
                                         &backarrow_color_given))
      return 0;
  }
  if (!edge->start || !edge->end)
    return fatal(ctx, attributes, "Missing source or target of an edge.");
  plexa_node *s = edge->start, *t = edge->end;
  // The edge is put at the front of both lists, so they run from the newest edge to the oldest.
  // Separate sibling links let a self loop stand in both lists of one node.
  edge->source_sibling = s->edge_source_list;
  s->edge_source_list = edge;
  s->edge_source_list_length++;
  edge->target_sibling = t->edge_target_list;
  t->edge_target_list = edge;
  t->edge_target_list_length++;
  if (ctx->max_priority < edge->priority)
    ctx->max_priority = edge->priority;
  return 1;
}

int plexa_build_graph(plexa_context *ctx) {
  if (!plexa_progress(ctx, PLEXA_PHASE_BUILD, 1))
    return 0;
  // The title map is deleted at the end of a successful build, so its absence shows that the
  // context has been used.
  if (!ctx->title_map)
    return fatal(ctx, nullptr, "A document can be loaded only once into a context.");

  int objects = 0, classes = 1;
  // Must run before the class tables are made, as it finds their size and refuses class numbers
  // that are too large.
  if (!scan_tree(ctx, &objects, &classes))
    return 0;
  plexa_map_charp_plexa_node_tp_rehash(ctx->title_map, objects > 0 ? objects : 1);
  if (!make_class_tables(ctx, classes))
    return 0;

  // The fold templates need their starting values before the walk, because foldnode and foldedge
  // defaults in the text are written straight into them.
  plexa_foldnode_defaults(ctx, &ctx->foldnode);
  if (!plexa_foldedge_defaults(ctx, &ctx->foldedge))
    return 0;
  ctx->foldnode_border_color_given = 0;
  ctx->foldedge_label_color_given = 0;
  ctx->foldedge_arrow_color_given = 0;
  ctx->foldedge_backarrow_color_given = 0;
  plexa_show_all_edge_classes(ctx);
  // Must come before the walk: build_subgraph adds requests, and clearing later would lose them.
  plexa_clear_fold_requests(ctx);
  ctx->relayout_all = 1;

  int ok = 1;
  if (ctx->tree_root) {
    node_level *top = node_level_new();
    auto *top_edges = static_cast<plexa_edge *>(calloc(1, sizeof(plexa_edge)));
    ok = top && top_edges;
    if (ok) {
      plexa_node_defaults(ctx, &top->node);
      plexa_edge_defaults(ctx, top_edges);
      // The whole tree is walked for nodes first and for edges second, so an edge or region may
      // name a node that is defined further down or inside another subgraph.
      ok = gdl_build_nodes(ctx, ctx->tree_root, nullptr, &top->node, 0) &&
           gdl_build_edges(ctx, ctx->tree_root, top_edges, 0);
    }
    // Either pointer may be NULL when its allocation failed, which free() accepts.
    free(top);
    free(top_edges);
  }
  // A failed build leaves here with the syntax tree and the title map still held by the context.
  if (!ok)
    return 0;
  // Waits until the edges of all levels exist, since near edges from any subgraph can join the
  // same nodes.
  reconcile_near_edge_levels(ctx);
  free_syntax_tree(ctx);
  return 1;
}
