#pragma once
// The text pick's test of labels drawn with a font: whether a point lies on
// a glyph of the label, laid out as it is drawn.

struct plexa_context;
struct plexa_text_pick_result;

// The pick callback: label and font as the pick hands them, (x, y) relative
// to the label's origin in label units. The label is laid out through the
// context's label cache in the mode it is drawn in (centred for an edge label,
// the node's text mode for a node label; the pick has set the record's node
// or edge). On a hit the record's distance becomes 1 and its index the number
// of characters (code points) before the glyph; answers 1. Otherwise 0.
int glyph_hit_test(const char *label, const char *font, float x, float y,
                   plexa_text_pick_result *record, plexa_context *ctx);
