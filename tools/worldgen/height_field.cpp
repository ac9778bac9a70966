#include "height_field.h"

#include <algorithm>
#include <cmath>

#include "hash.h"
#include "noise.h"
#include "rows.h"
#include "salts.h"
#include "shaping.h"

namespace dunmarrow::worldgen {
namespace {

std::size_t CellCount(std::int32_t side) { return static_cast<std::size_t>(side) * static_cast<std::size_t>(side); }

// Share of the relief that lies under the sea before the start lake is carved.
constexpr double kSeaShare = 0.14;

// The start lake: its centre lies this many cells ahead of the start position, and its
// radius (before the shore is roughened) is this many cells. The ground the viewer
// starts over is raised above the sea within kShoreRadius cells of a point kShoreAhead
// cells ahead, so that the first frame shows a shore in front and the lake beyond it.
constexpr float kLakeAhead = 100.0f;
constexpr float kLakeRadius = 42.0f;
constexpr float kShoreAhead = 18.0f;
constexpr float kShoreRadius = 40.0f;

float WrappedDelta(float d, std::int32_t side) {
  const float half = 0.5f * static_cast<float>(side);
  if (d > half) return d - static_cast<float>(side);
  if (d < -half) return d + static_cast<float>(side);
  return d;
}

// The relief, in rough units of 0 to 1.
// Each row on its own (the noise only reads), so the rows are shared among threads;
// `band` hears each of kProgressBands bands done.
std::vector<float> Relief(std::uint32_t seed, std::int32_t side, const std::function<void(std::int32_t)>& band) {
  const TiledField warpX(side, ScaledCells(4, side), seed, Salt(SaltUse::kWarpX));
  const TiledField warpY(side, ScaledCells(4, side), seed, Salt(SaltUse::kWarpY));
  const TiledField continent(side, ScaledCells(3, side), seed, Salt(SaltUse::kContinent));
  const TiledField rangeMask(side, ScaledCells(3, side), seed, Salt(SaltUse::kRangeMask));
  const TiledField ridges(side, ScaledCells(6, side), seed, Salt(SaltUse::kRidges));
  const TiledField hills(side, ScaledCells(16, side), seed, Salt(SaltUse::kHills));

  std::vector<float> relief(CellCount(side));
  ForEachRowInBands(side, kProgressBands, [&](std::int32_t y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const auto fx = static_cast<float>(x);
      const auto fy = static_cast<float>(y);
      const float px = fx + 30.0f * warpX.Fractal(fx, fy, {3, 0.5f});
      const float py = fy + 30.0f * warpY.Fractal(fx, fy, {3, 0.5f});

      const float swell = 0.5f + 0.5f * continent.Fractal(px, py, {5, 0.5f});
      // Mountains gather in ranges: where the range field is high and the land is not
      // deep under the sea.
      const float range = Smoothstep(-0.15f, 0.35f, rangeMask.Fractal(px, py, {3, 0.5f}) + 0.5f * (swell - 0.5f));
      const float crest = ridges.Ridged(px, py, {5, 0.45f});
      const float rolling = hills.Fractal(px, py, {4, 0.5f});

      relief[static_cast<std::size_t>(y) * side + x] =
          0.8f * swell + range * (0.3f + 0.7f * swell) * crest * crest * 0.9f + 0.06f * rolling;
    }
  }, band);
  return relief;
}

float Bilinear(const std::vector<float>& h, std::int32_t side, float x, float y, float& gx, float& gy) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx);
  const auto iy = static_cast<std::int32_t>(fy);
  const float u = x - fx;
  const float v = y - fy;
  const std::int32_t x0 = Wrap(ix, side), x1 = Wrap(ix + 1, side);
  const std::int32_t y0 = Wrap(iy, side), y1 = Wrap(iy + 1, side);
  const float h00 = h[static_cast<std::size_t>(y0) * side + x0];
  const float h10 = h[static_cast<std::size_t>(y0) * side + x1];
  const float h01 = h[static_cast<std::size_t>(y1) * side + x0];
  const float h11 = h[static_cast<std::size_t>(y1) * side + x1];
  gx = (h10 - h00) * (1.0f - v) + (h11 - h01) * v;
  gy = (h01 - h00) * (1.0f - u) + (h11 - h10) * u;
  return Lerp(Lerp(h00, h10, u), Lerp(h01, h11, u), v);
}

