/*
 * Turns numbers and texts into the form the windows show, or clamps them, through small stateless
 * objects kept in a map by name. Each transformer tests the kind of its input first and answers
 * nothing or an empty text for the wrong one. PlexaRegisterValueTransformers must run before the
 * built-in names can be found. Lookups share ownership, so a transformer already handed out
 * outlives the removal of its name.
 */
#include "base/value_transformers.h"

#include <glib.h>

#include <cmath>
#include <map>

#include "base/delegate_utilities.h"

namespace {

// Allocated once and never freed, so the map stays usable while other static objects are destroyed
// at exit.
std::map<std::string, std::shared_ptr<PlexaValueTransformer>> &registry() {
  static auto *r = new std::map<std::string, std::shared_ptr<PlexaValueTransformer>>;
  return *r;
}

// Truncates toward zero, so 299.9 counts as 299 and -0.5 as 0, which AutoIterationTransformer
// shows as "0", not "auto".
long integer_value(double n) { return static_cast<long>(n); }

} // namespace

PlexaValue MaxIterationTransformer::transformedValue(const PlexaValue &v) const {
  if (v.kind != PlexaValue::Kind::Number)
    return PlexaValue::none();
  long i = integer_value(v.number);
  return PlexaValue::ofText(i > 299 ? "inf" : std::to_string(i));
}

PlexaValue AutoIterationTransformer::transformedValue(const PlexaValue &v) const {
  if (v.kind != PlexaValue::Kind::Number)
    return PlexaValue::none();
  long i = integer_value(v.number);
  return PlexaValue::ofText(i < 0 ? "auto" : std::to_string(i));
}

PlexaValue TimeLimitTransformer::transformedValue(const PlexaValue &v) const {
  if (v.kind != PlexaValue::Kind::Number)
    return PlexaValue::none();
  long i = integer_value(v.number);
  // Tested before the rounding: 359 gives "355 seconds", 360 gives "unlimited".
  if (i > 359)
    return PlexaValue::ofText("unlimited");
  // Raising comes before the cut to a multiple of 5; otherwise 3 would end as 0. 14 becomes 10.
  if (i < 5)
    i = 5;
  i -= i % 5;
  return PlexaValue::ofText(std::to_string(i) + " seconds");
}

PlexaValue ScaleFactorTransformer::transformedValue(const PlexaValue &v) const {
  if (v.kind != PlexaValue::Kind::Number)
    return PlexaValue::none();
  float f = static_cast<float>(v.number);
  if (f <= 0.01f)
    return PlexaValue::ofNumber(0.01);
  if (f >= 1000.0f)
    return PlexaValue::ofNumber(1000.0);
  // Hands back the original double, not the rounded float. NaN fails both comparisons and also
  // ends here.
  return v;
}

PlexaValue LocalDateTransformer::transformedValue(const PlexaValue &v) const {
  if (v.kind != PlexaValue::Kind::Number)
    return PlexaValue::ofText("");
  return PlexaValue::ofText(PlexaLocalizedDateDescription(v.number, true));
}

PlexaValue LocalPathTransformer::transformedValue(const PlexaValue &v) const {
  if (v.kind != PlexaValue::Kind::Text)
    return PlexaValue::ofText("");
  gchar *shown = g_filename_display_name(v.text.c_str());
  std::string path = shown ? shown : "";
  g_free(shown);
  // Components joined again: no volume part on Linux, and repeated or
  // trailing separators are not components.
  std::string out;
  // "/tmp//a/" splits into "", "tmp", "", "a" and "", and skipping the empty parts gives "/tmp/a".
  // A relative "a/b" gains a leading slash.
  gchar **parts = g_strsplit(path.c_str(), "/", -1);
  for (gchar **p = parts; *p; ++p)
    if (**p)
      out += std::string("/") + *p;
  g_strfreev(parts);
  return PlexaValue::ofText(out.empty() ? "/" : out);
}

void PlexaSetValueTransformer(const std::string &name, std::shared_ptr<PlexaValueTransformer> transformer) {
  // Null erases instead of being stored, so a name that is found never yields a null transformer.
  if (transformer)
    registry()[name] = std::move(transformer);
  else
    registry().erase(name);
}

std::shared_ptr<PlexaValueTransformer> PlexaValueTransformerForName(const std::string &name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : it->second;
}

void PlexaRegisterValueTransformers() {
  PlexaSetValueTransformer("MaxIterTransformer", std::make_shared<MaxIterationTransformer>());
  PlexaSetValueTransformer("AutoIterTransformer", std::make_shared<AutoIterationTransformer>());
  PlexaSetValueTransformer("TimeLimitTransformer", std::make_shared<TimeLimitTransformer>());
  PlexaSetValueTransformer("ScaleFactorTransformer", std::make_shared<ScaleFactorTransformer>());
  PlexaSetValueTransformer("LocalDateTransformer", std::make_shared<LocalDateTransformer>());
  PlexaSetValueTransformer("LocalPathTransformer", std::make_shared<LocalPathTransformer>());
}
