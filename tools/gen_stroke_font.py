#!/usr/bin/env python3
"""Generates lib/gdl/stroke_font_data.inc, the library's built-in pen-stroke font.

The glyphs are drawn by hand below, on a cell 8 units wide and 16 high (x grows
to the right, y downwards) in whole and half units: capitals stand between y 2
and the base line y 11, lower case has its x-height at y 5, descenders reach
y 15, accents lie between y 1 and y 4 (the cedilla and the ogonek below the
base line, y 11 to 15). Accented letters are composed from their base letter
and an accent; over capitals the accents are drawn flatter, above y 2.

A glyph is written as strokes separated by '|', each stroke a run of points
"x,y": the first point lifts the pen there ('S'), every further point draws a
line to it ('M'); an end step (code 0) closes the glyph. Glyphs are laid out in
code order after the empty glyph at step 0; codes that share a glyph point at
its first step; the euro sign comes last and is reached only through the
special mapping, as are the two tacks (which codes 0x8E and 0x8F also hold).

Usage: tools/gen_stroke_font.py [OUTPUT]   (default lib/gdl/stroke_font_data.inc)
The build does not run this script; the generated table is committed.
"""

import os
import sys

# Layout the rest of the library and its renderers rely on.
TOTAL_STEPS = 1949
TOTAL_GLYPHS = 202
TOTAL_S = 415
TOTAL_M = 1332
UP_TACK_STEP = 810     # U+22A5, code 0x8E
DOWN_TACK_STEP = 815   # U+22A4, code 0x8F
EURO_STEP = 1934       # U+20AC, no index entry

# Codes that draw nothing (entry 0, the empty glyph).
EMPTY_CODES = set(range(0, 33)) | set(range(127, 142)) | {153, 156, 160}

# Codes that share the glyph of another code.
SHARED = {0xB4: 0x92, 0xAF: 0x95, 0xA8: 0x98, 0xB0: 0x9A, 0xB8: 0x9B}

