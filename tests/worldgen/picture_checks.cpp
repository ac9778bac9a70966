#include "picture_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace dunmarrow::worldgen_test {
namespace {

double PixelDistance(const DecodedPicture& p, std::int32_t x0, std::int32_t r0, std::int32_t x1, std::int32_t r1) {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) sum += std::abs(Channel(p, x0, r0, k) - Channel(p, x1, r1, k));
  return sum / 3.0;
}

}  // namespace

DecodedPicture LoadPicture(const std::string& name) {
  DecodeResult result = DecodeJpegFile(name);
  EXPECT_TRUE(result.ok) << name << ": " << result.fault;
  return std::move(result.picture);
}

DecodedPicture DecodeBytes(const std::vector<std::uint8_t>& jpeg) {
  DecodeResult result = DecodeJpegBytes(jpeg.data(), jpeg.size());
  EXPECT_TRUE(result.ok) << result.fault;
  return std::move(result.picture);
}

std::vector<double> ColumnSteps(const DecodedPicture& p) {
  std::vector<double> steps(static_cast<std::size_t>(p.width), 0.0);
  for (std::int32_t x = 0; x < p.width; ++x) {
    const std::int32_t next = (x + 1) % p.width;
    double sum = 0.0;
    for (std::int32_t r = 0; r < p.height; ++r) sum += PixelDistance(p, x, r, next, r);
    steps[static_cast<std::size_t>(x)] = sum / p.height;
  }
  return steps;
}

std::vector<double> RowSteps(const DecodedPicture& p) {
  std::vector<double> steps(static_cast<std::size_t>(p.height), 0.0);
  for (std::int32_t r = 0; r < p.height; ++r) {
    const std::int32_t next = (r + 1) % p.height;
    double sum = 0.0;
    for (std::int32_t x = 0; x < p.width; ++x) sum += PixelDistance(p, x, r, x, next);
    steps[static_cast<std::size_t>(r)] = sum / p.width;
  }
  return steps;
}

double LargestInside(const std::vector<double>& steps) {
  return *std::max_element(steps.begin(), steps.end() - 1);
}

double MeanBesideWrap(const std::vector<double>& steps, std::size_t radius) {
  const std::size_t wrap = steps.size() - 1;
  double sum = 0.0;
  for (std::size_t k = 1; k <= radius; ++k) sum += steps[wrap - k] + steps[k - 1];
  return sum / static_cast<double>(2 * radius);
}

}  // namespace dunmarrow::worldgen_test
