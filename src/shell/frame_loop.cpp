#include "shell/frame_loop.h"

#include <cmath>

#include "assets/pictures.h"
#include "assets/water.h"
#include "base/arithmetic.h"
#include "instruments/fps_meter.h"
#include "render/render_frame.h"
#include "shell/lifecycle.h"
#include "shell/mouse_areas.h"
#include "shell/world_drop.h"

namespace dunmarrow {

namespace {

// The frame counter never becomes negative: past the largest Long it continues at the
// smallest number above the banner's frames that keeps its remainder modulo 360, so the
// water runs on without a jump and the banners never come back.
Long NextFrame(Long frame) {
  if (frame < INT32_MAX) return frame + 1;
  return 360 + FlooredMod(static_cast<std::int64_t>(frame) + 1, 360);
}

// A turn that would take the heading past a Long limit moves it back toward zero by
// kHeadingTurns units instead. 825,413,760 is a multiple of 960, the sky's period, so the
// sky shows exactly the same columns; and it lies within 0.00043 of a unit of 364,913
// whole turns (720 pi units each), so every terrain column keeps its direction to within
// 1.2e-6 radian, a two-thousandth of a column. A heading inside the Long range is never
// touched: nothing changes before the limit, which holding one key takes 57 days to reach.
constexpr std::int64_t kHeadingTurns = 825413760;

Long TurnHeading(Long heading, Long step) {
  std::int64_t turned = static_cast<std::int64_t>(heading) + step;
  if (turned > INT32_MAX) turned -= kHeadingTurns;
  if (turned < INT32_MIN) turned += kHeadingTurns;
  return static_cast<Long>(turned);
}

// A camera coordinate farther than kCameraBound cells from the origin is moved back by a
// whole number of map sides before the camera advances: the map repeats, so the view
// shows the same landscape. Below the bound a Single resolves 2^-11 cell or finer, the
// precision the viewer has at its own start on the largest map it accepts (a side of 8192
// puts the start at x = 7447). Farther out the rays' steps and the camera's sideways
// motion are rounded ever more coarsely: on the default world a frame drawn 2^12 cells out
// differs from the same view drawn near the origin in 0.7 % of its pixels, 2^15 out in
// 5 %, 2^17 out in 17 %, and beyond 2^24 a coordinate stops moving altogether. Flights
// that stay within the bound are exactly as they were.
constexpr Single kCameraBound = 8192;
// A rebased coordinate lies within one map side of zero, so inside the bound again.
static_assert(kCameraBound >= kMaxMapSide);

Single RebaseCoordinate(Single coordinate, Long mapSize) {
  if (!(std::fabs(coordinate) > kCameraBound) || mapSize <= 0) return coordinate;
  // The remainder keeps the coordinate's sign and is exact: the coordinate minus a whole
  // multiple of the map side lies on the coordinate's own grid, closer to zero.
  return std::fmod(coordinate, static_cast<Single>(mapSize));
}

}  // namespace

void AdvanceCamera(frmTerrain& form) {
  form.sngCamX = RebaseCoordinate(form.sngCamX, form.lngMapSize);
  form.sngCamY = RebaseCoordinate(form.sngCamY, form.lngMapSize);
  const double theta = (form.bmiBuffer.bmiHeader.biWidth / 2.0 + form.lngHeading) / 360;
  form.sngCamX = static_cast<Single>(form.sngCamX + form.sngSpeed * std::cos(theta));
  form.sngCamY = static_cast<Single>(form.sngCamY + form.sngSpeed * std::sin(theta));
}

Single SpeedUp(Single speed) {
  return speed < kTopSpeedGuard ? static_cast<Single>(static_cast<double>(speed) + kSpeedStep) : speed;
}

Single SpeedDown(Single speed) {
  return speed > kLowSpeedGuard ? static_cast<Single>(static_cast<double>(speed) - kSpeedStep) : speed;
}

void BeginPass(Viewer& viewer) {
  frmTerrain& form = viewer.form;
  FrameLoop& loop = viewer.loop;
  loop.lngPassTime = static_cast<Long>(viewer.platform.Clock());
  form.lngFrame = NextFrame(form.lngFrame);
  loop.lngFramesThisSecond += 1;
  MeterStep(form, loop, viewer.platform);
  WaterStep(form);
  AdvanceCamera(form);
  RenderFrame(form, viewer.platform, viewer.bytColumnTop, viewer.terrain);
}

ViewerEnd TestKeys(Viewer& viewer) {
  frmTerrain& form = viewer.form;
  Platform& platform = viewer.platform;
  if (platform.KeyHeld(Key::Escape)) {
    Form_Unload(viewer);
    return ViewerEnd::Escape;
  }
  if (platform.KeyHeld(Key::Left)) form.lngHeading = TurnHeading(form.lngHeading, -kTurnStep);
  if (platform.KeyHeld(Key::Right)) form.lngHeading = TurnHeading(form.lngHeading, kTurnStep);
  if (platform.KeyHeld(Key::Up)) form.sngSpeed = SpeedUp(form.sngSpeed);
  if (platform.KeyHeld(Key::Down)) form.sngSpeed = SpeedDown(form.sngSpeed);
  return ViewerEnd::Running;
}

void KeepPicture(Viewer& viewer) {
  const KeptPicture kept = viewer.platform.KeepPictureOfWindow();
  if (viewer.tellKeptPicture) viewer.tellKeptPicture(kept);
}

ViewerEnd DoEvents(Viewer& viewer) {
  viewer.platform.ProcessMessages();
  WindowEvent event;
  while (viewer.platform.PollEvent(event)) {
    switch (event.kind) {
      case WindowEvent::Kind::CloseRequest:
        Form_Unload(viewer);
        return ViewerEnd::Close;
      case WindowEvent::Kind::Drop:
        DropWorld(viewer, event.paths);
        break;
      case WindowEvent::Kind::KeepPicture:
        KeepPicture(viewer);
        break;
      default:
        HandleMouseEvent(viewer, event);
        break;
    }
  }
  TakeDroppedWorld(viewer);
  return ViewerEnd::Running;
}

ViewerEnd Wait(Viewer& viewer) {
  const auto passTime = static_cast<std::uint32_t>(viewer.loop.lngPassTime);
  for (;;) {
    if (const ViewerEnd end = DoEvents(viewer); end != ViewerEnd::Running) return end;
    const std::uint32_t elapsed = ClockElapsed(passTime, viewer.platform.Clock());
    if (elapsed > kPassMs) return ViewerEnd::Running;
    // Milliseconds until the reading that ends the wait, less the busy last stretch.
    const std::uint32_t untilEnd = kPassMs + 1 - elapsed;
    if (viewer.lowCpu && untilEnd > kWakeBeforeEndMs) viewer.platform.WaitForEvents(untilEnd - kWakeBeforeEndMs);
  }
}

ViewerEnd RunPass(Viewer& viewer, const AfterFrame& afterFrame) {
  BeginPass(viewer);
  if (afterFrame && !afterFrame(viewer)) return ViewerEnd::Stopped;
  if (const ViewerEnd end = TestKeys(viewer); end != ViewerEnd::Running) return end;
  return Wait(viewer);
}

ViewerEnd Activate(Viewer& viewer) {
  for (;;) {
    if (const ViewerEnd end = RunPass(viewer); end != ViewerEnd::Running) return end;
  }
}

}  // namespace dunmarrow
