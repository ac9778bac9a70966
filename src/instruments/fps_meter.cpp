/*
 * Keeps the frame-rate history and its graph: MeterStep decides when a counting window has ended,
 * stores the finished count, and hands the platform the lines that MeterLines works out from the
 * form alone.
 */
#include "instruments/fps_meter.h"

#include <algorithm>

#include "base/arithmetic.h"

namespace dunmarrow {
namespace {
constexpr Rgb kBackground{64, 64, 64};
constexpr Rgb kValue{192, 192, 192};
}  // namespace

MeterLineList MeterLines(const frmTerrain& form) {
  MeterLineList lines{};
  const double base = kMeterBaseY;
  for (Long i = 0; i < kMeterBars; ++i) {
    const double x = kMeterFirstX + kMeterBarSpacing * i;
    const double sample = form.bytFpsHistory[static_cast<std::size_t>(i)];
    lines[static_cast<std::size_t>(2 * i)] = WindowLine{x, base, x, static_cast<double>(kMeterTopY), kBackground};
    // The division is in floating point, so an odd sample such as 31 ends at y = 40 - 15.5 = 24.5.
    lines[static_cast<std::size_t>(2 * i + 1)] = WindowLine{x, base, x, base - sample / 2, kValue};
  }
  return lines;
}

void MeterStep(frmTerrain& form, FrameLoop& loop, Platform& platform) {
  const bool due = !loop.blnMeterStarted || ClockElapsed(static_cast<std::uint32_t>(loop.lngMeterTime),
                                                         static_cast<std::uint32_t>(loop.lngPassTime)) > kMeterWindowMs;
  if (!due) return;
  form.lngFps = loop.lngFramesThisSecond;
  std::copy(form.bytFpsHistory.begin() + 1, form.bytFpsHistory.end(), form.bytFpsHistory.begin());
  // 300 passes are stored as 44 here, while lngFps keeps 300.
  form.bytFpsHistory.back() = static_cast<Byte>(form.lngFps & 0xFF);
  for (const WindowLine& line : MeterLines(form)) platform.DrawWindowLine(line);
  // The next window starts at this pass, so a late update does not shorten it.
  loop.lngMeterTime = loop.lngPassTime;
  loop.blnMeterStarted = true;
  loop.lngFramesThisSecond = 0;
}

}  // namespace dunmarrow
