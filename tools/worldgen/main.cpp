// dunmarrow-worldgen: paints a world for the viewer and writes its seven pictures.
#include <cstdio>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "world.h"

int main(int argc, char** argv) {
  using namespace dunmarrow::worldgen;
  const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.ok) {
    std::fprintf(stderr, "dunmarrow-worldgen: %s\n%s", line.fault.c_str(), kUsage);
    return 2;
  }
  if (line.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.version) {
    std::printf("%s\n", dunmarrow::VersionLine("dunmarrow-worldgen").c_str());
    return 0;
  }
  Fonts fonts = FindFonts();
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