// Erosion: droplets over the wrapped map. Heights are in units where a cell is
// 1 wide and the tallest mountains stand about kErosionScale high, a scale at which the
// droplets cut gullies a few cells wide.
void Erode(std::vector<float>& relief, std::int32_t side, std::uint32_t seed, const Progress& progress,
           double from, double to) {
  constexpr float kErosionScale = 40.0f;
  constexpr int kDropletsPerDefaultMap = 90000;  // as many per cell on every size
  constexpr int kLifetime = 40;
  constexpr float kInertia = 0.08f;
  constexpr float kCapacity = 3.0f;
  constexpr float kMinSlope = 0.02f;
  constexpr float kErodeRate = 0.25f;
  constexpr float kDepositRate = 0.25f;
  constexpr float kEvaporation = 0.03f;
  constexpr float kGravity = 4.0f;
  constexpr std::int32_t kBrush = 2;

  for (float& h : relief) h *= kErosionScale;

  // Erosion brush: weights falling off linearly with distance, summing to 1.
  std::vector<std::int32_t> brushX, brushY;
  std::vector<float> brushW;
  float total = 0.0f;
  for (std::int32_t dy = -kBrush; dy <= kBrush; ++dy) {
    for (std::int32_t dx = -kBrush; dx <= kBrush; ++dx) {
      const float w = static_cast<float>(kBrush) + 0.5f - Length(static_cast<float>(dx), static_cast<float>(dy));
      if (w <= 0.0f) continue;
      brushX.push_back(dx);
      brushY.push_back(dy);
      brushW.push_back(w);
      total += w;
    }
  }
  for (float& w : brushW) w /= total;

  Random random(Mix64((static_cast<std::uint64_t>(seed) << 32) | Salt(SaltUse::kDroplets)));
  const auto droplets = static_cast<std::int64_t>(kDropletsPerDefaultMap) * side / kDesignSide * side / kDesignSide;
  const std::int64_t report = std::max<std::int64_t>(1, droplets / 80);
  for (std::int64_t d = 0; d < droplets; ++d) {
    if (progress && d % report == 0) progress(from + (to - from) * static_cast<double>(d) / static_cast<double>(droplets));
    float x = random.Range(0.0f, static_cast<float>(side));
    float y = random.Range(0.0f, static_cast<float>(side));
    float dirX = 0.0f, dirY = 0.0f;
    float speed = 1.0f, water = 1.0f, sediment = 0.0f;
    for (int life = 0; life < kLifetime; ++life) {
      float gx = 0.0f, gy = 0.0f;
      const float height = Bilinear(relief, side, x, y, gx, gy);
      dirX = dirX * kInertia - gx * (1.0f - kInertia);
      dirY = dirY * kInertia - gy * (1.0f - kInertia);
      const float len = Length(dirX, dirY);
      if (len < 1e-6f) break;  // a flat spot: the droplet sinks in
      dirX /= len;
      dirY /= len;
      const float cellX = std::floor(x), cellY = std::floor(y);
      const float u = x - cellX, v = y - cellY;
      const auto ix = static_cast<std::int32_t>(cellX), iy = static_cast<std::int32_t>(cellY);
      x += dirX;
      y += dirY;
      float ngx = 0.0f, ngy = 0.0f;
      const float drop = Bilinear(relief, side, x, y, ngx, ngy) - height;  // negative downhill

      auto at = [&](std::int32_t cx, std::int32_t cy) -> float& {
        return relief[static_cast<std::size_t>(Wrap(cy, side)) * side + Wrap(cx, side)];
      };
      const float capacity = std::max(-drop, kMinSlope) * speed * water * kCapacity;
      if (sediment > capacity || drop > 0.0f) {
        // Uphill or overloaded: drop silt into the four cells around the old position.
        const float amount = drop > 0.0f ? std::min(drop, sediment) : (sediment - capacity) * kDepositRate;
        sediment -= amount;
        at(ix, iy) += amount * (1.0f - u) * (1.0f - v);
        at(ix + 1, iy) += amount * u * (1.0f - v);
        at(ix, iy + 1) += amount * (1.0f - u) * v;
        at(ix + 1, iy + 1) += amount * u * v;
      } else {
        const float amount = std::min((capacity - sediment) * kErodeRate, -drop);
        for (std::size_t b = 0; b < brushW.size(); ++b) {
          float& cell = at(ix + brushX[b], iy + brushY[b]);
          const float take = std::min(cell, amount * brushW[b]);
          cell -= take;
          sediment += take;
        }
      }
      speed = std::sqrt(std::max(0.0f, speed * speed - drop * kGravity));
      water *= 1.0f - kEvaporation;
    }
  }
  for (float& h : relief) h /= kErosionScale;
}