GLYPHS = {
    # --- ASCII --------------------------------------------------------------
    0x21: "3.5,2 3.5,8 | 3.5,10.5 3.5,11",
    0x22: "2.5,2 2.5,4 | 4.5,2 4.5,4",
    0x23: "2.5,3 2,10 | 5,3 4.5,10 | 1,5 6,5 | 1,8 6,8",
    0x24: "6,4 5.5,3.5 4.5,3 2.5,3 1.5,3.5 1,4.5 1,5.5 1.5,6.5 5.5,7.5 6,8.5 6,9.5 5.5,10.5 4.5,11 2.5,11 1.5,10.5 | 3.5,1.5 3.5,3 | 3.5,11 3.5,12.5",
    0x25: "6,2 1,11 | 1.5,2 2.5,2 2.5,4 1.5,4 1.5,2 | 4.5,9 5.5,9 5.5,11 4.5,11 4.5,9",
    0x26: "6,11 2,5 2,3 3,2 4,2 5,3 5,4 1,8 1,10 2,11 4,11 6,8",
    0x27: "3.5,2 3.5,4",
    0x28: "5,1 4,2 3.5,3.5 3.5,9.5 4,11 5,12",
    0x29: "2,1 3,2 3.5,3.5 3.5,9.5 3,11 2,12",
    0x2A: "3.5,4 3.5,9 | 1.5,5 5.5,8 | 5.5,5 1.5,8",
    0x2B: "3.5,4 3.5,10 | 1,7 6,7",
    0x2C: "3.5,10 3.5,11.5 2.5,12.5",
    0x2D: "1,7 6,7",
    0x2E: "3.5,10.5 3.5,11",
    0x2F: "6,2 1,11",
    0x30: "2.5,2 4.5,2 5.5,2.5 6,3.5 6,9.5 5.5,10.5 4.5,11 2.5,11 1.5,10.5 1,9.5 1,3.5 1.5,2.5 2.5,2 | 6,3.5 1,9.5",
    0x31: "2,3.5 3.5,2 3.5,11 | 2,11 5,11",
    0x32: "1,3.5 1.5,2.5 2.5,2 4.5,2 5.5,2.5 6,3.5 6,5 5.5,6 1,11 6,11",
    0x33: "1.5,2.5 2.5,2 4.5,2 5.5,2.5 6,3.5 6,5 5,6.5 3,6.5 | 5,6.5 6,7.5 6,9.5 5.5,10.5 4.5,11 2.5,11 1.5,10.5 1,9.5",
    0x34: "5,11 5,2 1,8 6.5,8",
    0x35: "6,2 1.5,2 1,6 4.5,6 5.5,6.5 6,7.5 6,9.5 5.5,10.5 4.5,11 2.5,11 1.5,10.5 1,9.5",
    0x36: "5.5,2 3.5,2 2,3 1,5 1,9.5 1.5,10.5 2.5,11 4.5,11 5.5,10.5 6,9.5 6,7.5 5.5,6.5 4.5,6 2.5,6 1.5,6.5 1,7.5",
    0x37: "1,2 6,2 2.5,11",
    0x38: "2,6.5 1,5.5 1,3 2,2 5,2 6,3 6,5.5 5,6.5 2,6.5 1,7.5 1,10 2,11 5,11 6,10 6,7.5 5,6.5",
    0x39: "6,6 5.5,7 4.5,7.5 2.5,7.5 1.5,7 1,6 1,3.5 1.5,2.5 2.5,2 4.5,2 5.5,2.5 6,3.5 6,8 5,10 3.5,11 1.5,11",
    0x3A: "3.5,5 3.5,5.5 | 3.5,10.5 3.5,11",
    0x3B: "3.5,5 3.5,5.5 | 3.5,10 3.5,11.5 2.5,12.5",
    0x3C: "6,4 1,7 6,10",
    0x3D: "1,5.5 6,5.5 | 1,8.5 6,8.5",
    0x3E: "1,4 6,7 1,10",
    0x3F: "1,3.5 1.5,2.5 2.5,2 4.5,2 5.5,2.5 6,3.5 6,4.5 5.5,5.5 3.5,7 3.5,8 | 3.5,10.5 3.5,11",
    0x40: "5,9 5,6 3,6 2,7 2,8 3,9 6,9 6,3 5,2 2,2 1,3 1,10 2,11 6,11",
    0x41: "1,11 1,8 3,2 4,2 6,8 6,11 | 1,8 6,8",
    0x42: "1,2 1,11 | 1,2 4.5,2 5.5,2.5 6,3.5 6,5 5.5,6 4.5,6.5 1,6.5 | 4.5,6.5 5.5,7 6,8 6,9.5 5.5,10.5 4.5,11 1,11",
    0x43: "6,3.5 5.5,2.5 4.5,2 2.5,2 1.5,2.5 1,3.5 1,9.5 1.5,10.5 2.5,11 4.5,11 5.5,10.5 6,9.5",
    0x44: "1,2 1,11 | 1,2 3.5,2 5,2.5 6,4 6,9 5,10.5 3.5,11 1,11",
    0x45: "1,2 1,11 | 1,2 6,2 | 1,6.5 4.5,6.5 | 1,11 6,11",
    0x46: "1,2 1,11 | 1,2 6,2 | 1,6.5 4.5,6.5",
    0x47: "6,3.5 5.5,2.5 4.5,2 2.5,2 1.5,2.5 1,3.5 1,9.5 1.5,10.5 2.5,11 4.5,11 5.5,10.5 6,9.5 6,7 3.5,7",
    0x48: "1,2 1,11 | 6,2 6,11 | 1,6.5 6,6.5",
    0x49: "2,2 5,2 | 3.5,2 3.5,11 | 2,11 5,11",
    0x4A: "4,2 6,2 6,9.5 5.5,10.5 4.5,11 2.5,11 1.5,10.5 1,9.5 1,8.5",
    0x4B: "1,2 1,11 | 6,2 1,7.5 | 2.5,6 6,11",
    0x4C: "1,2 1,11 6,11",
    0x4D: "1,11 1,2 3.5,7 6,2 6,11",
    0x4E: "1,11 1,2 6,11 6,2",
    0x4F: "2.5,2 4.5,2 5.5,2.5 6,3.5 6,9.5 5.5,10.5 4.5,11 2.5,11 1.5,10.5 1,9.5 1,3.5 1.5,2.5 2.5,2",
    0x50: "1,2 1,11 | 1,2 4.5,2 5.5,2.5 6,3.5 6,5.5 5.5,6.5 4.5,7 1,7",
    0x51: "2.5,2 4.5,2 5.5,2.5 6,3.5 6,9.5 5.5,10.5 4.5,11 2.5,11 1.5,10.5 1,9.5 1,3.5 1.5,2.5 2.5,2 | 4,9 5.5,14",
    0x52: "1,2 1,11 | 1,2 4.5,2 5.5,2.5 6,3.5 6,5 5.5,6 4.5,6.5 1,6.5 | 3.5,6.5 6,11",
    0x53: "6,3.5 5.5,2.5 4.5,2 2.5,2 1.5,2.5 1,3.5 1,5 1.5,6 2.5,6.5 4.5,6.5 5.5,7 6,8 6,9.5 5.5,10.5 4.5,11 2.5,11 1.5,10.5 1,9.5",
    0x54: "1,2 6,2 | 3.5,2 3.5,11",
    0x55: "1,2 1,9.5 1.5,10.5 2.5,11 4.5,11 5.5,10.5 6,9.5 6,2",
    0x56: "1,2 3.5,11 6,2",
    0x57: "0.5,2 2,11 3.5,5 5,11 6.5,2",
    0x58: "1,2 6,11 | 6,2 1,11",
    0x59: "1,2 3.5,6.5 6,2 | 3.5,6.5 3.5,11",
    0x5A: "1,2 6,2 1,11 6,11",
    0x5B: "5,1 3,1 3,12 5,12",
    0x5C: "1,2 6,11",
    0x5D: "2,1 4,1 4,12 2,12",
    0x5E: "1.5,4.5 3.5,2 5.5,4.5",
    0x5F: "0,12 6,12",
    0x60: "2.5,2 4,3.5",
    0x61: "1.5,5 4.5,5 5.5,5.5 6,6.5 6,11 | 6,8 2.5,8 1,9 1,10 2,11 4.5,11 6,10",
    0x62: "1,2 1,11 4.5,11 5.5,10.5 6,9.5 6,6.5 5.5,5.5 4.5,5 1,5",
    0x63: "6,5.5 5.5,5 2.5,5 1.5,5.5 1,6.5 1,9.5 1.5,10.5 2.5,11 5.5,11 6,10.5",
    0x64: "6,2 6,11 2.5,11 1.5,10.5 1,9.5 1,6.5 1.5,5.5 2.5,5 6,5",
    0x65: "1,8 6,8 6,6.5 5.5,5.5 4.5,5 2.5,5 1.5,5.5 1,6.5 1,9.5 1.5,10.5 2.5,11 5.5,11",
    0x66: "6,2.5 5.5,2 4,2 3,3 3,11 | 1,5 5,5",
    0x67: "6,5 6,13.5 5.5,14.5 4.5,15 2,15 1,14.5 | 6,5 2.5,5 1.5,5.5 1,6.5 1,9.5 1.5,10.5 2.5,11 6,11",
    0x68: "1,2 1,11 | 1,6 2,5 4.5,5 5.5,5.5 6,6.5 6,11",
    0x69: "3.5,5 3.5,11 | 3.5,3 3.5,3.5",
    0x6A: "4.5,5 4.5,14 3.5,15 1.5,15 | 4.5,3 4.5,3.5",
    0x6B: "1,2 1,11 | 5.5,5 1,8.5 | 2.5,7.5 6,11",
    0x6C: "2.5,2 3.5,2 3.5,10.5 4.5,11",
    0x6D: "0.5,11 0.5,5 | 0.5,6 1.5,5 2.5,5 3.5,6 3.5,11 | 3.5,6 4.5,5 5.5,5 6.5,6 6.5,11",
    0x6E: "1,5 1,11 | 1,6 2,5 4.5,5 5.5,5.5 6,6.5 6,11",
    0x6F: "2.5,5 4.5,5 5.5,5.5 6,6.5 6,9.5 5.5,10.5 4.5,11 2.5,11 1.5,10.5 1,9.5 1,6.5 1.5,5.5 2.5,5",
    0x70: "1,15 1,5 4.5,5 5.5,5.5 6,6.5 6,9.5 5.5,10.5 4.5,11 1,11",
    0x71: "6,15 6,5 2.5,5 1.5,5.5 1,6.5 1,9.5 1.5,10.5 2.5,11 6,11",
    0x72: "1,5 1,11 | 1,7.5 2,6 3.5,5 6,5",
    0x73: "6,5.5 5.5,5 2,5 1.5,5.5 1,6.5 1.5,7.5 2.5,8 4.5,8 5.5,8.5 6,9.5 5.5,10.5 5,11 1,11",
    0x74: "3,2 3,10 4,11 6,11 | 1,5 5.5,5",
    0x75: "1,5 1,9.5 1.5,10.5 2.5,11 4.5,11 5.5,10.5 6,9.5 | 6,5 6,11",
    0x76: "1,5 3.5,11 6,5",
    0x77: "0.5,5 2,11 3.5,7 5,11 6.5,5",
    0x78: "1,5 6,11 | 6,5 1,11",
    0x79: "1,5 3.5,11 | 6,5 3,15 1.5,15",
    0x7A: "1,5 6,5 1,11 6,11",
    0x7B: "5,1 4,1 3,2 3,5.5 2,6.5 3,7.5 3,11 4,12 5,12",
    0x7C: "3.5,1 3.5,12",
    0x7D: "2,1 3,1 4,2 4,5.5 5,6.5 4,7.5 4,11 3,12 2,12",
    0x7E: "1,7 2,6 3,6 4,7 5,7 6,6",
    # --- up tack and down tack (the special mapping also reaches them) -------
    0x8E: "0,10 6,10 | 3,2 3,10",
    0x8F: "0,2 6,2 | 3,2 3,10",
    # --- accents (0x90 dotless i) -------------------------------------------
    0x90: "3.5,5 3.5,11",
    0x91: "2.5,1.5 4,3.5",                       # grave
    0x92: "3,3.5 4.5,1.5",                       # acute
    0x93: "2,3.5 3.5,2 5,3.5",                   # circumflex
    0x94: "1.5,3 2.5,2 4.5,3 5.5,2",             # tilde
    0x95: "1.5,2.5 5.5,2.5",                     # macron
    0x96: "2,2 3,3.5 4,3.5 5,2",                 # breve
    0x97: "3.5,2.5 3.5,3",                       # dot accent
    0x98: "2,2.5 2,3 | 5,2.5 5,3",               # dieresis
    0x9A: "3.5,1 4.5,2 3.5,3 2.5,2 3.5,1",       # ring
    0x9B: "3.5,11 3.5,12.5 4.5,13.5 3.5,14.5 2.5,14.5",  # cedilla
    0x9D: "2,3.5 3,1.5 | 4,3.5 5,1.5",           # double acute
    0x9E: "4.5,11 3.5,12.5 4,14 5.5,14",         # ogonek
    0x9F: "2,2 3.5,3.5 5,2",                     # caron
    # --- Latin-1 signs --------------------------------------------------------
    0xA1: "3.5,5 3.5,5.5 | 3.5,8 3.5,14",
    0xA2: "6,5.5 5.5,5 2.5,5 1.5,5.5 1,6.5 1,9.5 1.5,10.5 2.5,11 5.5,11 6,10.5 | 4,3.5 4,5 | 4,11 4,12.5",
    0xA3: "6,3 5,2 4,2 3,3 3,10 1.5,11 6,11 | 1,6.5 5,6.5",
    0xA4: "2,5 5,5 5,8 2,8 2,5 | 1,4 2,5 | 5,5 6,4 | 1,9 2,8 | 5,8 6,9",
    0xA5: "1,2 3.5,6.5 6,2 | 3.5,6.5 3.5,11 | 1.5,7.5 5.5,7.5 | 1.5,9 5.5,9",
    0xA6: "3.5,1 3.5,5.5 | 3.5,7.5 3.5,12",
    0xA7: "5.5,3 4.5,2 2.5,2 1.5,3 1.5,4 5.5,6.5 5.5,8 4.5,9 | 1.5,5 1.5,6.5 5.5,9 5.5,10 4.5,11 2.5,11",
    0xA9: "2,3 5,3 6.5,4.5 6.5,8.5 5,10 2,10 0.5,8.5 0.5,4.5 2,3 | 4.5,5 2.5,5 2.5,8 4.5,8",
    0xAA: "2,2 5,2 5,5 2,5 2,3.5 5,3.5 | 2,6.5 5,6.5",
    0xAB: "3.5,5 1.5,7.5 3.5,10 | 6,5 4,7.5 6,10",
    0xAC: "1,6 6,6 6,8.5",
    0xAD: "1.5,7 5.5,7",
    0xAE: "2,3 5,3 6.5,4.5 6.5,8.5 5,10 2,10 0.5,8.5 0.5,4.5 2,3 | 2.5,8.5 2.5,4.5 4.5,4.5 4.5,6.5 2.5,6.5 | 3.5,6.5 4.5,8.5",
    0xB1: "3.5,4 3.5,9 | 1,6.5 6,6.5 | 1,11 6,11",
    0xB2: "2,2.5 2.5,2 4.5,2 5,2.5 5,3.5 2,6 5,6",
    0xB3: "2,2 5,2 3.5,3.5 5,4.5 5,5.5 4.5,6 2,6",
    0xB5: "1,5 1,15 | 1,10 2,11 5,11 6,10 | 6,5 6,11",
    0xB6: "6,2 2.5,2 1,3.5 1,5 2.5,6.5 4,6.5 | 4,2 4,12 | 5.5,2 5.5,12",
    0xB7: "3.5,6.5 3.5,7",
    0xB9: "2.5,3 3.5,2 3.5,6 | 2.5,6 4.5,6",
    0xBA: "2,2 5,2 5,5 2,5 2,2 | 2,6.5 5,6.5",
    0xBB: "1,5 3,7.5 1,10 | 3.5,5 5.5,7.5 3.5,10",
    0xBC: "1,3 2,2 2,6 | 6,2 1,11 | 5.5,11 5.5,7 3.5,9.5 6.5,9.5",
    0xBD: "1,3 2,2 2,6 | 6,2 1,11 | 4,7.5 4.5,7 5.5,7 6,7.5 6,8.5 4,11 6,11",
    0xBE: "0.5,2 2.5,2 1.5,3.5 2.5,4.5 2.5,6 0.5,6 | 6,2 1,11 | 5.5,11 5.5,7 3.5,9.5 6.5,9.5",
    0xBF: "6,13 5,14 2,14 1,13 1,11 3.5,9 3.5,8 | 3.5,5 3.5,5.5",
    0xC6: "0.5,11 3.5,2 6.5,2 | 3.5,2 3.5,11 6.5,11 | 1.5,8 3.5,8 | 3.5,6.5 6,6.5",
    0xD0: "1.5,2 4,2 6,4 6,9 4,11 1.5,11 1.5,2 | 0.5,6.5 3,6.5",
    0xD7: "1.5,5 5.5,9 | 5.5,5 1.5,9",
    0xD8: "2.5,2 4.5,2 5.5,2.5 6,3.5 6,9.5 5.5,10.5 4.5,11 2.5,11 1.5,10.5 1,9.5 1,3.5 1.5,2.5 2.5,2 | 6.5,1 0.5,12",
    0xDE: "1,2 1,11 | 1,4 5,4 6,5 6,7.5 5,8.5 1,8.5",
    0xDF: "1,11 1,3 2,2 4,2 5,3 5,5 4,6 6,7 6,10 5,11 3,11",
    0xE6: "0.5,5 3.5,5 3.5,11 0.5,11 0.5,8 3.5,8 6.5,8 6.5,5 3.5,5 | 3.5,11 6.5,11",
    0xF0: "6,5 2,5 1,6 1,10 2,11 5,11 6,10 6,4 4,2 | 3,4 6,2.5",
    0xF7: "1,7 6,7 | 3.5,4.5 3.5,5 | 3.5,9 3.5,9.5",
    0xF8: "2.5,5 4.5,5 5.5,5.5 6,6.5 6,9.5 5.5,10.5 4.5,11 2.5,11 1.5,10.5 1,9.5 1,6.5 1.5,5.5 2.5,5 | 6,4 1,12",
    0xFE: "1,2 1,15 | 1,5 5,5 6,6 6,10 5,11 1,11",
}

