// The start-up banners: during frames 1 to 359 a banner is cross-faded over a band across
// the middle of the view. The first banner shows over frames 1 to 179 (fully at 90), the
// second over 180 to 359 (fully at 270); the weight is |sin(frame in degrees)|.
//
// The band: memory rows 160 to 217 (58 rows) and view columns 60 to 418 (359 columns);
// banner row i lands in memory row 160 + i and banner column j in view column 60 + j, so
// the picture shows upright. Banner column 359 and view column 419 never take part.
#pragma once

#include <span>

#include "base/frm_terrain.h"

namespace dunmarrow {

inline constexpr Long kBannerFrames = 360;

// The fade weight of a frame, stored as a 32-bit float.
Single BannerWeight(Long frame);

// Blends the banner of this frame into the band; does nothing from frame 360 on (and for
// any frame number that is not positive).
void BlendBanner(const frmTerrain& form, std::span<Byte> buffer);

}  // namespace dunmarrow
