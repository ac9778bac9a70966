/*
 * Brings a world into the viewer, replaces it and takes it down. A load ends in a LoadedWorld,
 * which TakeWorld completes aside in its own form and moves into the viewer as a last step, on the
 * first start and on a later change of world alike. TearDownWorld is shared by that change and by
 * Form_Unload.
 */
#include "shell/lifecycle.h"

#include <utility>

#include "assets/water.h"
#include "base/window_layout.h"
#include "instruments/fps_meter.h"
#include "instruments/option_buttons.h"
#include "render/back_buffer.h"
#include "render/half_columns.h"

namespace dunmarrow {
namespace {

// The first half of Load on the program's own thread, then the second.
std::vector<StartupFault> LoadAndTake(Viewer& viewer, const PictureFolder& pictures, FaultsTold told) {
  WorldPictures load(pictures, told);
  load.LoadAll(viewer.platform);
  LoadedWorld world = load.HandOver();
  if (!world.faults.empty()) return world.faults;
  if (auto fault = TakeWorld(viewer, std::move(world))) return {*fault};
  return {};
}

}  // namespace

// Needs lngMapSize already set, since the start position is a fraction of it. The heading gives
// the middle column (240 + 172800) / 360 = 480.67 rad, which is 76 whole turns and about 3.145, so
// the flight sets out almost straight toward lower x.
void SetInitialValues(frmTerrain& form) {
  form.lngHeading = 172800;
  form.sngSpeed = 1;
  form.blnNight = false;
  form.blnSpotlight = false;
  form.blnWaves = true;
  form.blnHalfColumns = true;
  form.sngCamX = static_cast<Single>(form.lngMapSize / 1.1);
  form.sngCamY = static_cast<Single>(form.lngMapSize / 2.0);
}

std::optional<StartupFault> Form_Load(Viewer& viewer) {
  return Form_Load(viewer, PictureFolder::Standard(viewer.platform.AppPath()));
}

std::optional<StartupFault> Form_Load(Viewer& viewer, const PictureFolder& pictures) {
  std::vector<StartupFault> faults = LoadAndTake(viewer, pictures, FaultsTold::First);
  if (faults.empty()) return std::nullopt;
  return std::move(faults.front());
}

std::vector<StartupFault> Form_LoadTellingAll(Viewer& viewer, const PictureFolder& pictures) {
  return LoadAndTake(viewer, pictures, FaultsTold::All);
}

std::optional<StartupFault> TakeWorld(Viewer& viewer, LoadedWorld world) {
  Platform& platform = viewer.platform;
  frmTerrain& form = world.form;
  // Comes before anything of the viewer is changed: on failure the new pictures are released and
  // the world being flown stays as it was.
  if (!CreateBackBuffer(form, platform)) {
    for (const Hbitmap picture : {world.skin, world.nightSky, world.daySky}) platform.ReleasePicture(picture);
    return StartupFault{"back buffer", world.pictures.folder, "the 480 x 360 drawing surface could not be made"};
  }
  // The world flown so far goes; the window's skin goes as the new one comes.
  if (viewer.form.hdcBuffer != Hdc::null) {
    // Goes before the sky bitmaps are deleted, because a bitmap still selected into a device
    // context cannot be deleted.
    TearDownWorld(viewer);
    for (const Hbitmap sky : viewer.skyPictures) {
      if (sky != Hbitmap::null) platform.DeleteBitmap(sky);
    }
    // The capture has to end here, as viewer.mouse is reset below and would no longer know of it.
    if (viewer.mouse.capturing) platform.CaptureMouse(false);
  }

  platform.SetWindowTitle(kWindowTitle);
  platform.SizeWindow(kWindowWidth, kWindowHeight);
  platform.SetLamps(LampSpecs(kInitialLampColours));
  platform.SetWindowRoundRegion(0, 0, kWindowWidth, kWindowHeight, kCornerEllipse, kCornerEllipse);
  platform.SetWindowBackground(world.skin);
  const std::pair<Hbitmap, Hdc*> skies[] = {{world.nightSky, &form.hdcSkyNight}, {world.daySky, &form.hdcSkyDay}};
  for (const auto& [picture, dc] : skies) {
    *dc = platform.CreateCompatibleDc(platform.WindowDc());
    // The saved state holds the context's original bitmap, which RestoreDc with -1 brings back in
    // TearDownWorld.
    platform.SaveDc(*dc);
    platform.SelectBitmap(*dc, picture);
    // From here on the device context is the sky's only holder.
    platform.ReleasePicture(picture);
  }
  BuildWaveTable(form);
  BuildMeanTable(form);
  form.bytFpsHistory.assign(static_cast<std::size_t>(kMeterBars), 0);
  SetInitialValues(form);

  // Everything a start makes anew; how the viewer runs (its terrain stage, its wait,
  // its hooks) stays.
  viewer.form = std::move(form);
  // Kept so that the next TakeWorld can delete them.
  viewer.skyPictures = {world.nightSky, world.daySky};
  viewer.loop = FrameLoop{};
  viewer.mouse = MouseAreas{};
  viewer.bytColumnTop = {};
  return std::nullopt;
}

// Each context is restored before it is deleted, which frees the bitmap selected into it. The
// handles in form keep their old values, so this runs once for each world.
void TearDownWorld(Viewer& viewer) {
  frmTerrain& form = viewer.form;
  Platform& platform = viewer.platform;
  platform.RestoreDc(form.hdcBuffer, -1);
  platform.DeleteDc(form.hdcBuffer);
  platform.DeleteBitmap(form.hbmBuffer);
  platform.RestoreDc(form.hdcSkyNight, -1);
  platform.RestoreDc(form.hdcSkyDay, -1);
  platform.DeleteDc(form.hdcSkyNight);
  platform.DeleteDc(form.hdcSkyDay);
}

// TestKeys and DoEvents return an end state right after this call, so no further pass draws on the
// deleted contexts.
void Form_Unload(Viewer& viewer) {
  TearDownWorld(viewer);
  viewer.unloaded = true;
}

}  // namespace dunmarrow
