// The two start-up banners.
//
// The viewer blends each banner over a band across the middle of its view during the
// first frames, rising to full opacity, so a banner carries its own background: a dark
// band that reads over bright sky and dark ground alike. A banner is kBannerWidth x
// kBannerHeight (base/world.h); the viewer shows its first kBannerShownWidth columns (the
// last column is never shown), so the designs are centred on those.
#pragma once

#include <cstdint>
#include <string>

#include "base/world.h"
#include "canvas.h"
#include "text.h"

namespace dunmarrow::worldgen {

// The title between two ornaments: "Dunmarrow Demo" for the default world, a place's
// name for a real one. A title too wide for the band is set smaller, down to half the
// size, and beyond that cut short with an ellipsis.
Canvas PaintTitleBanner(const Font& bold, std::uint32_t seed, const std::string& title);

// The controls: the arrow keys steer and change speed, Esc quits.
Canvas PaintControlsBanner(const Font& regular, const Font& bold, std::uint32_t seed);

}  // namespace dunmarrow::worldgen
