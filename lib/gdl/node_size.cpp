// Node sizing and the placement of label and icon inside the node.

#include "gdl/node_size.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "gdl/context.h"
#include "gdl/records.h"
#include "gdl/services.h"
#include "vakta/format.h"

namespace {

constexpr double kSqrt2 = 1.4142135624;
constexpr int kDefaultMargin = 3;
// Roundness up to which a rounded box is measured like a box (its label may
// have horizontal rules across the full width).
constexpr int kBoxLikeRoundness = 7;

enum class Group { kBox, kPointed, kOval, kSlanted };

Group group_of(int kind) {
  switch (kind) {
  case PLEXA_SHAPE_RHOMB:
  case PLEXA_SHAPE_TRIANGLE:
    return Group::kPointed;
  case PLEXA_SHAPE_CIRCLE:
  case PLEXA_SHAPE_ELLIPSE:
    return Group::kOval;
  case PLEXA_SHAPE_HEXAGON:
  case PLEXA_SHAPE_TRAPEZE:
  case PLEXA_SHAPE_UPTRAPEZE:
  case PLEXA_SHAPE_LPARALLELOGRAM:
  case PLEXA_SHAPE_RPARALLELOGRAM:
    return Group::kSlanted;
  default:
    return Group::kBox; // box, rbox, and a kind that was never set
  }
}

bool is_sideways(int orientation) {
  return orientation == PLEXA_ORIENT_LEFT_TO_RIGHT || orientation == PLEXA_ORIENT_RIGHT_TO_LEFT ||
         orientation == PLEXA_ORIENT_ROTATE_90;
}

int64_t clamp_size(int64_t v) { return std::clamp<int64_t>(v, 0, plexa_node_size_max); }
int clamp_size(double v) {
  return static_cast<int>(std::clamp(std::trunc(v), 0.0, double(plexa_node_size_max)));
}

// The content size c under the size rule of the attribute value a.
int64_t apply_size_rule(int64_t c, int a) {
  const unsigned tag = static_cast<uint32_t>(a) >> PLEXA_SIZE_RULE_SHIFT;
  const int64_t n = a & PLEXA_SIZE_VALUE_MASK;
  switch (tag) {
  case PLEXA_SIZE_RULE_EXACT:
    return n;
  case PLEXA_SIZE_RULE_MIN:
    return std::max(c, n);
  case PLEXA_SIZE_RULE_MOD:
    return n > 0 ? n * ((c + n - 1) / n) : c;
  default:
    return c;
  }
}

// t(2p): twice the float inset, truncated toward zero, in double.
double twice(float p) { return std::trunc(2.0 * static_cast<double>(p)); }

bool usable_bitmap(const plexa_bitmap *b) { return b->width > 0 && b->height > 0; }

// Loads the bitmaps of the icon commands of the decoration that starts at
// index; a failed load is reported and tried again at the next sizing.
void load_decoration_icons(plexa_context *ctx, int index) {
  if (index < 0 || ctx->decorations == nullptr)
    return;
  for (int i = index;; ++i) {
    plexa_deco_cmd *cmd = plexa_vdecocmd_get_ptr(ctx->decorations, i);
    if (cmd == nullptr || cmd->code == PLEXA_DECO_END)
      return;
    if (cmd->code != PLEXA_DECO_ICON_RECT || cmd->param[5].bitmap != nullptr)
      continue;
    const char *file = cmd->param[4].text;
    plexa_bitmap *bitmap = load_bitmap_for_file(ctx, file);
    if (bitmap == nullptr)
      report_message(ctx, PLEXA_MSG_ERROR, -1, "Cannot load icon '%.42s'.", file);
    else if (usable_bitmap(bitmap))
      cmd->param[5].bitmap = bitmap;
    else
      report_message(ctx, PLEXA_MSG_WARNING, -1, "Illegal size of icon '%.42s'.", file);
  }
}

void load_node_icon(plexa_context *ctx, plexa_node_attrib *attr) {
  if (attr->icon == nullptr || attr->icon_bitmap != nullptr)
    return;
  plexa_bitmap *bitmap = load_bitmap_for_file(ctx, attr->icon);
  if (bitmap == nullptr) {
    report_message(ctx, PLEXA_MSG_ERROR, -1, "Cannot load icon '%.42s'.", attr->icon);
    attr->icon = nullptr;
  } else if (!usable_bitmap(bitmap)) {
    report_message(ctx, PLEXA_MSG_WARNING, -1, "Illegal size of icon '%.42s'.", attr->icon);
    attr->icon = nullptr;
    attr->icon_bitmap = nullptr;
  } else {
    attr->icon_bitmap = bitmap;
  }
}

struct Insets {
  float px = 0, py = 0;
};

// Insets of a node whose width and height were both given.
Insets given_insets(Group group, int b, int m, bool sideways) {
  Insets in;
  if (b <= 0)
    return in;
  const float half = static_cast<float>(b) / 2;
  const float inner = half + static_cast<float>(m);
  switch (group) {
  case Group::kBox:
  case Group::kPointed:
    in.px = in.py = inner;
    break;
  case Group::kOval:
    in.px = in.py = static_cast<float>(inner * kSqrt2);
    break;
  case Group::kSlanted:
    in.px = sideways ? inner : half;
    in.py = sideways ? half : inner;
    break;
  }
  return in;
}

// Size from the content and insets; the computed width and height may be
// used only in part (where the text gave the other one).
Insets computed_size(Group group, int kind, int b, int m, float s, int64_t cw2, int64_t ch2,
                     bool sideways, int *w, int *h) {
  Insets in;
  const float half = static_cast<float>(b) / 2;
  const float inner = half + static_cast<float>(m);
  switch (group) {
  case Group::kBox: {
    const float p = (static_cast<float>(b) + static_cast<float>(m)) * s;
    *w = clamp_size(double(cw2) + twice(p));
    *h = clamp_size(double(ch2) + twice(p));
    in.px = in.py = p;
    break;
  }
  case Group::kPointed: {
    const float p = inner * s;
    *w = clamp_size(2.0 * double(cw2) + twice(p));
    *h = clamp_size(2.0 * double(ch2) + twice(p));
    in.px = in.py = p;
    break;
  }
  case Group::kOval: {
    const float p = static_cast<float>(inner * s * kSqrt2);
    *w = clamp_size(double(cw2) * kSqrt2 + twice(p));
    *h = clamp_size(twice(p) + double(ch2) * kSqrt2);
    if (kind == PLEXA_SHAPE_CIRCLE)
      *w = *h = std::max(*w, *h);
    in.px = in.py = p;
    break;
  }
  case Group::kSlanted: {
    const float a = half * s;
    const float c = inner * s;
    if (sideways) {
      *w = clamp_size(double(cw2) + twice(c));
      *h = clamp_size(2.0 * double(ch2) + twice(a));
      in.px = c;
      in.py = a;
    } else {
      *w = clamp_size(2.0 * double(cw2) + twice(a));
      *h = clamp_size(double(ch2) + twice(c));
      in.px = a;
      in.py = c;
    }
    break;
  }
  }
  return in;
}

// A rounded box keeps a radius that fits; without one it is a box, and a
// square that its radius fills is a circle.
void settle_rounded_box(plexa_node *node) {
  if (node->shape.kind != PLEXA_SHAPE_RBOX)
    return;
  int r = std::min(std::min(node->width, node->height) / 2, int(node->shape.roundness));
  if (r < 0)
    r = 0;
  node->shape.roundness = static_cast<uint16_t>(r);
  if (r == 0)
    node->shape.kind = PLEXA_SHAPE_BOX;
  else if (node->width == node->height && node->width <= 2 * r)
    node->shape.kind = PLEXA_SHAPE_CIRCLE;
}

// Offset of the label's top-left corner in a node of W' x H' label units.
void place_label(plexa_node *node, int orientation, float wl, float hl, float lw, float lh,
                 Insets in) {
  const int kind = node->shape.kind;
  const Group group = group_of(kind);
  const bool triangle = kind == PLEXA_SHAPE_TRIANGLE;
  const bool sideways = is_sideways(orientation);
  const float cx = wl / 2 - lw / 2;
  const float cy = hl / 2 - lh / 2;
  const float px = in.px, py = in.py;
  // Triangles by where their apex points: up (0), down (1, 5), left (2, 4),
  // right (3 and any other).
  enum { kUp, kDown, kLeft, kRight } apex;
  if (orientation == PLEXA_ORIENT_TOP_TO_BOTTOM)
    apex = kUp;
  else if (orientation == PLEXA_ORIENT_BOTTOM_TO_TOP || orientation == PLEXA_ORIENT_ROTATE_180)
    apex = kDown;
  else if (orientation == PLEXA_ORIENT_LEFT_TO_RIGHT || orientation == PLEXA_ORIENT_ROTATE_90)
    apex = kLeft;
  else
    apex = kRight;

  float x = cx, y = cy;
  if (node->text_mode == PLEXA_TEXT_LEFT) {
    if (triangle) {
      switch (apex) {
      case kUp:
        x = wl / 4;
        y = 3 * hl / 4 - lh / 2 - py;
        break;
      case kDown:
        x = wl / 4;
        y = hl / 4 - lh / 2 + py;
        break;
      case kLeft:
        x = wl / 2 - px;
        break;
      case kRight:
        x = px;
        break;
      }
    } else if (group == Group::kBox || (group == Group::kSlanted && sideways)) {
      x = px;
    } else {
      x = wl / 4; // rhomb, ovals, upright slanted shapes
    }
  } else if (node->text_mode == PLEXA_TEXT_RIGHT) {
    if (triangle) {
      switch (apex) {
      case kUp:
        x = 3 * wl / 4 - lw;
        y = 3 * hl / 4 - lh / 2 - py;
        break;
      case kDown:
        x = 3 * wl / 4 - lw;
        y = hl / 4 - lh / 2 + py;
        break;
      case kLeft:
        x = wl - px - lw;
        break;
      case kRight:
        x = wl / 2 + px - lw;
        break;
      }
    } else if (group == Group::kBox || (group == Group::kSlanted && sideways)) {
      x = wl - px - lw;
    } else {
      x = 3 * wl / 4 - lw;
    }
  } else if (triangle) { // centred and centre-left
    switch (apex) {
    case kUp:
      y = hl - py - lh;
      break;
    case kDown:
      y = py;
      break;
    case kLeft:
      x = wl - px - lw;
      break;
    case kRight:
      x = px;
      break;
    }
  }
  node->x_label_offset = x;
  node->y_label_offset = y;
}

} // namespace

