// The two sky panoramas, day and night.
//
// A sky is kSkyWidth x kSkyHeight (base/world.h): the viewer copies its top kSkyHeight
// rows into the top of its 480 x 360 view and scrolls it one column per unit of heading,
// so its columns are one period of a panorama that wraps: the last column is followed by
// column 0. Everything painted here is placed by wrapped column coordinates and tiled
// noise, so no seam shows. The terrain always covers the bottom 140 to 180 rows of the
// view, that is, sky rows below about 180 to 220 are hidden; the horizon haze sits there,
// and the clouds, stars and moon are kept in the rows above.
#pragma once

#include <cstdint>

#include "base/world.h"
#include "canvas.h"

namespace dunmarrow::worldgen {

// A blue sky paling toward a hazy horizon, with a layer of fair-weather clouds that
// flatten with distance and a veil of high cirrus.
Canvas PaintDaySky(std::uint32_t seed);

// A deep blue night fading to black overhead, a faint band of the galaxy, a few
// thousand stars and a gibbous moon with a soft halo.
Canvas PaintNightSky(std::uint32_t seed);

}  // namespace dunmarrow::worldgen
