#pragma once
// The arithmetic of the graph view's two animations, apart from the view so
// that it is checked without a display:
//
// - the relayout transition: during it the view spans the larger of the
//   previous and the new graph, the smaller one drawn centred in it; nodes
//   glide from their previous to their new places while the view scrolls
//   from the previous visible centre to one that shows the target node;
// - following an edge: the view centres on points of the edge's sampled path.
//
// Coordinates are graph units unless said otherwise; view points are graph
// units times the scale.

#include <cstddef>
#include <vector>

struct plexa_context;
struct plexa_node;

// Half the growth of the graph from the previous to the new layout, and the
// shift that centres the smaller graph: a new place x is drawn at x + ax, a
// previous place at x + ax + dx (y likewise).
struct transition_shift {
  int dx = 0, dy = 0; // (new extent - previous extent) / 2, truncated towards zero
  int ax = 0, ay = 0; // -dx when dx < 0, else 0 (y likewise)
};

transition_shift transition_shift_of(const plexa_context *ctx);

// The factor by which the view grows on an axis when the transition starts:
// (new extent + 1) / (previous extent + 1) when the graph grew, else 1.
void transition_growth(const plexa_context *ctx, float *fx, float *fy);

// An area in graph units as the visibility test takes it: the floor of the
// top-left corner and the ceiling of the bottom-right corner of a rectangle.
struct graph_area {
  int left = 0, top = 0, right = -1, bottom = -1;
};

graph_area graph_area_of(double x, double y, double width, double height);

// Whether the box (x, y, w, h) meets the area.
bool box_in_area(int x, int y, int w, int h, const graph_area &area);

// Whether the node's drawn place changes visibly (by more than 2 view points)
// in the transition, judged in the area. A boxed subgraph moves when a node
// inside it does (its box alone does not count); a clustered subgraph and a
// dummy node never do.
bool node_moves_visibly(const plexa_node *node, const transition_shift &shift, float scale,
                        const graph_area &area);

// Whether any node of the graph (of the focus subgraph, when there is one)
// moves visibly. The area is the visible area of the view when the transition
// starts, in the previous layout's graph units: what the user sees, not what
// some view drew last.
bool graph_moves_visibly(const plexa_context *ctx, const transition_shift &shift, float scale,
                         const graph_area &area);

// The visible area in graph units when the transition starts.
struct visible_area {
  double x = 0, y = 0, width = 0, height = 0;
};

// Start and target centres of a transition to a target node: the start is the
// middle of the visible area (previous layout), the target the node's view
// centre (new layout), moved so that the visible area stays inside the new
// graph; in a graph narrower (lower) than the visible area it is the graph's
// middle on that axis.
struct transition_centres {
  int ocx = 0, ocy = 0;
  int ncx = 0, ncy = 0;
};

transition_centres transition_centres_for(const plexa_node *target, const visible_area &va,
                                          const plexa_context *ctx);

// The scroll origin (view points) of one transition step towards the target:
// the drawn centre slides from the start's drawn place to the target's; the
// answer is false when the view is within 1 point of it already.
struct view_bounds {
  double x = 0, y = 0, width = 0, height = 0;
};

bool transition_scroll_origin(const transition_centres &c, const transition_shift &shift,
                              float progress, float scale, const view_bounds &bounds,
                              double *sx, double *sy);

// The scroll origin at the end of a transition without a target: the origin
// of the integral visible rectangle, moved left (up) by the shrink of the graph
// so that what was on screen stays in place.
void transition_end_origin(const transition_shift &shift, float scale, double visible_x,
                           double visible_y, double *ox, double *oy);

// Following an edge: the index of the path point shown at a progress, for a
// path of `floats` numbers (two per point); halves round to the even index.
size_t follow_edge_point_index(size_t floats, float progress);

// The duration of following a path of `points` points: half a unit per point
// at `pps` units per second, at least min_seconds and at most max_seconds
// (the maximum wins when the minimum exceeds it; a speed of 0 or less takes
// the maximum).
float follow_edge_duration(size_t points, float pps, float min_seconds, float max_seconds);

// A follow-edge path of the view's own: the points are copied when the
// animation starts, so that another view sampling a path meanwhile changes
// nothing here.
class follow_edge_path {
 public:
  follow_edge_path() = default;
  // Copies `floats` numbers (x, y pairs) from points.
  void assign(const float *points, size_t floats);
  void clear() { points_.clear(); }
  size_t floats() const { return points_.size(); }
  size_t size() const { return points_.size() / 2; }
  // The point shown at a progress; false for a path without points.
  bool point_at(float progress, float *x, float *y) const;

 private:
  std::vector<float> points_;
};
