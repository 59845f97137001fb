// Library entry points: loading, and the viewer's small queries.
#include "gdl/entry.h"

#include <climits>
#include <cmath>

#include "gdl/build_graph.h"
#include "gdl/reader.h"
#include "gdl/services.h"
#include "layout/fold_requests.h"

// --- loading --------------------------------------------------------------------------

int plexa_detect_encoding(const char *bytes, size_t length, int default_encoding) {
  // Positions past the end, or a null pointer, give -1, which matches no mark byte, so short input
  // needs no separate test. The cast keeps bytes above 0x7F from turning negative where char is
  // signed.
  auto byte = [&](size_t i) -> int {
    return bytes && i < length ? static_cast<unsigned char>(bytes[i]) : -1;
  };
  const int b0 = byte(0), b1 = byte(1), b2 = byte(2), b3 = byte(3);
  if (b0 == 0xef && b1 == 0xbb && b2 == 0xbf)
    return PLEXA_ENCODING_UTF8;
  // Tested before UTF-16LE, whose mark FF FE is the beginning of this one; in the other order this
  // case could not be reached.
  if (b0 == 0xff && b1 == 0xfe && b2 == 0x00 && b3 == 0x00)
    return PLEXA_ENCODING_UTF32LE;
  if (b0 == 0xff && b1 == 0xfe)
    return PLEXA_ENCODING_UTF16LE;
  if (b0 == 0xfe && b1 == 0xff)
    return PLEXA_ENCODING_UTF16BE;
  if (b0 == 0x00 && b1 == 0x00 && b2 == 0xfe && b3 == 0xff)
    return PLEXA_ENCODING_UTF32BE;
  return default_encoding;
}

int plexa_load_buffer(plexa_context *ctx, const char *file_name, const char *bytes, size_t length,
                      int default_encoding) {
  // A zero answer from the progress call ends the load before anything is parsed.
  if (!plexa_progress(ctx, PLEXA_PHASE_LOAD, -1))
    return 0;
  if (length > static_cast<size_t>(INT_MAX)) {
    report_message(ctx, PLEXA_MSG_FATAL, -1, "File '%s' is too large to be read.",
                   file_name ? file_name : "");
    return 0;
  }
  // Building frees the parser's state: a context holds one document.
  if (!ctx->tree_children || !ctx->list_stack || !ctx->list_counts || !ctx->title_map) {
    report_message(ctx, PLEXA_MSG_FATAL, -1, "A document can be loaded only once into a context.");
    return 0;
  }
  // Set before parsing, since the decoder chooses its reader from this field for each character.
  // In automatic mode the decoder later replaces the value itself.
  ctx->encoding = plexa_detect_encoding(bytes, length, default_encoding);
  if (!gdl_parse_buffer(ctx, file_name, bytes, length, 0))
    return 0;
  // The steps depend on each other: the graph is built from what the parser left in the context,
  // and artificial nodes are added only to a built graph.
  if (!plexa_build_graph(ctx))
    return 0;
  return plexa_add_artificial_nodes(ctx) != 0;
}

// --- queries -----------------------------------------------------------------------------

