// The five services the layout library asks of the program it is linked into.
//
// The library declares them here and calls them; it defines none of them.
// The program (the viewer's document worker, plexa-cli, the test support
// library) supplies one definition of each, bound when the program is linked;
// nothing is registered at run time. Each receives the context first and
// reaches the program's own objects through the context's user_data.
#pragma once

struct plexa_context;
struct plexa_bitmap;

// Message levels of report_message. PLEXA_MSG_ONCE added to a level asks the
// program to drop a text that was already reported since its message lists
// were last emptied.
enum { PLEXA_MSG_WARNING = 1, PLEXA_MSG_ERROR = 2, PLEXA_MSG_FATAL = 3, PLEXA_MSG_ONCE = 0x80 };

// The library's message hook. level: 1 warning, 2 error, 3 fatal (plus
// PLEXA_MSG_ONCE); line: the source line, negative (-1) for none. The text is
// formatted with the library's printf. Always answers 0 and never stops the
// library by itself: a caller that stops after an error may pass that 0 on as
// its own failure answer.
int report_message(plexa_context *ctx, int level, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// Progress of loading and layout: percentage and phase, each -1 when
// unchanged. Answers 1 to go on; 0 makes the running phase stop with failure.
int report_progress(plexa_context *ctx, int percent, int phase);

// Called once at the end of every successful layout. An answer of 0 makes the
// layout fail.
int layout_finished_hook(plexa_context *ctx);

// The bitmap of the named icon file (resolved against the document's file),
// owned by the program and valid as long as the context uses it; NULL when the
// file cannot be read. The library reads only width and height.
plexa_bitmap *load_bitmap_for_file(plexa_context *ctx, const char *file_name);

// Width and height, in whole layout units, of the unscaled label (label
// markup). With a NULL font this is the library's own label size; with a font
// the program's text system measures it. mode 0: a box or a slightly rounded
// box (horizontal rules add to the height); 1: every other shape and edge
// labels. Both outputs are written on every call.
void measure_label(plexa_context *ctx, const char *label, const char *font, int *width, int *height,
                   int mode);
