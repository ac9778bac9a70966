// The world's facts, in one place: the seven pictures a world is made of and the sizes
// each may have, the sides of the maps the viewer flies, the generator makes and the
// page offers, and the generator's seeds.
//
// Every program takes them from here: the viewer's checks and messages (assets/
// pictures.h), the drawing of the skies and banners (render/), the drop of a world on the
// window (shell/world_drop.h), the generator (tools/worldgen/) and the command lines. The
// build writes the same facts out once for everything that is not C++ (the page, the
// scripts, the Python and JavaScript tests, the CMake files): cmake/WorldFacts.cmake
// compiles base/world_facts.h and writes dunmarrow-facts.json, dunmarrow-facts.js and
// dunmarrow-facts.cmake from what the compiler made of this header. Changing a fact is
// one edit here; a test fails when a copy of one is left elsewhere (tests/facts/).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/types.h"

namespace dunmarrow {

// ---- The map ------------------------------------------------------------------------------
// The height map is a square whose side is a power of two (map coordinates wrap by a mask
// of the side less one), from kMinMapSide to kMaxMapSide cells.
inline constexpr Long kMinMapSide = 4;
// A map of 8192 x 8192 cells already takes 256 MiB for its colours and heights together.
inline constexpr Long kMaxMapSide = 8192;

// The generator's maps: a power of two from kMinGeneratedMapSide to kMaxMapSide, of
// kDefaultMapSide cells when no other side is asked for (the default world's side).
inline constexpr Long kMinGeneratedMapSide = 64;
inline constexpr Long kDefaultMapSide = 512;

// The sides the page's New world offers: the generator's, up to kPageMaxMapSide (a larger
// world takes the page's worker longer to make than a visitor waits), kPageDefaultMapSide
// chosen at first.
inline constexpr Long kPageMaxMapSide = 2048;
inline constexpr Long kPageDefaultMapSide = kDefaultMapSide;

// ---- The skies and the banners ------------------------------------------------------------
// A sky is at least kSkyWidth x kSkyHeight. Its columns 0 to kSkyWidth - 1 are one turn of
// a panorama that wraps (the view scrolls it one column per unit of heading); the view
// shows its top kSkyHeight rows.
inline constexpr Long kSkyWidth = 960;
inline constexpr Long kSkyHeight = 300;

// A banner is kBannerWidth pixels wide and at least kBannerHeight rows high. Its bottom
// kBannerHeight rows are blended over a band of the view, of which the band shows the
// first kBannerShownWidth columns: the banner's last column is never shown.
inline constexpr Long kBannerWidth = 360;
inline constexpr Long kBannerHeight = 58;
inline constexpr Long kBannerShownWidth = kBannerWidth - 1;

// ---- The seeds ----------------------------------------------------------------------------
// The generator's seeds: every 32-bit unsigned number.
inline constexpr std::uint32_t kMinSeed = 0;
inline constexpr std::uint32_t kMaxSeed = 4294967295u;

// ---- The seven pictures -------------------------------------------------------------------
// The roles, in the order the viewer reads the pictures at start.
enum class PictureRole { Skin, HeightMap, ColourMap, NightSky, DaySky, Banner1, Banner2 };

// The sizes a picture of a role may have.
enum class SizeRule : std::uint8_t {
  Any,          // any size: the skin is drawn unscaled at the window's top-left corner
  SquareMap,    // square, a power-of-two side from kMinMapSide to kMaxMapSide
  SameAsMap,    // the height map's size
  AtLeast,      // at least width x height
  WidthAtLeast  // exactly width pixels wide, at least height rows high
};

struct WorldPicture {
  PictureRole role;
  const char* key;          // the role in the facts written for the page and the tests: "heightMap"
  const char* name;         // the file's name in the world's folder: "altitude.jpg"
  const char* description;  // the picture in the viewer's messages: "height map"
  SizeRule size;
  Long width = 0;   // for AtLeast and WidthAtLeast
  Long height = 0;  // for AtLeast and WidthAtLeast
};

inline constexpr std::array<WorldPicture, 7> kWorldPictures{{
    {PictureRole::Skin, "skin", "interface.jpg", "skin", SizeRule::Any},
    {PictureRole::HeightMap, "heightMap", "altitude.jpg", "height map", SizeRule::SquareMap},
    {PictureRole::ColourMap, "colourMap", "texture.jpg", "colour map", SizeRule::SameAsMap},
    {PictureRole::NightSky, "nightSky", "skyn.jpg", "night sky", SizeRule::AtLeast, kSkyWidth, kSkyHeight},
    {PictureRole::DaySky, "daySky", "skyd.jpg", "day sky", SizeRule::AtLeast, kSkyWidth, kSkyHeight},
    {PictureRole::Banner1, "banner1", "banner1.jpg", "first banner", SizeRule::WidthAtLeast, kBannerWidth,
     kBannerHeight},
    {PictureRole::Banner2, "banner2", "banner2.jpg", "second banner", SizeRule::WidthAtLeast, kBannerWidth,
     kBannerHeight},
}};
inline constexpr std::size_t kPictureCount = kWorldPictures.size();

// The facts of a role's picture.
constexpr const WorldPicture& WorldPictureFor(PictureRole role) {
  return kWorldPictures[static_cast<std::size_t>(role)];
}

// Whether `v` is a power of two (1, 2, 4, ...).
constexpr bool IsPowerOfTwo(std::int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

// Each picture stands at its role's place, so that a role finds its facts by index.
static_assert([] {
  for (std::size_t i = 0; i < kPictureCount; ++i) {
    if (kWorldPictures[i].role != static_cast<PictureRole>(i)) return false;
  }
  return true;
}());
static_assert(IsPowerOfTwo(kMinMapSide) && IsPowerOfTwo(kMaxMapSide) && kMinMapSide <= kMaxMapSide);
static_assert(IsPowerOfTwo(kMinGeneratedMapSide) && kMinGeneratedMapSide >= kMinMapSide);
static_assert(IsPowerOfTwo(kDefaultMapSide) && kDefaultMapSide >= kMinGeneratedMapSide &&
              kDefaultMapSide <= kMaxMapSide);
static_assert(IsPowerOfTwo(kPageMaxMapSide) && kPageMaxMapSide >= kMinGeneratedMapSide &&
              kPageMaxMapSide <= kMaxMapSide);
static_assert(IsPowerOfTwo(kPageDefaultMapSide) && kPageDefaultMapSide >= kMinGeneratedMapSide &&
              kPageDefaultMapSide <= kPageMaxMapSide);

}  // namespace dunmarrow
