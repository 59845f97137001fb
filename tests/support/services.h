// Test definitions of the services the library asks of its program.
//
// Every test program that links the library (all but the container tests)
// gets these definitions. They record what the library reports so that tests
// can read it: messages with level, line and text, progress calls, calls of
// the end-of-layout hook. Tests can also choose the answers of the progress
// and end-of-layout services and hand out bitmaps by file name.
//
// The recorded lists are process-wide and guarded by a lock, so contexts on
// several threads may report at once; every record names its context.
#pragma once

#include <string>
#include <vector>

struct plexa_context;
struct plexa_bitmap;

namespace plexa_test {

struct message {
  const plexa_context *ctx;
  int level; // without the "once" bit
  int line;  // -1 when the library gave no source line
  std::string text;
};

struct progress_report {
  const plexa_context *ctx;
  int percent; // -1 unchanged
  int phase;   // -1 unchanged
};

// A copy of the messages reported since the last clear, in call order.
std::vector<message> messages();
// Messages whose text contains the given part.
std::vector<message> messages_containing(const std::string &part);
void clear_messages();

std::vector<progress_report> progress_reports();
void clear_progress_reports();
// The answer of report_progress from now on (1 at start).
void set_progress_answer(int answer);

int layout_finished_calls();
// The answer of layout_finished_hook from now on (1 at start).
void set_layout_finished_answer(int answer);

// load_bitmap_for_file answers the bitmap registered for the exact file name,
// else NULL. The caller keeps the bitmap alive.
void set_bitmap(const std::string &file_name, plexa_bitmap *bitmap);
void clear_bitmaps();

// Clears everything above and restores the default answers.
void reset_services();

} // namespace plexa_test
