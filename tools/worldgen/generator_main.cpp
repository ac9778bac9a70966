#include "generator_main.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "platform/host/host_paths.h"
#include "platform/host/stop_signals.h"
#include "support/command_line.h"
#include "world.h"
#include "world_folder.h"

namespace dunmarrow::worldgen {
namespace {

// The parsed command line as the outcome every program answers alike (help, version,
// a refusal) or runs.
CommandLineOutcome Outcome(const CommandLine& line) {
  using Kind = CommandLineOutcome::Kind;
  if (!line.ok) return {Kind::Refused, line.fault};
  if (line.help) return {Kind::Help, {}};
  if (line.version) return {Kind::Version, {}};
  return {Kind::Run, {}};
}

// One line on standard error: "PROGRAM: FAULT", what the user named in it Printable.
int Refuse(const char* program, const std::string& fault) {
  std::fprintf(stderr, "%s: %s\n", program, Printable(fault).c_str());
  return 1;
}

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// The terrain import's program, in the folder of this one (the build's folder, or the
// installed programs' folder that /usr/bin links into).
constexpr const char* kTerrainProgram = "dunmarrow-terrain";

// Replaces this process with the terrain import's program on the same words; returns
// only when that cannot be done, with the exit status. (The Windows and web builds'
// generator reads the models it knows itself.)
int HandOverToTerrain(const char* program, char** argv) {
  const FolderLookup own = ExecutableFolder();
  if (!own.fault.empty()) {
    return Refuse(program, std::string("cannot start ") + kTerrainProgram + " for --heights: " + own.fault);
  }
  const std::filesystem::path terrain = std::filesystem::path(own.folder) / kTerrainProgram;
  ::execv(terrain.c_str(), argv);
  const int error = errno;
  if (error == ENOENT) {
    std::fprintf(stderr,
                 "%s: --heights needs the terrain import, which is not installed (Debian: install the package "
                 "dunmarrow-terrain)\n",
                 program);
  } else {
    return Refuse(program, "cannot start " + terrain.string() + " for --heights: " + std::strerror(error));
  }
  return 1;
}
#endif

// Writes the world into the folder of --out. SIGTERM, SIGINT and SIGHUP while it writes
// do not end the program at once, which would leave its temporary folder: the writing is
// abandoned between two pieces of a picture, what it wrote removed, and the program ends
// with status 1 and one line (platform/host/stop_signals.h).
bool WriteWorld(const char* program, const World& world, const std::string& folder) {
  std::string fault;
  if (world.ok) {
    const StopSignals signals;
    if (WritePictures(world, folder, fault, [] { return StopSignals::Received() != 0; })) return true;
    if (const int signal = StopSignals::Received()) {
      fault = std::string("ended by ") + StopSignals::Name(signal) + ": nothing written to " + folder;
    }
  } else {
    fault = world.fault;
  }
  Refuse(program, fault);
  return false;
}

// The world of a real place: `opener` reads the model; the rest is the same on every
// build (terrain_field.h). Notes on what was padded, cut or stretched come first, then
// the summary.
int RunTerrain(const char* program, const CommandLine& line, ModelOpener opener, const Fonts& fonts,
               const Progress& progress) {
  const TerrainOptions& terrain = line.terrain;
  OpenedModel model = opener(terrain.heights);
  if (model.status != 0) {
    Refuse(program, terrain.heights + ": " + model.fault);
    return model.status;
  }
  const std::int32_t side = line.sizeGiven ? line.side : DefaultTerrainSide(model, terrain);
  // The reading of the model is the first tenth of the making, the painting the rest.
  constexpr double kReading = 0.1;
  Progress reading, painting;
  if (progress) {
    reading = [&](double done) { progress(kReading * done); };
    painting = [&](double done) { progress(kReading + (1.0 - kReading) * done); };
  }
  TerrainWorld built = BuildTerrainWorld(model, side, terrain, reading);
  model.cells.reset();  // the file is closed before the pictures are painted
  if (built.status != 0) {
    Refuse(program, terrain.heights + ": " + built.fault);
    return built.status;
  }
  const std::string name =
      terrain.name.empty() ? std::filesystem::path(terrain.heights).stem().string() : terrain.name;
  const World world = PaintWorld(std::move(built.field), line.seed, fonts, name, kDefaultSeed, painting);
  if (!WriteWorld(program, world, line.outDirectory)) return 1;
  for (const std::string& note : built.notes) {
    std::printf("%s: %s\n", Printable(terrain.heights).c_str(), Printable(note).c_str());
  }
  std::printf("%s, %d x %d: wrote %zu pictures to %s (%.1f %% water, the area read %.1f %%; %.4g m a height step; "
              "%s; %s)\n",
              Printable(name).c_str(), side, side, world.pictures.size(), Printable(line.outDirectory).c_str(),
              100.0 * world.field.WaterShare(), 100.0 * built.modelWaterShare, built.metresPerStep,
              Printable(built.area).c_str(), Printable(built.start).c_str());
  return 0;
}

}  // namespace

int RunGenerator(const char* program, int argc, char** argv, ModelOpener opener) {
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto status = AnswerCommandLine(Outcome(line), program, UsageOf(program), std::cout, std::cerr)) return *status;
  const TerrainOptions& terrain = line.terrain;
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
  if (!terrain.heights.empty() && opener == nullptr) return HandOverToTerrain(program, argv);
#else
  if (!terrain.heights.empty() && opener == nullptr) {
    return Refuse(program, "--heights needs the terrain import, which this program does not have");
  }
#endif

  Fonts fonts = FindFonts(ExecutableFolder().folder);
  if (!line.regularFont.empty()) fonts.regular = line.regularFont;
  if (!line.boldFont.empty()) fonts.bold = line.boldFont;
  if (fonts.regular.empty() || fonts.bold.empty()) {
    return Refuse(program,
                  "DejaVu Sans and DejaVu Sans Bold were not found; install them (Debian: fonts-dejavu-core) or name "
                  "them with --font and --bold-font");
  }
  // A folder the world cannot go into is refused before the painting.
  std::string fault;
  if (!CheckWorldFolder(line.outDirectory, PictureNames(), fault)) return Refuse(program, fault);

  // --progress: one line for each report, flushed at once, for a progress bar to read.
  Progress progress;
  if (line.progress) {
    progress = [](double done) {
      std::printf("progress %.1f\n", 100.0 * done);
      std::fflush(stdout);
    };
  }
  if (terrain.heights.empty()) {
    const World world = GenerateWorld(line.seed, fonts, line.side, progress);
    if (!WriteWorld(program, world, line.outDirectory)) return 1;
    std::printf("seed %u, %d x %d: wrote %zu pictures to %s (%.1f %% water)\n", line.seed, line.side, line.side,
                world.pictures.size(), Printable(line.outDirectory).c_str(), 100.0 * world.field.WaterShare());
    return 0;
  }

  return RunTerrain(program, line, opener, fonts, progress);
}

}  // namespace dunmarrow::worldgen
