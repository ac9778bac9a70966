// The height field of a real place: an elevation model's heights in metres turned into
// the viewer's map. Everything here is the program's own arithmetic, the same on every
// build (Linux, Windows, the page), so the same model file gives the same world on each;
// only the reading of the file's cells differs (model_files.h reads .hgt tiles and
// GeoTIFF everywhere, terrain/elevation_model.h other formats through GDAL on Linux).
//
//   1. The area: the part asked for (--area, --lonlat) or the whole model. If it is not
//      square on the ground, it is padded with the model's own surroundings as far as
//      the model has them, and what is still too long is cut at both ends; either is
//      said in a note. A model in longitude and latitude is measured at the area's
//      middle latitude.
//   2. Resampling: the area onto the map's side x side cells, and half of SeamBand(side)
//      cells more on each side from beyond it (the model's surroundings, or its edge
//      cells repeated where it has none), for the blend across the wrap: an average of
//      the model cells a grid cell covers (weighted by how much of each it covers) where
//      the grid is coarser than the model, a cubic B-spline where it is finer (no
//      ringing, so no false shores). Cells without data (the model's no-data value, or
//      heights no place on Earth has) take no part; a grid cell is known when at least
//      half of its weight is.
//   3. Holes: a patch of unknown cells that touches the sea (a known cell at or below
//      the sea level) is sea; any other is filled from its surroundings by a smooth
//      pull from coarser averages, so that a void in a mountain is mountain, not a pool.
//   4. The seam: the map wraps, the model does not. Within the band at the map's edges
//      the heights from beyond each edge are cross-faded into the cells inside the
//      other: column 0 then carries on from column side - 1 as the model did. Water and
//      land stay exactly where the area's own cells have them, at the edges too: the
//      blend never lifts water, and land beside a sea across the wrap is blended down
//      toward it, to the shore height at the lowest. A map cell is water when enough of
//      its model cells lie at or below the sea level: the share that gives the map the
//      area's water share.
//   5. Heights: water is 0; land starts at kShoreHeight at the sea level, one step more
//      for every `metresPerStep` metres above it, up to 255 (TerrainStep).
//   6. The start: the map is rolled once more so that the viewer's start position looks,
//      along its start heading, at the place's highest ground (or the point --start
//      names) StartAhead(side) cells ahead.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "height_field.h"
#include "world.h"

