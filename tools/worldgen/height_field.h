// The shape of the world: the height of every map cell.
//
// The viewer reads the height map as a square of cells that wraps in both directions,
// cell (x, y) being pixel column x and pixel row y counted from the bottom of the
// picture. Height 0 is water (the viewer animates those cells with waves of height 0
// to 20); everything else is land. The field is built in these steps, in order:
//
//   - Relief: a low continent-sized swell, ranged ridged mountains where a second
//     field allows them, rolling hills, all sampled through a gentle domain warp so
//     that no lattice shows. Every field tiles with the map.
//   - Erosion: water droplets run downhill over the wrapped map, carving gullies and
//     dropping silt in the valleys; a light blur then takes the edge off the steps
//     they leave.
//   - Sea level: chosen as a fixed share of the relief, so every seed has about the
//     same amount of water.
//   - The start lake: the ground under the viewer's start position is raised just
//     above the sea and a basin is carved ahead of it, so that every flight begins
//     over a shore with water in view.
//   - Land heights: the relief above the sea is stretched to run from a shore height
//     (well above 0, so that JPEG ringing can never turn land into water) to just under
//     255, with the lowlands flattened and the peaks steepened.
//   - Tidying: ponds and islets of a few cells are removed; they would read as noise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/world.h"

namespace dunmarrow::worldgen {

// The side of the map the generator's features are designed on, the default world's.
// Other worlds may have any power of two from kMinGeneratedMapSide to kMaxMapSide
// (base/world.h: the largest the viewer reads); they keep the default world's
// properties: they wrap in both directions, their water is exactly 0 and water lies
// ahead of the start. Their features keep their size in map cells, so a larger map holds
// more of them, and the time to make one grows with its cells (a 1024 map takes four
// times as long as the default). A number of its own, not the default side of
// base/world.h: every seed's worlds stay the same bytes whatever side is the default.
inline constexpr std::int32_t kDesignSide = 512;

// Lattice cells across a map of `side` cells for a tiled field that has `cells` across
// the default map: as many per map cell, so its features keep their size; at least one.
inline std::int32_t ScaledCells(std::int32_t cells, std::int32_t side) {
  return std::max(1, cells * side / kDesignSide);
}

// The lowest height of land. Land is never lower, so the JPEG encoder's rounding (a few
// levels at most at quality 100) cannot bring a land cell down to 0.
inline constexpr std::uint8_t kShoreHeight = 10;

// Where the viewer starts on a map of `side` cells: x = side / 1.1, y = side / 2, flying
// toward decreasing x.
inline float StartX(std::int32_t side) { return static_cast<float>(side) / 1.1f; }
inline float StartY(std::int32_t side) { return static_cast<float>(side) / 2.0f; }

struct HeightField {
  std::int32_t side = kDefaultMapSide;
  // Height of cell (x, y) at y * side + x, y counted from the bottom; 0 is water, land
  // is kShoreHeight to 255.
  std::vector<std::uint8_t> height;
  // The same relief before rounding, in height units; below 0 under water (the depth
  // of the sea floor the water hides, used to tint deep and shallow water).
  std::vector<float> relief;

  std::size_t Index(std::int32_t x, std::int32_t y) const;  // wraps x and y
  bool IsWater(std::int32_t x, std::int32_t y) const { return height[Index(x, y)] == 0; }
  double WaterShare() const;
};

// How far the making of a world has come, from 0 to 1, told now and then (about a
// hundred times in all) to whoever shows it: the page's progress bar, --progress.
using Progress = std::function<void(double done)>;

// The heights of the world of `seed`. `progress` hears how far they have come, as a
// share from 0 to `share` of the whole world's making.
HeightField BuildHeightField(std::uint32_t seed, std::int32_t side = kDefaultMapSide,
                             const Progress& progress = nullptr, double share = 1.0);

}  // namespace dunmarrow::worldgen
