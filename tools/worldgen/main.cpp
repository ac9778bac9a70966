// dunmarrow-worldgen: paints a world for the viewer and writes its seven pictures.
#include "generator_main.h"

int main(int argc, char** argv) { return dunmarrow::worldgen::RunGenerator("dunmarrow-worldgen", argc, argv, nullptr); }