void plexa_node_size(plexa_node *node, plexa_context *ctx) {
  plexa_node_attrib *attr = node->node_attributes;
  const int orientation = ctx->top_graph != nullptr ? ctx->top_graph->orientation : 0;
  const bool sideways = is_sideways(orientation);

  // 1, 2: icons.
  if (attr != nullptr) {
    load_node_icon(ctx, attr);
    load_decoration_icons(ctx, attr->decoration);
  }
  if (node->graph_attributes != nullptr)
    load_decoration_icons(ctx, node->graph_attributes->decoration);

  // 3: the label, measured unscaled by the application.
  const int kind = node->shape.kind;
  int lw = 0, lh = 0;
  if (attr != nullptr && attr->label != nullptr) {
    const bool box_like = kind == PLEXA_SHAPE_BOX ||
                          (kind == PLEXA_SHAPE_RBOX && node->shape.roundness <= kBoxLikeRoundness);
    measure_label(ctx, attr->label, attr->font, &lw, &lh, box_like ? 0 : 1);
  }

  // 4, 5: margin, border and the content, which label and icon share.
  const int m = node->frame_width < 0 ? kDefaultMargin : node->frame_width;
  const int b = node->border_width;
  const plexa_bitmap *icon = attr != nullptr ? attr->icon_bitmap : nullptr;
  int64_t cw = lw, ch = lh;
  if (icon != nullptr) {
    cw = std::max<int64_t>(cw, icon->width);
    ch = std::max<int64_t>(ch, icon->height);
  }

  // 6: scaling. A stretch or shrink of 0 would divide by zero; it reads as 1.
  int st = attr != nullptr ? attr->stretch : 1;
  int sh = attr != nullptr ? attr->shrink : 1;
  if (st == 0)
    st = 1;
  if (sh == 0)
    sh = 1;
  const float s = static_cast<float>(st) / static_cast<float>(sh);
  // Large factors overflow 32 bits: the products are taken in 64 bits and
  // kept within the largest size.
  const int64_t cw2 = clamp_size(apply_size_rule(cw, node->width) * st / sh);
  const int64_t ch2 = clamp_size(apply_size_rule(ch, node->height) * st / sh);

  // 7: size and insets.
  const Group group = group_of(kind);
  Insets in;
  const bool given = node->width >= 0 && node->height >= 0;
  if (given) {
    in = given_insets(group, b, m, sideways);
  } else {
    int w = 0, h = 0;
    in = computed_size(group, kind, b, m, s, cw2, ch2, sideways, &w, &h);
    if (node->width < 0)
      node->width = w;
    if (node->height < 0)
      node->height = h;
  }

  // 8: the rounded box's radius.
  settle_rounded_box(node);

  // 9: label units.
  const float unscale = static_cast<float>(sh) / static_cast<float>(st);
  const float wl =
      static_cast<float>(node->width) * static_cast<float>(sh) / static_cast<float>(st);
  const float hl =
      static_cast<float>(node->height) * static_cast<float>(sh) / static_cast<float>(st);
  if (!given) {
    in.px *= unscale;
    in.py *= unscale;
  }

  // 10, 11: label and icon inside the node.
  place_label(node, orientation, wl, hl, static_cast<float>(lw), static_cast<float>(lh), in);
  if (icon != nullptr) {
    node->x_icon_offset = (wl - static_cast<float>(icon->width)) / 2;
    node->y_icon_offset = (hl - static_cast<float>(icon->height)) / 2;
  }
}

