/*
 * Reduces decoded pictures to numbers that tests can bound. Row and column measurements share one
 * layout, a step per line with the wrap step last, which the seam check and its helpers read by
 * position. The water measurement stands apart, sampling a height map along the first frame's
 * rays.
 */
#include "picture_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace dunmarrow::worldgen_test {
namespace {

double PixelDistance(const DecodedPicture& p, std::int32_t x0, std::int32_t r0, std::int32_t x1, std::int32_t r1) {
  double sum = 0.0;
  // The bytes promote to int before the subtraction, so 10 - 250 counts as 240.
  for (int k = 0; k < 3; ++k) sum += std::abs(Channel(p, x0, r0, k) - Channel(p, x1, r1, k));
  return sum / 3.0;
}

}  // namespace

DecodedPicture LoadPicture(const std::string& name) {
  DecodeResult result = DecodeJpegFile(name);
  // ASSERT cannot be used in a function that returns a value, so after a fault the caller still
  // gets a picture and runs on.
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

double LargestInside(const std::vector<double>& steps) { return *std::max_element(steps.begin(), steps.end() - 1); }

double MeanBesideWrap(const std::vector<double>& steps, std::size_t radius) {
  const std::size_t wrap = steps.size() - 1;
  double sum = 0.0;
  // With 256 steps and radius 4 this takes entries 251 to 254 and 0 to 3; the steps must outnumber
  // the radius, or the unsigned index wraps.
  for (std::size_t k = 1; k <= radius; ++k) sum += steps[wrap - k] + steps[k - 1];
  return sum / static_cast<double>(2 * radius);
}

void ExpectNoSeam(const std::vector<double>& steps, const char* where) {
  EXPECT_LE(steps.back(), LargestInside(steps)) << where;
  const double beside = MeanBesideWrap(steps, 4);
  // The added 0.5 leaves room in nearly flat pictures: a mean of 0.2 allows 0.8.
  EXPECT_LE(steps.back(), 1.5 * beside + 0.5) << where << ", against the steps beside it, " << beside;
}

WaterAhead WaterAheadOfTheStart(const DecodedPicture& heights) {
  const std::int32_t side = heights.width;
  const float startX = static_cast<float>(side / 1.1);
  const float startY = static_cast<float>(side / 2.0);
  auto height = [&](float x, float y) {
    // The mask wraps negative cells too (-1 & 255 is 255), but needs a square map with a
    // power-of-two side.
    const auto cx = static_cast<std::int32_t>(std::nearbyint(x)) & (side - 1);
    const auto cy = static_cast<std::int32_t>(std::nearbyint(y)) & (side - 1);
    return Channel(heights, cx, cy, 0);
  };
  std::size_t samples = 0;
  std::size_t wet = 0;
  for (int column = 0; column < 480; column += 4) {
    // 480 radians is 76 whole turns plus 2.48, so the rays fan from 2.48 to 3.80 radians, centred
    // on pi: the -x direction walked below.
    const double angle = (172800.0 + column) / 360.0;
    for (int step = 39; step <= 128; ++step) {
      ++samples;
      if (height(startX + static_cast<float>(step * std::cos(angle)),
                 startY + static_cast<float>(step * std::sin(angle))) == 0)
        ++wet;
    }
  }
  WaterAhead ahead;
  ahead.share = static_cast<double>(wet) / static_cast<double>(samples);
  for (int step = 0; step <= 150 && ahead.firstOnFlightLine < 0; ++step) {
    if (height(startX - static_cast<float>(step), startY) == 0) ahead.firstOnFlightLine = step;
  }
  return ahead;
}

}  // namespace dunmarrow::worldgen_test
