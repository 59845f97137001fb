#pragma once
// plexa-cli's definitions of the services the library calls: messages are
// collected in call order so that a subcommand can print them with their
// level and line; progress is shown on a terminal when a subcommand asks for
// it; progress and the end-of-layout hook always answer 1; no
// icon file is ever loaded; labels are measured in the library's own fixed
// cell whatever the font.

#include <cstdio>
#include <string>
#include <vector>

struct plexa_cli_message {
  int level; // 1 warning, 2 error, 3 fatal
  int line;  // -1 without a source line
  std::string text;
};

const std::vector<plexa_cli_message> &plexa_cli_messages();
void plexa_cli_clear_messages();
// One line per message: "LEVEL line N: TEXT" ("LEVEL: TEXT" without a line).
void plexa_cli_print_messages(FILE *out);

// Progress reports of the library are written to `out` (NULL: nowhere, the
// default) as one line that is rewritten in place: "layout: PHASE PERCENT%"
// with the seconds since the display started. For a terminal only.
void plexa_cli_show_progress(FILE *out);
// Clears the progress line and ends the display.
void plexa_cli_end_progress();
// The text of the progress line for a phase and percent (-1: none yet).
std::string plexa_cli_progress_text(int phase, int percent, double seconds);
