// The generator's program, shared by dunmarrow-worldgen and dunmarrow-terrain: the same
// command line, the same refusals, the same writing of the world. They differ only in
// whether they can read an elevation model (--heights): dunmarrow-terrain is built with
// GDAL and passes its reader; dunmarrow-worldgen, which must not depend on GDAL, hands
// a --heights command line over to dunmarrow-terrain beside it, or says that the import
// is not installed.
#pragma once

#include "terrain_field.h"

namespace dunmarrow::worldgen {

// Runs the program on its command line and returns its exit status: 0 done, 2 a refused
// command line, 1 anything else (no fonts, an unfit model, a folder that cannot be
// written). `reader` is null in a program without the terrain import.
int RunGenerator(const char* program, int argc, char** argv, ModelReader reader);

}  // namespace dunmarrow::worldgen
