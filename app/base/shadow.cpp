#include "base/shadow.h"

#include <mutex>
#include <numbers>

namespace {

// Set on the main thread and read by the renderer there; export threads draw
// without a shadow. The lock only keeps a stray reader safe.
struct ShadowState {
  std::mutex lock;
  bool made = false;
  PlexaColor color;
  float cg[4] = {0, 0, 0, 0.75f};
};

ShadowState &state() {
  static ShadowState *s = new ShadowState; // never destroyed: read until the process ends
  return *s;
}

} // namespace

std::optional<PlexaShadow> PlexaShadowCurrent() {
  ShadowState &s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.made)
    return std::nullopt;
  return PlexaShadow{2 * std::numbers::pi, s.color};
}

const float *PlexaShadowCGColor() { return state().cg; }

bool PlexaShadowSetColor(const PlexaColor &color) {
  ShadowState &s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  bool changed = !s.made || !(s.color == color);
  s.made = true;
  if (changed) {
    s.color = color;
    s.cg[0] = static_cast<float>(color.red);
    s.cg[1] = static_cast<float>(color.green);
    s.cg[2] = static_cast<float>(color.blue);
  }
  return changed;
}

void PlexaShadowResetForTesting() {
  ShadowState &s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.made = false;
  s.color = PlexaColor{};
  s.cg[0] = s.cg[1] = s.cg[2] = 0;
  s.cg[3] = 0.75f;
}
