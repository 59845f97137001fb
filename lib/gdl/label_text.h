#pragma once
// Plain-text forms of labels for the viewer: tooltips, panels, exporters and
// the search index read labels through these. They drop the label markup's
// escapes (a horizontal rule becomes a line feed where lines matter) and never
// read past a label's terminating NUL: an escape or a UTF-8 sequence that the
// NUL cuts short ends the text.

#include "vakta/vector.h"

struct plexa_context;

// The label itself when it has no line feed; otherwise its text up to the
// first line feed, interned in the context's string table. NULL for a NULL
// label (or when the string table cannot take the text).
const char *plexa_label_first_line(plexa_context *ctx, const char *label);

// Empties out and writes the label as an HTML preformatted block: "<pre>",
// the label's bytes without escapes (bell, vertical tab and carriage return
// as spaces, everything else unchanged, no HTML escaping), "</pre>". A NULL
// or empty label leaves out empty. Answers out's length.
int plexa_label_to_pre(const char *label, plexa_vector_char_t *out);

// Escape modes of plexa_label_to_text.
enum {
  PLEXA_LABEL_ESCAPE_NONE = 0, // characters as they are
  PLEXA_LABEL_ESCAPE_C = 1,    // \a \b \t \n \v \r \" , other controls dropped
  PLEXA_LABEL_ESCAPE_HTML = 2, // as C, and < > as &lt; &gt; (so does any mode above 1)
};

// The label as plain text, written as UTF-8 in compatibility decomposition
// (case-folded when case_fold is set):
// - append 0 empties out first; 1 appends, putting a space first when out
//   holds text that does not end in one (the space counts against the limit);
//   any other value appends without that space;
// - at most max_chars characters are taken (a negative value: no limit); with
//   ellipsis, "..." follows when the limit ran out;
// - fold turns bell, tab, line feed, vertical tab and carriage return into
//   spaces and writes no leading, doubled or trailing space;
// - symbol_words writes U+22A4 as " top " and U+22A5 as " bot " (without the
//   leading space at the start or after a space);
// - escape_mode: see above.
// Escapes of the markup are dropped, a rule becomes a line feed. Answers
// out's length.
int plexa_label_to_text(const char *label, int max_chars, int append, int ellipsis, int fold,
                        int case_fold, int symbol_words, int escape_mode, plexa_vector_char_t *out);

// plexa_label_to_text(label, -1, 0, 0, fold, case_fold, 0, escape_mode, buffer)
// into a buffer of the calling thread; the text stays valid until that
// thread's next call. Answers "" when the buffer cannot be made.
const char *plexa_label_to_text_static(const char *label, int fold, int case_fold, int escape_mode);
