#pragma once
// The built-in pen-stroke font, for every back end that draws labels without
// a text system: ISO Latin-1 (with the up and down tacks at 0x8E and 0x8F and
// the accents of the PostScript ISO Latin-1 vector at 0x90 to 0x9F) plus the
// euro sign, and a slanted copy for italic text.
//
// Glyph lookup as every drawing of stroke-font text does it: for a code point
// c the first step is plexa_stroke_font_index[c] when c <= 255 and
// plexa_special_glyph_index(c) otherwise; the steps are read from
// plexa_stroke_font (or plexa_stroke_font_slanted for italics) up to the end
// step, scaled and placed at the pen position, which then advances by 8 units.
// Lines are 16 units apart: the cell that plexa_label_size measures with.
//
// The tables are constant; the slanted copy is written once by
// plexa_init_stroke_font during library start-up and only read afterwards.

// One pen step. Code 'S' (83) lifts the pen and puts it at (x, y), starting a
// stroke; 'M' (77) draws a line from the pen to (x, y); 0 ends the glyph (x
// and y are 0). x runs 0 to 7 to the right, y 0 to 15 downwards; capitals
// stand between y 2 and the base line y 11, descenders reach y 15.
struct plexa_stroke_step {
  unsigned int code;
  float x;
  float y;
};

constexpr unsigned int plexa_stroke_move_code = 'S';
constexpr unsigned int plexa_stroke_line_code = 'M';
constexpr unsigned int plexa_stroke_end_code = 0;

constexpr int plexa_stroke_font_steps = 1949;
constexpr int plexa_stroke_font_glyphs = 202;

// Step 0 is the empty glyph, used for every character without strokes.
extern const plexa_stroke_step plexa_stroke_font[plexa_stroke_font_steps];
extern plexa_stroke_step plexa_stroke_font_slanted[plexa_stroke_font_steps];

// First step of the glyph of each character code 0 to 255 (0 = empty glyph).
extern const int plexa_stroke_font_index[256];

// First step of the glyph of U+22A4 (down tack), U+22A5 (up tack) or U+20AC
// (euro sign); 0, the empty glyph, for every other code point.
int plexa_special_glyph_index(int code_point);

// Fills plexa_stroke_font_slanted: end steps are copied, every other step
// keeps y and gets x = floor(x + (12 - y) * 0.25). Answers 1.
int plexa_init_stroke_font(void);
