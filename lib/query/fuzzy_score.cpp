// The fuzzy view score of two nodes.

#include "query/fuzzy_score.h"

#include <algorithm>
#include <cmath>

#include "gdl/context.h"
#include "gdl/entry.h"
#include "gdl/node_shape.h"

namespace {

// Rates two nodes against each other by how well a view rectangle R shows them. The entry point
// filters out nodes that are not shown, and the score then combines three measures per node: the
// share of sample points inside R, and the distance weights from the node's border to R's centre
// and to a point P. A boxed subgraph is measured by its frame box instead of its node position,
// which is why the geometry helpers ask for the boxed frame first. Nothing is stored between
// calls.
const plexa_graph_attrib *boxed_frame(const plexa_node *n) {
  const plexa_graph_attrib *g = n->graph_attributes;
  return (g && g->state == PLEXA_SUBGRAPH_BOXED) ? g : nullptr;
}

void node_centre(const plexa_node *n, float *cx, float *cy) {
  if (const plexa_graph_attrib *g = boxed_frame(n)) {
    *cx = g->box_x + g->box_width * 0.5f;
    *cy = g->box_y + g->box_height * 0.5f;
  } else {
    *cx = n->x_loc + n->width * 0.5f;
    *cy = n->y_loc + n->height * 0.5f;
  }
}

// Tally of sample points against R. R is half-open: a point on its left or top edge counts as
// inside, one on its right or bottom edge does not, so an R of zero width or height contains
// nothing.
struct Count {
  float rx, ry, rw, rh;
  int inside = 0;
  int counted = 0;
  void offer(float x, float y) {
    counted++;
    if (rx <= x && x < rx + rw && ry <= y && y < ry + rh)
      inside++;
  }
};

int count_point(void *arg, float x, float y) {
  static_cast<Count *>(arg)->offer(x, y);
  return 1;
}

bool shown(const plexa_node *n) {
  return n && !n->hidden && n->visible_fold != 0 && n->visible_edge != 0;
}

} // namespace

// The pieces meet without a jump: 1 at 10, 1 - 200/400 = 0.5 at 210, and 0 at 410.
float plexa_fuzzy_distance_weight(float d) {
  if (std::isnan(d))
    return 0.0f;
  if (d <= 10.0f)
    return 1.0f;
  if (d <= 410.0f)
    return 1.0f - (d - 10.0f) / 400.0f;
  return 0.0f;
}

// Takes the smaller gap to the two graph borders and adds half the node's size to reach its
// centre. With extent 100, left 10 and size 20 the gaps are 10 and 100 - 29 = 71, so the result is
// 10 + 10 = 20.
float plexa_node_border_slack(const plexa_node *node, int axis, const plexa_context *ctx) {
  float left, size, extent;
  const plexa_graph_attrib *g = boxed_frame(node);
  if (axis == 0) {
    left = static_cast<float>(g ? g->box_x : node->x_loc);
    size = static_cast<float>(g ? g->box_width : node->width);
    extent = static_cast<float>(ctx->graph_width);
  } else {
    left = static_cast<float>(g ? g->box_y : node->y_loc);
    size = static_cast<float>(g ? g->box_height : node->height);
    extent = static_cast<float>(ctx->graph_height);
  }
  return std::min(left, extent - (left + size - 1)) + size * 0.5f;
}

float plexa_node_border_distance(const plexa_node *node, const plexa_context *ctx, float px,
                                 float py) {
  float bx = 0, by = 0;
  if (plexa_node_border_point(node, plexa_graph_orientation(node, ctx), px, py, &bx, &by, 0) ==
      0) {
    // A node without area (a dummy) has no inside: measure to its centre,
    // which the border point left in the outputs.
    const bool flat = boxed_frame(node) ? (node->graph_attributes->box_width < 1 ||
                                           node->graph_attributes->box_height < 1)
                                        : (node->width < 1 || node->height < 1);
    if (!flat)
      return 0.0f;
  }
  return std::hypot(px - bx, py - by);
}

