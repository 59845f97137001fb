#include "document/text_system.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "gdl/font_names.h"
#include "gdl/services.h"

namespace {

bool is_trim_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && is_trim_space(s[b]))
    ++b;
  while (e > b && is_trim_space(s[e - 1]))
    --e;
  return s.substr(b, e - b);
}

// The float value of a text as a number reader of the platform takes it:
// leading blanks skipped, the longest number prefix, 0 when there is none.
float float_value(const std::string &s) {
  const char *p = s.c_str();
  char *end = nullptr;
  float v = std::strtof(p, &end);
  return end == p ? 0.0f : v;
}

bool same_family(const char *a, const char *b) {
  return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8 *>(a),
                            reinterpret_cast<const FcChar8 *>(b)) == 0;
}

// Fontconfig's configuration is process-wide; its look-ups are serialised so
// that threads that first meet a family at the same moment do not race in it.
std::mutex &fontconfig_mutex() {
  static std::mutex m;
  return m;
}

} // namespace

PlexaTextSystem::PlexaTextSystem(const PlexaTextSettings &settings)
    : m_settings(settings), m_fontMap(PANGO_FONT_MAP(g_object_ref(pango_cairo_font_map_get_default()))),
      m_context(pango_font_map_create_context(m_fontMap)) {
  configurePangoContext(m_context);
}

PlexaTextSystem::~PlexaTextSystem() {
  for (auto &[key, choice] : m_fonts) {
    pango_font_description_free(choice.base);
    pango_font_description_free(choice.bold);
    pango_font_description_free(choice.italic);
  }
  g_object_unref(m_context);
  g_object_unref(m_fontMap);
}

void PlexaTextSystem::configurePangoContext(PangoContext *context) {
  pango_cairo_context_set_resolution(context, 72.0);
  cairo_font_options_t *options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  pango_context_set_round_glyph_positions(context, FALSE);
}

void PlexaTextSystem::parseFontText(const char *font_text, const PlexaTextSettings &settings,
                                    std::string *name, float *size) {
  *size = 0;
  if (!font_text) {
    *name = settings.normalFontName;
  } else {
    const char *family = nullptr;
    float table_size = 0;
    if (plexa_font_lookup(font_text, &family, &table_size)) {
      *name = family;
      *size = table_size;
    } else {
      *name = trimmed(font_text);
      size_t comma = name->find(',');
      if (comma != std::string::npos && name->find(',', comma + 1) == std::string::npos) {
        std::string first = trimmed(name->substr(0, comma));
        float value = float_value(name->substr(comma + 1));
        if (!std::isnan(value) && value > 0 && value <= 72 && !first.empty()) {
          *name = first;
          *size = value;
        }
      }
    }
  }
  if (*size == 0)
    *size = settings.normalFontSize;
}

bool PlexaTextSystem::familyIsInstalled(const std::string &family) {
  if (family.empty() || family.find(',') != std::string::npos)
    return false;
  // The generic families always resolve to an installed font of their kind.
  static const char *const generic[] = {"sans", "sans-serif", "serif", "monospace", "system-ui"};
  for (const char *g : generic)
    if (same_family(family.c_str(), g))
      return true;

  std::lock_guard<std::mutex> lock(fontconfig_mutex());
  FcPattern *pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern *match = FcFontMatch(nullptr, pattern, &result);
  bool installed = false;
  FcChar8 *matched = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch) {
    // The asked family itself, or one that an alias bound strongly put in its
    // place: that is how the configuration names metric-compatible
    // replacements (Nimbus Roman for Times, through binding "same"). Generic
    // fall-backs are bound weakly and do not count.
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; !installed && FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value,
                                                          &binding) == FcResultMatch;
         ++i) {
      if (value.type != FcTypeString)
        continue;
      const char *candidate = reinterpret_cast<const char *>(value.u.s);
      bool names_it = i == 0 || binding != FcValueBindingWeak;
      if (names_it && same_family(candidate, reinterpret_cast<const char *>(matched)))
        installed = true;
    }
  }
  if (match)
    FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return installed;
}

const PlexaFontChoice &PlexaTextSystem::chooseFont(const char *font_text, plexa_context *ctx) {
  FontKey key{font_text ? font_text : "", font_text != nullptr};
  auto it = m_fonts.find(key);
  if (it == m_fonts.end()) {
    PlexaFontChoice choice;
    parseFontText(font_text, m_settings, &choice.name, &choice.size);
    PangoFontDescription *desc = pango_font_description_from_string(choice.name.c_str());
    const char *family = pango_font_description_get_family(desc);
    // A comma left in the name is not a family list (as Pango would read
    // it) but part of a name that names no font.
    std::string family_name = family && choice.name.find(',') == std::string::npos ? family : "";
    auto known = m_families.find(family_name);
    if (known == m_families.end())
      known = m_families.emplace(family_name, familyIsInstalled(family_name)).first;
    choice.known = known->second;
    if (!choice.known) {
      pango_font_description_free(desc);
      desc = pango_font_description_from_string(plexa_fallback_font_family);
    }
    pango_font_description_set_size(desc, static_cast<int>(std::lround(choice.size * PANGO_SCALE)));
    choice.base = desc;
    choice.bold = pango_font_description_copy(desc);
    pango_font_description_set_weight(choice.bold, PANGO_WEIGHT_BOLD);
    choice.italic = pango_font_description_copy(desc);
    pango_font_description_set_style(choice.italic, PANGO_STYLE_ITALIC);
    it = m_fonts.emplace(std::move(key), std::move(choice)).first;
  }
  const PlexaFontChoice &choice = it->second;
  if (!choice.known && ctx) {
    // The short name's family when the table knew the text, else the text as
    // given; with no font text at all, the default font's name.
    const char *shown = font_text;
    const char *family = nullptr;
    if (!font_text || plexa_font_lookup(font_text, &family, nullptr))
      shown = choice.name.c_str();
    report_message(ctx, PLEXA_MSG_WARNING | PLEXA_MSG_ONCE, -1,
                   "Unknown font name '%s'. Falling back to default font '%s'", shown,
                   plexa_fallback_font_family);
  }
  return choice;
}
