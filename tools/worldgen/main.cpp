// dunmarrow-worldgen: paints a world for the viewer and writes its seven pictures.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "platform/host/host_paths.h"
#include "world.h"

namespace {

// The parsed command line as the outcome every program answers alike (help, version,
// a refusal) or runs.
dunmarrow::CommandLineOutcome Outcome(const dunmarrow::worldgen::CommandLine& line) {
  using Kind = dunmarrow::CommandLineOutcome::Kind;
  if (!line.ok) return {Kind::Refused, line.fault};
  if (line.help) return {Kind::Help, {}};
  if (line.version) return {Kind::Version, {}};
  return {Kind::Run, {}};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dunmarrow::worldgen;
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto status =
          dunmarrow::AnswerCommandLine(Outcome(line), "dunmarrow-worldgen", kUsage, std::cout, std::cerr)) {
    return *status;
  }
  Fonts fonts = FindFonts(dunmarrow::ExecutableFolder().folder);
  if (!line.regularFont.empty()) fonts.regular = line.regularFont;
  if (!line.boldFont.empty()) fonts.bold = line.boldFont;
  if (fonts.regular.empty() || fonts.bold.empty()) {
    std::fprintf(stderr,
                 "dunmarrow-worldgen: DejaVu Sans and DejaVu Sans Bold were not found; install them (Debian: "
                 "fonts-dejavu-core) or name them with --font and --bold-font\n");
    return 1;
  }

  const World world = GenerateWorld(line.seed, fonts, line.side);
  std::string fault = world.fault;
  if (!world.ok || !WritePictures(world, line.outDirectory, fault)) {
    std::fprintf(stderr, "dunmarrow-worldgen: %s\n", fault.c_str());
    return 1;
  }
  std::printf("seed %u, %d x %d: wrote %zu pictures to %s (%.1f %% water)\n", line.seed, line.side, line.side,
              world.pictures.size(), line.outDirectory.c_str(), 100.0 * world.field.WaterShare());
  return 0;
}
