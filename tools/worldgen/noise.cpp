#include "noise.h"

#include <cmath>

#include "hash.h"
#include "salts.h"
#include "shaping.h"

namespace dunmarrow::worldgen {
namespace {

// Eight gradient directions: the axes and the diagonals, all of unit length.
constexpr float kDiagonal = 0.70710678f;
constexpr float kGradX[8] = {1.0f, -1.0f, 0.0f, 0.0f, kDiagonal, -kDiagonal, kDiagonal, -kDiagonal};
constexpr float kGradY[8] = {0.0f, 0.0f, 1.0f, -1.0f, kDiagonal, kDiagonal, -kDiagonal, -kDiagonal};

// Quintic fade: its first and second derivatives vanish at 0 and 1, so the noise has
// no creases along the lattice lines (they would show in the shading of the map).
constexpr float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

std::int32_t WrapLattice(std::int32_t v, std::int32_t period) { return period > 0 ? Wrap(v, period) : v; }

float Corner(std::int32_t ix, std::int32_t iy, float dx, float dy, Tiling t, std::uint32_t seed, std::uint32_t salt) {
  const std::uint32_t h = Hash(seed, salt, WrapLattice(ix, t.x), WrapLattice(iy, t.y)) & 7u;
  return kGradX[h] * dx + kGradY[h] * dy;
}

}  // namespace

float GradientNoise(float x, float y, Tiling tiling, std::uint32_t seed, std::uint32_t salt) {
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx);
  const auto iy = static_cast<std::int32_t>(fy);
  const float dx = x - fx;
  const float dy = y - fy;
  const float n00 = Corner(ix, iy, dx, dy, tiling, seed, salt);
  const float n10 = Corner(ix + 1, iy, dx - 1.0f, dy, tiling, seed, salt);
  const float n01 = Corner(ix, iy + 1, dx, dy - 1.0f, tiling, seed, salt);
  const float n11 = Corner(ix + 1, iy + 1, dx - 1.0f, dy - 1.0f, tiling, seed, salt);
  const float u = Fade(dx);
  const float v = Fade(dy);
  // The largest value a unit-gradient 2-D noise reaches is about 0.7; scale to about 1.
  return 1.4142135f * Lerp(Lerp(n00, n10, u), Lerp(n01, n11, u), v);
}

float Fractal(float x, float y, Tiling tiling, Octaves octaves, std::uint32_t seed, std::uint32_t salt) {
  float sum = 0.0f;
  float amplitude = 1.0f;
  float total = 0.0f;
  for (int o = 0; o < octaves.count; ++o) {
    sum += amplitude * GradientNoise(x, y, tiling, seed, salt + kOctaveStride * static_cast<std::uint32_t>(o));
    total += amplitude;
    amplitude *= octaves.gain;
    x *= 2.0f;
    y *= 2.0f;
    tiling.x *= 2;
    tiling.y *= 2;
  }
  return sum / total;
}

float Ridged(float x, float y, Tiling tiling, Octaves octaves, std::uint32_t seed, std::uint32_t salt) {
  float sum = 0.0f;
  float amplitude = 1.0f;
  float total = 0.0f;
  float weight = 1.0f;
  for (int o = 0; o < octaves.count; ++o) {
    float signal = 1.0f - std::fabs(GradientNoise(x, y, tiling, seed, salt + kOctaveStride * static_cast<std::uint32_t>(o)));
    signal *= signal;
    signal *= weight;
    weight = Clamp01(signal * 1.8f);
    sum += amplitude * signal;
    total += amplitude;
    amplitude *= octaves.gain;
    x *= 2.0f;
    y *= 2.0f;
    tiling.x *= 2;
    tiling.y *= 2;
  }
  return sum / total;
}

}  // namespace dunmarrow::worldgen
