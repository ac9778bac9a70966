// The sky stage: a strip of the sky panorama copied into the top 300 rows of the back
// buffer. The panorama is 960 columns wide, one period, column 959 followed by column 0,
// and moves one column per heading unit, the rate at which the terrain columns turn.
#pragma once

#include "base/frm_terrain.h"
#include "base/world.h"
#include "platform/platform.h"

namespace dunmarrow {

inline constexpr Long kSkyPeriod = kSkyWidth;  // a sky's least width (base/world.h)
inline constexpr Long kSkyRows = kSkyHeight;

// The panorama column shown at the buffer's left edge: the heading reduced to 0..959 by a
// floored remainder, so the sky keeps scrolling seamlessly through negative headings.
Long SkyOffset(Long heading);

// One copy when the strip lies inside the panorama (offset below 480), else two: the
// panorama's right end, then its start.
void DrawSky(const frmTerrain& form, Platform& platform);

}  // namespace dunmarrow