# Accents over capitals: flatter, above the capitals' top line y 2.
CAPITAL_ACCENTS = {
    0x91: "2.5,0 3.5,1.5",
    0x92: "3.5,1.5 4.5,0",
    0x93: "2,1.5 3.5,0 5,1.5",
    0x94: "1.5,1.5 2.5,0.5 4.5,1.5 5.5,0.5",
    0x98: "2,0.5 2,1 | 5,0.5 5,1",
    0x9A: "3,0 4,0 4,1.5 3,1.5 3,0",
}

GRAVE, ACUTE, CIRCUMFLEX, TILDE, DIERESIS, RING, CEDILLA = 0x91, 0x92, 0x93, 0x94, 0x98, 0x9A, 0x9B
DOTLESS_I = 0x90

# Accented letters: code -> (base code, accent code).
COMPOSED = {}
for first, base, accents in [
    (0xC0, ord('A'), [GRAVE, ACUTE, CIRCUMFLEX, TILDE, DIERESIS, RING]),
    (0xC7, ord('C'), [CEDILLA]),
    (0xC8, ord('E'), [GRAVE, ACUTE, CIRCUMFLEX, DIERESIS]),
    (0xCC, ord('I'), [GRAVE, ACUTE, CIRCUMFLEX, DIERESIS]),
    (0xD1, ord('N'), [TILDE]),
    (0xD2, ord('O'), [GRAVE, ACUTE, CIRCUMFLEX, TILDE, DIERESIS]),
    (0xD9, ord('U'), [GRAVE, ACUTE, CIRCUMFLEX, DIERESIS]),
    (0xDD, ord('Y'), [ACUTE]),
    (0xE0, ord('a'), [GRAVE, ACUTE, CIRCUMFLEX, TILDE, DIERESIS, RING]),
    (0xE7, ord('c'), [CEDILLA]),
    (0xE8, ord('e'), [GRAVE, ACUTE, CIRCUMFLEX, DIERESIS]),
    (0xEC, DOTLESS_I, [GRAVE, ACUTE, CIRCUMFLEX, DIERESIS]),
    (0xF1, ord('n'), [TILDE]),
    (0xF2, ord('o'), [GRAVE, ACUTE, CIRCUMFLEX, TILDE, DIERESIS]),
    (0xF9, ord('u'), [GRAVE, ACUTE, CIRCUMFLEX, DIERESIS]),
    (0xFD, ord('y'), [ACUTE]),
    (0xFF, ord('y'), [DIERESIS]),
]:
    for i, accent in enumerate(accents):
        COMPOSED[first + i] = (base, accent)

