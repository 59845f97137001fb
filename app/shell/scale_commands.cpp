/*
 * Turns scale commands, typed percentages, pinches and 3D-mouse records into numbers the caller
 * can apply. The functions hold no state and touch no view. Field and stepper input share one
 * clamp, in PlexaScaleFromField, while tags and pinches return unclamped results.
 */
#include "shell/scale_commands.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

PlexaScaleRequest PlexaScaleRequestForTag(int t) {
  using K = PlexaScaleRequest;
  switch (t) {
  case 8001:
    return {K::ByFactor, kPlexaScaleDownFine};
  case 8002:
    return {K::ByFactor, kPlexaScaleUpFine};
  case 8003:
    return {K::ByFactor, kPlexaScaleDown};
  case 8004:
    return {K::ByFactor, kPlexaScaleUp};
  case 1:
    return {K::ToFactor, 1.0};
  case 2:
    return {K::ToFit, 0};
  default:
    break;
  }
  if (t > 10000)
    return {K::ToFactor, (t - 10000) / 100.0};
  // Integer division splits the tag: 302 gives 3 / 2 = 1.5. A zero remainder is excluded as it
  // would divide by zero.
  if (t > 100 && t <= 10000 && t % 100 != 0)
    return {K::ByFactor, double(t / 100) / double(t % 100)};
  return {};
}

float PlexaWheelScaleFactor(bool up, bool speed) {
  float f = speed ? kPlexaScaleUp : kPlexaScaleUpFine;
  return up ? f : 1.0f / f;
}

double PlexaParseScaleField(const std::string &text) {
  std::string digits;
  for (char c : text)
    if (c != ',' && c != '%' && !g_ascii_isspace(c))
      digits += c;
  if (digits.empty())
    return NAN;
  char *end = nullptr;
  double v = g_ascii_strtod(digits.c_str(), &end);
  if (!end || *end != '\0')
    return NAN;
  return v;
}

double PlexaScaleFromField(double percent, double minScale, double maxScale) {
  double f = percent / 100.0;
  if (std::isnan(f))
    f = 1.0;
  return std::min(std::max(minScale, f), maxScale);
}

double PlexaScaleFromStepper(double value, double increment, double minScale, double maxScale) {
  // With value 47 and increment 10, rint(4.7) = 5 and 5 / 10 gives the scale 0.5.
  double f = std::rint(value / increment) / (100.0 / increment);
  return PlexaScaleFromField(f * 100.0, minScale, maxScale);
}

namespace {

constexpr double kFourthRootOf2 = 1.189207115002721;

} // namespace

double PlexaPinchDeltaForRatio(double ratio) {
  // f = 1 + |d| / 400 x 2^1/4, inverted for d < 0.
  if (ratio >= 1)
    return (ratio - 1) * 400.0 / kFourthRootOf2;
  return -((1.0 / ratio) - 1) * 400.0 / kFourthRootOf2;
}

std::optional<double> PlexaPinchScale(double current, double d, double k) {
  // The negated test also turns away a NaN delta.
  if (!(std::fabs(d) >= 0.3))
    return std::nullopt;
  double f = 1 + std::fabs(d) / 400.0 * kFourthRootOf2;
  if (d < 0)
    f = 1 / f;
  double s = current * f;
  double whole = std::rint(s);
  double ratio = std::fabs(whole / s);
  // With k = 0.03, s = 1.98 has the ratio 2 / 1.98 = 1.0101 and snaps to 2. Whole scales are tried
  // before the root-of-two steps.
  if (ratio >= 1 - k && ratio <= 1 + k)
    return whole;
  const double root2 = std::sqrt(2.0);
  for (double c : {0.5 / root2, 1 / root2, 2 / root2, 4 / root2, 8 / root2, 16 / root2})
    if (c * (1 - k) <= s && s <= c * (1 + k))
      return c;
  return s;
}

Plexa3DxAction Plexa3DxActionFor(const Plexa3DxRecord &r, double now) {
  Plexa3DxAction out;
  // The age is checked first, so a stale record leaves pan and scale at zero.
  if (now - r.timestamp >= 0.2) {
    out.dropped = true;
    return out;
  }
  out.panX = r.axis[0] / 500.0 * 256.0;
  out.panY = r.axis[1] / 500.0 * 256.0;
  if (std::abs(r.axis[2]) > 40)
    out.scaleFactor = r.axis[2] > 0 ? kPlexaScaleDownFine : kPlexaScaleUpFine;
  return out;
}
