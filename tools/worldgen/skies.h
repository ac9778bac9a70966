// The two sky panoramas, day and night.
//
// The viewer copies the top 300 rows of a sky into the top of its 480 x 360 view and
// scrolls it one column per unit of heading, so columns 0 to 959 are one period of a
// panorama that wraps: column 959 is followed by column 0. Everything painted here is
// placed by wrapped column coordinates and tiled noise, so no seam shows. The terrain
// always covers the bottom 140 to 180 rows of the view, that is, sky rows below about
// 180 to 220 are hidden; the horizon haze sits there, and the clouds, stars and moon are
// kept in the rows above.
#pragma once

#include <cstdint>

#include "canvas.h"

namespace dunmarrow::worldgen {

inline constexpr std::int32_t kSkyWidth = 960;
inline constexpr std::int32_t kSkyHeight = 300;

// A blue sky paling toward a hazy horizon, with a layer of fair-weather clouds that
// flatten with distance and a veil of high cirrus.
Canvas PaintDaySky(std::uint32_t seed);

// A deep blue night fading to black overhead, a faint band of the galaxy, a few
// thousand stars and a gibbous moon with a soft halo.
Canvas PaintNightSky(std::uint32_t seed);

}  // namespace dunmarrow::worldgen
