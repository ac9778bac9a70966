// dunmarrow-terrain: the world generator with the terrain import, which makes a world
// from an elevation model (--heights FILE). dunmarrow-worldgen hands such command lines
// over to it, under its own name.
#include <cstring>

#include "elevation_model.h"
#include "generator_main.h"

int main(int argc, char** argv) {
  const char* slash = argc > 0 ? std::strrchr(argv[0], '/') : nullptr;
  const char* invoked = argc > 0 ? (slash ? slash + 1 : argv[0]) : "";
  const char* program = std::strcmp(invoked, "dunmarrow-worldgen") == 0 ? invoked : "dunmarrow-terrain";
  dunmarrow::worldgen::KeepGdalToTheModel();  // before anything could open a file
  return dunmarrow::worldgen::RunGenerator(program, argc, argv, &dunmarrow::worldgen::OpenElevationModel);
}
