// The salts of the generator's random streams, in one table.
//
// Every hash and every noise field is drawn from a seed and a salt (hash.h, noise.h);
// two uses with the same salt on the same seed would draw the same numbers, and the
// fields would follow each other. Each use has one row here: its first salt and how
// many consecutive salts it takes (the lake shore's three warps, the grain's four
// scales, a nudge for every encoding round). A noise field's octaves draw on their own
// salts besides, each octave kOctaveStride above the one before (noise.cpp). The check
// at the end of this file proves at compile time that no two rows share a salt, with
// every octave a field may have counted.
//
// The values are those the committed pictures were made with: changing one changes the
// default world.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace dunmarrow::worldgen {

// The step between the salts of a fractal's octaves; a prime, so that the octaves of
// one row never land on the salts of another whose first salts differ by a round number.
inline constexpr std::uint32_t kOctaveStride = 7919u;

// The most octaves any field sums (the closest clouds of the day sky take 6).
inline constexpr std::uint32_t kMaxOctaves = 10u;

enum class SaltUse : std::size_t {
  // The heights (height_field.cpp).
  kWarpX,
  kWarpY,
  kContinent,
  kRangeMask,
  kRidges,
  kHills,
  kDroplets,
  kLakeShore,  // 3: the broad warp across and along, the fine winding
  // The height map's encoding (jpeg_writer.cpp): one salt for each nudging round.
  kNudge,
  // The colour map (colour_map.cpp).
  kMoisture,
  kWoods,
  kStrata,
  kSnowLine,
  kGrain,  // 4: the ground's grain of one and two cells, the canopy's of one and two
  kPatches,
  kRipples,
  // The skies (skies.cpp).
  kCloudShape,
  kCloudCover,
  kCirrus,
  kGalaxy,
  kDust,
  kStars,
  kMoonMaria,
  kHorizonGlow,
  kFarRange,
  // The banners' band (banners.cpp) and the skin's brushed metal (skin.cpp).
  kBannerBand,
  kBrush,
  kBrushFine,
  // The dither every painted picture is rounded with (canvas.cpp).
  kDither,
  kCount,
};

struct SaltRow {
  SaltUse use;
  std::uint32_t first;
  std::uint32_t count;  // consecutive salts from `first`
};

// Rounds of the height map's nudging (jpeg_writer.cpp); round r draws on salt kNudge + r,
// for r from 1 to kNudgeRounds + 1.
inline constexpr int kNudgeRounds = 24;

inline constexpr SaltRow kSaltTable[] = {
    {SaltUse::kWarpX, 0x1000, 1},
    {SaltUse::kWarpY, 0x2000, 1},
    {SaltUse::kContinent, 0x3000, 1},
    {SaltUse::kRangeMask, 0x4000, 1},
    {SaltUse::kRidges, 0x5000, 1},
    {SaltUse::kHills, 0x6000, 1},
    {SaltUse::kDroplets, 0x7000, 1},
    {SaltUse::kLakeShore, 0x8000, 3},
    {SaltUse::kNudge, 0x51000, static_cast<std::uint32_t>(kNudgeRounds) + 2},
    {SaltUse::kMoisture, 0x11000, 1},
    {SaltUse::kWoods, 0x12000, 1},
    {SaltUse::kStrata, 0x13000, 1},
    {SaltUse::kSnowLine, 0x14000, 1},
    {SaltUse::kGrain, 0x15000, 4},
    {SaltUse::kPatches, 0x16000, 1},
    {SaltUse::kRipples, 0x17000, 1},
    {SaltUse::kCloudShape, 0x21000, 1},
    {SaltUse::kCloudCover, 0x22000, 1},
    {SaltUse::kCirrus, 0x23000, 1},
    {SaltUse::kGalaxy, 0x24000, 1},
    {SaltUse::kDust, 0x25000, 1},
    {SaltUse::kStars, 0x26000, 1},
    {SaltUse::kMoonMaria, 0x27000, 1},
    {SaltUse::kHorizonGlow, 0x28000, 1},
    {SaltUse::kFarRange, 0x29000, 1},
    {SaltUse::kBannerBand, 0x31000, 1},
    {SaltUse::kBrush, 0x41000, 1},
    {SaltUse::kBrushFine, 0x42000, 1},
    {SaltUse::kDither, 0xD17E, 2},
};

// The first salt of a use.
constexpr std::uint32_t Salt(SaltUse use) { return kSaltTable[static_cast<std::size_t>(use)].first; }

namespace salt_check {

// Every row is in its own place, so Salt() reads the right one.
constexpr bool RowsInOrder() {
  for (std::size_t i = 0; i < std::size(kSaltTable); ++i) {
    if (static_cast<std::size_t>(kSaltTable[i].use) != i) return false;
  }
  return std::size(kSaltTable) == static_cast<std::size_t>(SaltUse::kCount);
}

// Whether any salt of row `a` (any of its consecutive salts, at any octave) is also one
// of row `b`.
constexpr bool Meets(const SaltRow& a, const SaltRow& b) {
  for (std::uint32_t i = 0; i < a.count; ++i) {
    for (std::uint32_t oa = 0; oa < kMaxOctaves; ++oa) {
      const std::uint32_t s = a.first + i + oa * kOctaveStride;
      for (std::uint32_t j = 0; j < b.count; ++j) {
        for (std::uint32_t ob = 0; ob < kMaxOctaves; ++ob) {
          if (s == b.first + j + ob * kOctaveStride) return true;
        }
      }
    }
  }
  return false;
}

constexpr bool NoneRepeats() {
  for (std::size_t a = 0; a < std::size(kSaltTable); ++a) {
    // Within a row the salts are consecutive and fewer than the octave stride apart.
    if (kSaltTable[a].count == 0 || kSaltTable[a].count >= kOctaveStride) return false;
    for (std::size_t b = a + 1; b < std::size(kSaltTable); ++b) {
      if (Meets(kSaltTable[a], kSaltTable[b])) return false;
    }
  }
  return true;
}

}  // namespace salt_check

static_assert(salt_check::RowsInOrder(), "every salt use has one row, in the order of SaltUse");
static_assert(salt_check::NoneRepeats(), "two of the generator's random streams share a salt");

}  // namespace dunmarrow::worldgen
