#include "shell/lifecycle.h"

#include "assets/water.h"
#include "base/window_layout.h"
#include "instruments/fps_meter.h"
#include "instruments/option_buttons.h"
#include "render/half_columns.h"

namespace dunmarrow {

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
  frmTerrain& form = viewer.form;
  Platform& platform = viewer.platform;

  platform.SetWindowTitle(kWindowTitle);
  platform.SizeWindow(kWindowWidth, kWindowHeight);
  platform.SetLamps(LampSpecs(kInitialLampColours));
  platform.SetWindowRoundRegion(0, 0, kWindowWidth, kWindowHeight, kCornerEllipse, kCornerEllipse);
  if (auto fault = LoadSkin(platform, pictures)) return fault;

  if (!CreateBackBuffer(form, platform)) {
    return StartupFault{"back buffer", pictures.folder, "the 480 x 360 drawing surface could not be made"};
  }

  if (auto fault = LoadHeightMap(form, platform, pictures)) return fault;
  if (auto fault = LoadColourMap(form, platform, pictures)) return fault;
  if (auto fault = LoadSky(form, platform, pictures, PictureRole::NightSky)) return fault;
  if (auto fault = LoadSky(form, platform, pictures, PictureRole::DaySky)) return fault;
  if (auto fault = LoadBanners(form, platform, pictures)) return fault;

  CollectWaterCells(form);
  BuildWaveTable(form);
  BuildMeanTable(form);
  form.bytFpsHistory.assign(static_cast<std::size_t>(kMeterBars), 0);
  SetInitialValues(form);
  return std::nullopt;
}

void Form_Unload(Viewer& viewer) {
  frmTerrain& form = viewer.form;
  Platform& platform = viewer.platform;
  platform.RestoreDc(form.hdcBuffer, -1);
  platform.DeleteDc(form.hdcBuffer);
  platform.DeleteBitmap(form.hbmBuffer);
  platform.RestoreDc(form.hdcSkyNight, -1);
  platform.RestoreDc(form.hdcSkyDay, -1);
  platform.DeleteDc(form.hdcSkyNight);
  platform.DeleteDc(form.hdcSkyDay);
  viewer.unloaded = true;
}

}  // namespace dunmarrow