EURO = ("6.5,4.5 6.5,4 5.5,3 2.5,3 1.5,4 1.5,10 2.5,11 5.5,11 6.5,10 6.5,9.5 | "
        "1,6 5,6 | 0.5,8 4.5,8")

# Glyphs whose steps are fixed: the data that renderers and tests rely on.
TELLING = {
    0x41: [('S', 1, 11), ('M', 1, 8), ('M', 3, 2), ('M', 4, 2), ('M', 6, 8), ('M', 6, 11),
           ('S', 1, 8), ('M', 6, 8)],
    0x8E: [('S', 0, 10), ('M', 6, 10), ('S', 3, 2), ('M', 3, 10)],
    0x8F: [('S', 0, 2), ('M', 6, 2), ('S', 3, 2), ('M', 3, 10)],
    0x5F: [('S', 0, 12), ('M', 6, 12)],
}
TELLING_EURO = [('S', 6.5, 4.5), ('M', 6.5, 4), ('M', 5.5, 3), ('M', 2.5, 3), ('M', 1.5, 4),
                ('M', 1.5, 10), ('M', 2.5, 11), ('M', 5.5, 11), ('M', 6.5, 10), ('M', 6.5, 9.5),
                ('S', 1, 6), ('M', 5, 6), ('S', 0.5, 8), ('M', 4.5, 8)]


