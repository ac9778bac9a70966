// The generator's program, shared by dunmarrow-worldgen and dunmarrow-terrain: the same
// command line, the same refusals, the same writing of the world. They differ only in
// how they open an elevation model (--heights): dunmarrow-terrain is built with GDAL and
// passes its opener; on Linux dunmarrow-worldgen, which must not depend on GDAL, hands
// a --heights command line over to dunmarrow-terrain beside it, or says that the import
// is not installed; on Windows and the web it opens .hgt tiles and GeoTIFF itself
// (model_files.h).
#pragma once

#include "terrain_field.h"

namespace dunmarrow::worldgen {

// Runs the program on its command line and returns its exit status: 0 done, 2 a refused
// command line, 1 anything else (no fonts, an unfit model, a folder that cannot be
// written). `opener` is null in a program that hands --heights over.
int RunGenerator(const char* program, int argc, char** argv, ModelOpener opener);

}  // namespace dunmarrow::worldgen