void plexa_count_degrees(plexa_context *ctx) {
  plexa_node *lists[] = {ctx->node_list, ctx->layout_nodes, ctx->dummy_nodes};
  for (plexa_node *list : lists) {
    for (plexa_node *n = list; n != nullptr; n = n->next) {
      int in = 0, out = 0;
      for (plexa_adjacency_edge *a = n->pred; a != nullptr; a = a->next)
        ++in;
      for (plexa_adjacency_edge *a = n->succ; a != nullptr; a = a->next)
        ++out;
      n->in_degree = in;
      n->out_degree = out;
      ctx->max_in_degree = std::max(ctx->max_in_degree, in);
      ctx->max_out_degree = std::max(ctx->max_out_degree, out);
    }
  }
}

void plexa_node_size_describe(plexa_node *node, plexa_context *ctx, plexa_vector_char_t *out) {
  plexa_node_size(node, ctx);
  const plexa_node_attrib *attr = node->node_attributes;
  const char *title = attr != nullptr && attr->title != nullptr ? attr->title : "?";
  plexa_vector_char_printf(out, "%s: width %d height %d label %.2f %.2f", title, node->width,
                           node->height, static_cast<double>(node->x_label_offset),
                           static_cast<double>(node->y_label_offset));
  if (attr != nullptr && attr->icon_bitmap != nullptr)
    plexa_vector_char_printf(out, " icon %.2f %.2f\n", static_cast<double>(node->x_icon_offset),
                             static_cast<double>(node->y_icon_offset));
  else
    plexa_vector_char_append_cstr(out, " icon -\n");
}

void plexa_node_sizes_describe(plexa_context *ctx, plexa_vector_char_t *out) {
  for (plexa_node *n = ctx->node_list; n != nullptr; n = n->next)
    plexa_node_size_describe(n, ctx, out);
  for (plexa_node *n = ctx->detached_subgraphs; n != nullptr; n = n->next)
    plexa_node_size_describe(n, ctx, out);
}
