// The default world: all seven pictures the viewer reads, made from one seed.
//
// This is the generator's whole interface: the command-line tool and the tests call
// it in the same way. Same seed and same fonts, same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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

// The world of `seed` on a map of `side` cells (a power of two from kMinGeneratedMapSide
// to kMaxMapSide, base/world.h); the skies, banners and skin do not depend on the side. `progress`, when
// given, hears how far the making has come (Progress).
World GenerateWorld(std::uint32_t seed, const Fonts& fonts, std::int32_t side = kDefaultMapSide,
                    const Progress& progress = nullptr);

// The title the default world's first banner shows.
inline constexpr const char* kDefaultTitle = "Dunmarrow Demo";

// The pictures of a world whose heights are given (the default world's, or a real
// place's): the colour map painted from `field`, the skies and the second banner from
// `seed`'s streams as in GenerateWorld, the first banner showing `title`, and the skin
// of the world of `skinSeed` (a real place wears the default world's). Encoding the
// height map may settle a few shore cells, in `field` too (EncodeHeightMap).
World PaintWorld(HeightField field, std::uint32_t seed, const Fonts& fonts, const std::string& title,
                 std::uint32_t skinSeed, const Progress& progress = nullptr);

// The pictures' names, in the order of World::pictures.
std::vector<std::string> PictureNames();

// Writes every picture into `directory`, creating it if needed: the whole world or none
// of it, none once `stop` says so (world_folder.h). On failure returns false and says
// why in `fault`.
bool WritePictures(const World& world, const std::string& directory, std::string& fault,
                   const std::function<bool()>& stop = nullptr);

// The fonts found on this system: the build's configured font folder first, then the
// program's own folder, then the usual places of the DejaVu fonts. Empty names where a
// font is not found.
Fonts FindFonts(const std::string& programFolder = {});

// A part of an elevation model: west, south, east and north edges, in the model's own
// coordinates or in degrees of longitude and latitude.
struct Area {
  enum class Units : std::uint8_t { kModel, kLonLat };
  Units units = Units::kModel;
  std::array<double, 4> edges{};  // west, south, east, north
};

// How a world is made from an elevation model (terrain/): the options of --heights.
struct TerrainOptions {
  std::string heights;                 // the model's file; empty: the noise world
  std::optional<Area> area;            // none: the whole model, squared on the ground
  std::optional<double> metresPerStep; // none: chosen from the model's relief
  double seaLevel = 0.0;               // metres; cells at or below it are water
  std::string name;                    // the banner's title; empty: the file's name
  // The point the start faces, in the units of the area (degrees with --lonlat, the
  // model's own coordinates otherwise); none: the highest ground.
  std::optional<std::array<double, 2>> start;
};

// The limits of --sea-level and --vertical-scale: beyond them no place on Earth lies.
inline constexpr double kLowestSeaLevel = -11000.0, kHighestSeaLevel = 9000.0;
inline constexpr double kFinestStep = 0.001, kCoarsestStep = 1000.0;

// The command line: dunmarrow-worldgen [--seed N] [--size N] [--out DIR] [--font FILE]
// [--bold-font FILE] [--heights FILE [--area W,S,E,N | --lonlat W,S,E,N]
// [--vertical-scale M] [--sea-level M] [--name TEXT] [--start X,Y]] [--help] [--version], parsed as
// every program's is (support/command_line.h).
struct CommandLine {
  bool ok = false;
  bool help = false;
  bool version = false;
  std::uint32_t seed = kDefaultSeed;
  std::int32_t side = kDefaultMapSide;
  bool sizeGiven = false;   // --size was given (a world from a model picks its own otherwise)
  std::string outDirectory = ".";
  std::string regularFont;  // empty: found by FindFonts
  std::string boldFont;     // empty: found by FindFonts
  bool progress = false;    // --progress: "progress P" lines on standard output
  TerrainOptions terrain;
  std::string fault;        // when !ok: what is wrong with the arguments
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text under the name of `program` (dunmarrow-worldgen or dunmarrow-terrain).
std::string UsageOf(const std::string& program);

}  // namespace dunmarrow::worldgen
