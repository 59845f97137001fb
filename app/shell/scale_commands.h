// Scaling commands as arithmetic: what a scale tag asks of the view, the
// scale field and its stepper, the snapping of a touch-pad pinch, and what a
// 3D-mouse record does. The window applies the answers to its graph view
// (and guards them by the view's own limits where noted).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/space_mouse.h"

// The four scale steps: 2^-1/4, 2^1/4, 2^-1/2, 2^1/2 (tags 8001-8004), in
// single precision as the view keeps its scale.
inline constexpr float kPlexaScaleDownFine = 0.8408964f;
inline constexpr float kPlexaScaleUpFine = 1.1892071f;
inline constexpr float kPlexaScaleDown = 0.70710677f;
inline constexpr float kPlexaScaleUp = 1.4142135f;

struct PlexaScaleRequest {
  enum Kind {
    None,     // the tag asks nothing (200, 100, 0, ...)
    ByFactor, // performScaleWithFactor(value)
    ToFactor, // performScaleToFactor(value)
    ToFit,    // tag 2: the selected area, or the best fit of the whole graph
  };
  Kind kind = None;
  double value = 0;
  friend bool operator==(const PlexaScaleRequest &, const PlexaScaleRequest &) = default;
};

// The request of a scale tag: 8001-8004 the steps, 1 scale 1.0, 2 fit,
// above 10000 the absolute scale (tag - 10000) / 100, 101-10000 with a
// non-zero remainder the ratio (tag div 100) / (tag mod 100).
PlexaScaleRequest PlexaScaleRequestForTag(int tag);

// The scale factor a one-step wheel scale asks: 2^1/2 with speed, else
// 2^1/4; the inverse when not up.
float PlexaWheelScaleFactor(bool up, bool speed);

// The percentage typed into the scale field: a number, optionally with
// grouping commas and a "%" sign ("250", "1,250%", " 33.3 % "); NaN when the
// text is no number.
double PlexaParseScaleField(const std::string &text);

// The scale the field's percentage asks: percent / 100, NaN taken as 1.0,
// clamped into [minScale, maxScale].
double PlexaScaleFromField(double percent, double minScale, double maxScale);

// The scale the stepper's value asks, snapped to its increment:
// rint(value / increment) / (100 / increment), then as the field.
double PlexaScaleFromStepper(double value, double increment, double minScale, double maxScale);

// ---- Pinch ----

// The pinch's delta for a gesture's ratio r of scale to previous scale, so
// that the scale factor the pinch computes from it is r again.
double PlexaPinchDeltaForRatio(double ratio);

// The scale a pinch with delta d asks from the current scale, with the
// snapping tolerance k ("SnapPercentage", relative): nothing below |d| 0.3;
// else scale x (1 + |d| / 400 x 2^1/4) (its inverse for d < 0), snapped to a
// whole scale within k, else to the first of 0.3536, 0.7071, 1.4142, 2.8284,
// 5.6569, 11.3137 within k. The caller applies it when the view allows the
// factor (result / current scale).
std::optional<double> PlexaPinchScale(double currentScale, double delta, double snapPercentage);

// ---- 3D mouse ----

struct Plexa3DxAction {
  bool dropped = false; // 0.2 s or more old: nothing at all
  double panX = 0;      // added to the visible origin (view points)
  double panY = 0;
  float scaleFactor = 0; // 0: no scaling; else guarded by scalePossibleWithFactor
};

// What a record does at monotonic time `now`: pan by axis / 500 x 256 on
// the first two axes; scale by 2^-1/4 for axis2 > 40, 2^1/4 for axis2 < -40.
Plexa3DxAction Plexa3DxActionFor(const Plexa3DxRecord &record, double now);
