#include "instruments/fps_meter.h"

#include <algorithm>

#include "shell/arithmetic.h"

namespace dunmarrow {
namespace {
constexpr double kBase = 40;
constexpr double kTop = 13;
constexpr Rgb kBackground{64, 64, 64};
constexpr Rgb kValue{192, 192, 192};
}  // namespace

std::array<WindowLine, 56> MeterLines(const frmTerrain& form) {
  std::array<WindowLine, 56> lines{};
  for (Long i = 0; i < kMeterBars; ++i) {
    const double x = 432 + 2 * i;
    const double sample = form.bytFpsHistory[static_cast<std::size_t>(i)];
    lines[static_cast<std::size_t>(2 * i)] = WindowLine{x, kBase, x, kTop, kBackground};
    lines[static_cast<std::size_t>(2 * i + 1)] = WindowLine{x, kBase, x, kBase - sample / 2, kValue};
  }
  return lines;
}

void MeterStep(frmTerrain& form, FrameLoop& loop, Platform& platform) {
  const bool due = !loop.blnMeterStarted ||
                   ClockElapsed(static_cast<std::uint32_t>(loop.lngMeterTime),
                                static_cast<std::uint32_t>(loop.lngPassTime)) > kMeterWindowMs;
  if (!due) return;
  form.lngFps = loop.lngFramesThisSecond;
  std::copy(form.bytFpsHistory.begin() + 1, form.bytFpsHistory.end(), form.bytFpsHistory.begin());
  form.bytFpsHistory[27] = static_cast<Byte>(form.lngFps & 0xFF);
  for (const WindowLine& line : MeterLines(form)) platform.DrawWindowLine(line);
  loop.lngMeterTime = loop.lngPassTime;
  loop.blnMeterStarted = true;
  loop.lngFramesThisSecond = 0;
}

}  // namespace dunmarrow
