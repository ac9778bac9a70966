// The two start-up banners.
//
// The viewer blends each banner over a band across the middle of its view during the
// first frames, rising to full opacity, so a banner carries its own background: a dark
// band that reads over bright sky and dark ground alike. The viewer shows banner columns
// 0 to 358 of the 360 (the last column is never shown), so the designs are centred on
// those 359 columns.
#pragma once

#include <cstdint>
#include <string>

#include "canvas.h"
#include "text.h"

namespace dunmarrow::worldgen {

inline constexpr std::int32_t kBannerWidth = 360;
inline constexpr std::int32_t kBannerHeight = 58;
inline constexpr std::int32_t kBannerShownWidth = 359;

// The title between two ornaments: "Dunmarrow Demo" for the default world, a place's
// name for a real one. A title too wide for the band is set smaller, down to half the
// size, and beyond that cut short with an ellipsis.
Canvas PaintTitleBanner(const Font& bold, std::uint32_t seed, const std::string& title);

// The controls: the arrow keys steer and change speed, Esc quits.
Canvas PaintControlsBanner(const Font& regular, const Font& bold, std::uint32_t seed);

}  // namespace dunmarrow::worldgen