def parse(text, where):
    steps = []
    for stroke in text.split('|'):
        points = stroke.split()
        if len(points) < 2:
            raise SystemExit(f"{where}: a stroke needs at least two points: {stroke!r}")
        for i, point in enumerate(points):
            x, y = (float(v) for v in point.split(','))
            if x * 2 != int(x * 2) or y * 2 != int(y * 2):
                raise SystemExit(f"{where}: {point} is not on half units")
            if not (0 <= x <= 7 and 0 <= y <= 15):
                raise SystemExit(f"{where}: {point} lies outside the cell")
            steps.append(('S' if i == 0 else 'M', x, y))
    return steps


def glyph_steps(code):
    if code in COMPOSED:
        base, accent = COMPOSED[code]
        is_capital = base < 0x60
        accent_text = CAPITAL_ACCENTS[accent] if is_capital and accent != CEDILLA else GLYPHS[accent]
        return glyph_steps(base) + parse(accent_text, f"accent of 0x{code:02X}")
    return parse(GLYPHS[code], f"glyph 0x{code:02X}")


def build():
    steps = [(0, 0.0, 0.0)]
    index = [0] * 256
    for code in range(256):
        if code in EMPTY_CODES:
            continue
        if code in SHARED:
            index[code] = index[SHARED[code]]
            continue
        index[code] = len(steps)
        steps += glyph_steps(code) + [(0, 0.0, 0.0)]
    euro_step = len(steps)
    steps += parse(EURO, "euro sign") + [(0, 0.0, 0.0)]
    return steps, index, euro_step


