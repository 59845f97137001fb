// The text system that measures and draws labels: one Pango context per
// thread that uses it, set up identically everywhere, so that a label
// measured on the layout worker has the same size when the main thread or an
// export job draws it.
//
// A point is a graph unit: every context runs at 72 dpi, with hinting off and
// unrounded glyph positions, so measurements do not depend on a display.
#pragma once

#include <pango/pango.h>

#include <map>
#include <string>

struct plexa_context;

// The user settings a label build depends on, copied once per document so
// that every thread's caches agree.
struct PlexaTextSettings {
  std::string normalFontName = "Helvetica"; // font of labels that name none
  float normalFontSize = 12.0f;             // size when the font text gives none
  int labelCacheSize = 512;                 // slots of each label cache
};

// The font a label is built with, after the font text has been read.
struct PlexaFontChoice {
  std::string name;             // the name asked for (family and style words)
  float size = 0;               // points
  bool known = false;           // the name names an installed family
  PangoFontDescription *base;   // owned by the text system's cache
  PangoFontDescription *bold;   // base with bold weight
  PangoFontDescription *italic; // base with italic style
};

// The family labels fall back to when their font is unknown.
inline constexpr const char *plexa_fallback_font_family = "Sans";

class PlexaTextSystem {
public:
  explicit PlexaTextSystem(const PlexaTextSettings &settings);
  ~PlexaTextSystem();
  PlexaTextSystem(const PlexaTextSystem &) = delete;
  PlexaTextSystem &operator=(const PlexaTextSystem &) = delete;

  const PlexaTextSettings &settings() const { return m_settings; }
  PangoContext *pangoContext() const { return m_context; }

  // Reads a label's font text (NULL for none): a short font name of the
  // library's table, else "name" or "name, size" with a size in (0, 72],
  // else the whole trimmed text as the name. An unknown family falls back to
  // plexa_fallback_font_family at the chosen size and reports warning 129
  // through ctx (when ctx is given). The descriptions stay owned by this
  // text system.
  const PlexaFontChoice &chooseFont(const char *font_text, plexa_context *ctx);

  // The name and size the font text asks for (the first four steps of
  // chooseFont, no look-up of the family).
  static void parseFontText(const char *font_text, const PlexaTextSettings &settings,
                            std::string *name, float *size);

  // Whether fontconfig maps the family to an installed font of that family
  // or to a replacement its configuration names as metric-compatible.
  static bool familyIsInstalled(const std::string &family);

  // Sets up a Pango context as every label measuring and drawing context is
  // set: 72 dpi, no hinting, unrounded glyph positions. For contexts of
  // drawing code that draws labels built elsewhere.
  static void configurePangoContext(PangoContext *context);

private:
  struct FontKey {
    std::string text;
    bool given;
    bool operator<(const FontKey &o) const {
      return given != o.given ? given < o.given : text < o.text;
    }
  };

  PlexaTextSettings m_settings;
  PangoFontMap *m_fontMap;
  PangoContext *m_context;
  std::map<FontKey, PlexaFontChoice> m_fonts;
  std::map<std::string, bool> m_families;
};