namespace dunmarrow::worldgen {

// The seam band's width for a map of `side` cells.
inline std::int32_t SeamBand(std::int32_t side) { return side / 16; }

// Heights beyond these (in metres) are no place on Earth: such cells are taken as
// having no data (a radar's 1e308, an undeclared -32767).
inline constexpr double kLowestHeight = -12000.0;
inline constexpr double kHighestHeight = 9000.0;

// A relief of this many metres above the sea fills the land's 245 steps at the finest:
// a gentler place keeps steps of at least kAlpineRelief / 245 metres (or true to life,
// where that is finer), so a plain stays a plain (TerrainStep).
inline constexpr double kAlpineRelief = 1500.0;

// How many cells ahead of the start, along the start heading, the place's highest
// ground is put: 90, or half the map on maps smaller than 180 cells.
inline std::int32_t StartAhead(std::int32_t side) { return side >= 180 ? 90 : side / 2; }

// Where a model's cells lie: x = transform[0] + column * transform[1], y = transform[3]
// + row * transform[5] (row 0 is the top), in the model's own coordinates.
struct ModelGeometry {
  enum class Kind : std::uint8_t { kNone, kGeographic, kProjected };
  std::int32_t width = 0, height = 0;
  std::array<double, 6> transform{0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
  Kind kind = Kind::kNone;       // kNone: no georeferencing; columns and rows from the bottom left
  bool hasTransform = false;     // false: the transform above is columns and rows
  double semiMajor = 6378137.0;  // metres, for a geographic model
  double metresPerUnit = 1.0;    // for a projected model
  std::int32_t epsg = 0;         // a projected model's EPSG code; 0 when it has none
};

// The cells of an opened model, read row after row: Read fills `out` with `count` rows
// from `row` on, columns `column` to `column + columns` (row-major), the model's
// no-data cells as NaN. Rows are asked for in increasing order; false with `fault` set
// when the file cannot give them.
class ModelCells {
 public:
  virtual ~ModelCells() = default;
  virtual bool Read(std::int32_t row, std::int32_t count, std::int32_t column, std::int32_t columns, float* out,
                    std::string& fault) = 0;
};

// An elevation model opened for reading.
struct OpenedModel {
  // 0: opened; 1: the file is no model the program can read; 2: the options do not fit.
  int status = 0;
  std::string fault;
  std::string format;  // "GeoTIFF", "SRTM .hgt", or GDAL's driver
  ModelGeometry geometry;
  std::unique_ptr<ModelCells> cells;
  // Degrees of longitude and latitude to the model's coordinates (the box `e`, west,
  // south, east, north, replaced by the box around its outline). Null where this build
  // cannot transform (a projected model off Linux); a geographic model needs none.
  std::function<bool(std::array<double, 4>& e)> lonLatToModel;
};

// What opens a model: model_files.h's OpenOwnModel, or the Linux terrain import's
// OpenElevationModel, which adds GDAL's formats.
using ModelOpener = OpenedModel (*)(const std::string& path);

// Where the model's points lie on the map.
struct MapPlacement {
  std::array<double, 6> transform{};            // the model's (ModelGeometry)
  double c0 = 0.0, r0 = 0.0, w = 1.0, h = 1.0;  // the window read, in model columns and rows
  std::int32_t big = 1, side = 1, shift = 0;    // the grid's side, the map's, the band's roll
  std::int32_t dx = 0, dy = 0;                  // the roll that faces the start
  // The map cell (column, row from the bottom; fractional, within [0, side)) where the
  // point (x, y) of the model's coordinates lies.
  std::pair<double, double> MapCell(double x, double y) const;
};

// The map's heights from the model and what the summary says of them.
struct TerrainWorld {
  int status = 0;                  // 0 made; 1 the model makes no world; 2 the options do not fit it
  std::string fault;               // when status != 0: one line
  std::vector<std::string> notes;  // lines about what was padded, cut or stretched
  HeightField field;
  double metresPerStep = 0.0;
  double modelWaterShare = 0.0;  // the area read's share at or below the sea level
  std::string area;              // the area read, in words
  std::string start;             // where the flight starts and what it faces, in words
  MapPlacement placement;
};

// The world's side when --size is not given: 512, or fewer where the area holds fewer
// model cells across (the power of two at or above them, at least 64), so that a small
// model is not stretched.
std::int32_t DefaultTerrainSide(const OpenedModel& model, const TerrainOptions& options);

// Steps 1 to 6 for a map of `side` cells. `progress`, when given, hears how far the
// reading of the model has come (from 0 to 1).
TerrainWorld BuildTerrainWorld(OpenedModel& model, std::int32_t side, const TerrainOptions& options,
                               const Progress& progress = nullptr);

// The metres of a height step when --vertical-scale is not given: `top` metres of land
// above the sea (its 99.9th percentile) fill the 245 steps of land, but a step is never
// finer than kAlpineRelief / 245 metres or true to life (`cellMetres` / 18: the viewer
// draws a height step as 1/18 of a cell's width), whichever is finer.
double TerrainStep(double top, double cellMetres);

// ---- The steps, for the tests --------------------------------------------------------

// A model's heights resampled onto a square grid.
struct ElevationGrid {
  std::int32_t side = 0;
  std::vector<float> metres;        // row 0 is the northern edge, each row west to east
  std::vector<std::uint8_t> known;  // 0 where the model has no data
  std::vector<float> wet;           // the share of a known cell's model cells at or below the sea level
  double cellMetres = 0.0;          // a grid cell's width on the ground; 0 when unknown
};

// Step 3 on `grid`: holes touching the sea become sea (their cells known, at the sea
// level less one metre); the others are filled. False when no cell is known.
bool FillHoles(ElevationGrid& grid, double seaLevel);

}  // namespace dunmarrow::worldgen
