// Reading an elevation model through GDAL: the one part of the generator that needs it.
//
// Any raster GDAL opens whose first band holds heights (not colours) will do: GeoTIFF,
// SRTM .hgt, ASCII grids, 16-bit PNG and more. The area read is
//   - the `area` asked for, in the model's own coordinates (its projection's, or pixel
//     columns and rows from the top left when it has no georeferencing) or in degrees
//     of longitude and latitude (transformed into the model's coordinates, the box
//     around the area's outline taken);
//   - by default, the whole model;
// and, if that is not square on the ground, the largest square at its centre. A model in
// longitude and latitude is measured on the ground at its area's middle latitude, so a
// one-degree tile at 46 degrees north gives a square of about 77 km, not a square of
// cells. The area is resampled onto the grid by GDAL with an averaging filter where the
// grid is coarser than the model and a cubic B-spline where it is finer; cells the model
// marks as having no data stay apart (GDAL's mask).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "terrain_field.h"
#include "world.h"

namespace dunmarrow::worldgen {

// Reads the model at `path` onto a grid of `gridSide` x `gridSide` cells (a ModelReader).
ImportedModel ReadElevationModel(const std::string& path, std::int32_t gridSide, const std::optional<Area>& area);

}  // namespace dunmarrow::worldgen
