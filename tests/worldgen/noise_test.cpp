// The helpers every tiling picture rests on: the noise repeats exactly with its period,
// and the polynomial sine the panorama winds by agrees with the true one.
#include <gtest/gtest.h>

#include <cmath>

#include "noise.h"
#include "shaping.h"

namespace dunmarrow::worldgen {
namespace {

struct Point {
  float x, y;
};

// Points on lattice lines, between them, and at negative coordinates. They are
// multiples of 1/1024, so that a shift by a whole period is exact in single precision
// and any difference is the noise's own.
const Point kPoints[] = {
    {0.0f, 0.0f}, {0.5f, 0.25f}, {2.75f, 1.0f}, {-0.3125f, -2.5625f}, {6143.0f / 1024.0f, 3073.0f / 1024.0f},
    {1.0f, 5.5f}};

TEST(TiledNoise, RepeatsExactlyWithItsPeriod) {
  const Tiling tiling{6, 4};
  for (const Point& p : kPoints) {
    const float here = GradientNoise(p.x, p.y, tiling, 11u, 3u);
    EXPECT_EQ(here, GradientNoise(p.x + 6.0f, p.y, tiling, 11u, 3u)) << p.x << ", " << p.y;
    EXPECT_EQ(here, GradientNoise(p.x, p.y + 4.0f, tiling, 11u, 3u)) << p.x << ", " << p.y;
    EXPECT_EQ(Fractal(p.x, p.y, tiling, {5, 0.5f}, 11u, 3u),
              Fractal(p.x + 6.0f, p.y - 4.0f, tiling, {5, 0.5f}, 11u, 3u));
    EXPECT_EQ(Ridged(p.x, p.y, tiling, {5, 0.5f}, 11u, 3u), Ridged(p.x - 6.0f, p.y + 8.0f, tiling, {5, 0.5f}, 11u, 3u));
  }
}

TEST(TiledNoise, IsZeroOnTheLatticeAndVariesBetween) {
  double spread = 0.0;
  for (int i = 0; i < 64; ++i) {
    const auto x = static_cast<float>(i % 8);
    const auto y = static_cast<float>(i / 8);
    EXPECT_EQ(GradientNoise(x, y, {8, 8}, 5u, 1u), 0.0f);
    const float between = GradientNoise(x + 0.5f, y + 0.5f, {8, 8}, 5u, 1u);
    EXPECT_LE(std::fabs(between), 1.0f);
    spread += std::fabs(between);
  }
  EXPECT_GT(spread / 64.0, 0.1) << "the field is not flat";
}

TEST(TiledNoise, SeedsAndSaltsGiveDifferentFields) {
  int sameSeed = 0, sameSalt = 0;
  for (const Point& p : kPoints) {
    const float base = GradientNoise(p.x + 0.37f, p.y + 0.21f, {8, 8}, 1u, 1u);
    sameSeed += base == GradientNoise(p.x + 0.37f, p.y + 0.21f, {8, 8}, 2u, 1u);
    sameSalt += base == GradientNoise(p.x + 0.37f, p.y + 0.21f, {8, 8}, 1u, 2u);
  }
  EXPECT_LT(sameSeed, 2);
  EXPECT_LT(sameSalt, 2);
}

TEST(Shaping, SinTurnsMatchesTheLibrarySine) {
  const double turns[] = {0.0, 0.125, 0.25, 0.3, 0.5, 0.75, 0.999999, 1.0, 2.6, -0.25, -3.7, 1234.5678};
  for (double t : turns) {
    EXPECT_NEAR(SinTurns(t), std::sin(6.283185307179586 * t), 1e-6) << t;
    EXPECT_NEAR(CosTurns(t), std::cos(6.283185307179586 * t), 1e-6) << t;
  }
}

TEST(Shaping, WrapIsFlooredModulo) {
  struct Case {
    std::int32_t v, n, expected;
  };
  const Case cases[] = {{0, 512, 0},           {511, 512, 511},  {512, 512, 0},  {-1, 512, 511},
                        {-512, 512, 0},        {-513, 512, 511}, {1025, 512, 1}, {-2147483647 - 1, 960, 832},
                        {2147483647, 960, 127}};
  for (const Case& c : cases) EXPECT_EQ(Wrap(c.v, c.n), c.expected) << c.v << " mod " << c.n;
}

}  // namespace
}  // namespace dunmarrow::worldgen