namespace {

// The -1 lets callers compare the state with a subgraph constant without first testing the node or
// its attributes for null.
int state_of(const plexa_node *n) {
  return n && n->graph_attributes ? static_cast<int>(n->graph_attributes->state) : -1;
}

bool boxed_or_clustered(const plexa_node *n) {
  int s = state_of(n);
  return s == PLEXA_SUBGRAPH_BOXED || s == PLEXA_SUBGRAPH_CLUSTERED;
}

bool eligible(const plexa_node *n) { return n->hidden == 0 && n->visible_fold && n->visible_edge; }

// The layout algorithm that placed the nodes of a container's list.
int algorithm_of(const plexa_node *container, const plexa_context *ctx) {
  // The container's own attributes count only when it is boxed or clustered; otherwise its wrap
  // root decides, and failing that the top graph.
  if (container && boxed_or_clustered(container))
    return container->graph_attributes->layoutalgorithm;
  if (container && container->wrap_root && container->wrap_root->graph_attributes)
    return container->wrap_root->graph_attributes->layoutalgorithm;
  return ctx->top_graph->layoutalgorithm;
}

// The score is the square root of the area plus 2 per source edge and 1.5 per target edge: a plain
// 100 x 25 node with 3 source and 2 target edges gets 50 + 6 + 3 = 59. The area is multiplied as
// double so that large sizes do not overflow.
float focus_score(const plexa_node *n) {
  double area;
  if (boxed_or_clustered(n))
    area = static_cast<double>(n->graph_attributes->box_width) * n->graph_attributes->box_height;
  else
    area = static_cast<double>(n->width) * n->height;
  if (!(area > 0))
    area = 0;
  const float first = std::sqrt(static_cast<float>(area)) +
                      2.0f * static_cast<float>(n->edge_source_list_length);
  return static_cast<float>(static_cast<double>(first) + 1.5 * n->edge_target_list_length);
}

// Large enough to be searched inside rather than shown whole.
bool large_for_orientation(const plexa_node *b, const plexa_context *ctx) {
  // Needs a node with graph attributes; plexa_focus_node calls this only after finding the node
  // boxed.
  const plexa_graph_attrib *g = b->graph_attributes;
  // The orientation picks the side that is compared: a 300 x 80 box is large from top to bottom
  // but not from left to right. A side of exactly 100 is not large.
  switch (plexa_graph_orientation(b, ctx)) {
  case PLEXA_ORIENT_TOP_TO_BOTTOM:
  case PLEXA_ORIENT_BOTTOM_TO_TOP:
  case PLEXA_ORIENT_ROTATE_180: return g->box_width > 100;
  case PLEXA_ORIENT_LEFT_TO_RIGHT:
  case PLEXA_ORIENT_RIGHT_TO_LEFT:
  case PLEXA_ORIENT_ROTATE_90: return g->box_height > 100;
  default: return g->box_width > 100 || g->box_height > 100;
  }
}

} // namespace

int plexa_graph_orientation(const plexa_node *node, const plexa_context *ctx) {
  const plexa_graph_attrib *g = ctx->top_graph;
  // A null node, or one without a usable wrap root, falls back to the top graph.
  if (node && node->wrap_root && node->wrap_root->graph_attributes)
    g = node->wrap_root->graph_attributes;
  if (g->layoutalgorithm == PLEXA_LAYOUT_FORCEDIR)
    return PLEXA_ORIENT_FORCEDIR;
  return g->orientation;
}

plexa_color plexa_resolve_color(plexa_color color, const plexa_context *ctx) {
  if (plexa_color_is_literal(color))
    return color;
  // The fold templates hold -1 for "unset"; an index outside the palette
  // has no colour of its own and draws black.
  if (color < 0 || color >= PLEXA_PALETTE_SIZE)
    return plexa_color_rgb(0, 0, 0);
  return ctx->palette[color];
}

plexa_node *plexa_focus_node(plexa_node *start, plexa_context *ctx) {
  plexa_node *descend = start;
  plexa_node *container = nullptr;
  plexa_node *list = nullptr;
  if (!descend) {
    // A focus node that is not eligible is passed over, and the search starts from the focus
    // subgraph or the whole list.
    if (ctx->focus_node && eligible(ctx->focus_node))
      return ctx->focus_node;
    descend = ctx->focus_subgraph;
    list = ctx->node_list;
  }
  for (;;) {
    // Each round either enters a subgraph, replacing container and list together, or searches the
    // list already set. The container must match the list, because it supplies the layout
    // algorithm for the comparison.
    if (descend) {
      if (!descend->graph_attributes)
        return nullptr;
      if (state_of(descend) == PLEXA_SUBGRAPH_FOLDED)
        return descend;
      container = descend;
      list = descend->graph_attributes->node_list;
      descend = nullptr;
    }
    // A list holding a single boxed subgraph is entered at once, whatever its size or visibility.
    if (list && !list->next && state_of(list) == PLEXA_SUBGRAPH_BOXED) {
      descend = list;
      continue;
    }
    if (!list)
      return nullptr;
    const int algorithm = algorithm_of(container, ctx);
    plexa_node *best = nullptr;
    float best_score = 0.0f;
    for (plexa_node *n = list; n; n = n->next) {
      if (!eligible(n))
        continue;
      const float score = focus_score(n);
      // On equal scores the later node wins, subject to the depth test below. Starting from 0 lets
      // a node with no area and no edges be chosen too.
      if (!(score >= best_score))
        continue;
      // Outside force-directed layouts a deeper node must beat the best score by a factor that
      // grows with the distance: from depth 1 to depth 4 it is sqrt(4) = 2, so against a best of
      // 50 it needs more than 100.
      if (best && algorithm != PLEXA_LAYOUT_FORCEDIR && n->depth > best->depth) {
        const float deeper = std::sqrt(static_cast<float>((n->depth - best->depth) + 1));
        if (!(deeper * best_score < score))
          continue;
      }
      best = n;
      best_score = score;
    }
    if (!best)
      return nullptr;
    // Only a large boxed subgraph is searched further; a clustered one is returned as it is.
    if (state_of(best) != PLEXA_SUBGRAPH_BOXED || !large_for_orientation(best, ctx))
      return best;
    descend = best;
  }
}

