// The selection model of a graph view: rectangle, selected edges, put-aside
// sets, cursor rectangles and the overlay.

#include "view/selection.h"

#include <cmath>

#include "view/render/cairo_output.h"
#include "view/render/render.h"
#include "view/render/render_view.h"

PlexaSelection::PlexaSelection(PlexaSelectionView *view) : pxView(view) {}

// The edge list and both put-aside sets belong to this object.
PlexaSelection::~PlexaSelection() {
  plexa_vedata_delete(selection_edges);
  plexa_vnode_tp_delete(hidden_s);
  plexa_vnode_tp_delete(hidden_h);
}

// Null without a view, and perhaps with one, so callers test the result before use.
plexa_context *PlexaSelection::ctx() { return pxView ? pxView->graph() : nullptr; }

void PlexaSelection::redraw() {
  if (pxView)
    pxView->setNeedsDisplay();
}

// Widens by the margin on all four sides; x = 10 and width 20 grown by 4 become 6 and 28.
static PlexaRect grown(const PlexaRect &r, double by) {
  return PlexaRect{r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// Type 0 means no rectangle, 1 is drawn as a filled box, and 2 and 3 darken everything around
// them. The kind of change decides how much of the view is repainted.
void PlexaSelection::setSelectionRectangle(const PlexaRect &r, int t) {
  const int o = selectionType;
  if (o == 0 && t == 0)
    return;
  if (pxView) {
    // There was no rectangle before. Types 2 and 3 darken the rest of the view, so all of it
    // changes; a new type 1 is covered by the call at the end.
    if (o != 1 && o != 2 && o != 3) {
      if (t == 2 || t == 3)
        pxView->setNeedsDisplay();
    } else if (o == t || o == 1) {
      // Has to come before selectionRectScreen is overwritten, since it repaints the place the old
      // rectangle leaves. The margin of 4 takes in the outer line and the handles, which start at
      // x - 4.
      pxView->setNeedsDisplayInRect(grown(selectionRectScreen, 4));
    } else {
      pxView->setNeedsDisplay();
    }
  }
  selectionType = t;
  selectionRectScreen = r;
  selectionRectCtx = r;
  // A new rectangle counts as still being drawn until finishSelection(); meanwhile
  // hasSelectedArea() is false and no cursor rectangles are made.
  selectionOngoing = t != 0;
  if (t == 0)
    return;
  const PlexaPoint origin = pxView ? pxView->currentGraphOrigin() : PlexaPoint{};
  const double s = pxView ? pxView->currentScaleFactor() : 1.0;
  // View to graph units: with origin 20 and scale 2, x = 120 and width 60 become 50 and 30.
  // Without a view the values stay as they are.
  selectionRectCtx = PlexaRect{(r.x - origin.x) / s, (r.y - origin.y) / s, r.width / s,
                               r.height / s};
  // Type 1 is painted wholly inside its rectangle and needs no margin.
  if (pxView)
    pxView->setNeedsDisplayInRect(t == 1 ? r : grown(r, 4));
}

// Cursor rectangles are suppressed during a drag, so they have to be asked for again once it ends.
void PlexaSelection::finishSelection() {
  selectionOngoing = false;
  if (pxView)
    pxView->invalidateCursorRects();
}

bool PlexaSelection::hasSelectedArea() const { return !selectionOngoing && selectionType == 2; }

// The flag also selects the coordinate system: false returns the view rectangle unrounded, true
// returns whole graph units.
PlexaRect PlexaSelection::selectedArea(bool integral) const {
  if (!integral)
    return selectionRectScreen;
  const PlexaRect &c = selectionRectCtx;
  // The edges are rounded, not the width: x = 1.4 and width 2.2 reach 3.6, giving 1 to 4 and a
  // width of 3. Each side is at least 1.
  const double x = std::rint(c.x), y = std::rint(c.y);
  return PlexaRect{x, y, std::fmax(1.0, std::rint(c.x + c.width) - x),
                   std::fmax(1.0, std::rint(c.y + c.height) - y)};
}

// Keeps a span inside 0 to extent without resizing it. For an extent of 100, a size of 120 is
// centred at -10, a size of 20 at 90 moves back to 80, and a negative start becomes 0.
static double constrain_axis(double g, double size, double extent) {
  if (size >= extent)
    return (extent - size) * 0.5;
  if (g >= extent - size)
    return extent - size;
  return g > 0 ? g : 0;
}

// Takes and returns view coordinates. The limits are applied in graph units, so the rectangle is
// converted, moved and converted back; without a view or graph it is returned unchanged.
PlexaRect PlexaSelection::constrainToVisibleArea(const PlexaRect &r) {
  plexa_context *c = ctx();
  if (!pxView || !c)
    return r;
  const PlexaPoint o = pxView->currentGraphOrigin();
  const double s = pxView->currentScaleFactor();
  const double gx = (r.x - o.x) / s, gy = (r.y - o.y) / s, gw = r.width / s, gh = r.height / s;
  const double nx = constrain_axis(gx, gw, c->graph_width + 1.0);
  const double ny = constrain_axis(gy, gh, c->graph_height + 1.0);
  return PlexaRect{std::rint(nx * s) + o.x, std::rint(ny * s) + o.y, std::rint(s * gw),
                   std::rint(s * gh)};
}

// Moves the view rectangle alone and leaves selectionRectCtx, which fits a shift of the graph's
// origin in the view: the same part of the graph stays selected.
void PlexaSelection::applyScreenDelta(double dx, double dy) {
  if (selectionType == 0)
    return;
  selectionRectScreen.x += dx;
  selectionRectScreen.y += dy;
  if (pxView)
    pxView->invalidateCursorRects();
}

// Rebuilds the view rectangle from the graph one, so repeated scale changes do not add up their
// rounding.
void PlexaSelection::applyScreenScale(float s, PlexaPoint o) {
  if (selectionType == 0)
    return;
  const PlexaRect &c = selectionRectCtx;
  const double x0 = std::rint(s * c.x), y0 = std::rint(s * c.y);
  // The far side is taken from the last unit inside, then one is added: x = 10 and width 5 at
  // scale 2 give 20 to 28, a width of 9.
  selectionRectScreen = PlexaRect{x0 + o.x, y0 + o.y, std::rint(s * (c.x + c.width - 1)) - x0 + 1,
                                  std::rint(s * (c.y + c.height - 1)) - y0 + 1};
  if (pxView)
    pxView->invalidateCursorRects();
}

// --- Cursor rectangles ---------------------------------------------------------

static PlexaRect span(double p, double q, double r, double s) {
  // Corners are inclusive: from 10 to 14 is 5 wide, and an end one below its start gives width 0.
  return PlexaRect{p, q, r - p + 1, s - q + 1};
}

static PlexaRect intersection(const PlexaRect &a, const PlexaRect &b) {
  const double x0 = std::fmax(a.x, b.x), y0 = std::fmax(a.y, b.y);
  const double x1 = std::fmin(a.maxX(), b.maxX()), y1 = std::fmin(a.maxY(), b.maxY());
  // Rectangles that merely touch share no area and give an empty result.
  if (x1 <= x0 || y1 <= y0)
    return PlexaRect{};
  return PlexaRect{x0, y0, x1 - x0, y1 - y0};
}

void PlexaSelection::addCursorRectsForVisibleRect(const PlexaRect &v) {
  // Cleared before the test, so that a removed or unfinished selection leaves no old cursor areas
  // behind.
  cursor_rects.clear();
  if (selectionType != 2 || selectionOngoing)
    return;
  const PlexaRect &sr = selectionRectScreen;
  const double L = sr.x, R = sr.x + sr.width - 1, T = sr.y, B = sr.y + sr.height - 1;
  double a, b, c, d;
  // Above 20 the corner zones reach 10 inward: L = 100 and width 50 give a = 110 and b = 139.
  // Otherwise they meet in the middle: with width 11, a = 105 and b = 106, so they neither overlap
  // nor leave a gap.
  if (sr.width > 20) {
    a = L + 10;
    b = R - 10;
  } else {
    a = std::floor((L + R) / 2);
    b = a + 1;
  }
  if (sr.height > 20) {
    c = T + 10;
    d = B - 10;
  } else {
    c = std::floor((T + B) / 2);
    d = c + 1;
  }
  // Four corner zones, which also reach 10 outside the rectangle, then the inside in three pieces
  // that leave the corners out. In a narrow rectangle the middle piece is b - a - 1 = 0 wide.
  const PlexaCursorRect candidates[] = {
      {span(L - 10, T - 10, a, c), PLEXA_CURSOR_OL},
      {span(b, T - 10, R + 10, c), PLEXA_CURSOR_OR},
      {span(L - 10, d, a, B + 10), PLEXA_CURSOR_UL},
      {span(b, d, R + 10, B + 10), PLEXA_CURSOR_UR},
      {span(L, c + 1, a, d - 1), PLEXA_CURSOR_MOVE},
      {span(a + 1, T, b - 1, B), PLEXA_CURSOR_MOVE},
      {span(b, c + 1, R, d - 1), PLEXA_CURSOR_MOVE},
  };
  for (const PlexaCursorRect &k : candidates) {
    if (k.rect.isEmpty())
      continue;
    const PlexaRect in = plexa_integral_rect(intersection(k.rect, v));
    if (!in.isEmpty())
      cursor_rects.push_back({in, k.cursor});
  }
}

int PlexaSelection::cursorAt(PlexaPoint p) const {
  // Later rectangles win where they overlap, as rectangles added later do.
  int found = PLEXA_CURSOR_NONE;
  for (const PlexaCursorRect &k : cursor_rects)
    if (k.rect.contains(p))
      found = k.cursor;
  return found;
}

// --- Overlay -------------------------------------------------------------------

void PlexaSelection::drawRect(const PlexaRect &, cairo_t *cr, PlexaPoint origin,
                              render_state &st) {
  plexa_context *c = ctx();
  // The edge's pieces belong to the layout: only a finished layout on show
  // has them (a relayout frees and rebuilds them).
  const bool layout_shown = c && c->layout_done && pxView && pxView->displayMode() == 1;
  if (layout_shown && selectionEdgesVisible && selection_edges &&
      plexa_vedata_size(selection_edges) > 0) {
    // Not null for lack of edges, since the size test above has ruled out an empty list.
    plexa_edge_data *d = selectedEdgeData();
    const float scale = pxView->currentScaleFactor();
    cairo_save(cr);
    cairo_translate(cr, origin.x, origin.y);
    cairo_output out(cr);
    render_output *saved_out = st.out;
    // The state is borrowed from the caller: its output and shadow are put back below, before the
    // local output ends.
    st.out = &out;
    const float *saved_shadow = st.shadow_rgba;
    st.shadow_rgba = render_current_shadow();
    // The edge is drawn twice. Only this first pass uses the application's shadow colour; the
    // second goes over it with the caller's.
    render_highlighted_edge(st, d->source_node, d->start_segment, scale, 3.1415927f, 256, 0, 1, c);
    st.shadow_rgba = saved_shadow;
    render_highlighted_edge(st, d->source_node, d->start_segment, scale, 2.0f, -1, 0, 0, c);
    st.out = saved_out;
    cairo_restore(cr);
  }
  if (selectionType == 0)
    return;
  const double x = selectionRectScreen.x, y = selectionRectScreen.y;
  const double w = selectionRectScreen.width, h = selectionRectScreen.height;
  cairo_save(cr);
  cairo_set_line_width(cr, 1.0);
  cairo_set_dash(cr, nullptr, 0, 0);
  if (selectionType == 1) {
    // Half a unit inward puts the line on whole pixels within the rectangle.
    cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    // Preserving keeps the path for the stroke that follows; a plain fill would clear it.
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_stroke(cr);
  } else {
    cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_stroke(cr);
    // A dark line just outside the white one keeps the border visible on light and dark graphs.
    cairo_rectangle(cr, x - 0.5, y - 0.5, w + 1, h + 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.9);
    cairo_stroke(cr);
    const PlexaSize bounds = pxView ? pxView->boundsSize() : PlexaSize{};
    const double W = bounds.width, H = bounds.height;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    // Four bands darken the surroundings. The first two span the full width and the side ones only
    // y - 1 to y + h, so no area is darkened twice. Each test drops a band that would have no
    // size.
    if (y - 1 > 0)
      cairo_rectangle(cr, 0, 0, W, y - 1);
    if (H - (y + h) > 0)
      cairo_rectangle(cr, 0, y + h, W, H - (y + h));
    if (x - 1 > 0)
      cairo_rectangle(cr, 0, y - 1, x - 1, h + 1);
    if (W - (x + w) > 0)
      cairo_rectangle(cr, x + w, y - 1, W - (x + w), h + 1);
    cairo_fill(cr);
    cairo_surface_t *handle = pxView ? pxView->resizeImage() : nullptr;
    // Only type 2 gets corner handles, and only when both sides exceed 9.
    if (selectionType == 2 && w > 9 && h > 9 && handle) {
      // The points name the handle's lower left corner, as on a flipped view.
      const double ih = cairo_image_surface_get_height(handle);
      const double corners[4][2] = {
          {x - 4, y + 5}, {x + w - 5, y + 5}, {x - 4, y + h + 4}, {x + w - 5, y + h + 4}};
      for (const auto &p : corners) {
        // Cairo places an image by its upper left corner, hence the subtraction: with a height of
        // 9 the first handle starts at (x - 4, y - 4).
        cairo_set_source_surface(cr, handle, p[0], p[1] - ih);
        cairo_paint(cr);
      }
    }
  }
  cairo_restore(cr);
}

// Matches the selection_overlay callback of render_view_fields; data has to be the PlexaSelection
// itself.
void plexa_selection_overlay(void *data, cairo_t *cr, const render_rect &r, double origin_x,
                             double origin_y, render_state &st) {
  static_cast<PlexaSelection *>(data)->drawRect(PlexaRect{r.x, r.y, r.width, r.height}, cr,
                                                PlexaPoint{origin_x, origin_y}, st);
}

// --- Selected edges ------------------------------------------------------------

void PlexaSelection::setSelectionEdges(plexa_vedata_t_t *edges) {
  // Takes over the list and frees the previous one, so the caller must not delete it. Passing the
  // same list again keeps it and the current index, and only renews the highlight.
  if (edges != selection_edges) {
    redraw();
    selectionEdgeIndex = 0;
    plexa_vedata_delete(selection_edges);
  }
  selection_edges = edges;
  highlightFollowEdgeSource();
}

void PlexaSelection::highlightFollowEdgeSource() {
  plexa_context *c = ctx();
  if (!c)
    return;
  // Clearing first leaves the chosen end of the current edge as the one highlighted node, or none
  // without an edge. Any earlier highlight is lost.
  plexa_clear_highlight(0, c);
  if (plexa_edge_data *d = selectedEdgeData())
    plexa_highlight_node(d->near_factor >= 0 ? d->source_node : d->target_node, c);
}

// Ignores selectionEdgesVisible, unlike selectedEdge(). The index has to lie inside the list: a
// new list resets it to 0, rotation wraps it and setEdgeSelectionIndex() checks it.
plexa_edge_data *PlexaSelection::selectedEdgeData() const {
  if (!selection_edges || plexa_vedata_size(selection_edges) == 0)
    return nullptr;
  return plexa_vedata_get_ptr(selection_edges, selectionEdgeIndex);
}

plexa_edge *PlexaSelection::selectedEdge() const {
  if (!selectionEdgesVisible)
    return nullptr;
  plexa_edge_data *d = selectedEdgeData();
  return d ? d->start_segment : nullptr;
}

bool PlexaSelection::hasSelectedEdge() const {
  return selectionEdgesVisible && !selectionOngoing && selection_edges &&
         plexa_vedata_size(selection_edges) >= 1;
}

bool PlexaSelection::rotateSelectionEdges(bool forward) {
  const int n = selection_edges ? plexa_vedata_size(selection_edges) : 0;
  if (n < 2)
    return false;
  // Adding n - 1 steps back without going negative: from index 0 of 3 it gives 2.
  selectionEdgeIndex = forward ? (selectionEdgeIndex + 1) % n : (selectionEdgeIndex + n - 1) % n;
  highlightFollowEdgeSource();
  redraw();
  return true;
}

bool PlexaSelection::setEdgeSelectionIndex(int index) {
  const int n = selection_edges ? plexa_vedata_size(selection_edges) : 0;
  // An index out of range changes nothing, and so does any index without a list.
  if (index < 0 || index >= n)
    return false;
  selectionEdgeIndex = index;
  highlightFollowEdgeSource();
  redraw();
  return true;
}

// --- Sets ----------------------------------------------------------------------

bool PlexaSelection::unsetSelection() {
  // Both flags are read before the calls below clear what they describe.
  const bool had_rect = selectionType != 0;
  const bool had_edges = selection_edges && plexa_vedata_size(selection_edges) > 0;
  setSelectionRectangle(PlexaRect{}, 0);
  // Also clears the node highlight, through highlightFollowEdgeSource(); the return value does not
  // report that.
  setSelectionEdges(nullptr);
  bool had_nodes = false;
  if (plexa_context *c = ctx()) {
    had_nodes = plexa_clear_selection(0, c) != 0;
    if (had_nodes)
      redraw();
  }
  // Removing the rectangle does not refresh the cursor areas by itself; this call does.
  finishSelection();
  return had_rect || had_edges || had_nodes;
}

bool PlexaSelection::unsetHighlight() {
  plexa_context *c = ctx();
  if (!c || !plexa_clear_highlight(0, c))
    return false;
  redraw();
  return true;
}

bool PlexaSelection::hasHighlightedNode() {
  plexa_context *c = ctx();
  return c && plexa_map_size(c->highlight) > 0;
}

plexa_node *PlexaSelection::singleHighlightedNode() {
  plexa_context *c = ctx();
  if (!c || plexa_map_size(c->highlight) != 1)
    return nullptr;
  // The map's keys are the node pointers themselves.
  return static_cast<plexa_node *>(plexa_map_first_key(c->highlight));
}

bool PlexaSelection::hasSingleHighlightedNode() { return singleHighlightedNode() != nullptr; }

bool PlexaSelection::hideSelectedNodesAndEdges() {
  plexa_context *c = ctx();
  int changed = 0;
  if (c) {
    // Each set is saved before it is cleared, as afterwards there would be nothing to save. A set
    // left from an earlier call is freed first.
    plexa_vnode_tp_delete(hidden_s);
    hidden_s = plexa_selected_nodes(c);
    changed += plexa_clear_selection(0, c);
    plexa_vnode_tp_delete(hidden_h);
    hidden_h = plexa_highlighted_nodes(c);
    changed += plexa_clear_highlight(0, c);
  }
  // Edges are not put aside like the nodes: the list stays, and the flag alone hides it. Its size
  // still counts as a change, so a list with edges gives true.
  selectionEdgesVisible = false;
  changed += selection_edges ? plexa_vedata_size(selection_edges) : 0;
  if (changed >= 1) {
    redraw();
    return true;
  }
  return false;
}

bool PlexaSelection::showSelectedNodesAndEdges() {
  plexa_context *c = ctx();
  int changed = 0;
  // Without a graph the saved sets are kept for a later call. Once applied they are freed and set
  // to null, so that neither another call nor the destructor uses them again.
  if (c && hidden_s) {
    changed += plexa_toggle_selection_sets(nullptr, hidden_s, nullptr, c);
    plexa_vnode_tp_delete(hidden_s);
    hidden_s = nullptr;
  }
  if (c && hidden_h) {
    changed += plexa_highlight_nodes(hidden_h, c);
    plexa_vnode_tp_delete(hidden_h);
    hidden_h = nullptr;
  }
  selectionEdgesVisible = true;
  changed += selection_edges ? plexa_vedata_size(selection_edges) : 0;
  if (changed >= 1) {
    redraw();
    return true;
  }
  return false;
}
