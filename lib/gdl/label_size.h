#pragma once
// Label measuring on the fixed character cell, for labels that name no font:
// 8 units a character (combining marks none), tabs to the next multiple of 64
// units, 16 units a line. The drawing code of the viewer and the exporters
// uses the line lengths in columns to place lines drawn with the stroke font.
//
// Label markup: UTF-8 text in which a form feed (0x0C) starts an escape:
// followed by a style letter ('n', 'N', 'u', 'b', 'B', 'I') or by '-' (a
// horizontal rule) it is two bytes long; followed by a two-byte UTF-8
// character (a colour index) three bytes; followed by anything else (two
// three-byte characters, an RGB colour) seven bytes. Every reader of the
// markup stops at the terminating NUL: an escape or a UTF-8 sequence that the
// NUL cuts short ends the text.
//
// Pure functions of their arguments, safe on any thread; no allocation beyond
// what plexa_label_line_lengths appends to the caller's vector.

#include "vakta/vector.h"

constexpr char plexa_label_escape_char = '\f';
constexpr char plexa_label_rule_letter = '-';

// Writes the width and height of the label (NULL reads as empty) on the fixed
// cell. Each horizontal rule ends a line and adds 14 units of height unless
// ignore_rules is non-zero. An empty label measures 0 by 16.
void plexa_label_size(const char *label, int *width, int *height, int ignore_rules);

// Appends the length in columns of every line of the label to lengths (a tab
// moves to the next multiple of 8 columns; line feeds and rules end lines) and
// answers the greatest. An empty label appends 0 and answers 0.
int plexa_label_line_lengths(const char *label, plexa_vector_int_t *lengths);

// --- Markup reading shared by the label functions ---------------------------

// True for the letters that make a two-byte style escape.
bool plexa_label_is_style_letter(char c);

// Length in bytes of the escape whose form feed is at p: 2 (style or rule), 3
// (colour index) or 7 (RGB colour); 0 when the terminating NUL comes first.
int plexa_label_escape_length(const char *p);

// Decodes the character that starts at p (a byte other than NUL): a lead byte
// of a two-, three- or four-byte sequence takes that many bytes, continuation
// bytes giving their low six bits unchecked; any other byte is the code point
// of its own value. Writes the code point and answers the bytes used, or 0
// when the terminating NUL cuts the sequence short.
int plexa_label_decode_char(const char *p, int *code_point);
