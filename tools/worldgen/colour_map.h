// The colours of the world: what the ground looks like in every map cell.
//
// Each cell is coloured from its height, its slope and a few tiled noise fields
// (moisture, woodland, rock strata), then lit by a low sun from the height field's
// normals with cast shadows, so that the relief reads from the viewer's altitude even
// though the viewer itself shades nothing by day. The steps, in order:
//
//   - Ground cover: water tinted by depth, sand along the shores, meadow and dry grass
//     by moisture, woodland in patches, bare rock on steep slopes, alpine turf, and
//     snow on the peaks above a ragged snow line.
//   - Detail: a faint per-cell and two-cell grain, so that near ground is not flat
//     paint, and darker gullies where the erosion cut.
//   - Light: Lambert shading from the normals plus an ambient term, and shadows cast
//     by marching from each cell toward the sun over the wrapped map.
//
// All differences are taken across the wrap, so the colour map tiles like the heights.
#pragma once

#include <cstdint>
#include <vector>

#include "height_field.h"

namespace dunmarrow::worldgen {

// Cell (x, y) at 3 * (y * side + x): red, green, blue, y counted from the bottom.
// `progress`, when given, hears how far the painting has come, from 0 to 1.
std::vector<std::uint8_t> BuildColourMap(const HeightField& field, std::uint32_t seed,
                                         const Progress& progress = nullptr);

}  // namespace dunmarrow::worldgen
