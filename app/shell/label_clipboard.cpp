/*
 * Converts label text for the clipboard, to composed plain text or to RTF. For RTF,
 * PlexaRtfRunsOfStorage cuts a built label into runs of equal look and PlexaRtfFromRuns writes
 * them. The writer builds the body first, because visiting the runs fills the font and colour
 * tables that must stand before it in the output.
 */
#include "shell/label_clipboard.h"

#include <glib.h>
#include <pango/pango.h>

#include <algorithm>
#include <cmath>

#include "document/text_storage.h"

std::string PlexaClipboardPlainText(const std::string &text) {
  gchar *valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  gchar *nfc = g_utf8_normalize(valid, -1, G_NORMALIZE_NFC);
  // Normalizing can return null; the repaired text then stands in, and g_free accepts the null.
  std::string out(nfc ? nfc : valid);
  g_free(nfc);
  g_free(valid);
  return out;
}

namespace {

// Text escaped for an RTF group (the font names and the runs' text).
void append_escaped(std::string &out, const std::string &text, bool paragraphs) {
  gchar *valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  for (const gchar *p = valid; *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n' && paragraphs) {
      // Font names pass paragraphs as false, so a line feed or tab in one is dropped with the
      // other control characters.
      out += "\\par\n";
    } else if (c == '\t' && paragraphs) {
      out += "\\tab ";
    } else if (c < 0x20 || c == 0x7f) {
      // other control characters have no place in the text
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      gunichar2 units[2];
      int n = 1;
      if (c > 0xffff) {
        c -= 0x10000;
        units[0] = static_cast<gunichar2>(0xd800 + (c >> 10));
        units[1] = static_cast<gunichar2>(0xdc00 + (c & 0x3ff));
        n = 2;
      } else {
        units[0] = static_cast<gunichar2>(c);
      }
      for (int i = 0; i < n; ++i)
        out += "\\u" + std::to_string(static_cast<int16_t>(units[i])) + "?";
    }
  }
  g_free(valid);
}

// Clamping first keeps the result within 0 to 255; 0.5 gives 127.5, which rounds to 128.
int component(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

} // namespace

std::string PlexaRtfFromRuns(const std::vector<PlexaRtfRun> &runs) {
  std::vector<std::string> fonts;
  std::vector<PlexaColor> colors;
  auto index_of_font = [&](const std::string &family) {
    auto it = std::find(fonts.begin(), fonts.end(), family);
    if (it == fonts.end()) {
      fonts.push_back(family);
      return fonts.size() - 1;
    }
    return static_cast<size_t>(it - fonts.begin());
  };
  auto index_of_color = [&](const PlexaColor &c) {
    // With alpha forced to 1, colours that differ only in alpha share one table entry.
    PlexaColor opaque{c.red, c.green, c.blue, 1};
    auto it = std::find(colors.begin(), colors.end(), opaque);
    if (it == colors.end()) {
      colors.push_back(opaque);
      return colors.size(); // entry 0 is the reader's default colour
    }
    return static_cast<size_t>(it - colors.begin()) + 1;
  };
  std::string body;
  for (const PlexaRtfRun &r : runs) {
    // \plain resets the character formatting, so bold or italic from the previous run cannot carry
    // over, and font, size and colour are written anew for each run.
    body += "\\plain\\f" + std::to_string(index_of_font(r.family));
    // \fs counts half points: 12 points become 24, and 10.25 become 21. The smallest value written
    // is 1.
    body += "\\fs" + std::to_string(std::max(1L, std::lround(r.size * 2)));
    body += "\\cf" + std::to_string(index_of_color(r.color));
    if (r.bold)
      body += "\\b";
    if (r.italic)
      body += "\\i";
    if (r.underline)
      body += "\\ul";
    // This space ends the last control word and is not shown as text.
    body += ' ';
    append_escaped(body, r.text, true);
  }
  // \deff0 refers to font 0, so the table needs an entry even when there are no runs.
  if (fonts.empty())
    fonts.push_back("");

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fnil ";
    std::string name = fonts[i];
    // A semicolon ends a font table entry and so cannot stay in the name.
    name.erase(std::remove(name.begin(), name.end(), ';'), name.end());
    append_escaped(out, name, false);
    out += ";}";
  }
  out += "}\n{\\colortbl;";
  for (const PlexaColor &c : colors)
    out += "\\red" + std::to_string(component(c.red)) + "\\green" + std::to_string(component(c.green)) +
           "\\blue" + std::to_string(component(c.blue)) + ";";
  out += "}\n";
  out += body;
  out += "}";
  return out;
}

std::vector<PlexaRtfRun> PlexaRtfRunsOfStorage(const PlexaTextStorage &storage) {
  std::vector<PlexaRtfRun> runs;
  const std::string &utf8 = storage.utf8();
  // Positions count units of string(), while the text is cut from UTF-8 bytes; byteIndex()
  // converts between the two.
  int length = static_cast<int>(storage.string().size());
  auto color_of = [](plexa_color c) {
    return PlexaColor{plexa_color_red(c) / 255.0, plexa_color_green(c) / 255.0,
                      plexa_color_blue(c) / 255.0, 1};
  };
  int index = 0;
  while (index < length) {
    PlexaTextAttributes a = storage.attributesAt(index);
    int end = a.length > 0 ? std::min(length, a.start + a.length) : length;
    // Forces progress: a span with start 3 and length 2 read at index 5 would end at 5 and loop
    // forever.
    if (end <= index)
      end = index + 1;
    PlexaRtfRun run;
    const PangoFontDescription *font = a.font ? a.font : storage.baseFont();
    if (font) {
      const char *family = pango_font_description_get_family(font);
      run.family = family ? family : "";
      int size = pango_font_description_get_size(font);
      // Pango sizes are scaled by 1024, so 12288 means 12 points; an unset size falls back to the
      // storage's.
      run.size = size > 0 ? size / double(PANGO_SCALE) : storage.fontsize();
      // Semi-bold, at 600, lies below the bold weight of 700 and counts as regular, while oblique
      // counts as italic.
      run.bold = pango_font_description_get_weight(font) >= PANGO_WEIGHT_BOLD;
      run.italic = pango_font_description_get_style(font) != PANGO_STYLE_NORMAL;
    } else {
      run.size = storage.fontsize();
    }
    run.color = color_of(a.has_color ? a.color : storage.labelColor());
    run.underline = a.underline;
    if (a.hline)
      run.text.assign(static_cast<size_t>(end - index), '\n');
    else
      run.text = utf8.substr(storage.byteIndex(index), storage.byteIndex(end) - storage.byteIndex(index));
    // Neighbours of one look are one run.
    if (!runs.empty()) {
      PlexaRtfRun &last = runs.back();
      if (last.family == run.family && last.size == run.size && last.color == run.color &&
          last.bold == run.bold && last.italic == run.italic && last.underline == run.underline) {
        last.text += run.text;
        index = end;
        continue;
      }
    }
    runs.push_back(std::move(run));
    index = end;
  }
  return runs;
}