float plexa_node_visible_fraction(const plexa_node *node, const plexa_context *ctx, float rx,
                                  float ry, float rw, float rh) {
  // The outline is built in the orientation of the wrapped subgraph's root when there is one, else
  // in that of the top graph.
  const plexa_graph_attrib *wrap =
      node->wrap_root && node->wrap_root->graph_attributes ? node->wrap_root->graph_attributes
                                                           : ctx->top_graph;
  Count c{rx, ry, rw, rh};
  plexa_node_outline_foreach(node, wrap->orientation, count_point, &c);
  float cx, cy;
  node_centre(node, &cx, &cy);
  // The centre is counted as one more sample, so the divisor is at least 1 even if the outline
  // yields no points. The result is a share of points, not of area: 4 of 8 outline points plus the
  // centre give 5/9.
  c.offer(cx, cy);
  return static_cast<float>(c.inside) / static_cast<float>(c.counted);
}

float plexa_fuzzy_node_score(const plexa_node *a, const plexa_node *b, int divide, float px,
                             float py, float rx, float ry, float rw, float rh, float zoom,
                             const plexa_context *ctx) {
  // Everything must be in graph units before the measures below, because node boxes and graph
  // extents are. The zoom must not be 0 here.
  if (divide) {
    px /= zoom;
    py /= zoom;
    rx /= zoom;
    ry /= zoom;
    rw /= zoom;
    rh /= zoom;
  }
  const float fa = plexa_node_visible_fraction(a, ctx, rx, ry, rw, rh);
  const float fb = plexa_node_visible_fraction(b, ctx, rx, ry, rw, rh);
  // Each max pair differs by exactly the plain difference, apart from rounding: shares 0.2 and 0.1
  // give 0.9 and 0.8, still 0.1 apart. The same holds for the distance terms below.
  const float va = std::max(fa, 1.0f - fb);
  const float vb = std::max(fb, 1.0f - fa);

  // Mean over both axes of how far a view centred on the node stays within the graph; negative
  // when it reaches beyond. A slack of 50 on both axes with a 200 by 200 view gives 50 - 100 =
  // -50, which is below the limit and shifts the weight from the centre to P. One node below it
  // switches the weights for both, which keeps the score antisymmetric.
  const float sa = 0.5f * ((plexa_node_border_slack(a, 0, ctx) - rw / 2) +
                           (plexa_node_border_slack(a, 1, ctx) - rh / 2));
  const float sb = 0.5f * ((plexa_node_border_slack(b, 0, ctx) - rw / 2) +
                           (plexa_node_border_slack(b, 1, ctx) - rh / 2));
  float w1 = 0.9f, w2 = 1.1f;
  if (sa < -42.0f || sb < -42.0f) {
    w1 = 0.4f;
    w2 = 2.2f;
  }

  const float cx = rx + rw * 0.5f;
  const float cy = ry + rh * 0.5f;
  const float ga = plexa_fuzzy_distance_weight(plexa_node_border_distance(a, ctx, cx, cy));
  const float gb = plexa_fuzzy_distance_weight(plexa_node_border_distance(b, ctx, cx, cy));
  const float ha = plexa_fuzzy_distance_weight(plexa_node_border_distance(a, ctx, px, py));
  const float hb = plexa_fuzzy_distance_weight(plexa_node_border_distance(b, ctx, px, py));

  const double sum_a = static_cast<double>(va) + static_cast<double>(w1) * std::max(ga, 1 - gb) +
                       static_cast<double>(w2) * std::max(ha, 1 - hb);
  const double sum_b = static_cast<double>(vb) + static_cast<double>(w1) * std::max(gb, 1 - ga) +
                       static_cast<double>(w2) * std::max(hb, 1 - ha);
  return static_cast<float>(sum_a) - static_cast<float>(sum_b);
}

float plexa_fuzzy_view_node(const plexa_node *a, const plexa_node *b, float rx, float ry, float rw,
                            float rh, int divide, float zoom, const plexa_context *ctx) {
  if (a == b || !shown(a) || !shown(b))
    return 0.0f;
  // P is computed before any division, in the same units as R, since the score function divides
  // both together. As P is the centre, both distance terms agree up to rounding and their weights
  // add up.
  return plexa_fuzzy_node_score(a, b, divide, rx + rw * 0.5f, ry + rh * 0.5f, rx, ry, rw, rh, zoom,
                                ctx);
}
