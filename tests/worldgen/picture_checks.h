// Measurements of decoded pictures shared by the world generator's tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pictures/picture_decoder.h"

namespace dunmarrow::worldgen_test {

// Decodes a picture file of the test's working folder; fails the test on a fault.
DecodedPicture LoadPicture(const std::string& name);

// Decodes JPEG bytes; fails the test on a fault.
DecodedPicture DecodeBytes(const std::vector<std::uint8_t>& jpeg);

// Byte k (0 blue, 1 green, 2 red) of pixel (x, r), r counted from the bottom row.
inline std::uint8_t Channel(const DecodedPicture& p, std::int32_t x, std::int32_t r, int k) {
  return p.bgr[p.Offset(x, r) + static_cast<std::size_t>(k)];
}

// Mean absolute difference, over all rows and the three bytes, between column x and
// column x + 1 for x = 0 to width - 2, and, as the last entry, between the last column
// and column 0: the step across the horizontal wrap.
std::vector<double> ColumnSteps(const DecodedPicture& p);

// The same between rows r and r + 1, the last entry between the top row and row 0.
std::vector<double> RowSteps(const DecodedPicture& p);

// Largest of the entries before the last.
double LargestInside(const std::vector<double>& steps);

// Mean of the `radius` steps on either side of the wrap (the last entry): the steps
// between the columns (or rows) next to the wrap, which a seam would stand out from.
double MeanBesideWrap(const std::vector<double>& steps, std::size_t radius);

// Fails the test when the step across the wrap (the last entry) stands out: above the
// largest step inside, or well above the mean of the steps beside it. Each step is the
// mean over a whole column (or row) of the absolute differences between neighbours, so
// a picture that does not tile shows a spike at the wrap, while a rough stretch of land
// that merely crosses the wrap raises the steps on both sides of it alike.
void ExpectNoSeam(const std::vector<double>& steps, const char* where);

// The first frame over a height map: the rays of the view's columns leave the start
// (side / 1.1, side / 2) along (172800 + column) / 360 radians, one cell per sample, and
// water can show from sample 39 on. The share of water under samples 39 to 128 of every
// fourth column, and the first cell along the line of flight that is water (-1 when none
// is within 150 cells).
struct WaterAhead {
  double share = 0;
  int firstOnFlightLine = -1;
};
WaterAhead WaterAheadOfTheStart(const DecodedPicture& heights);

}  // namespace dunmarrow::worldgen_test
