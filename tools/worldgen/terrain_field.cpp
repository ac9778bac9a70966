#include "terrain_field.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "shaping.h"

namespace dunmarrow::worldgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The viewer draws a height step as this fraction of a cell's width (terrain_field.h).
constexpr double kStepsPerCellWidth = 18.0;

// The land's steps: kShoreHeight at the sea level to 255.
constexpr double kLandSteps = 255.0 - kShoreHeight;

std::string Format(const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

std::string Metres(double m) { return Format("%.6g m", m); }

bool Valid(float v) {
  return std::isfinite(v) && static_cast<double>(v) >= kLowestHeight && static_cast<double>(v) <= kHighestHeight;
}

// ---- Step 1: the area --------------------------------------------------------------------

// The window of the model read, in fractional columns and rows from the top left, and
// the size of a model cell on the ground (1 and unknown for a model without
// georeferencing).
struct Window {
  double c0 = 0.0, r0 = 0.0, w = 0.0, h = 0.0;
  std::int32_t width = 0, height = 0;  // the model's columns and rows
  double cellX = 1.0, cellY = 1.0;     // metres a column, a row
  bool metric = false;                 // whether cellX and cellY are metres
  std::string asked;                   // "the whole model", "--area ..."
};

std::string Edges(const std::array<double, 4>& e) { return Format("%.10g,%.10g,%.10g,%.10g", e[0], e[1], e[2], e[3]); }

// The model's extent (west, south, east, north) in its own coordinates.
std::array<double, 4> Extent(const ModelGeometry& g) {
  const auto& t = g.transform;
  return {std::min(t[0], t[0] + t[1] * g.width), std::min(t[3], t[3] + t[5] * g.height),
          std::max(t[0], t[0] + t[1] * g.width), std::max(t[3], t[3] + t[5] * g.height)};
}

// A cell's metres on the ground at latitude `lat` (for a geographic model).
void CellMetres(const ModelGeometry& g, double lat, Window& window) {
  const auto& t = g.transform;
  if (g.kind == ModelGeometry::Kind::kGeographic) {
    const double degree = g.semiMajor * kPi / 180.0;
    window.cellX = std::fabs(t[1]) * degree * CosTurns(lat / 360.0);
    window.cellY = std::fabs(t[5]) * degree;
    window.metric = window.cellX > 0.0;
  } else if (g.hasTransform) {
    window.cellX = std::fabs(t[1]) * g.metresPerUnit;
    window.cellY = std::fabs(t[5]) * g.metresPerUnit;
    window.metric = true;
  }
  if (!window.metric) window.cellX = window.cellY = 1.0;
}

std::string Across(double extent, bool metric) {
  return metric ? Format("%.4g km", extent / 1000.0) : Format("%.6g cells", extent);
}

// The window of the area asked for (or the whole model), squared on the ground: status 2
// and `fault` when the area does not fit the model.
int PlaceWindow(const OpenedModel& model, const TerrainOptions& options, Window& window,
                std::vector<std::string>& notes, std::string& fault) {
  const ModelGeometry& g = model.geometry;
  const auto& t = g.transform;
  const std::array<double, 4> extent = Extent(g);
  std::array<double, 4> want = extent;
  window.asked = "the whole model";
  if (options.area) {
    want = options.area->edges;
    const bool lonLat = options.area->units == Area::Units::kLonLat;
    window.asked = (lonLat ? "--lonlat " : "--area ") + Edges(options.area->edges);
    if (lonLat && g.kind == ModelGeometry::Kind::kNone) {
      fault =
          "--lonlat needs a model with a coordinate system, and this one has none (give --area in its own "
          "coordinates)";
      return 2;
    }
    if (lonLat && g.kind == ModelGeometry::Kind::kProjected) {
      if (!model.lonLatToModel) {
        fault =
            "--lonlat needs the coordinates of a projected model, which this build cannot work out (give --area "
            "in the model's own coordinates)";
        return 2;
      }
      if (!model.lonLatToModel(want)) {
        fault = window.asked + " cannot be placed in the model's coordinates";
        return 2;
      }
    }
    // A hair of tolerance, for edges written with fewer digits than the model's.
    const double slack = 1e-9 * std::max(extent[2] - extent[0], extent[3] - extent[1]);
    if (want[0] < extent[0] - slack || want[1] < extent[1] - slack || want[2] > extent[2] + slack ||
        want[3] > extent[3] + slack) {
      fault = window.asked + " is not within the model, which covers " + Edges(extent) +
              (g.hasTransform ? " in its own coordinates" : " in columns and rows from the bottom left");
      return 2;
    }
  }
  double c0 = (want[0] - t[0]) / t[1], c1 = (want[2] - t[0]) / t[1];
  double r0 = (want[3] - t[3]) / t[5], r1 = (want[1] - t[3]) / t[5];
  if (c0 > c1) std::swap(c0, c1);
  if (r0 > r1) std::swap(r0, r1);
  c0 = std::max(c0, 0.0), r0 = std::max(r0, 0.0);
  c1 = std::min(c1, static_cast<double>(g.width)), r1 = std::min(r1, static_cast<double>(g.height));
  if (!(c1 > c0 && r1 > r0)) {
    fault = window.asked + " holds no cell of the model";
    return 2;
  }
  CellMetres(g, 0.5 * (want[1] + want[3]), window);
  const double sx = window.cellX, sy = window.cellY;

  // Square on the ground: the short side widened with the model's surroundings, evenly
  // on both sides and as far as the model reaches; then the long side cut to match.
  const double eastWest = (c1 - c0) * sx, northSouth = (r1 - r0) * sy;
  const double longer = std::max(eastWest, northSouth);
  const bool wide = eastWest >= northSouth;
  double& lo = wide ? r0 : c0;
  double& hi = wide ? r1 : c1;
  const double limit = wide ? g.height : g.width;
  const double s = wide ? sy : sx;
  const double shorter = wide ? northSouth : eastWest;
  const double grow = std::min({0.5 * (longer - shorter) / s, lo, limit - hi});
  if (grow > 1e-9 * longer / s) {
    lo -= grow, hi += grow;
    notes.push_back("the area is " + Across(eastWest, window.metric) + " east-west and " +
                    Across(northSouth, window.metric) + " north-south: the model's own surroundings widen it by " +
                    Across(2.0 * grow * s, window.metric) + (wide ? " north-south" : " east-west"));
  }
  const double across = std::min((c1 - c0) * sx, (r1 - r0) * sy);
  if (across < longer * (1.0 - 1e-9)) {
    const double cut = 100.0 * (1.0 - across / longer);
    notes.push_back("the area is " + Across(std::max(eastWest, (c1 - c0) * sx), window.metric) + " east-west and " +
                    Across(std::max(northSouth, (r1 - r0) * sy), window.metric) +
                    " north-south: the world takes its middle " + Across(across, window.metric) + " square, " +
                    Format("%.0f %%", cut) + " of its " + (wide ? "east-west" : "north-south") + " extent left out");
  }
  window.width = g.width, window.height = g.height;
  window.w = across / sx, window.h = across / sy;
  window.c0 = c0 + 0.5 * ((c1 - c0) - window.w);
  window.r0 = r0 + 0.5 * ((r1 - r0) - window.h);
  return 0;
}

// ---- Step 2: resampling --------------------------------------------------------------

// The weights of model cells for each grid cell along one axis: an average over the
// cells a grid cell covers, or a cubic B-spline at its centre where the grid is finer.
struct AxisWeights {
  std::vector<std::int32_t> first;  // per grid cell: its first model cell
  std::vector<std::int32_t> count;  // and how many follow
  std::vector<std::size_t> offset;  // where its weights start in `weight`
  std::vector<double> weight;
  std::int32_t lowest = 0, highest = 0;  // the model cells any grid cell uses
};

AxisWeights Weights(double start, double length, std::int32_t cells, std::int32_t modelCells) {
  AxisWeights a;
  const double per = length / cells;  // model cells per grid cell
  a.lowest = modelCells, a.highest = -1;
  for (std::int32_t i = 0; i < cells; ++i) {
    std::vector<std::pair<std::int32_t, double>> w;
    if (per >= 1.0) {
      const double from = start + i * per, to = start + (i + 1) * per;
      const auto k0 = static_cast<std::int32_t>(std::floor(from));
      const auto k1 = static_cast<std::int32_t>(std::ceil(to));
      for (std::int32_t k = k0; k < k1; ++k) {
        const double overlap = std::min(to, k + 1.0) - std::max(from, static_cast<double>(k));
        if (overlap <= 0.0) continue;
        const std::int32_t at = std::clamp(k, 0, modelCells - 1);
        if (!w.empty() && w.back().first == at) {
          w.back().second += overlap;
        } else {
          w.emplace_back(at, overlap);
        }
      }
    } else {
      const double centre = start + (i + 0.5) * per - 0.5;
      const double k0 = std::floor(centre);
      const double d = centre - k0, e = 1.0 - d;
      const double spline[4] = {e * e * e / 6.0, (3.0 * d * d * d - 6.0 * d * d + 4.0) / 6.0,
                                (-3.0 * d * d * d + 3.0 * d * d + 3.0 * d + 1.0) / 6.0, d * d * d / 6.0};
      for (int j = 0; j < 4; ++j) {
        const auto k = std::clamp(static_cast<std::int32_t>(k0) - 1 + j, 0, modelCells - 1);
        if (!w.empty() && w.back().first == k) {
          w.back().second += spline[j];
        } else {
          w.emplace_back(k, spline[j]);
        }
      }
    }
    a.first.push_back(w.front().first);
    a.count.push_back(static_cast<std::int32_t>(w.size()));
    a.offset.push_back(a.weight.size());
    // Consecutive model cells: beyond the model's edges the edge cell takes the weight.
    for (const auto& [k, weight] : w) a.weight.push_back(weight);
    a.lowest = std::min(a.lowest, w.front().first);
    a.highest = std::max(a.highest, w.back().first);
  }
  return a;
}

// One model row reduced along the columns to the grid's columns: the weighted sums of
// the known heights, of the known weight and of the weight at or below the sea level.
struct ReducedRow {
  std::int32_t row = 0;
  std::vector<double> sum, known, wet;
};

// The grid from the model's window.
bool Resample(ModelCells& cells, const Window& window, std::int32_t side, double sea, ElevationGrid& grid,
              std::string& fault, const Progress& progress) {
  const AxisWeights cols = Weights(window.c0, window.w, side, window.width);
  const AxisWeights rows = Weights(window.r0, window.h, side, window.height);
  const std::int32_t colFirst = cols.lowest, colCount = cols.highest - cols.lowest + 1;
  std::vector<double> colTotal(static_cast<std::size_t>(side), 0.0);
  for (std::int32_t i = 0; i < side; ++i) {
    for (std::int32_t j = 0; j < cols.count[i]; ++j) colTotal[i] += cols.weight[cols.offset[i] + j];
  }

  const std::size_t gridCells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  grid.side = side;
  grid.metres.assign(gridCells, 0.0f);
  grid.known.assign(gridCells, 0);
  grid.wet.assign(gridCells, 0.0f);

  // Model rows are read in pieces of up to kPiece rows, in order, each once.
  constexpr std::int32_t kPiece = 16;
  std::vector<float> piece;
  std::int32_t pieceFirst = 0, pieceRows = 0;
  std::deque<ReducedRow> reduced;
  std::int32_t nextRow = rows.lowest;
  auto reduce = [&](std::int32_t row) -> bool {
    if (row < pieceFirst || row >= pieceFirst + pieceRows) {
      pieceFirst = row;
      pieceRows = std::min(kPiece, rows.highest - row + 1);
      piece.assign(static_cast<std::size_t>(pieceRows) * static_cast<std::size_t>(colCount), 0.0f);
      if (!cells.Read(pieceFirst, pieceRows, colFirst, colCount, piece.data(), fault)) return false;
    }
    const float* line = piece.data() + static_cast<std::size_t>(row - pieceFirst) * static_cast<std::size_t>(colCount);
    ReducedRow r;
    r.row = row;
    r.sum.assign(static_cast<std::size_t>(side), 0.0);
    r.known.assign(static_cast<std::size_t>(side), 0.0);
    r.wet.assign(static_cast<std::size_t>(side), 0.0);
    for (std::int32_t i = 0; i < side; ++i) {
      double sum = 0.0, known = 0.0, wet = 0.0;
      for (std::int32_t j = 0; j < cols.count[i]; ++j) {
        const float v = line[cols.first[i] - colFirst + j];
        if (!Valid(v)) continue;
        const double w = cols.weight[cols.offset[i] + j];
        sum += w * v;
        known += w;
        if (v <= sea) wet += w;
      }
      r.sum[i] = sum, r.known[i] = known, r.wet[i] = wet;
    }
    reduced.push_back(std::move(r));
    return true;
  };

  std::vector<double> sum(static_cast<std::size_t>(side)), known(sum.size()), wet(sum.size());
  for (std::int32_t gy = 0; gy < side; ++gy) {
    if (progress && gy % 64 == 0) progress(static_cast<double>(gy) / side);
    const std::int32_t first = rows.first[gy], last = first + rows.count[gy] - 1;
    while (!reduced.empty() && reduced.front().row < first) reduced.pop_front();
    for (; nextRow <= last; ++nextRow) {
      if (!reduce(nextRow)) return false;
    }
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(known.begin(), known.end(), 0.0);
    std::fill(wet.begin(), wet.end(), 0.0);
    double rowTotal = 0.0;
    for (std::int32_t j = 0; j < rows.count[gy]; ++j) {
      const double w = rows.weight[rows.offset[gy] + j];
      const ReducedRow& r = reduced[static_cast<std::size_t>(first + j - reduced.front().row)];
      rowTotal += w;
      for (std::int32_t i = 0; i < side; ++i) {
        sum[i] += w * r.sum[i];
        known[i] += w * r.known[i];
        wet[i] += w * r.wet[i];
      }
    }
    for (std::int32_t i = 0; i < side; ++i) {
      const std::size_t at = static_cast<std::size_t>(gy) * side + i;
      const double total = rowTotal * colTotal[i];
      if (known[i] >= 0.5 * total && known[i] > 0.0) {
        grid.known[at] = 1;
        grid.metres[at] = static_cast<float>(sum[i] / known[i]);
        grid.wet[at] = static_cast<float>(wet[i] / known[i]);
      }
    }
  }
  return true;
}

// The share of a map cell's model cells at or below the sea level that makes it water:
// the one that gives the map the model's water share (as near as whole cells allow), so
// that narrow islands and inlets, blurred into their surroundings by the resampling, and
// the band, where either side's water is kept, do not tip the balance; between 1/4 and
// 3/4, so that no shore moves by more than about a cell.
float WetEnough(const std::vector<float>& wet, double share) {
  double whollyWet = 0.0;
  std::vector<std::pair<float, std::size_t>> coast;
  for (std::size_t i = 0; i < wet.size(); ++i) {
    if (wet[i] >= 1.0f) {
      whollyWet += 1.0;
    } else if (wet[i] > 0.0f) {
      coast.emplace_back(wet[i], i);
    }
  }
  const double wanted = std::floor(share * static_cast<double>(wet.size()) + 0.5) - whollyWet;
  if (coast.empty()) return 0.5f;
  if (wanted < 1.0) return 0.75f;
  const auto k = static_cast<std::size_t>(std::min<double>(wanted, static_cast<double>(coast.size()))) - 1;
  std::nth_element(
      coast.begin(), coast.begin() + static_cast<std::ptrdiff_t>(k), coast.end(),
      [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
  return std::clamp(coast[k].first, 0.25f, 0.75f);
}

// ---- Step 4: the seam ----------------------------------------------------------------

// One axis of the fold: `values` holds `count` lines of `big` cells; the result holds
// `count` lines of big - band cells. The band's cells are `combine`d: the cell beyond
// the map's edge (`far`), the map's own (`near`) and the near cell's weight.
template <typename Combine>
std::vector<float> Fold(const std::vector<float>& values, std::int32_t big, std::int32_t band, bool alongRows,
                        std::int32_t count, Combine combine) {
  const std::int32_t side = big - band;
  std::vector<float> out(static_cast<std::size_t>(side) * static_cast<std::size_t>(count));
  for (std::int32_t line = 0; line < count; ++line) {
    // Along rows: line is a row of `big` cells; otherwise line is a column of a grid
    // `count` cells wide and `big` rows tall.
    auto at = [&](std::int32_t k) {
      return alongRows ? values[static_cast<std::size_t>(line) * big + k]
                       : values[static_cast<std::size_t>(k) * count + line];
    };
    for (std::int32_t i = 0; i < side; ++i) {
      float v = at(i);
      if (i < band) {
        const float w = Smoothstep(0.0f, 1.0f, (static_cast<float>(i) + 0.5f) / static_cast<float>(band));
        v = combine(at(i + side), v, w);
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

template <typename Combine>
std::vector<float> FoldBoth(const std::vector<float>& values, std::int32_t big, std::int32_t side, Combine combine) {
  const std::int32_t band = big - side;
  return Fold(Fold(values, big, band, true, big, combine), big, band, false, side, combine);
}

// ---- Step 6: the start -----------------------------------------------------------------

// Sums of heights in a square of 2r + 1 cells around each cell, on the wrapped map.
std::vector<std::uint32_t> SquareSums(const HeightField& field, std::int32_t r) {
  const std::int32_t side = field.side;
  const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  std::vector<std::uint32_t> across(cells), square(cells);
  for (std::int32_t y = 0; y < side; ++y) {
    std::uint32_t s = 0;
    for (std::int32_t k = -r; k <= r; ++k) s += field.height[field.Index(k, y)];
    for (std::int32_t x = 0; x < side; ++x) {
      across[static_cast<std::size_t>(y) * side + x] = s;
      s += field.height[field.Index(x + r + 1, y)];
      s -= field.height[field.Index(x - r, y)];
    }
  }
  for (std::int32_t x = 0; x < side; ++x) {
    std::uint32_t s = 0;
    for (std::int32_t k = -r; k <= r; ++k) s += across[static_cast<std::size_t>(Wrap(k, side)) * side + x];
    for (std::int32_t y = 0; y < side; ++y) {
      square[static_cast<std::size_t>(y) * side + x] = s;
      s += across[static_cast<std::size_t>(Wrap(y + r + 1, side)) * side + x];
      s -= across[static_cast<std::size_t>(Wrap(y - r, side)) * side + x];
    }
  }
  return square;
}

// The viewer's geometry: a cell of height h at distance i (in cells) is seen in screen
// row 200 + (h - 384) / (0.05 i), rows counted from the bottom, 200 level.
constexpr int kViewRays = 16;        // directions tried round the start
constexpr double kReliefRows = 6.0;  // rows above the flat land's horizon that show relief

// How many of kViewRays directions round the camera at (cx, cy) see land standing at
// least kReliefRows above the horizon of land of height `flat`.
int DirectionsWithRelief(const HeightField& field, double cx, double cy, double flat) {
  const double horizon = 200.0 + (flat - 384.0) / (0.05 * 128.0);
  int seen = 0;
  for (int k = 0; k < kViewRays; ++k) {
    const double dx = CosTurns(static_cast<double>(k) / kViewRays), dy = SinTurns(static_cast<double>(k) / kViewRays);
    double top = 0.0;
    for (int i = 13; i <= 128; ++i) {
      const auto x = static_cast<std::int32_t>(std::floor(cx + i * dx + 0.5));
      const auto y = static_cast<std::int32_t>(std::floor(cy + i * dy + 0.5));
      top = std::max(top, 200.0 + (field.height[field.Index(x, y)] - 384.0) / (0.05 * i));
    }
    seen += top >= horizon + kReliefRows;
  }
  return seen;
}

// The cell the start faces, `ahead` cells in front of the camera: among the high ground
// (squares of 2r + 1 cells whose mean height is at least half the highest square's), the
// one from whose camera position the most directions show relief; on a tie the higher,
// then the first in row order. `highest` says whether it is the highest square itself.
std::pair<std::int32_t, std::int32_t> HighGround(const HeightField& field, std::int32_t ahead, bool& highest) {
  const std::int32_t side = field.side;
  const std::int32_t r = std::clamp(side / 32, 2, 16);
  const std::vector<std::uint32_t> square = SquareSums(field, r);
  const auto top = std::max_element(square.begin(), square.end());
  const auto topAt = static_cast<std::size_t>(top - square.begin());
  std::vector<std::uint8_t> sorted = field.height;
  const auto tenth = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 10);
  std::nth_element(sorted.begin(), tenth, sorted.end());
  const double flat = *tenth;
  const std::int32_t step = std::max(1, side / 128);
  int bestSeen = -1;
  std::uint32_t bestSum = 0;
  std::size_t best = topAt;
  auto consider = [&](std::size_t i) {
    const std::uint32_t sum = square[i];
    if (2u * sum < *top) return;
    const double x = static_cast<double>(i % side), y = static_cast<double>(i / side);
    const int seen = DirectionsWithRelief(field, x + ahead, y, flat);
    if (seen > bestSeen || (seen == bestSeen && sum > bestSum)) bestSeen = seen, bestSum = sum, best = i;
  };
  consider(topAt);
  for (std::int32_t y = 0; y < side; y += step) {
    for (std::int32_t x = 0; x < side; x += step) consider(static_cast<std::size_t>(y) * side + x);
  }
  highest = best == topAt;
  return {static_cast<std::int32_t>(best % side), static_cast<std::int32_t>(best / side)};
}

// Rolls the map so that what lay at cell `from` lies at cell `to`.
void Roll(HeightField& field, std::pair<std::int32_t, std::int32_t> from, std::pair<std::int32_t, std::int32_t> to) {
  const std::int32_t dx = to.first - from.first, dy = to.second - from.second;
  HeightField rolled = field;
  for (std::int32_t y = 0; y < field.side; ++y) {
    for (std::int32_t x = 0; x < field.side; ++x) {
      const std::size_t src = field.Index(x - dx, y - dy), dst = field.Index(x, y);
      rolled.height[dst] = field.height[src];
      rolled.relief[dst] = field.relief[src];
    }
  }
  field = std::move(rolled);
}

}  // namespace

std::pair<double, double> MapPlacement::MapCell(double x, double y) const {
  const double gx = ((x - transform[0]) / transform[1] - c0) / w * big - 0.5;
  const double gy = ((y - transform[3]) / transform[5] - r0) / h * big - 0.5;
  auto wrap = [&](double v) { return v - side * std::floor(v / side); };
  return {wrap(gx - shift + dx), wrap(side - 1 - (gy - shift) + dy)};
}

double TerrainStep(double top, double cellMetres) {
  const double fit = top / kLandSteps;
  const double gentlest = kAlpineRelief / kLandSteps;
  const double gentle = cellMetres > 0.0 ? std::min(gentlest, cellMetres / kStepsPerCellWidth) : gentlest;
  return std::max(fit, gentle);
}

std::int32_t DefaultTerrainSide(const OpenedModel& model, const TerrainOptions& options) {
  Window window;
  std::vector<std::string> notes;
  std::string fault;
  if (PlaceWindow(model, options, window, notes, fault) != 0) return kDefaultMapSide;
  const double cellsAcross = std::max(window.w, window.h);
  std::int32_t side = kMinGeneratedMapSide;
  while (side < kDefaultMapSide && side < cellsAcross) side *= 2;
  return side;
}

bool FillHoles(ElevationGrid& grid, double seaLevel) {
  const std::int32_t n = grid.side;
  const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  if (std::find(grid.known.begin(), grid.known.end(), std::uint8_t{1}) == grid.known.end()) return false;

  // The holes, 4-connected, and whether each touches the sea.
  std::vector<std::int32_t> label(cells, -1);
  std::vector<bool> seaHole;
  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < cells; ++start) {
    if (grid.known[start] || label[start] >= 0) continue;
    const auto id = static_cast<std::int32_t>(seaHole.size());
    bool sea = false;
    label[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      const auto x = static_cast<std::int32_t>(i % n), y = static_cast<std::int32_t>(i / n);
      for (const auto& [nx, ny] :
           {std::pair{x - 1, y}, std::pair{x + 1, y}, std::pair{x, y - 1}, std::pair{x, y + 1}}) {
        if (nx < 0 || ny < 0 || nx >= n || ny >= n) continue;
        const std::size_t j = static_cast<std::size_t>(ny) * n + nx;
        if (grid.known[j]) {
          sea = sea || grid.wet[j] >= 0.5f;
        } else if (label[j] < 0) {
          label[j] = id;
          stack.push_back(j);
        }
      }
    }
    seaHole.push_back(sea);
  }
  if (seaHole.empty()) return true;

  // The pull: averages of the known cells over ever coarser grids (each cell the mean of
  // the known ones among its four), then each unknown cell takes the bilinear value of
  // the grid above it, from the coarsest down.
  struct Level {
    std::int32_t side;
    std::vector<double> value;
    std::vector<std::uint8_t> known;
  };
  std::vector<Level> levels;
  levels.push_back({n, std::vector<double>(grid.metres.begin(), grid.metres.end()), grid.known});
  while (levels.back().side > 1) {
    const Level& fine = levels.back();
    const std::int32_t m = (fine.side + 1) / 2;
    Level coarse{m, std::vector<double>(static_cast<std::size_t>(m) * m, 0.0),
                 std::vector<std::uint8_t>(static_cast<std::size_t>(m) * m, 0)};
    for (std::int32_t y = 0; y < m; ++y) {
      for (std::int32_t x = 0; x < m; ++x) {
        double s = 0.0;
        int k = 0;
        for (std::int32_t dy = 0; dy < 2; ++dy) {
          for (std::int32_t dx = 0; dx < 2; ++dx) {
            const std::int32_t fx = 2 * x + dx, fy = 2 * y + dy;
            if (fx >= fine.side || fy >= fine.side) continue;
            const std::size_t j = static_cast<std::size_t>(fy) * fine.side + fx;
            if (fine.known[j]) s += fine.value[j], ++k;
          }
        }
        if (k > 0) {
          coarse.value[static_cast<std::size_t>(y) * m + x] = s / k;
          coarse.known[static_cast<std::size_t>(y) * m + x] = 1;
        }
      }
    }
    levels.push_back(std::move(coarse));
  }
  for (std::size_t l = levels.size() - 1; l-- > 0;) {
    Level& fine = levels[l];
    const Level& coarse = levels[l + 1];
    for (std::int32_t y = 0; y < fine.side; ++y) {
      for (std::int32_t x = 0; x < fine.side; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * fine.side + x;
        if (fine.known[i]) continue;
        const double cx = std::clamp((x + 0.5) / 2.0 - 0.5, 0.0, coarse.side - 1.0);
        const double cy = std::clamp((y + 0.5) / 2.0 - 0.5, 0.0, coarse.side - 1.0);
        const auto x0 = static_cast<std::int32_t>(cx), y0 = static_cast<std::int32_t>(cy);
        const std::int32_t x1 = std::min(x0 + 1, coarse.side - 1), y1 = std::min(y0 + 1, coarse.side - 1);
        const double fx = cx - x0, fy = cy - y0;
        auto c = [&](std::int32_t px, std::int32_t py) {
          return coarse.value[static_cast<std::size_t>(py) * coarse.side + px];
        };
        fine.value[i] =
            (c(x0, y0) * (1.0 - fx) + c(x1, y0) * fx) * (1.0 - fy) + (c(x0, y1) * (1.0 - fx) + c(x1, y1) * fx) * fy;
      }
    }
  }
  for (std::size_t i = 0; i < cells; ++i) {
    if (grid.known[i]) continue;
    grid.known[i] = 1;
    if (seaHole[static_cast<std::size_t>(label[i])]) {
      grid.metres[i] = static_cast<float>(seaLevel - 1.0);
      grid.wet[i] = 1.0f;
    } else {
      // Filled from land, it stays land.
      grid.metres[i] = static_cast<float>(std::max(levels[0].value[i], seaLevel + 0.01));
      grid.wet[i] = 0.0f;
    }
  }
  return true;
}

TerrainWorld BuildTerrainWorld(OpenedModel& model, std::int32_t side, const TerrainOptions& options,
                               const Progress& progress) {
  TerrainWorld result;
  const double sea = options.seaLevel;
  const std::int32_t band = SeamBand(side), big = side + band;

  Window window;
  result.status = PlaceWindow(model, options, window, result.notes, result.fault);
  if (result.status != 0) return result;
  const double across = window.w * window.cellX;
  result.area = window.asked + ", " + Across(across, window.metric) + " square: " +
                Format("%.6g x %.6g cells from column %.6g, row %.6g", window.w, window.h, window.c0, window.r0);
  const double stretch = side / std::min(window.w, window.h);
  if (stretch > 4.0) {
    result.notes.push_back(
        Format("the area holds %.0f x %.0f model cells, each stretched over %.3g x %.3g world cells: "
               "the world shows no more detail than the model has",
               std::round(window.w), std::round(window.h), side / window.w, side / window.h));
  }

  // Steps 2 and 3.
  ElevationGrid grid;
  // The grid: the area on the map's own side cells, and half the band beyond it on each
  // side (the model's surroundings, or its edge cells repeated where it has none) for
  // the blend across the wrap.
  const std::int32_t shift = band / 2;
  Window read = window;
  read.c0 -= shift * window.w / side, read.w *= static_cast<double>(big) / side;
  read.r0 -= shift * window.h / side, read.h *= static_cast<double>(big) / side;
  grid.cellMetres = window.metric ? across / side : 0.0;
  if (!Resample(*model.cells, read, big, sea, grid, result.fault, progress)) {
    result.status = 1;
    return result;
  }
  bool anyKnown = false;
  float lowest = 0.0f, highest = 0.0f;
  for (std::size_t i = 0; i < grid.metres.size(); ++i) {
    if (!grid.known[i]) continue;
    lowest = anyKnown ? std::min(lowest, grid.metres[i]) : grid.metres[i];
    highest = anyKnown ? std::max(highest, grid.metres[i]) : grid.metres[i];
    anyKnown = true;
  }
  result.status = 1;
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
  // The model's water share in the area read.
  {
    double wetSum = 0.0, knownCells = 0.0;
    for (std::int32_t y = shift; y < shift + side; ++y) {
      for (std::int32_t x = shift; x < shift + side; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * big + x;
        if (grid.known[i]) wetSum += grid.wet[i], knownCells += 1.0;
      }
    }
    result.modelWaterShare = knownCells > 0.0 ? wetSum / knownCells : 0.0;
  }
  FillHoles(grid, sea);

  // Step 4: heights blended across the band, water where either side is water.
  const std::vector<float> metres =
      FoldBoth(grid.metres, big, side, [](float far, float near, float w) { return Lerp(far, near, w); });
  const std::vector<float> wet = FoldBoth(grid.wet, big, side, [](float far, float near, float w) {
    return w < 0.5f ? far : near;  // the area's own cell: the far one in the band's first half
  });
  const float wetEnough = WetEnough(wet, result.modelWaterShare);

  // Step 5's scale.
  double step = 0.0;
  if (options.metresPerStep) {
    step = *options.metresPerStep;
  } else {
    std::vector<float> land;
    for (std::size_t i = 0; i < metres.size(); ++i) {
      if (wet[i] < wetEnough && metres[i] > sea) land.push_back(metres[i]);
    }
    double top = highest;
    if (!land.empty()) {
      const auto k = static_cast<std::size_t>(0.999 * static_cast<double>(land.size() - 1));
      std::nth_element(land.begin(), land.begin() + static_cast<std::ptrdiff_t>(k), land.end());
      top = land[k];
    }
    step = TerrainStep(top - sea, grid.cellMetres);
  }
  result.metresPerStep = step;

  HeightField& field = result.field;
  field.side = side;
  const std::size_t cells = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  field.height.assign(cells, 0);
  field.relief.assign(cells, 0.0f);
  std::size_t landCells = 0;
  // The folded grid is rolled by half the band, so that the area's first cell is the
  // map's: grid cell (column c, row r from the north) is map cell (c - band / 2, side - 1
  // - (r - band / 2)), wrapped.
  for (std::int32_t row = 0; row < side; ++row) {
    for (std::int32_t column = 0; column < side; ++column) {
      const std::size_t from = static_cast<std::size_t>(row) * side + column;
      const std::size_t to = field.Index(column - shift, side - 1 - (row - shift));
      const double above = (static_cast<double>(metres[from]) - sea) / step;
      if (wet[from] >= wetEnough) {
        field.relief[to] = -static_cast<float>(std::clamp(-above, 1.0, 128.0));
      } else {
        const double h = std::clamp(kShoreHeight + std::max(above, 0.0), static_cast<double>(kShoreHeight), 255.0);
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

  // Step 6: the map cell of a point in the model's coordinates, and back.
  MapPlacement& place = result.placement;
  place.transform = model.geometry.transform;
  place.c0 = read.c0, place.r0 = read.r0, place.w = read.w, place.h = read.h;
  place.big = big, place.side = side, place.shift = shift;
  const auto& t = place.transform;
  auto toMap = [&](double x, double y) {
    const auto [mx, my] = place.MapCell(x, y);
    return std::pair{Wrap(static_cast<std::int32_t>(std::floor(mx + 0.5)), side),
                     Wrap(static_cast<std::int32_t>(std::floor(my + 0.5)), side)};
  };
  auto toModel = [&](double mx, double my) {
    // A cell of the band is given as the map's own (near) grid cell.
    const double gx = Wrap(static_cast<std::int32_t>(std::floor(mx + 0.5)) + shift, side) + 0.5;
    const double gy = Wrap(side - 1 - static_cast<std::int32_t>(std::floor(my + 0.5)) + shift, side) + 0.5;
    return std::pair{t[0] + (read.c0 + gx / big * read.w) * t[1], t[3] + (read.r0 + gy / big * read.h) * t[5]};
  };
  std::pair<std::int32_t, std::int32_t> target;
  std::string faced;
  if (options.start) {
    std::array<double, 4> point{(*options.start)[0], (*options.start)[1], (*options.start)[0], (*options.start)[1]};
    const bool lonLat = options.area && options.area->units == Area::Units::kLonLat;
    if (lonLat && model.geometry.kind == ModelGeometry::Kind::kProjected &&
        (!model.lonLatToModel || !model.lonLatToModel(point))) {
      result.status = 2;
      result.fault = Format("--start %.10g,%.10g cannot be placed in the model's coordinates", (*options.start)[0],
                            (*options.start)[1]);
      return result;
    }
    const double gx = ((point[0] - t[0]) / t[1] - window.c0) / window.w;
    const double gy = ((point[1] - t[3]) / t[5] - window.r0) / window.h;
    if (!(gx >= 0.0 && gx <= 1.0 && gy >= 0.0 && gy <= 1.0)) {
      result.status = 2;
      result.fault =
          Format("--start %.10g,%.10g is not within the area flown", (*options.start)[0], (*options.start)[1]);
      return result;
    }
    target = toMap(point[0], point[1]);
    faced = "the point asked for";
  } else {
    bool highest = false;
    target = HighGround(field, StartAhead(side), highest);
    faced = highest ? "the highest ground" : "high ground";
  }
  const std::int32_t startX = static_cast<std::int32_t>(std::floor(StartX(side) + 0.5f));
  const std::int32_t startY = static_cast<std::int32_t>(std::floor(StartY(side) + 0.5f));
  const std::pair<std::int32_t, std::int32_t> facing{startX - StartAhead(side), startY};
  Roll(field, target, facing);
  place.dx = facing.first - target.first, place.dy = facing.second - target.second;
  const auto [fx, fy] = toModel(target.first, target.second);
  const auto [sx, sy] =
      toModel(target.first + StartX(side) - facing.first, target.second + StartY(side) - facing.second);
  result.start = Format("starts at %.7g,%.7g", sx, sy) + " facing " + faced + Format(" at %.7g,%.7g", fx, fy) +
                 Format(", %.0f cells ahead", StartAhead(side));
  result.status = 0;
  return result;
}

}  // namespace dunmarrow::worldgen
