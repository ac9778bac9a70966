#include "shell/arithmetic.h"

#include <gtest/gtest.h>

namespace dunmarrow {
namespace {

TEST(Arithmetic, RoundHalfEvenSendsExactHalvesToTheEvenNeighbour) {
  struct Case {
    double in;
    std::int32_t out;
  };
  for (const Case c : {Case{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-0.5, 0}, {0.49999999999999994, 0}, {1.5, 2},
                       {-1.5, -2}, {2147483646.5, 2147483646}, {1e12, INT32_MAX}, {-1e12, INT32_MIN}}) {
    EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  }
  EXPECT_EQ(RoundHalfEvenToByte(255.5), 255);
  EXPECT_EQ(RoundHalfEvenToByte(300.0), 255);  // saturates
  EXPECT_EQ(RoundHalfEvenToByte(-3.0), 0);
}

TEST(Arithmetic, DivisionAndRemainderRules) {
  EXPECT_EQ(IntFloor(-0.5), -1);
  EXPECT_EQ(IntFloor(2.9999), 2);
  EXPECT_EQ(TruncDiv(-7, 2), -3);
  EXPECT_EQ(TruncDiv(INT32_MIN, -1), INT32_MIN);  // wraps instead of trapping
  EXPECT_EQ(TruncMod(-7, 360), -7);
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