void plexa_node_view_center(const plexa_node *node, int vx, int vy, int vw, int vh,
                            const plexa_context *ctx, int *x_out, int *y_out) {
  float x, y, w, h;
  if (boxed_or_clustered(node)) {
    const plexa_graph_attrib *g = node->graph_attributes;
    x = static_cast<float>(g->box_x);
    y = static_cast<float>(g->box_y);
    w = static_cast<float>(g->box_width);
    h = static_cast<float>(g->box_height);
  } else {
    x = static_cast<float>(node->x_loc);
    y = static_cast<float>(node->y_loc);
    w = static_cast<float>(node->width);
    h = static_cast<float>(node->height);
  }
  const float fvw = static_cast<float>(vw), fvh = static_cast<float>(vh);
  float cx = x + w * 0.5f;
  float cy = y + h * 0.5f;
  const int o = plexa_graph_orientation(node, ctx);
  // A node taller than the view is shown from the side where its layout begins, with a tenth of
  // the view left as margin. With y = 0, h = 1000 and vh = 400, d is 300 + 40, so top to bottom
  // moves cy from 500 to 160 and the view starts at -40.
  if (h > fvh) {
    const double d = (static_cast<double>(h) - fvh) * 0.5 + fvh * 0.1;
    if (o == PLEXA_ORIENT_BOTTOM_TO_TOP || o == PLEXA_ORIENT_ROTATE_180)
      cy = static_cast<float>(cy + d);
    else if (o == PLEXA_ORIENT_TOP_TO_BOTTOM)
      cy = static_cast<float>(cy - d);
  }
  if (w > fvw) {
    const double d = (static_cast<double>(w) - fvw) * 0.5 + fvw * 0.1;
    if (o == PLEXA_ORIENT_RIGHT_TO_LEFT)
      cx = static_cast<float>(cx + d);
    else if (o == PLEXA_ORIENT_LEFT_TO_RIGHT || o == PLEXA_ORIENT_ROTATE_90)
      cx = static_cast<float>(cx - d);
  }
  int px = static_cast<int>(std::lrintf(cx));
  int py = static_cast<int>(std::lrintf(cy));
  // The correction runs only when the point lies outside the current view.
  if (vx >= 0 && vy >= 0 &&
      (px < vx || py < vy || px > vx + vw - 1 || py > vy + vh - 1)) {
    const float left = x > vx ? x : static_cast<float>(vx);
    const float top = y > vy ? y : static_cast<float>(vy);
    // These four values bound the overlap of node and view, the -1 making the far edges inclusive.
    // With x = 0, w = 1001, vx = 600 and vw = 500 the overlap runs from 600 to 1000, and px
    // becomes 800. Without an overlap the point stays as computed.
    const float right = (x + w < vx + fvw ? x + w : vx + fvw) - 1.0f;
    const float bottom = (y + h < vy + fvh ? y + h : vy + fvh) - 1.0f;
    if (right > left && bottom > top) {
      px = static_cast<int>(std::lrintf(left + (right - left) * 0.5f));
      py = static_cast<int>(std::lrintf(top + (bottom - top) * 0.5f));
    }
  }
  *x_out = px;
  *y_out = py;
}

int plexa_node_min_hidden_edge_class(const plexa_node *node, const plexa_context *ctx) {
  if (node->edge_source_list_length < 1 && node->edge_target_list_length < 1)
    return 0;
  if (!ctx->hidden_edge_classes)
    return 0;
  int best = 0;
  auto consider = [&](const plexa_edge *e) {
    const int c = e->edge_class;
    // Classes count from 1, so class c sits at index c - 1, and the range test keeps the index
    // inside the array. It also leaves 0 free to mean that nothing has been found yet.
    if (c >= 1 && c <= ctx->class_count && ctx->hidden_edge_classes[c - 1] &&
        (best == 0 || c < best))
      best = c;
  };
  for (const plexa_edge *e = node->edge_source_list; e; e = e->source_sibling)
    consider(e);
  for (const plexa_edge *e = node->edge_target_list; e; e = e->target_sibling)
    consider(e);
  return best;
}
