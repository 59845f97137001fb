// Orientation transforms: the maps of nodes, points and direction codes,
// and the drawings of orientations 1 to 5 as exact transforms of the
// top-to-bottom drawing of the same graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/orientation.h"
#include "lib/layout/coord_fixture.h"
#include "lib/layout/coord_runs.h"

using coord_test::level_graph;

namespace {

TEST(OrientationTransforms, DirectionCodesFollowTheTable) {
  const int mirror[9] = {0, 4, 5, 6, 1, 2, 3, 7, 8};
  const int transpose[9] = {0, 8, 6, 3, 7, 5, 2, 4, 1};
  const int rotate90[9] = {0, 8, 3, 6, 7, 2, 5, 1, 4};
  const int rotate180[9] = {0, 4, 6, 5, 1, 3, 2, 8, 7};
  for (int code = 0; code <= 8; code++) {
    EXPECT_EQ(plexa_transform_direction(code, 0), mirror[code]);
    EXPECT_EQ(plexa_transform_direction(code, 1), transpose[code]);
    EXPECT_EQ(plexa_transform_direction(code, 2), rotate90[code]);
    EXPECT_EQ(plexa_transform_direction(code, 3), rotate180[code]);
  }
  EXPECT_EQ(plexa_transform_direction(9, 1), 9);
}

struct two_levels {
  level_graph lg{2};
  plexa_node *a, *b;
  plexa_edge *e;
  two_levels() {
    a = lg.node(0, 40, 20);
    b = lg.node(1, 30, 10);
    e = lg.edge(a, b);
    lg.finish();
    a->x_loc = 10;
    a->y_loc = 5;
    b->x_loc = 60;
    b->y_loc = 100;
    e->start_x_loc = e->bend_top_x_loc = 30;
    e->start_y_loc = e->bend_top_y_loc = 25;
    e->end_x_loc = e->bend_bot_x_loc = 75;
    e->end_y_loc = e->bend_bot_y_loc = 100;
    e->orientation[0] = PLEXA_DIR_UP_LEFT;
    e->orientation[1] = PLEXA_DIR_DOWN;
  }
};

TEST(OrientationTransforms, NodesAndPointsOfEveryCode) {
  // H = bottom of the last level + ybase = 110 + 5; W = rightmost right edge
  // of every level + xbase = 90 + 5.
  struct row {
    int orientation;
    int ax, ay, aw, ah; // node a afterwards
    int sx, sy;         // the edge's start
    int end_code, start_code;
  } rows[] = {
      {0, 10, 5, 40, 20, 30, 25, PLEXA_DIR_UP_LEFT, PLEXA_DIR_DOWN},
      {1, 10, 115 - 5 - 20, 40, 20, 30, 115 - 25, PLEXA_DIR_DOWN_LEFT, PLEXA_DIR_UP},
      {2, 5, 10, 20, 40, 25, 30, PLEXA_DIR_UP_LEFT, PLEXA_DIR_RIGHT},
      {3, 115 - 5 - 20, 10, 20, 40, 115 - 25, 30, PLEXA_DIR_UP_RIGHT, PLEXA_DIR_LEFT},
      {4, 5, 95 - 10 - 40, 20, 40, 25, 95 - 30, PLEXA_DIR_DOWN_LEFT, PLEXA_DIR_RIGHT},
      {5, 95 - 10 - 40, 115 - 5 - 20, 40, 20, 95 - 30, 115 - 25, PLEXA_DIR_DOWN_RIGHT, PLEXA_DIR_UP},
  };
  for (const row &r : rows) {
    two_levels t;
    t.lg.g->orientation = r.orientation;
    plexa_orient_layout(t.lg.ctx);
    EXPECT_EQ(t.a->x_loc, r.ax) << r.orientation;
    EXPECT_EQ(t.a->y_loc, r.ay) << r.orientation;
    EXPECT_EQ(t.a->width, r.aw) << r.orientation;
    EXPECT_EQ(t.a->height, r.ah) << r.orientation;
    EXPECT_EQ(t.e->start_x_loc, r.sx) << r.orientation;
    EXPECT_EQ(t.e->start_y_loc, r.sy) << r.orientation;
    EXPECT_EQ(t.e->orientation[0], r.end_code) << r.orientation;
    EXPECT_EQ(t.e->orientation[1], r.start_code) << r.orientation;
  }
}

TEST(OrientationTransforms, EmptyLevelsMirrorAboutYbase) {
  level_graph lg(1);
  plexa_node *a = lg.node(0, 10, 10);
  lg.finish();
  lg.ctx->levels[0].order = lg.ctx->levels[0].leaders = nullptr; // a stands in no level
  a->y_loc = 2;
  lg.g->orientation = PLEXA_ORIENT_BOTTOM_TO_TOP;
  plexa_orient_layout(lg.ctx);
  EXPECT_EQ(a->y_loc, 5 - 2 - 10);
}

// What one layout left: every node's box and every edge's four points, in
// list order (the same for two layouts of one text).
struct drawing {
  std::vector<std::vector<int>> boxes, points;
};

drawing draw(const std::string &gdl, std::string *failure) {
  drawing d;
  plexa_layout_test::loaded in(gdl);
  if (!in.ok) {
    *failure = "load failed";
    return d;
  }
  coord_test::stage_checks run;
  plexa_layout_observer observer{PLEXA_STAGE_EDGES, coord_test::check_all, &run};
  if (!plexa_layout_observed(in.ctx, &observer) || !run.failure.empty()) {
    *failure = run.failure.empty() ? "layout failed" : run.failure;
    return d;
  }
  for (plexa_node *list : {in.ctx->node_list, in.ctx->layout_nodes, in.ctx->dummy_nodes})
    for (plexa_node *n = list; n; n = n->next) {
      d.boxes.push_back({n->x_loc, n->y_loc, n->width, n->height});
      for (plexa_adjacency_edge *c = n->pred; c; c = c->next) {
        const plexa_edge *e = c->edge;
        d.points.push_back({e->start_x_loc, e->start_y_loc, e->bend_top_x_loc, e->bend_top_y_loc,
                            e->bend_bot_x_loc, e->bend_bot_y_loc, e->end_x_loc, e->end_y_loc});
      }
    }
  return d;
}

// The point (x, y) of the top-to-bottom drawing in the drawing of the
// orientation, with the extents H and W of the transforms.
void map_point(int orientation, int h, int w, int x, int y, int *ox, int *oy) {
  switch (orientation) {
  case 1: *ox = x, *oy = h - y; break;
  case 2: *ox = y, *oy = x; break;
  case 3: *ox = h - y, *oy = x; break;
  case 4: *ox = y, *oy = w - x; break;
  case 5: *ox = w - x, *oy = h - y; break;
  default: *ox = x, *oy = y; break;
  }
}

// Square nodes (the sideways orientations swap every node's width and
// height, so only square nodes lay out alike in every orientation), no
// labels, no anchors (they switch sideways graphs back to top to bottom).
TEST(OrientationTransforms, EveryOrientationIsTheExactTransformOfTopToBottom) {
  const plexa_gen::shape shapes[] = {plexa_gen::shape::dag, plexa_gen::shape::cyclic,
                                     plexa_gen::shape::tree};
  const char *const extras[] = {"", "manhattanedges: yes", "linearsegments: yes nodealignment: bottom"};
  for (plexa_gen::shape kind : shapes)
    for (const char *extra : extras) {
      plexa_gen::options o;
      o.kind = kind;
      o.seed = 7;
      o.nodes = 25;
      o.edges = 40;
      o.near_edges = true;
      const std::string text = coord_test::with_settings(
          plexa_gen::generator(o).text(), std::string("node.width: 30 node.height: 30 ") + extra);
      std::string failure;
      const drawing base = draw(text, &failure);
      ASSERT_EQ(failure, "") << extra;
      ASSERT_FALSE(base.boxes.empty());
      int top = 0, right = 0;
      for (int orientation = 1; orientation <= 5; orientation++) {
        static const char *const names[] = {"", "bottomtotop", "lefttoright", "righttoleft", "rotate 90",
                                            "rotate 180"};
        const drawing turned =
            draw(coord_test::with_settings(text, std::string("orientation: ") + names[orientation]), &failure);
        ASSERT_EQ(failure, "") << orientation << " " << extra;
        ASSERT_EQ(turned.boxes.size(), base.boxes.size());
        ASSERT_EQ(turned.points.size(), base.points.size());
        // The extents from the first node: H from a mirrored y, W from a
        // rotated x.
        const std::vector<int> &b0 = base.boxes[0], &t0 = turned.boxes[0];
        if (orientation == 1 || orientation == 5)
          top = t0[1] + b0[1] + b0[3];
        if (orientation == 3)
          top = t0[0] + b0[1] + b0[3];
        if (orientation == 4)
          right = t0[1] + b0[0] + b0[2];
        if (orientation == 5)
          right = t0[0] + b0[0] + b0[2];
        for (size_t i = 0; i < base.boxes.size(); i++) {
          const std::vector<int> &b = base.boxes[i];
          int x0, y0, x1, y1;
          map_point(orientation, top, right, b[0], b[1], &x0, &y0);
          map_point(orientation, top, right, b[0] + b[2], b[1] + b[3], &x1, &y1);
          const std::vector<int> want = {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
          ASSERT_EQ(turned.boxes[i], want) << "node " << i << " orientation " << orientation << " " << extra;
        }
        for (size_t i = 0; i < base.points.size(); i++) {
          std::vector<int> want(8);
          for (int k = 0; k < 8; k += 2)
            map_point(orientation, top, right, base.points[i][k], base.points[i][k + 1], &want[k], &want[k + 1]);
          ASSERT_EQ(turned.points[i], want) << "edge " << i << " orientation " << orientation << " " << extra;
        }
      }
    }
}

} // namespace
