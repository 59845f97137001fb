#include "shell/command_validation.h"

namespace {

// Single precision, as the view keeps its scale.
constexpr double kStep[] = {0.8408964, 1.1892071, 0.70710677, 1.4142135};

} // namespace

bool PlexaScalePossibleWithFactor(const PlexaCommandState &s, double f) {
  float target = static_cast<float>(s.scale) * static_cast<float>(f);
  return static_cast<float>(s.minScale) <= target && target <= static_cast<float>(s.maxScale);
}

bool PlexaScalePossibleToFactor(const PlexaCommandState &s, double target) {
  float t = static_cast<float>(target);
  return static_cast<float>(s.minScale) <= t && t <= static_cast<float>(s.maxScale);
}

bool PlexaValidateMenuItem(const PlexaCommandState &s, int t, bool *checked) {
  if (checked)
    *checked = false;
  if (s.displayMode == 3)
    return t == 54 || t == 55;
  if (s.displayMode != 1 || s.animating)
    return false;

  long n = s.selectedNodes, g = s.selectedSubgraphs;
  bool one = n + g == 1;
  switch (t) {
  case 0:
    return false;
  case 1:
    return static_cast<float>(s.scale) != 1.0f && PlexaScalePossibleToFactor(s, 1.0);
  case 2:
    return s.toolMode == 2 ? s.areaSelected : !s.scaleIsMaxpect;
  case 4:
    return !s.showsCompleteGraph;
  case 10:
    return s.someSelectedNotFolded;
  case 11:
  case 12:
    return s.someSelectedNotBoxed;
  case 13:
  case 14:
    return s.someSelectedNotClustered;
  case 15:
  case 16:
    return s.someSelectedNotUnfolded;
  case 17:
    return n == 0 && g == 0 && s.anyFoldedShown;
  case 18:
    return n == 0 && g == 0 && s.anyBoxedShown;
  case 20:
    return n == 0 && g == 1;
  case 21:
    return s.focusSubgraph;
  case 31:
    return s.edgeClassCount > 1;
  case 40:
  case 41:
  case 42:
  case 43:
  case 44:
    if (checked)
      *checked = s.toolMode == t - 40;
    return t != 44 || s.someInfoShown;
  case 50:
    return s.edgeSelected || (one && s.singleVisibleEdges > 0);
  case 51:
    return one;
  case 52:
    return one || s.areaSelected;
  case 53:
    return one && s.singleCanBookmark;
  case 56:
    return one && s.singleHasUserAction;
  case 57:
    return one && s.singleVisibleEdges > 0;
  case 90:
  case 91:
    return s.graphWidth > 0 && s.graphHeight > 0;
  case 93:
    return n + g > 0 || s.toolMode == 2;
  case 8001:
  case 8002:
  case 8003:
  case 8004:
    return PlexaScalePossibleWithFactor(s, kStep[t - 8001]);
  default:
    break;
  }
  if (t > 10000)
    return PlexaScalePossibleToFactor(s, (t - 10000) / 100.0);
  if (t > 100 && t <= 10000) {
    if (t % 100 == 0)
      return true;
    return PlexaScalePossibleWithFactor(s, double(t / 100) / double(t % 100));
  }
  // Every other tag up to 100 (3, 5-9, 19, 22-30, 32-39, 45-49, 54, 55,
  // 58-89, 92, 94-100), and negative ones.
  return true;
}

bool PlexaValidateToolbarItem(const PlexaCommandState &s, int t) {
  if (s.displayMode != 1 || s.animating)
    return false;
  switch (t) {
  case 1:
  case 2:
  case 4:
  case 54:
  case 8001:
  case 8002:
  case 8003:
  case 8004:
    return PlexaValidateMenuItem(s, t);
  case 5:
  case 6:
  case 7:
  case 9:
    return true;
  case 8:
    return s.hasSearchIndex;
  default:
    return false;
  }
}
