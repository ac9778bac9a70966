#include "world.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>

#include "banners.h"
#include "base/command_line.h"
#include "colour_map.h"
#include "hash.h"
#include "jpeg_writer.h"
#include "skies.h"
#include "skin.h"
#include "text.h"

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

// Each picture draws on its own stream of the seed, so that changing one painter never
// changes the others.
std::uint32_t SubSeed(std::uint32_t seed, std::uint32_t picture) {
  return static_cast<std::uint32_t>(Mix64((static_cast<std::uint64_t>(picture) << 32) | seed) >> 32);
}

bool Add(World& world, const char* name, Encoded encoded) {
  if (!encoded.ok) {
    world.fault = std::string(name) + ": " + encoded.fault;
    return false;
  }
  world.pictures.push_back({name, std::move(encoded.bytes)});
  return true;
}

Encoded EncodeCanvas(const Canvas& canvas, std::uint32_t seed, int quality) {
  return EncodeColour(canvas.ToRgb(0.6f, seed), canvas.Width(), canvas.Height(), RowOrder::kTopDown, quality);
}

}  // namespace

World GenerateWorld(std::uint32_t seed, const Fonts& fonts, std::int32_t side) {
  World world;
  std::string fault;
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
  world.field = BuildHeightField(terrain, side);
  // The height map is encoded first: encoding may move a few shore cells (see
  // EncodeHeightMap), and the colour map must follow the final shore.
  Encoded altitude = EncodeHeightMap(world.field, terrain);
  const std::vector<std::uint8_t> colours = BuildColourMap(world.field, SubSeed(seed, 2));

  const std::uint32_t skinSeed = SubSeed(seed, 3);
  const std::uint32_t nightSeed = SubSeed(seed, 4);
  const std::uint32_t daySeed = SubSeed(seed, 5);
  const std::uint32_t bannerSeed = SubSeed(seed, 6);
  const bool done =
      Add(world, "interface.jpg", EncodeCanvas(PaintSkin(*regular, *bold, skinSeed), skinSeed, kDecorQuality)) &&
      Add(world, "altitude.jpg", std::move(altitude)) &&
      Add(world, "texture.jpg", EncodeColour(colours, side, side, RowOrder::kBottomUp, kColourMapQuality)) &&
      Add(world, "skyn.jpg", EncodeCanvas(PaintNightSky(nightSeed), nightSeed, kSkyQuality)) &&
      Add(world, "skyd.jpg", EncodeCanvas(PaintDaySky(daySeed), daySeed, kSkyQuality)) &&
      Add(world, "banner1.jpg", EncodeCanvas(PaintTitleBanner(*bold, bannerSeed), bannerSeed, kDecorQuality)) &&
      Add(world, "banner2.jpg",
          EncodeCanvas(PaintControlsBanner(*regular, *bold, bannerSeed), bannerSeed, kDecorQuality));
  world.ok = done;
  return world;
}

bool WritePictures(const World& world, const std::string& directory, std::string& fault) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error) {
    fault = "cannot create the folder " + directory + ": " + error.message();
    return false;
  }
  for (const Picture& picture : world.pictures) {
    const std::filesystem::path path = std::filesystem::path(directory) / picture.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(picture.jpeg.data()), static_cast<std::streamsize>(picture.jpeg.size()));
    out.close();
    if (!out) {
      fault = "cannot write " + path.string();
      return false;
    }
  }
  return true;
}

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
    if (dir.empty()) continue;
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

const char* const kUsage =
    "Usage: dunmarrow-worldgen [--seed N] [--size N] [--out DIR] [--font FILE] [--bold-font FILE]\n"
    "\n"
    "Paints a world for the Dunmarrow viewer: the seven pictures interface.jpg,\n"
    "altitude.jpg, texture.jpg, skyn.jpg, skyd.jpg, banner1.jpg and banner2.jpg.\n"
    "Fly over it with: dunmarrow --pictures DIR\n"
    "\n"
    "  --seed N          the world's seed, a whole number from 0 to 4294967295\n"
    "                    (default: the seed of the world that ships with the viewer)\n"
    "  --size N          the side of the map in cells, a power of two from 64 to 8192\n"
    "                    (default 512)\n"
    "  --out DIR         the folder to write the pictures into (default: .)\n"
    "  --font FILE       DejaVu Sans, for captions (default: found on the system)\n"
    "  --bold-font FILE  DejaVu Sans Bold, for titles (default: found on the system)\n"
    "  --help            show this text\n"
    "  --version         show the version\n";

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  CLI::App app;
  std::string seed, size, out, font, boldFont;
  CLI::Option* seedOption = AddValueOption(app, "--seed", seed);
  CLI::Option* sizeOption = AddValueOption(app, "--size", size);
  CLI::Option* outOption = AddValueOption(app, "--out", out);
  CLI::Option* fontOption = AddValueOption(app, "--font", font);
  CLI::Option* boldFontOption = AddValueOption(app, "--bold-font", boldFont);
  const CommandLineOutcome outcome = ParseCommandLineWith(app, arguments);
  line.help = outcome.kind == CommandLineOutcome::Kind::Help;
  line.version = outcome.kind == CommandLineOutcome::Kind::Version;
  if (outcome.kind == CommandLineOutcome::Kind::Refused) {
    line.fault = outcome.fault;
    return line;
  }
  if (line.help || line.version) {
    line.ok = true;
    return line;
  }
  if (seedOption->count() > 0) {
    const auto n = WholeNumber(seed, 0, 4294967295u);
    if (!n) {
      line.fault = "--seed takes a whole number from 0 to 4294967295, not \"" + seed + "\"";
      return line;
    }
    line.seed = static_cast<std::uint32_t>(*n);
  }
  if (sizeOption->count() > 0) {
    const auto n = WholeNumber(size, kMinMapSide, kMaxMapSide);
    if (!n || (*n & (*n - 1)) != 0) {
      line.fault = "--size takes a power of two from 64 to 8192, not \"" + size + "\"";
      return line;
    }
    line.side = static_cast<std::int32_t>(*n);
  }
  for (const auto& [option, value, target] :
       {std::tuple{outOption, &out, &line.outDirectory}, std::tuple{fontOption, &font, &line.regularFont},
        std::tuple{boldFontOption, &boldFont, &line.boldFont}}) {
    if (option->count() == 0) continue;
    if (value->empty()) {
      line.fault = option->get_name() + " needs a value";
      return line;
    }
    *target = *value;
  }
  line.ok = true;
  return line;
}

}  // namespace dunmarrow::worldgen