// One pass of a 3 x 3 binomial blur over the wrapped map: takes the edge off the
// single-cell steps the droplets leave, which the viewer would show as walls.
void Soften(std::vector<float>& relief, std::int32_t side) {
  std::vector<float> out(relief.size());
  auto at = [&](std::int32_t x, std::int32_t y) {
    return relief[static_cast<std::size_t>(Wrap(y, side)) * side + Wrap(x, side)];
  };
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const float rows[3] = {at(x - 1, y - 1) + 2.0f * at(x, y - 1) + at(x + 1, y - 1),
                             at(x - 1, y) + 2.0f * at(x, y) + at(x + 1, y),
                             at(x - 1, y + 1) + 2.0f * at(x, y + 1) + at(x + 1, y + 1)};
      out[static_cast<std::size_t>(y) * side + x] = (rows[0] + 2.0f * rows[1] + rows[2]) / 16.0f;
    }
  }
  relief.swap(out);
}

// The relief value below which the given share of all cells lies.
float Quantile(const std::vector<float>& values, double share) {
  std::vector<float> sorted(values);
  const auto k = static_cast<std::size_t>(share * static_cast<double>(sorted.size()));
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
  return sorted[k];
}

// The noise that bends the start lake's shore: a broad warp that gives the basin an
// irregular outline, and a fine one that makes the shore wind.
struct ShoreNoise {
  TiledField warpX, warpY, fine;
  ShoreNoise(std::uint32_t seed, std::int32_t side)
      : warpX(side, ScaledCells(8, side), seed, Salt(SaltUse::kLakeShore)),
        warpY(side, ScaledCells(8, side), seed, Salt(SaltUse::kLakeShore) + 1),
        fine(side, ScaledCells(24, side), seed, Salt(SaltUse::kLakeShore) + 2) {}
};

// Distance from cell (x, y) to the point `ahead` cells in front of the start, in units of
// `radius`, stretched across the flight line and bent by the shore noise.
float StartDistance(const ShoreNoise& shore, std::int32_t side, std::int32_t x, std::int32_t y, float ahead,
                    float radius) {
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  const float dx =
      WrappedDelta(fx - (StartX(side) - ahead), side) + 0.45f * radius * shore.warpX.Fractal(fx, fy, {2, 0.5f});
  const float dy =
      (WrappedDelta(fy - StartY(side), side) + 0.45f * radius * shore.warpY.Fractal(fx, fy, {2, 0.5f})) * 1.3f;
  return Length(dx, dy) / radius + 0.15f * shore.fine.Fractal(fx, fy, {3, 0.55f});
}

// The start lake: raises the ground under the start just above the sea, then lowers the relief
// below the sea in a basin ahead of it, with a floor that deepens toward the middle.
// Beyond their edges both blend back into the surrounding relief.
// Each row is shaped on its own (the noise only reads), so the rows are shared among
// threads; `band` hears each of kProgressBands bands done.
void ShapeStartLake(std::vector<float>& relief, std::int32_t side, float sea, float span, std::uint32_t seed,
                    const std::function<void(std::int32_t)>& band) {
  const ShoreNoise shore(seed, side);
  // The lake keeps its size in cells on larger maps; on smaller ones it shrinks with the
  // map, so that the shore still lies ahead of the start.
  const float reach = side >= kDesignSide ? 1.0f : static_cast<float>(side) / static_cast<float>(kDesignSide);
  ForEachRowInBands(side, kProgressBands, [&](std::int32_t y) {
    for (std::int32_t x = 0; x < side; ++x) {
      float& h = relief[static_cast<std::size_t>(y) * side + x];
      const float land = StartDistance(shore, side, x, y, reach * kShoreAhead, reach * kShoreRadius);
      if (land < 1.5f) {
        const float rise = sea + span * (0.01f + 0.05f * Smoothstep(1.0f, 0.0f, land));
        h = std::max(h, Lerp(h, rise, Smoothstep(1.5f, 0.8f, land)));
      }
      const float lake = StartDistance(shore, side, x, y, reach * kLakeAhead, reach * kLakeRadius);
      if (lake < 2.2f) {
        const float floor = sea - span * (0.02f + 0.10f * Smoothstep(1.0f, 0.2f, lake));
        h = std::min(h, Lerp(h, floor, Smoothstep(2.2f, 0.95f, lake)));
      }
    }
  }, band);
}

