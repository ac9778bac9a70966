/*
 * Makes a whole world in memory as a list of encoded pictures, and holds the generator's command
 * line: its usage text, its reading and the search for the fonts. GenerateWorld builds a height
 * field from the seed and hands it to PaintWorld, which also takes a field made elsewhere.
 * PaintWorld encodes the heights, paints the colours from the field as the encoder left it, then
 * adds picture after picture to the World until one fails. WritePictures passes that list to the
 * folder writer. Failures travel as one line of text in a fault field, with ok set only on
 * success.
 */
#include "world.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <tuple>

#include "banners.h"
#include "base/world.h"
#include "support/command_line.h"
#include "support/usage_text.h"
#include "colour_map.h"
#include "hash.h"
#include "jpeg_writer.h"
#include "skies.h"
#include "skin.h"
#include "text.h"
#include "world_folder.h"

#ifndef DUNMARROW_WORLDGEN_FONT_DIR
#define DUNMARROW_WORLDGEN_FONT_DIR ""
#endif

namespace dunmarrow::worldgen {
namespace {

// Quality of the painted pictures: high enough that text, stars and thin rules stay
// crisp; the height map is always written at 100.
constexpr int kColourMapQuality = 95;
constexpr int kSkyQuality = 92;
constexpr int kDecorQuality = 95;

// The shares of the making of a world done at the end of its steps: the heights, the
// height map encoded, the colour map painted (the skin and the height map are then quick
// to add), the colour map encoded, each sky, the title. Measured on a 2048 world, between
// the Linux program's shares (the heights 85 %, the colours 6 %: its colours are painted
// on every processor) and the page's (60 % and 31 %, on one).
constexpr double kHeightsDone = 0.70;
// These shares have to rise in the order PaintWorld reports them, or the progress a listener hears
// would run backwards. A step with its own progress is stretched between its two neighbours.
constexpr double kHeightMapDone = 0.75;
constexpr double kColourMapDone = 0.95;
constexpr double kColourMapEncoded = 0.97;
constexpr double kNightSkyDone = 0.98;
constexpr double kDaySkyDone = 0.99;
constexpr double kTitleDone = 0.995;

// Each picture draws on its own stream of the seed, so that changing one painter never
// changes the others.
std::uint32_t SubSeed(std::uint32_t seed, std::uint32_t picture) {
  // The picture's number fills the upper 32 bits and the seed the lower, so no two pairs give
  // Mix64 the same input: picture 2 of seed 7 mixes 0x0000000200000007. The numbers in use are 1
  // for the terrain, 2 the colours, 3 the skin, 4 and 5 the night and day skies, 6 both banners.
  // Renumbering one changes that picture for every existing seed.
  return static_cast<std::uint32_t>(Mix64((static_cast<std::uint64_t>(picture) << 32) | seed) >> 32);
}

// Takes over the encoded bytes on success. On failure the fault is prefixed with the picture's
// name and the list stays as it was, so pictures added earlier remain in it.
bool Add(World& world, const char* name, Encoded encoded) {
  if (!encoded.ok) {
    world.fault = std::string(name) + ": " + encoded.fault;
    return false;
  }
  world.pictures.push_back({name, std::move(encoded.bytes)});
  return true;
}

// A canvas is handed over top row first, unlike the colour map, which PaintWorld encodes bottom
// row first. The seed is the one the picture was painted with.
Encoded EncodeCanvas(const Canvas& canvas, std::uint32_t seed, int quality) {
  return EncodeColour(canvas.ToRgb(0.6f, seed), canvas.Width(), canvas.Height(), RowOrder::kTopDown, quality);
}

}  // namespace

// The field is built on stream 1, the same one PaintWorld derives again for the height map's
// encoding, so the two numbers must stay equal. The seed serves as the skin's seed too, and
// PaintWorld carries the progress on from kHeightsDone.
World GenerateWorld(std::uint32_t seed, const Fonts& fonts, std::int32_t side, const Progress& progress) {
  return PaintWorld(BuildHeightField(SubSeed(seed, 1), side, progress, kHeightsDone), seed, fonts, kDefaultTitle,
                    seed, progress);
}

// The caller gives up the field, which ends up in the returned world, possibly with changed shore
// cells. Because skinSeed is separate from seed, a caller can hold the skin fixed while the rest
// varies. Check ok before using the pictures: after a failure the list may be partly filled.
World PaintWorld(HeightField field, std::uint32_t seed, const Fonts& fonts, const std::string& title,
                 std::uint32_t skinSeed, const Progress& progress) {
  // The progress listener is optional, so every report made here goes through this test instead of
  // calling it directly.
  const auto tell = [&progress](double done) {
    if (progress) progress(done);
  };
  World world;
  std::string fault;
  // Both fonts are opened before anything is painted, so a missing font ends the work at once and
  // not after the slow steps.
  const std::unique_ptr<Font> regular = Font::Open(fonts.regular, fault);
  if (!regular) {
    world.fault = fault;
    return world;
  }
  const std::unique_ptr<Font> bold = Font::Open(fonts.bold, fault);
  if (!bold) {
    world.fault = fault;
    return world;
  }

  const std::uint32_t terrain = SubSeed(seed, 1);
  // Read before the move below, after which the parameter is no longer to be relied on; the colour
  // map's encoding still needs the side.
  const std::int32_t side = field.side;
  world.field = std::move(field);
  // The height map is encoded first: encoding may move a few shore cells (see
  // EncodeHeightMap), and the colour map must follow the final shore.
  tell(kHeightsDone);
  // The result is kept, not checked, until its turn in the chain below, so a failed encoding is
  // reported only there. The inner progress from 0 to 1 is mapped onto this step's share: halfway
  // gives 0.70 + 0.05 * 0.5 = 0.725.
  Encoded altitude = EncodeHeightMap(world.field, terrain, [&](double done) {
    tell(kHeightsDone + (kHeightMapDone - kHeightsDone) * done);
  });
  tell(kHeightMapDone);
  const std::vector<std::uint8_t> colours = BuildColourMap(
      world.field, SubSeed(seed, 2), [&](double done) { tell(kHeightMapDone + (kColourMapDone - kHeightMapDone) * done); });
  tell(kColourMapDone);

  const std::uint32_t skin = SubSeed(skinSeed, 3);
  const std::uint32_t nightSeed = SubSeed(seed, 4);
  const std::uint32_t daySeed = SubSeed(seed, 5);
  const std::uint32_t bannerSeed = SubSeed(seed, 6);
  // Reports the share only once the picture is in the list. The skin and the height map both pass
  // kColourMapDone, so the progress stands still at 0.95 while they are added.
  const auto add = [&](const char* name, Encoded encoded, double done) {
    if (!Add(world, name, std::move(encoded))) return false;
    tell(done);
    return true;
  };
  const auto name = [](PictureRole role) { return WorldPictureFor(role).name; };
  // The && chain runs from left to right and stops at the first failure: the order here is the
  // order of the list, and nothing after a failed picture is painted or encoded. The result is
  // true only when all seven were added.
  const bool done =
      add(name(PictureRole::Skin), EncodeCanvas(PaintSkin(*regular, *bold, skin), skin, kDecorQuality),
          kColourMapDone) &&
      add(name(PictureRole::HeightMap), std::move(altitude), kColourMapDone) &&
      add(name(PictureRole::ColourMap), EncodeColour(colours, side, side, RowOrder::kBottomUp, kColourMapQuality),
          kColourMapEncoded) &&
      add(name(PictureRole::NightSky), EncodeCanvas(PaintNightSky(nightSeed), nightSeed, kSkyQuality), kNightSkyDone) &&
      add(name(PictureRole::DaySky), EncodeCanvas(PaintDaySky(daySeed), daySeed, kSkyQuality), kDaySkyDone) &&
      add(name(PictureRole::Banner1),
          EncodeCanvas(PaintTitleBanner(*bold, bannerSeed, title), bannerSeed, kDecorQuality), kTitleDone) &&
      add(name(PictureRole::Banner2),
          EncodeCanvas(PaintControlsBanner(*regular, *bold, bannerSeed), bannerSeed, kDecorQuality), 1.0);
  world.ok = done;
  return world;
}

// The names come from the shared table in the table's order, which need not be the order in which
// PaintWorld adds the pictures.
std::vector<std::string> PictureNames() {
  std::vector<std::string> names;
  for (const WorldPicture& picture : kWorldPictures) names.emplace_back(picture.name);
  return names;
}

// Does not look at world.ok, so the caller has to do so first. The stop function is passed on to
// the folder writer untouched.
bool WritePictures(const World& world, const std::string& directory, std::string& fault,
                   const std::function<bool()>& stop) {
  return WriteWorldFolder(directory, world.pictures, fault, stop);
}

// Each font is taken from the first folder that has it, so the regular and the bold one may come
// from different folders. A font found nowhere leaves its path empty for the caller to notice.
Fonts FindFonts(const std::string& programFolder) {
  // The folder found when the build was configured, the program's own folder (where the
  // Windows zip puts the fonts), then where the common Linux distributions put them.
  const std::filesystem::path candidates[] = {
      DUNMARROW_WORLDGEN_FONT_DIR, programFolder, "/usr/share/fonts/truetype/dejavu",
      "/usr/share/fonts/dejavu",   "/usr/share/fonts/dejavu-sans-fonts",
      "/usr/share/fonts/TTF",      "/usr/local/share/fonts",
  };
  Fonts fonts;
  for (const std::filesystem::path& dir : candidates) {
    // Joined to an empty path, the file name alone would be looked up in the current directory, so
    // an empty candidate is passed over.
    if (dir.empty()) continue;
    // With an error code the test does not throw: a folder that is missing or cannot be read just
    // counts as not having the font.
    std::error_code error;
    if (fonts.regular.empty() && std::filesystem::is_regular_file(dir / "DejaVuSans.ttf", error)) {
      fonts.regular = (dir / "DejaVuSans.ttf").string();
    }
    if (fonts.bold.empty() && std::filesystem::is_regular_file(dir / "DejaVuSans-Bold.ttf", error)) {
      fonts.bold = (dir / "DejaVuSans-Bold.ttf").string();
    }
  }
  return fonts;
}

namespace {

// The usage text under the generator's own name, its numbers and names from the world's
// facts (base/world.h).
std::string Usage() {
  // 20 is the column where the text of hand-laid entries such as --out DIR starts, so the two have
  // to change together.
  const auto entry = [](std::string_view label, const std::string& text) { return UsageEntry(label, text, 20); };
  const std::string seeds = "from " + std::to_string(kMinSeed) + " to " + std::to_string(kMaxSeed);
  const std::string sides = "from " + std::to_string(kMinGeneratedMapSide) + " to " + std::to_string(kMaxMapSide);
  // The usage lines after the first are indented by 26 spaces, the length of "Usage:
  // dunmarrow-worldgen ", and UsageOf finds them by exactly that indent. The limits of
  // --vertical-scale and --sea-level are typed out here and in ParseCommandLine's messages, so a
  // change to their constants has to be carried into both.
  return "Usage: dunmarrow-worldgen [--seed N] [--size N] [--out DIR] [--font FILE] [--bold-font FILE]\n"
         "                          [--progress]\n"
         "                          [--heights FILE [--area W,S,E,N | --lonlat W,S,E,N]\n"
         "                           [--vertical-scale M] [--sea-level M] [--start X,Y]\n"
         "                           [--name TEXT]]\n"
         "\n" +
         WrapWords("Paints a world for the Dunmarrow viewer: the seven pictures " + PictureNamesInWords() + ".") +
         "Fly over it with: dunmarrow --pictures DIR\n"
         "\n" +
         entry("--seed N", "the world's seed, a whole number " + seeds +
                               " (default: the seed of the world that ships with the viewer)") +
         entry("--size N", "the side of the map in cells, a power of two " + sides + " (default " +
                               std::to_string(kDefaultMapSide) + "; from a model, fewer if it has fewer cells across)") +
         "  --out DIR         the folder to write the pictures into (default: .)\n"
         "  --font FILE       DejaVu Sans, for captions (default: found on the system)\n"
         "  --bold-font FILE  DejaVu Sans Bold, for titles (default: found on the system)\n"
         "  --progress        say how far the making has come: lines \"progress P\", P the\n"
         "                    percentage done, on standard output\n"
         "  --help            show this text\n"
         "  --version         show the version\n"
         "\n"
         "A real place instead of the seed's land (the seed still makes the skies):\n"
         "  --heights FILE    an elevation model: an SRTM .hgt tile or a GeoTIFF; on Linux\n"
         "                    (Debian package dunmarrow-terrain) also ASCII grids and 16-bit PNG\n"
         "  --area W,S,E,N    the part to fly, in the model's own coordinates (default: the\n"
         "                    whole model, squared on the ground)\n"
         "  --lonlat W,S,E,N  the part to fly, in degrees of longitude and latitude\n"
         "  --vertical-scale M  metres for each of the 245 height steps of the land, 0.001 to\n"
         "                    1000 (default: the relief fitted in; a plain stays a plain)\n"
         "  --sea-level M     cells at or below M metres are water, -11000 to 9000 (default 0)\n"
         "  --start X,Y       the point the flight starts facing, in the area's units\n"
         "                    (default: the high ground most directions look at)\n"
         "  --name TEXT       the title on the first banner (default: the file's name)\n";
}

}  // namespace

// Rewrites the finished text for another program name instead of building it anew; only the first
// mention of the generator's name is replaced.
std::string UsageOf(const std::string& program) {
  const std::string own = "dunmarrow-worldgen";
  std::string usage = Usage();
  if (program == own) return usage;
  // The first line names the program; the two after it are indented to follow it.
  usage.replace(usage.find(own), own.size(), program);
  // The old indent is 7 + 18 + 1 = 26 spaces; for a program called "worldgen" the new one is 7 + 8
  // + 1 = 16.
  const std::string indent(std::string("Usage: ").size() + own.size() + 1, ' ');
  const std::string shifted(std::string("Usage: ").size() + program.size() + 1, ' ');
  // Only the first 26 spaces are swapped, so a line indented by one more keeps its extra space.
  // The search goes on from at + 1 because a longer name leaves an indent that still matches, and
  // the same line would otherwise be found forever.
  for (std::size_t at = usage.find("\n" + indent); at != std::string::npos; at = usage.find("\n" + indent, at + 1)) {
    usage.replace(at + 1, indent.size(), shifted);
  }
  return usage;
}

namespace {

// A decimal number such as -12.5 or 3e2, the whole text and finite; nothing otherwise.
// (strtod in the C locale the program keeps, after a check of the characters: it would
// also take spaces, a leading +, hexadecimal and "inf"; the WebAssembly build's library
// has no from_chars for doubles.)
std::optional<double> Number(const std::string& text) {
  if (text.empty() || text.front() == '+' || text.find_first_not_of("0123456789.eE+-") != std::string::npos) {
    return std::nullopt;
  }
  errno = 0;
  char* stop = nullptr;
  const double value = std::strtod(text.c_str(), &stop);
  // The character check lets through texts such as "1-2" or "1e", where strtod stops early;
  // comparing stop with the end refuses them. An overflow such as 1e999 is caught by ERANGE.
  if (errno == ERANGE || stop != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Four numbers "W,S,E,N" with W < E and S < N.
std::optional<std::array<double, 4>> Edges(const std::string& text) {
  std::array<double, 4> edges{};
  std::size_t start = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    // The first three numbers end at a comma and the fourth at the end of the text. "1,2,3" fails
    // at the third for want of a comma, "1,2,3,4,5" at the fourth for having one more, and
    // "1,2,3," because Number refuses the empty rest.
    const std::size_t comma = k < 3 ? text.find(',', start) : text.size();
    if (comma == std::string::npos || (k == 3 && text.find(',', start) != std::string::npos)) return std::nullopt;
    const auto n = Number(text.substr(start, comma - start));
    if (!n) return std::nullopt;
    edges[k] = *n;
    start = comma + 1;
  }
  // Equal edges are refused as well, so the box always has some width and height. A box across the
  // 180th meridian written as 170 to -170 fails too, its west being the larger number.
  if (!(edges[0] < edges[2] && edges[1] < edges[3])) return std::nullopt;
  return edges;
}

}  // namespace

// Gathers every value as text first and checks it afterwards, so that a message can quote what was
// typed. The first fault found ends the reading, with ok left unset.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  CLI::App app;
  // The options are bound to these strings, which therefore have to outlive the parse. Whether an
  // option was given is asked of its count, not of the text, since a given value may be empty.
  std::string seed, size, out, font, boldFont, heights, area, lonlat, scale, sea, name, start;
  CLI::Option* seedOption = AddValueOption(app, "--seed", seed);
  CLI::Option* sizeOption = AddValueOption(app, "--size", size);
  CLI::Option* outOption = AddValueOption(app, "--out", out);
  CLI::Option* fontOption = AddValueOption(app, "--font", font);
  CLI::Option* boldFontOption = AddValueOption(app, "--bold-font", boldFont);
  CLI::Option* heightsOption = AddValueOption(app, "--heights", heights);
  CLI::Option* areaOption = AddValueOption(app, "--area", area);
  CLI::Option* lonlatOption = AddValueOption(app, "--lonlat", lonlat);
  CLI::Option* scaleOption = AddValueOption(app, "--vertical-scale", scale);
  CLI::Option* seaOption = AddValueOption(app, "--sea-level", sea);
  CLI::Option* nameOption = AddValueOption(app, "--name", name);
  CLI::Option* startOption = AddValueOption(app, "--start", start);
  app.add_flag("--progress", line.progress);
  const CommandLineOutcome outcome = ParseCommandLineWith(app, arguments, WordRules::Strict);
  line.help = outcome.kind == CommandLineOutcome::Kind::Help;
  line.version = outcome.kind == CommandLineOutcome::Kind::Version;
  if (outcome.kind == CommandLineOutcome::Kind::Refused) {
    line.fault = outcome.fault;
    return line;
  }
  // Returned before any value is checked, so a bad --seed next to --help does not hide the help.
  if (line.help || line.version) {
    line.ok = true;
    return line;
  }
  if (seedOption->count() > 0) {
    const auto n = WholeNumber(seed, kMinSeed, kMaxSeed);
    if (!n) {
      line.fault = "--seed takes a whole number from " + std::to_string(kMinSeed) + " to " + std::to_string(kMaxSeed) +
                   ", not " + Quoted(seed);
      return line;
    }
    line.seed = static_cast<std::uint32_t>(*n);
  }
  if (sizeOption->count() > 0) {
    const auto n = WholeNumber(size, kMinGeneratedMapSide, kMaxMapSide);
    // A size within the range is not enough: 600 is refused because it is no power of two. The
    // missing number is tested first, so it is never read.
    if (!n || !IsPowerOfTwo(*n)) {
      line.fault = "--size takes a power of two from " + std::to_string(kMinGeneratedMapSide) + " to " +
                   std::to_string(kMaxMapSide) + ", not " + Quoted(size);
      return line;
    }
    line.side = static_cast<std::int32_t>(*n);
    // Tells a chosen size from the default one, since without --size a model with few cells gets a
    // smaller map (DefaultTerrainSide).
    line.sizeGiven = true;
  }
  // These values are taken over as typed. An option that was not given leaves its target at the
  // default, while one given with an empty value is a fault.
  for (const auto& [option, value, target] :
       {std::tuple{outOption, &out, &line.outDirectory}, std::tuple{fontOption, &font, &line.regularFont},
        std::tuple{boldFontOption, &boldFont, &line.boldFont},
        std::tuple{heightsOption, &heights, &line.terrain.heights}, std::tuple{nameOption, &name, &line.terrain.name}}) {
    if (option->count() == 0) continue;
    if (value->empty()) {
      line.fault = option->get_name() + " needs a value";
      return line;
    }
    *target = *value;
  }
  // Without a model these options would have no effect, so they are refused instead of being
  // silently ignored.
  if (heightsOption->count() == 0) {
    for (const CLI::Option* option : {areaOption, lonlatOption, scaleOption, seaOption, nameOption, startOption}) {
      if (option->count() > 0) {
        line.fault = option->get_name() + " shapes a world made with --heights FILE";
        return line;
      }
    }
  }
  // Both write the same area field, and in the loop below --lonlat would simply overwrite --area.
  if (areaOption->count() > 0 && lonlatOption->count() > 0) {
    line.fault = "--area and --lonlat both choose the part of the model: give one of them";
    return line;
  }
  for (const auto& [option, value, units] : {std::tuple{areaOption, &area, Area::Units::kModel},
                                             std::tuple{lonlatOption, &lonlat, Area::Units::kLonLat}}) {
    if (option->count() == 0) continue;
    const auto edges = Edges(*value);
    if (!edges) {
      line.fault = option->get_name() + " takes four numbers W,S,E,N with W < E and S < N, not " + Quoted(*value);
      return line;
    }
    // The units stay with the edges, because the numbers alone do not show whether they are
    // degrees or the model's own coordinates.
    line.terrain.area = Area{units, *edges};
  }
  // Both ends of the range are accepted. Without the option the field keeps its default, and the
  // step is then worked out from the relief (TerrainStep).
  if (scaleOption->count() > 0) {
    const auto n = Number(scale);
    if (!n || *n < kFinestStep || *n > kCoarsestStep) {
      line.fault = "--vertical-scale takes the metres of a height step, from 0.001 to 1000, not " + Quoted(scale);
      return line;
    }
    line.terrain.metresPerStep = *n;
  }
  if (seaOption->count() > 0) {
    const auto n = Number(sea);
    if (!n || *n < kLowestSeaLevel || *n > kHighestSeaLevel) {
      line.fault = "--sea-level takes a height in metres from -11000 to 9000, not " + Quoted(sea);
      return line;
    }
    line.terrain.seaLevel = *n;
  }
  // Split at the first comma only: "1,2,3" leaves "2,3" for Y, which Number refuses. Whether the
  // point lies on the model cannot be told here, as no model has been opened yet.
  if (startOption->count() > 0) {
    const auto comma = start.find(',');
    const auto x = comma == std::string::npos ? std::nullopt : Number(start.substr(0, comma));
    const auto y = comma == std::string::npos ? std::nullopt : Number(start.substr(comma + 1));
    if (!x || !y) {
      line.fault = "--start takes two numbers X,Y, not " + Quoted(start);
      return line;
    }
    line.terrain.start = std::array<double, 2>{*x, *y};
  }
  line.ok = true;
  return line;
}

}  // namespace dunmarrow::worldgen