def check(steps, index, euro_step):
    problems = []

    def expect(what, got, want):
        if got != want:
            problems.append(f"{what}: {got}, want {want}")

    expect("steps", len(steps), TOTAL_STEPS)
    expect("end steps", sum(1 for s in steps if s[0] == 0), TOTAL_GLYPHS)
    expect("S steps", sum(1 for s in steps if s[0] == 'S'), TOTAL_S)
    expect("M steps", sum(1 for s in steps if s[0] == 'M'), TOTAL_M)
    expect("up tack", index[0x8E], UP_TACK_STEP)
    expect("down tack", index[0x8F], DOWN_TACK_STEP)
    expect("euro sign", euro_step, EURO_STEP)
    for code, want in TELLING.items():
        got = steps[index[code]:index[code] + len(want)]
        expect(f"glyph 0x{code:02X}", [(c, float(x), float(y)) for c, x, y in got],
               [(c, float(x), float(y)) for c, x, y in want])
        if index[code] + len(want) < len(steps):
            expect(f"end of glyph 0x{code:02X}", steps[index[code] + len(want)][0], 0)
    expect("euro glyph", steps[euro_step:euro_step + len(TELLING_EURO)],
           [(c, float(x), float(y)) for c, x, y in TELLING_EURO])
    return problems


