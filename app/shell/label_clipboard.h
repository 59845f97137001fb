// What "Copy" puts on the clipboard for a node: its whole label as plain
// text in canonically composed form (NFC), and as RTF with the label's runs
// of font, size, colour, bold, italic and underline.
#pragma once

#include <string>
#include <vector>

#include "base/color.h"

class PlexaTextStorage;

// The label's plain text (no length limit, no ellipsis, no folding) made
// valid UTF-8 and composed (NFC): the clipboard's UTF8_STRING and
// "text/plain;charset=utf-8".
std::string PlexaClipboardPlainText(const std::string &text);

// One stretch of text with one look.
struct PlexaRtfRun {
  std::string text;   // UTF-8; line feeds end paragraphs, tabs are tabs
  std::string family; // font family ("" for the document default)
  double size = 12;   // points
  PlexaColor color;   // the text colour (alpha ignored)
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

// An RTF document of the runs: font and colour tables, each run with its
// attributes; "\", "{" and "}" escaped, non-ASCII as \uN (UTF-16 units,
// signed, with "?" for readers without Unicode), other control characters
// left out. The clipboard's "text/rtf".
std::string PlexaRtfFromRuns(const std::vector<PlexaRtfRun> &runs);

// The runs of a built label storage (the label read with its font, colour
// and text mode, colours not ignored): each span of equal attributes one run,
// a horizontal rule a line feed, unset colours the label's own colour.
std::vector<PlexaRtfRun> PlexaRtfRunsOfStorage(const PlexaTextStorage &storage);
