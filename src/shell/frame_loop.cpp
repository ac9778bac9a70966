#include "shell/frame_loop.h"

#include <cmath>

#include "assets/water.h"
#include "instruments/fps_meter.h"
#include "render/render_frame.h"
#include "shell/arithmetic.h"
#include "shell/lifecycle.h"
#include "shell/mouse_areas.h"

namespace dunmarrow {

namespace {
constexpr Long kTurnStep = 9;
constexpr double kSpeedStep = 0.1;
constexpr Single kTopSpeedGuard = 2.0f;
constexpr Single kLowSpeedGuard = 0.2f;  // the single-precision 0.200000003

// The frame counter never becomes negative: past the largest Long it continues at the
// smallest number above the banner's frames that keeps its remainder modulo 360, so the
// water runs on without a jump and the banners never come back.
Long NextFrame(Long frame) {
  if (frame < INT32_MAX) return frame + 1;
  return 360 + FlooredMod(static_cast<std::int64_t>(frame) + 1, 360);
}
}  // namespace

void AdvanceCamera(frmTerrain& form) {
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
  RenderFrame(form, viewer.platform, viewer.bytColumnTop);
}

ViewerEnd TestKeys(Viewer& viewer) {
  frmTerrain& form = viewer.form;
  Platform& platform = viewer.platform;
  if (platform.KeyHeld(Key::Escape)) {
    Form_Unload(viewer);
    return ViewerEnd::Escape;
  }
  if (platform.KeyHeld(Key::Left)) form.lngHeading = WrappingAdd(form.lngHeading, -kTurnStep);
  if (platform.KeyHeld(Key::Right)) form.lngHeading = WrappingAdd(form.lngHeading, kTurnStep);
  if (platform.KeyHeld(Key::Up)) form.sngSpeed = SpeedUp(form.sngSpeed);
  if (platform.KeyHeld(Key::Down)) form.sngSpeed = SpeedDown(form.sngSpeed);
  return ViewerEnd::Running;
}

ViewerEnd DoEvents(Viewer& viewer) {
  WindowEvent event;
  while (viewer.platform.PollEvent(event)) {
    if (event.kind == WindowEvent::Kind::CloseRequest) {
      Form_Unload(viewer);
      return ViewerEnd::Close;
    }
    HandleMouseEvent(viewer, event);
  }
  return ViewerEnd::Running;
}

ViewerEnd Wait(Viewer& viewer) {
  const auto passTime = static_cast<std::uint32_t>(viewer.loop.lngPassTime);
  for (;;) {
    if (const ViewerEnd end = DoEvents(viewer); end != ViewerEnd::Running) return end;
    if (ClockElapsed(passTime, viewer.platform.Clock()) > kPassMs) return ViewerEnd::Running;
  }
}

ViewerEnd RunPass(Viewer& viewer) {
  BeginPass(viewer);
  if (const ViewerEnd end = TestKeys(viewer); end != ViewerEnd::Running) return end;
  return Wait(viewer);
}

ViewerEnd Activate(Viewer& viewer) {
  for (;;) {
    if (const ViewerEnd end = RunPass(viewer); end != ViewerEnd::Running) return end;
  }
}

}  // namespace dunmarrow
