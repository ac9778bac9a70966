// Integer hashing and a small random number generator.
//
// Every random choice the generator makes comes from here, so that one seed always
// gives the same world on every machine: the arithmetic is unsigned 32- and 64-bit
// integer arithmetic only, with no library distributions (whose results differ between
// standard libraries) and no global state.
#pragma once

#include <cstdint>

namespace dunmarrow::worldgen {

// Mixes a 64-bit value into a well-spread 64-bit value (the SplitMix64 finaliser).
constexpr std::uint64_t Mix64(std::uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A hash of a seed, a salt that keeps unrelated uses apart, and two lattice
// coordinates. Negative coordinates are fine: they are taken as their 32-bit pattern.
constexpr std::uint32_t Hash(std::uint32_t seed, std::uint32_t salt, std::int32_t x, std::int32_t y) {
  std::uint64_t k = (static_cast<std::uint64_t>(seed) << 32) | salt;
  k = Mix64(k);
  k ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
  return static_cast<std::uint32_t>(Mix64(k) >> 32);
}

// The hash above as a number in [0, 1).
constexpr float HashUnit(std::uint32_t seed, std::uint32_t salt, std::int32_t x, std::int32_t y) {
  return static_cast<float>(Hash(seed, salt, x, y) >> 8) * (1.0f / 16777216.0f);
}

// A sequential generator for the places where a stream of numbers reads more naturally
// than a hash of coordinates (erosion droplets, star lists).
class Random {
 public:
  explicit constexpr Random(std::uint64_t seed) : state_(seed) {}

  constexpr std::uint32_t NextU32() {
    state_ += 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint32_t>(Mix64(state_) >> 32);
  }
  // A number in [0, 1).
  constexpr float NextUnit() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }
  // A number in [lo, hi).
  constexpr float Range(float lo, float hi) { return lo + (hi - lo) * NextUnit(); }
  // A whole number in [0, n), n > 0.
  constexpr std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(NextU32()) * n) >> 32);
  }

 private:
  std::uint64_t state_;
};

}  // namespace dunmarrow::worldgen
