/*
 * Turns locale settings, paths and window frames into values for the rest of the application,
 * keeping no state of its own. The unit and icon path helpers come in pairs: one reads the
 * environment and passes it to the other, which computes from its arguments alone.
 * PlexaBasenameForContext relies on the path splitting of PlexaLastComponentOf.
 */
#include "base/delegate_utilities.h"

#include <glib.h>
#include <langinfo.h>

#include <algorithm>
#include <cmath>

#include "base/user_defaults.h"
#include "gdl/context.h"

void PlexaPointToUnitDataForMeasurement(int measurement, float *factor, std::string *unit) {
  bool metric = measurement == 1;
  if (factor)
    *factor = metric ? 0.0352778f : 0.0138889f;
  if (unit)
    *unit = metric ? "cm" : "inch";
}

void PlexaLocalizedPointToUnitData(float *factor, std::string *unit) {
  // The first byte of the answer is the measurement code (1 metric, 2 US).
  const char *m = nl_langinfo(_NL_MEASUREMENT_MEASUREMENT);
  // The code is the byte's numeric value, not a digit character. A null answer counts as metric.
  int code = m ? static_cast<unsigned char>(m[0]) : 1;
  PlexaPointToUnitDataForMeasurement(code, factor, unit);
}

PlexaRect PlexaConstrainFrame(PlexaRect frame, PlexaRect visible) {
  double w = std::min(frame.width, visible.width);
  double h = std::min(frame.height, visible.height);
  double x = std::max(frame.x, visible.x);
  double y = std::max(frame.y, visible.y);
  // Since w is at most the visible width, pulling the frame back from the far edge cannot push it
  // past the near one. With a visible range of 0 to 1000, a frame at 900 that is 300 wide moves to
  // 700.
  x = std::min(x, visible.maxX() - w);
  y = std::min(y, visible.maxY() - h);
  return plexa_integral_rect(PlexaRect{x, y, w, h});
}

std::string PlexaLocalizedDateDescription(double seconds, bool with_time) {
  constexpr double kReferenceToUnix = 978307200.0; // 2001-01-01 00:00:00 UTC
  double unix_time = seconds + kReferenceToUnix;
  // This must come before the cast below, because converting NaN or infinity to an integer is
  // undefined.
  if (!std::isfinite(unix_time))
    return "";
  // floor keeps times before 1970 in the second they belong to: -0.5 becomes -1, where a plain
  // cast would give 0.
  GDateTime *utc = g_date_time_new_from_unix_utc(static_cast<gint64>(std::floor(unix_time)));
  if (!utc)
    return "";
  GDateTime *local = g_date_time_to_local(utc);
  gchar *text = g_date_time_format(local ? local : utc, with_time ? "%x %X" : "%x");
  std::string out = text ? text : "";
  g_free(text);
  if (local)
    g_date_time_unref(local);
  g_date_time_unref(utc);
  return out;
}

std::string PlexaIconPathFrom(const std::string &icon_path_default, std::optional<std::string> documents,
                              const std::string &home) {
  if (!icon_path_default.empty())
    return icon_path_default;
  if (documents && !documents->empty()) {
    const std::string &d = *documents;
    // The match has to end at a path separator: with home "/home/a", "/home/a/Docs" becomes
    // "~/Docs", but "/home/ab" stays as it is.
    if (!home.empty() && d.compare(0, home.size(), home) == 0 && (d.size() == home.size() || d[home.size()] == '/')) {
      std::string rest = d.substr(home.size());
      if (!rest.empty() && rest[0] == '/')
        rest.erase(0, 1);
      return "~/" + rest;
    }
    return d;
  }
  return "~/";
}

std::string PlexaIconPath() {
  // GLib owns this string, so it is copied and not freed; null means no such folder is set and
  // becomes nullopt.
  const char *docs = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  std::optional<std::string> documents;
  if (docs)
    documents = docs;
  return PlexaIconPathFrom(PlexaUserDefaults::standard().stringForKey("iconPath"), documents, g_get_home_dir());
}

std::optional<std::string> PlexaLastComponentOf(const std::string &path, const std::string &extension) {
  // The last component, trailing separators ignored ("/a/" gives "a").
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos)
    return std::nullopt;
  size_t start = path.rfind('/', end);
  std::string component = path.substr(start == std::string::npos ? 0 : start + 1,
                                      end - (start == std::string::npos ? 0 : start + 1) + 1);
  if (component.empty())
    return std::nullopt;
  size_t dot = component.rfind('.');
  // A leading dot names a hidden file, not an extension.
  bool has_extension = dot != std::string::npos && dot > 0 && dot + 1 < component.size();
  std::string current = has_extension ? component.substr(dot + 1) : "";
  gchar *lower = g_ascii_strdown(current.c_str(), -1);
  // Only the file's own extension was lowered, so the wanted one matches only if passed in lower
  // case. With "pdf", "A.PDF" gives nothing and "A.tex" gives "A.pdf".
  bool same = extension == lower;
  g_free(lower);
  if (same)
    return std::nullopt;
  std::string base = has_extension ? component.substr(0, dot) : component;
  if (base.empty())
    return std::nullopt;
  return extension.empty() ? base : base + "." + extension;
}

std::optional<std::string> PlexaBasenameForContext(const plexa_context *context) {
  if (!context)
    return std::nullopt;
  if (!context->main_file || !*context->main_file)
    return std::string();
  // A file name without an extension gives nothing (its extension "" is the wanted one).
  return PlexaLastComponentOf(context->main_file, "");
}

bool PlexaIsTiger() { return false; }