def report(steps, index):
    # Step and stroke counts per range, for balancing the hand-drawn glyphs.
    ranges = [("ASCII", 0x21, 0x7E), ("accents", 0x90, 0x9F), ("Latin-1", 0xA1, 0xFF)]
    for name, lo, hi in ranges:
        s = m = g = 0
        for code in range(lo, hi + 1):
            if code in EMPTY_CODES or code in SHARED:
                continue
            i = index[code]
            g += 1
            while steps[i][0] != 0:
                s += steps[i][0] == 'S'
                m += steps[i][0] == 'M'
                i += 1
        print(f"{name}: {g} glyphs, {s} S, {m} M, {s + m + g} steps", file=sys.stderr)


def fmt(v):
    return f"{v:g}.0f" if float(v).is_integer() else f"{v:g}f"


def write(path, steps, index, euro_step):
    code_name = {0: "0", 'S': "'S'", 'M': "'M'"}
    out = []
    out.append("// Generated by tools/gen_stroke_font.py from its hand-drawn glyphs; do not edit.")
    out.append("// Included by stroke_font.cpp: the steps of the built-in pen-stroke font and the")
    out.append("// first step of every character code 0 to 255.")
    out.append("")
    out.append(f"constexpr int kUpTackStep = {index[0x8E]};    // U+22A5")
    out.append(f"constexpr int kDownTackStep = {index[0x8F]};  // U+22A4")
    out.append(f"constexpr int kEuroStep = {euro_step};      // U+20AC")
    out.append("")
    out.append("const plexa_stroke_step plexa_stroke_font[plexa_stroke_font_steps] = {")
    glyph_of = {}
    for code in range(256):
        if index[code] and index[code] not in glyph_of:
            glyph_of[index[code]] = code
    glyph_of[euro_step] = None
    line = []
    for i, (c, x, y) in enumerate(steps):
        if i in glyph_of:
            code = glyph_of[i]
            name = "U+20AC" if code is None else f"0x{code:02X}"
            if 0x21 <= (code or 0) <= 0x7E:
                name += f" '{chr(code)}'"
            out.append(f"    // {i}: {name}")
        line.append(f"{{{code_name[c]}, {fmt(x)}, {fmt(y)}}}")
        if c == 0:
            out.append("    " + ", ".join(line) + ",")
            line = []
    out.append("};")
    out.append("")
    out.append("const int plexa_stroke_font_index[256] = {")
    for row in range(0, 256, 8):
        out.append("    " + ", ".join(f"{v:4d}" for v in index[row:row + 8]) +
                   f",  // 0x{row:02X}")
    out.append("};")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "lib", "gdl",
                                                              "stroke_font_data.inc")
    steps, index, euro_step = build()
    report(steps, index)
    problems = check(steps, index, euro_step)
    if problems:
        for p in problems:
            print("gen_stroke_font: " + p, file=sys.stderr)
        return 1
    write(path, steps, index, euro_step)
    return 0


if __name__ == "__main__":
    sys.exit(main())
