#include "render/sky.h"

#include "base/arithmetic.h"
#include "render/back_buffer.h"

namespace dunmarrow {

// The strip is as wide as the view and the panorama twice as wide, so a strip that runs
// past the panorama's end (offset f from 480 on) ends 2 * 480 - f columns on, and its rest
// comes from the panorama's start.
static_assert(kSkyPeriod == 2 * kViewWidth, "the sky's copy in two parts needs a period of twice the view");

Long SkyOffset(Long heading) { return FlooredMod(heading, kSkyPeriod); }

void DrawSky(const frmTerrain& form, Platform& platform) {
  const Long f = SkyOffset(form.lngHeading);
  const Long w = form.bmiBuffer.bmiHeader.biWidth;
  const Hdc sky = LightingOf(form) == Lighting::Day ? form.hdcSkyDay : form.hdcSkyNight;
  if (f < kSkyPeriod - w) {
    platform.BitBlt(form.hdcBuffer, 0, 0, w, kSkyRows, sky, f, 0);
  } else {
    platform.BitBlt(form.hdcBuffer, 0, 0, 2 * w - f, kSkyRows, sky, f, 0);
    platform.BitBlt(form.hdcBuffer, 2 * w - f, 0, f - w, kSkyRows, sky, 0, 0);
  }
}

}  // namespace dunmarrow
