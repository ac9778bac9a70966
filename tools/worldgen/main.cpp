// dunmarrow-worldgen: paints a world for the viewer and writes its seven pictures. On
// Linux it hands a world from an elevation model over to dunmarrow-terrain; the Windows
// and web builds read .hgt tiles and GeoTIFF themselves.
#include "generator_main.h"

#if defined(_WIN32) || defined(__EMSCRIPTEN__)
#include "model_files.h"
constexpr dunmarrow::worldgen::ModelOpener kOpener = &dunmarrow::worldgen::OpenOwnModel;
#else
constexpr dunmarrow::worldgen::ModelOpener kOpener = nullptr;
#endif

int main(int argc, char** argv) { return dunmarrow::worldgen::RunGenerator("dunmarrow-worldgen", argc, argv, kOpener); }
