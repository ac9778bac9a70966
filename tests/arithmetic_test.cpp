#include "base/arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dunmarrow {
namespace {

TEST(Arithmetic, RoundHalfEvenSendsExactHalvesToTheEvenNeighbour) {
  struct Case {
    double in;
    std::int32_t out;
  };
  for (const Case c : {Case{2.5, 2},
                       {3.5, 4},
                       {-2.5, -2},
                       {-0.5, 0},
                       {0.49999999999999994, 0},
                       {1.5, 2},
                       {-1.5, -2},
                       {2147483646.5, 2147483646},
                       {1e12, INT32_MAX},
                       {-1e12, INT32_MIN}}) {
    EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  }
  EXPECT_EQ(RoundHalfEvenToByte(255.5), 255);
  EXPECT_EQ(RoundHalfEvenToByte(300.0), 255);  // saturates
  EXPECT_EQ(RoundHalfEvenToByte(-3.0), 0);
}

// The processor's conversion, where the build uses it, against the plain rule, bit for
// bit over awkward values: halves on both sides of zero, the ends of the Long range and
// just inside them, the doubles next to halves, and values beyond the range.
TEST(Arithmetic, TheProcessorsRoundingIsThePlainRule) {
  const double awkward[] = {0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            1.5,
                            -1.5,
                            2.5,
                            -2.5,
                            0.49999999999999994,
                            -0.49999999999999994,
                            0.5000000000000001,
                            1e-300,
                            -1e-300,
                            4503599627370495.5,
                            8388607.5,
                            -8388608.5,
                            2147483646.5,
                            2147483646.4999998,
                            2147483646.5000002,
                            2147483647.0,
                            2147483647.49,
                            -2147483647.5,
                            -2147483648.0,
                            -2147483648.5,
                            2147483648.0,
                            1e12,
                            -1e12,
                            1e308,
                            -1e308};
  for (const double v : awkward) {
    for (const double x : {v, std::nextafter(v, HUGE_VAL), std::nextafter(v, -HUGE_VAL)}) {
      EXPECT_EQ(RoundHalfEven(x), RoundHalfEvenPlain(x)) << std::hexfloat << x;
    }
  }
  // Every single-precision value the caster rounds falls on its grid: halves of a wide
  // range of whole numbers, as the sample positions give them.
  for (std::int32_t i = -70000; i <= 70000; ++i) {
    const double half = i + 0.5;
    ASSERT_EQ(RoundHalfEven(half), RoundHalfEvenPlain(half)) << half;
    ASSERT_EQ(RoundHalfEven(half), (i % 2 == 0) ? i : i + 1) << half;
  }
}

TEST(Arithmetic, DivisionAndRemainderRules) {
  EXPECT_EQ(IntFloor(-0.5), -1);
  EXPECT_EQ(IntFloor(2.9999), 2);
  EXPECT_EQ(TruncDiv(-7, 2), -3);
  EXPECT_EQ(TruncDiv(INT32_MIN, -1), INT32_MIN);  // wraps instead of trapping
  EXPECT_EQ(FlooredMod(-7, 360), 353);
  EXPECT_EQ(FlooredMod(-960, 960), 0);
  EXPECT_EQ(FlooredMod(INT32_MIN, 960), 832);
}

TEST(Arithmetic, ClockElapsedIgnoresTheWrap) {
  EXPECT_EQ(ClockElapsed(4294967290u, 5u), 11u);
  EXPECT_EQ(ClockElapsed(100u, 121u), 21u);
  EXPECT_EQ(WrappingAdd(INT32_MAX, 9), INT32_MIN + 8);
}

}  // namespace
}  // namespace dunmarrow
