#include "terrain_field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "shaping.h"

namespace dunmarrow::worldgen {
namespace {

// The viewer draws a height step as this fraction of a cell's width (terrain_field.h).
constexpr double kStepsPerCellWidth = 18.0;

std::string Metres(double m) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g m", m);
  return text;
}

// Step 1 along one axis: `values` holds `count` lines of `big` cells each, `stride`
// apart, cells `step` apart within a line; the result holds `count` lines of
// big - band cells, laid out in the same way with the shorter lines.
std::vector<float> Fold(const std::vector<float>& values, std::int32_t big, std::int32_t band, bool alongRows,
                        std::int32_t count) {
  const std::int32_t side = big - band;
  std::vector<float> out(static_cast<std::size_t>(side) * static_cast<std::size_t>(count));
  for (std::int32_t line = 0; line < count; ++line) {
    for (std::int32_t i = 0; i < side; ++i) {
      // Along rows: line is a row of `big` cells; otherwise line is a column of a grid
      // `count` cells wide and `big` rows tall.
      auto at = [&](std::int32_t k) {
        return alongRows ? values[static_cast<std::size_t>(line) * big + k]
                         : values[static_cast<std::size_t>(k) * count + line];
      };
      float v = at(i);
      if (i < band) {
        const float w = Smoothstep(0.0f, 1.0f, (static_cast<float>(i) + 0.5f) / static_cast<float>(band));
        v = Lerp(at(i + side), v, w);
      }
      if (alongRows) {
        out[static_cast<std::size_t>(line) * side + i] = v;
      } else {
        out[static_cast<std::size_t>(i) * count + line] = v;
      }
    }
  }
  return out;
}

// Both axes: a grid of big x big cells to side x side.
std::vector<float> FoldBoth(const std::vector<float>& values, std::int32_t big, std::int32_t side) {
  const std::int32_t band = big - side;
  return Fold(Fold(values, big, band, true, big), big, band, false, side);
}

}  // namespace

TerrainField BuildTerrainField(const ElevationGrid& grid, std::int32_t side, const TerrainOptions& options) {
  TerrainField result;
  const double sea = options.seaLevel;
  const std::size_t gridCells = grid.metres.size();

  bool anyKnown = false;
  float lowest = 0.0f, highest = 0.0f;
  for (std::size_t i = 0; i < gridCells; ++i) {
    if (!grid.known[i]) continue;
    lowest = anyKnown ? std::min(lowest, grid.metres[i]) : grid.metres[i];
    highest = anyKnown ? std::max(highest, grid.metres[i]) : grid.metres[i];
    anyKnown = true;
  }
  if (!anyKnown) {
    result.fault = "the model has no data in the area";
    return result;
  }
  if (lowest == highest) {
    result.fault = "the model is flat: every cell with data is " + Metres(highest);
    return result;
  }
  if (highest <= sea) {
    result.fault = "no land above the sea level (" + Metres(sea) + "): the highest cell is " + Metres(highest);
    return result;
  }

  // Step 1. Cells without data take the sea level, so that they fade into their
  // neighbours as water; the known share is folded alike and decides what stays water.
  std::vector<float> metres(gridCells), known(gridCells);
  for (std::size_t i = 0; i < gridCells; ++i) {
    known[i] = grid.known[i] ? 1.0f : 0.0f;
    metres[i] = grid.known[i] ? grid.metres[i] : static_cast<float>(sea);
  }
  metres = FoldBoth(metres, grid.side, side);
  known = FoldBoth(known, grid.side, side);

  // Step 3's scale.
  double step = 0.0;
  if (options.metresPerStep) {
    step = *options.metresPerStep;
  } else {
    std::vector<float> land;
    for (std::size_t i = 0; i < metres.size(); ++i) {
      if (known[i] >= 0.5f && metres[i] > sea) land.push_back(metres[i]);
    }
    double top = highest;
    if (!land.empty()) {
      const auto k = static_cast<std::size_t>(0.999 * static_cast<double>(land.size() - 1));
      std::nth_element(land.begin(), land.begin() + static_cast<std::ptrdiff_t>(k), land.end());
      top = land[k];
    }
    step = (top - sea) / (255.0 - kShoreHeight);
    if (grid.cellMetres > 0.0) step = std::max(step, grid.cellMetres / (kStepsPerCellWidth * kMaxExaggeration));
    if (!(step > 0.0)) step = 1.0;
  }
  result.metresPerStep = step;

  HeightField& field = result.field;
  field.side = side;
  const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  field.height.assign(cells, 0);
  field.relief.assign(cells, 0.0f);
  std::size_t landCells = 0;
  // The folded grid is rolled by half the band, so that the area's middle is the map's.
  const std::int32_t shift = (grid.side - side) / 2;
  for (std::int32_t row = 0; row < side; ++row) {
    for (std::int32_t column = 0; column < side; ++column) {
      const std::size_t from = static_cast<std::size_t>(row) * side + column;
      // The grid's first row is the north; the map's rows count from the south.
      const std::int32_t x = Wrap(column - shift, side);
      const std::int32_t y = Wrap(side - 1 - (row - shift), side);
      const std::size_t to = static_cast<std::size_t>(y) * side + x;
      const double above = (static_cast<double>(metres[from]) - sea) / step;
      if (known[from] < 0.5f) {
        field.relief[to] = -8.0f;  // no data: shallow water
      } else if (above <= 0.0) {
        field.relief[to] = -static_cast<float>(std::clamp(-above, 1.0, 128.0));
      } else {
        const double h = std::min(255.0, kShoreHeight + above);
        field.relief[to] = static_cast<float>(h);
        field.height[to] = static_cast<std::uint8_t>(std::floor(h + 0.5));
        ++landCells;
      }
    }
  }
  if (landCells == 0) {
    result.fault = "no land above the sea level (" + Metres(sea) + ") in the area";
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace dunmarrow::worldgen
