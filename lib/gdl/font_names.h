#pragma once
// Short font names of the classic X11 and PostScript font sets ("timr12",
// "helvbo", "symb08"): a base naming the family, optionally followed by a
// two-digit point size. The application's label text builder asks here first
// and reads any other font text in its own way. Constant data, pure functions,
// safe on any thread.

struct plexa_font_entry {
  const char *name;   // short name, lower case
  const char *family; // family name, constant text
  float size;         // points, 0 when the short name carries no size
};

// The 153 short names: 17 bases, each alone and with the sizes 08, 10, 11, 12,
// 14, 18, 24 and 28.
constexpr int plexa_font_table_size = 153;
extern const plexa_font_entry plexa_font_table[plexa_font_table_size];

// When the NUL-terminated name is a short font name (compared without regard
// to case), writes the family's pointer to *family and the size to *size (each
// only when given) and answers 1; otherwise answers 0 and writes nothing.
int plexa_font_lookup(const char *name, const char **family, float *size);

// The entry of a lower-case text of the given length, NULL when there is none.
// The text need not be NUL-terminated.
const plexa_font_entry *plexa_font_hash(const char *text, int length);