// Flood fill over the wrapped map: labels each cell's connected region of equal
// "wetness" and returns the size of the region of each cell.
std::vector<std::int32_t> RegionSizes(const std::vector<bool>& wet, std::int32_t side) {
  std::vector<std::int32_t> label(CellCount(side), -1);
  std::vector<std::int32_t> sizes;
  std::vector<std::size_t> stack;
  for (std::size_t start = 0; start < CellCount(side); ++start) {
    if (label[start] >= 0) continue;
    const auto id = static_cast<std::int32_t>(sizes.size());
    std::int32_t count = 0;
    label[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const std::size_t i = stack.back();
      stack.pop_back();
      ++count;
      const auto x = static_cast<std::int32_t>(i % side);
      const auto y = static_cast<std::int32_t>(i / side);
      const std::int32_t nx[4] = {x + 1, x - 1, x, x};
      const std::int32_t ny[4] = {y, y, y + 1, y - 1};
      for (int k = 0; k < 4; ++k) {
        const std::size_t j = static_cast<std::size_t>(Wrap(ny[k], side)) * side + Wrap(nx[k], side);
        if (label[j] < 0 && wet[j] == wet[start]) {
          label[j] = id;
          stack.push_back(j);
        }
      }
    }
    sizes.push_back(count);
  }
  std::vector<std::int32_t> out(CellCount(side));
  for (std::size_t i = 0; i < CellCount(side); ++i) out[i] = sizes[static_cast<std::size_t>(label[i])];
  return out;
}

}  // namespace

std::size_t HeightField::Index(std::int32_t x, std::int32_t y) const {
  return static_cast<std::size_t>(Wrap(y, side)) * static_cast<std::size_t>(side) +
         static_cast<std::size_t>(Wrap(x, side));
}

double HeightField::WaterShare() const {
  const auto water = std::count(height.begin(), height.end(), std::uint8_t{0});
  return static_cast<double>(water) / static_cast<double>(height.size());
}

HeightField BuildHeightField(std::uint32_t seed, std::int32_t side, const Progress& progress, double share) {
  // The steps' shares of the heights' making, as measured on a 2048 map.
  const auto tell = [&](double part) {
    if (progress) progress(share * part);
  };
  tell(0.0);
  std::vector<float> relief = Relief(seed, side, [&](std::int32_t k) { tell(0.05 * k / kProgressBands); });
  Erode(relief, side, seed, progress, share * 0.05, share * 0.80);
  Soften(relief, side);
  tell(0.85);

  const auto [lowest, highest] = std::minmax_element(relief.begin(), relief.end());
  const float low = *lowest;
  const float span = *highest - low;
  const float sea = Quantile(relief, kSeaShare);
  tell(0.86);
  ShapeStartLake(relief, side, sea, span, seed, [&](std::int32_t k) { tell(0.86 + 0.06 * k / kProgressBands); });

  // Land heights: from the shore height up to just under 255. The highest few cells in a
  // thousand are eased into the top with a soft knee, so that the summits are rounded
  // rather than clipped flat, whatever the seed.
  const float peak = Quantile(relief, 0.998);
  tell(0.95);
  constexpr float kTop = 254.0f;
  constexpr float kShore = static_cast<float>(kShoreHeight);
  HeightField field;
  field.side = side;
  field.height.assign(CellCount(side), 0);
  field.relief.assign(CellCount(side), 0.0f);
  std::vector<bool> wet(CellCount(side));
  for (std::size_t i = 0; i < CellCount(side); ++i) {
    const float above = relief[i] - sea;
    wet[i] = above < 0.0f;
    if (wet[i]) {
      // Depth of the sea floor, 0 at the shore down to about -128 at the deepest.
      field.relief[i] = 128.0f * above / (sea - low + 1e-6f);
    } else {
      // Above nine tenths, t is eased toward 1 by a knee that starts with slope 1.
      float t = above / (peak - sea);
      if (t > 0.9f) t = 0.9f + 0.1f * (1.0f - 1.0f / (1.0f + 10.0f * (t - 0.9f)));
      const float shaped = t * (0.55f + 0.45f * t);
      field.relief[i] = kShore + (kTop - kShore) * shaped;
    }
  }

  // Tidying: ponds and islets of fewer cells than these become the land or water around
  // them.
  constexpr std::int32_t kSmallestPond = 24;
  constexpr std::int32_t kSmallestIslet = 6;
  tell(0.97);
  const std::vector<std::int32_t> sizes = RegionSizes(wet, side);
  for (std::size_t i = 0; i < CellCount(side); ++i) {
    if (wet[i] && sizes[i] < kSmallestPond) {
      wet[i] = false;
      field.relief[i] = kShore;
    } else if (!wet[i] && sizes[i] < kSmallestIslet) {
      wet[i] = true;
      field.relief[i] = -1.0f;
    }
  }

  for (std::size_t i = 0; i < CellCount(side); ++i) {
    if (wet[i]) continue;
    const float h = std::floor(field.relief[i] + 0.5f);
    field.height[i] = static_cast<std::uint8_t>(Clamp(h, kShore, 255.0f));
  }
  return field;
}

}  // namespace dunmarrow::worldgen
