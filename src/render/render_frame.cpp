#include "render/render_frame.h"

#include <algorithm>

#include "render/banner.h"
#include "render/sky.h"

namespace dunmarrow {

void RenderFrame(const frmTerrain& form, Platform& platform, ColumnTops bytColumnTop, TerrainStage& terrain) {
  const std::span<Byte> bytBuffer = BufferBytes(form);

  DrawSky(form, platform);

  // Stages 3 and 4: bytColumnTop made afresh, the terrain cast, the half columns filled
  // when blnHalfColumns is on.
  terrain.Draw(form, bytBuffer, bytColumnTop);

  if (form.lngFrame < kBannerFrames) BlendBanner(form, bytBuffer);

  // The present copies exactly the buffer: the strip right of it and below it keeps the
  // skin.
  const auto& h = form.bmiBuffer.bmiHeader;
  platform.BitBlt(platform.WindowDc(), kView.left, kView.top, h.biWidth, h.biHeight, form.hdcBuffer, 0, 0);
}

}  // namespace dunmarrow
