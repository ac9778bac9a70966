// A small baseline JPEG writer for test pictures, with no library behind it, so that the
// Windows build of the tests (which has no libjpeg) writes the same files as any other.
//
// What it writes: 8-bit baseline sequential JPEG, one scan, every component sampled
// 1 x 1 (no subsampling) unless other sampling factors are given, quantisation tables of all ones (the finest there is) and the
// standard Huffman tables. The colour is coded as given, with no conversion:
//   - 1 component: greyscale (with a JFIF marker);
//   - 3 components: red, green, blue, marked as RGB (component ids 'R' 'G' 'B' and an
//     Adobe marker with colour transform 0, no JFIF marker);
//   - 4 components: CMYK (Adobe marker with transform 0).
// A picture made of uniform 8 x 8 blocks aligned to the picture's corner has only a DC
// coefficient per block, 8 x (value - 128) exactly, and so decodes back exactly with any
// decoder; other pictures decode back to within a level or two.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace dunmarrow::testing {

// `samples`: height rows top-down, each of width x components bytes. Width and height
// from 1 to 65535. `sampling`: for a picture of three or four components, each
// component's horizontal and vertical sampling factors (1 to 4), as in the frame header:
// 0x31 is 3 x 1. A component sampled less than the most sampled one takes the sample at
// the top-left of each group of pixels it covers.
std::vector<std::uint8_t> EncodeBaselineJpeg(int width, int height, int components,
                                             std::span<const std::uint8_t> samples,
                                             std::span<const std::uint8_t> sampling = {});

}  // namespace dunmarrow::testing
