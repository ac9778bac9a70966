// Writing the pictures as JPEG with libjpeg-turbo's TurboJPEG interface.
//
// The encoder is deterministic: the same pixels and settings always give the same
// bytes. Pixel rows are handed over either top-down (painted pictures) or bottom-up
// (the maps, whose rows are counted from the bottom like the viewer's map cells).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "height_field.h"

namespace dunmarrow::worldgen {

struct Encoded {
  bool ok = false;
  std::vector<std::uint8_t> bytes;  // the JPEG file
  std::string fault;                // when !ok: what went wrong
};

enum class RowOrder { kTopDown, kBottomUp };

// A colour picture from RGB pixels (3 bytes a pixel, rows of 3 x width bytes), with
// full-resolution colour (4:4:4), so that thin lines, stars and text keep their colour.
Encoded EncodeColour(const std::vector<std::uint8_t>& rgb, std::int32_t width, std::int32_t height, RowOrder order,
                     int quality);

// The height map: a greyscale picture at quality 100 whose decoded cells are exactly 0
// where the field has water and never 0 on land.
//
// Even at quality 100 the encoder rounds each 8 x 8 block's coefficients, so a block
// that holds both shore and water may decode with a water cell at 1 (a cell the
// viewer would not animate); land cannot come out 0, since it stands at least
// kShoreHeight high. The writer therefore decodes what it wrote and, for every block
// that came out wrong, nudges that block's land cells by a few levels (a different
// deterministic nudge each round) until every block decodes right. Blocks are coded
// independently, so a nudge never disturbs another block. A block still wrong after
// kNudgeRounds rounds (a corner of land or water of a few cells, whose few values leave
// too little to vary) is made all water or all land, whichever it mostly is; the
// change is made in `field` too, so the field stays the truth about where the water is
// and the colour map painted from it afterwards agrees with the heights.
// `progress`, when given, hears each round done (1 - 2^-round of the whole: the rounds
// are few, and how many is not known before).
Encoded EncodeHeightMap(HeightField& field, std::uint32_t seed, const Progress& progress = nullptr);

}  // namespace dunmarrow::worldgen
