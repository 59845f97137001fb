// The glow under highlighted nodes: one process-wide shadow whose colour
// follows the application's active state.
//
// The shell sets the colour (the theme's selection colour while a window of
// ours is active, its unfocused selection colour otherwise); the renderer only
// reads it. Before the first set there is no shadow, and the colour array is
// black with alpha 0.75.
#pragma once

#include <optional>

#include "base/color.h"

struct PlexaShadow {
  double blurRadius = 0; // 2 pi points
  PlexaColor color;
};

// The shared shadow, or nothing before the colour was first set.
std::optional<PlexaShadow> PlexaShadowCurrent();

// Red, green and blue of the current shadow colour and alpha 0.75 (black with
// alpha 0.75 before the first set). The array lives as long as the process.
const float *PlexaShadowCGColor();

// Makes the shadow on the first call and keeps the colour; answers true when
// the colour differs from the one it replaces (the first call always does).
// Alpha of the given colour is not used: the glow's alpha stays 0.75.
bool PlexaShadowSetColor(const PlexaColor &color);

// Tests only: back to the state before the first set.
void PlexaShadowResetForTesting();
