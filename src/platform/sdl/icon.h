// The program's icon: a mountain under a low sun on a rounded dusk-blue tile, painted
// in code so that no picture file is needed for it.
#pragma once

#include <cstdint>
#include <vector>

namespace dunmarrow {

inline constexpr int kIconSize = 32;

// kIconSize x kIconSize pixels, rows top-down, each pixel one 32-bit value
// 0xAARRGGBB (alpha 0 is transparent: the tile's cut corners).
std::vector<std::uint32_t> IconPixels();

}  // namespace dunmarrow
