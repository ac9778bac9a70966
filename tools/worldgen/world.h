// The default world: all seven pictures the viewer reads, made from one seed.
//
// This is the generator's whole interface: the command-line tool and the tests call
// it in the same way. Same seed and same fonts, same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "height_field.h"

namespace dunmarrow::worldgen {

// The seed of the world that ships with the viewer.
inline constexpr std::uint32_t kDefaultSeed = 1;

struct Picture {
  std::string name;                // file name, e.g. "altitude.jpg"
  std::vector<std::uint8_t> jpeg;  // the file's bytes
};

struct Fonts {
  std::string regular;  // a DejaVu Sans file
  std::string bold;     // a DejaVu Sans Bold file
};

struct World {
  bool ok = false;
  std::string fault;              // when !ok: what went wrong
  HeightField field;              // the heights before encoding; its 0 cells are the water
  std::vector<Picture> pictures;  // interface, altitude, texture, skyn, skyd, banner1, banner2
};

// The world of `seed` on a map of `side` cells (a power of two from kMinMapSide to
// kMaxMapSide); the skies, banners and skin do not depend on the side.
World GenerateWorld(std::uint32_t seed, const Fonts& fonts, std::int32_t side = kMapSide);

// Writes every picture into `directory`, creating it if needed. On failure returns
// false and says why in `fault`.
bool WritePictures(const World& world, const std::string& directory, std::string& fault);

// The fonts found on this system: the build's configured font folder first, then the
// program's own folder, then the usual places of the DejaVu fonts. Empty names where a
// font is not found.
Fonts FindFonts(const std::string& programFolder = {});

// The command line: dunmarrow-worldgen [--seed N] [--size N] [--out DIR] [--font FILE]
// [--bold-font FILE] [--help] [--version], parsed as every program's is
// (base/command_line.h).
struct CommandLine {
  bool ok = false;
  bool help = false;
  bool version = false;
  std::uint32_t seed = kDefaultSeed;
  std::int32_t side = kMapSide;
  std::string outDirectory = ".";
  std::string regularFont;  // empty: found by FindFonts
  std::string boldFont;     // empty: found by FindFonts
  std::string fault;        // when !ok: what is wrong with the arguments
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace dunmarrow::worldgen
