// Small numeric helpers shared by the painters.
//
// The pictures must come out the same on every machine for a given seed, so the
// painters use only the four basic operations and the square root, which IEEE 754
// rounds exactly. The trigonometric helpers below are polynomials for that reason:
// a library sine may differ in its last bit between C libraries.
#pragma once

#include <cmath>
#include <cstdint>

namespace dunmarrow::worldgen {

constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// 0 below edge0, 1 above edge1, a smooth cubic between (edge0 may exceed edge1).
constexpr float Smoothstep(float edge0, float edge1, float v) {
  const float t = Clamp01((v - edge0) / (edge1 - edge0));
  return t * t * (3.0f - 2.0f * t);
}

// Floored remainder of a whole number: Wrap(-1, 512) is 511.
constexpr std::int32_t Wrap(std::int32_t v, std::int32_t n) {
  const std::int32_t r = v % n;
  return r < 0 ? r + n : r;
}

// sin(2 pi t): one full turn per unit of t. Reduced to a quarter turn and evaluated
// by an odd Taylor polynomial to degree 11; the error is below 1e-6.
inline double SinTurns(double t) {
  t -= std::floor(t);  // [0, 1)
  double sign = 1.0;
  if (t >= 0.5) {
    t -= 0.5;
    sign = -1.0;
  }
  if (t > 0.25) t = 0.5 - t;  // sin(pi - a) = sin(a)
  const double a = t * 6.283185307179586;
  const double a2 = a * a;
  const double s =
      a * (1.0 - a2 / 6.0 * (1.0 - a2 / 20.0 * (1.0 - a2 / 42.0 * (1.0 - a2 / 72.0 * (1.0 - a2 / 110.0)))));
  return sign * s;
}

inline double CosTurns(double t) { return SinTurns(t + 0.25); }

// Length of a 2- or 3-vector.
inline float Length(float x, float y) { return std::sqrt(x * x + y * y); }
inline float Length(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

}  // namespace dunmarrow::worldgen
