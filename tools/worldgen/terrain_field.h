// The height field of a real place: an elevation model's heights in metres turned into
// the viewer's map.
//
//   1. The seam: the map wraps, the model does not. The model's area is read onto a
//      grid SeamBand(side) cells wider and taller than the map, and the band of the
//      grid beyond the map's last column is cross-faded into the map's first columns
//      (then the same for the rows): column 0 then carries on from column side - 1 as
//      the model did, and within the band the model's two edges fade into each other.
//      Unlike mirroring, which would repeat every mountain in reverse and leave a crease
//      along each mirror line, this keeps the whole area at full detail and nothing in
//      the flight repeats; the price is one band at two edges where two real slopes
//      are averaged. The map is then rolled by half the band, so that the middle of
//      the area is the middle of the map: grid cell (column c, row r from the north)
//      is map cell (c - band / 2, side - 1 - (r - band / 2)), wrapped.
//   2. Water: cells at or below the sea level, and cells the model has no data for,
//      are 0.
//   3. Land: height kShoreHeight at the sea level, one step more for every
//      `metresPerStep` metres above it, up to 255. By default the step fits the
//      highest land (the 99.9th percentile of the land's heights, so that a single
//      spike of a radar model does not flatten the rest) into 255, but the relief is
//      never stretched beyond kMaxExaggeration times its true proportion, so a plain
//      stays a plain: the viewer draws a height step as 1/18 of a cell's width (its
//      rows are 0.05 height steps a cell apart at 1/360 of a radian), so a step of
//      cellMetres / 18 metres is true to life.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "height_field.h"
#include "world.h"

namespace dunmarrow::worldgen {

// The seam band's width for a map of `side` cells.
inline std::int32_t SeamBand(std::int32_t side) { return side / 16; }

// How much higher than true the default step may make the relief.
inline constexpr double kMaxExaggeration = 3.0;

// A model's heights resampled onto a square grid of side + SeamBand(side) cells.
struct ElevationGrid {
  std::int32_t side = 0;
  std::vector<float> metres;        // row 0 is the northern edge, each row west to east
  std::vector<std::uint8_t> known;  // 0 where the model has no data
  double cellMetres = 0.0;          // a grid cell's width on the ground; 0 when unknown
};

struct ImportedModel {
  // 0: read; 1: the model is unfit (cannot be read, has no heights, no data); 2: the
  // options do not fit the model (an area outside it, degrees for a model without a
  // coordinate system).
  int status = 0;
  std::string fault;  // when status != 0: one line naming the fault
  ElevationGrid grid;
  std::string area;   // the area read, in words, for the program's summary
};

// What reads a model onto a grid: the terrain import's ReadElevationModel
// (terrain/elevation_model.h), which only the programs built with GDAL have.
using ModelReader = ImportedModel (*)(const std::string& path, std::int32_t gridSide, const std::optional<Area>& area);

struct TerrainField {
  bool ok = false;
  std::string fault;            // when !ok: why the model makes no world ("the model is flat ...")
  HeightField field;
  double metresPerStep = 0.0;   // the vertical scale used
};

// The map of `side` cells from `grid`, with the sea level and scale of `options`.
TerrainField BuildTerrainField(const ElevationGrid& grid, std::int32_t side, const TerrainOptions& options);

}  // namespace dunmarrow::worldgen
