// The frame-rate meter: passes counted in windows of a little more than a second, the
// last 28 counts shown as a bar graph drawn straight onto the window, right of the option
// buttons (its place: base/window_layout.h). Bar i (0 to 27) is the one-pixel column
// x = 432 + 2i: a background line from y = 40 up to y = 13 in grey 64, then a value line
// from y = 40 up to 40 - sample / 2 in grey 192. One pixel of bar height stands for two
// passes; the 27-pixel background holds samples up to 54. A repaint of the window paints
// the skin over the graph until the next update.
#pragma once

#include <array>

#include "base/frm_terrain.h"
#include "base/window_layout.h"
#include "platform/platform.h"

namespace dunmarrow {

inline constexpr std::uint32_t kMeterWindowMs = 1000;

// The 56 lines of the graph for the current history, in drawing order: for each bar its
// background, then its value.
using MeterLineList = std::array<WindowLine, 2 * static_cast<std::size_t>(kMeterBars)>;
MeterLineList MeterLines(const frmTerrain& form);

// The meter step of each pass, after the counts. Updates on the first pass and on every pass that begins more than
// 1000 ms after the last update (elapsed time modulo 2^32): lngFps takes the count, the
// history shifts one place toward index 0, the newest sample (the count's low 8 bits)
// goes to index 27, the graph is drawn, and the count starts again.
void MeterStep(frmTerrain& form, FrameLoop& loop, Platform& platform);

}  // namespace dunmarrow
