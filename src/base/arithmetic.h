// The program's arithmetic rules, one helper per rule.
//
//   RoundHalfEven  a computed value made a whole number: the nearest, an exact half going
//                  to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2, -0.5 -> 0).
//   IntFloor       rounds down, toward minus infinity: IntFloor(-0.5) == -1, as std::floor.
//   TruncDiv       whole-number division, truncating toward zero: TruncDiv(-7, 2) == -3,
//                  as C++'s own a / b, but TruncDiv(INT32_MIN, -1) wraps to INT32_MIN.
//   FlooredMod     the remainder in 0 .. m - 1 whatever the dividend's sign:
//                  FlooredMod(-7, 360) == 353, where C++'s -7 % 360 is -7.
//   ClockElapsed   milliseconds from one clock reading to a later one, modulo 2^32, so the
//                  wrap of the clock from 2^32 - 1 to 0 changes nothing.
//
// Conversions clamp to the target's range instead of overflowing: the program's own values
// never reach those limits, but nothing it computes may be undefined behaviour.
#pragma once

#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dunmarrow {

// Values outside the Long range clamp to its ends. NaN cannot reach a conversion: the
// program converts sample positions, shaded and blended colours and table entries, all
// finite; should one arrive it gives 0.
inline bool RoundHalfEvenClamps(double v, std::int32_t& clamped) {
  if (!(v >= -2147483648.0)) {
    clamped = v != v ? 0 : INT32_MIN;
    return true;
  }
  if (v >= 2147483647.0) {
    clamped = INT32_MAX;
    return true;
  }
  return false;
}

// The rule stated plainly, with the C library's nearbyint: the reference that the
// processor's conversion below is tested against.
inline std::int32_t RoundHalfEvenPlain(double v) {
  std::int32_t clamped = 0;
  if (RoundHalfEvenClamps(v, clamped)) return clamped;
  return static_cast<std::int32_t>(std::nearbyint(v));
}

inline std::int32_t RoundHalfEven(double v) {
  // Both honour the current rounding mode, which the program never changes from
  // round-to-nearest-even. The processor's own conversion is used where there is one:
  // some C libraries' nearbyint is ten times slower, and the caster rounds twice a sample.
#if defined(__SSE2__)
  std::int32_t clamped = 0;
  if (RoundHalfEvenClamps(v, clamped)) return clamped;
  return _mm_cvtsd_si32(_mm_set_sd(v));
#else
  return RoundHalfEvenPlain(v);
#endif
}

inline std::uint8_t RoundHalfEvenToByte(double v) {
  const std::int32_t r = RoundHalfEven(v);
  return static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

inline std::int64_t IntFloor(double v) { return static_cast<std::int64_t>(std::floor(v)); }

inline std::int32_t TruncDiv(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(a) / b);
}

inline std::int32_t FlooredMod(std::int64_t a, std::int32_t m) {
  const std::int64_t r = a % m;
  return static_cast<std::int32_t>(r < 0 ? r + m : r);
}

inline std::uint32_t ClockElapsed(std::uint32_t from, std::uint32_t to) { return to - from; }

// One degree in radians, as the program writes it (the banner's fade and the wave table).
inline constexpr double kDegree = 0.0174532925199433;

// The sum or difference of two Longs with two's-complement wrap instead of overflow.
inline std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace dunmarrow
