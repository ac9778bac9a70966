#include "render/render_frame.h"

#include <algorithm>

#include "render/banner.h"
#include "render/half_columns.h"
#include "render/sky.h"
#include "render/terrain_caster.h"

namespace dunmarrow {

void RenderFrame(const frmTerrain& form, Platform& platform, ColumnTops bytColumnTop) {
  const std::span<Byte> bytBuffer = BufferBytes(form);

  DrawSky(form, platform);

  std::fill(bytColumnTop.begin(), bytColumnTop.end(), Byte{0});
  CastTerrain(form, bytBuffer, bytColumnTop);

  if (form.blnHalfColumns) FillHalfColumns(form, bytBuffer, bytColumnTop);

  if (form.lngFrame < kBannerFrames) BlendBanner(form, bytBuffer);

  // The present copies exactly the buffer: the strip right of it and below it keeps the
  // skin.
  const auto& h = form.bmiBuffer.bmiHeader;
  platform.BitBlt(platform.WindowDc(), kView.left, kView.top, h.biWidth, h.biHeight, form.hdcBuffer, 0, 0);
}

}  // namespace dunmarrow
