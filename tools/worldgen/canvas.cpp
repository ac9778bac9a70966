/*
 * Paints shapes into a grid of float colours and rounds the result to bytes. Each shape function
 * gives Cover a bounding box and a signed distance; Cover turns the distance at each pixel centre
 * into coverage, and Canvas::Blend mixes the colour in. Painting order matters, as later shapes
 * lie over earlier ones. ToRgb leaves the canvas unchanged, so painting can go on after it.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

#include "hash.h"
#include "salts.h"
#include "shaping.h"

namespace dunmarrow::worldgen {
namespace {


// Clamping comes first because converting an out-of-range float to a byte is undefined.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::floor(Clamp(v, 0.0f, 255.0f) + 0.5f)); }

// Calls paint(x, y, coverage) for every pixel of the box whose centre lies within the
// shape, using the shape's signed distance (negative inside).
template <typename Distance>
void Cover(Canvas& canvas, float left, float top, float right, float bottom, Distance distance, Colour colour,
           float alpha) {
  // The box grows by a pixel because the soft edge reaches past the outline, then is clipped to
  // the canvas. A shape wholly outside leaves an empty range, and nothing is painted.
  const auto x0 = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::floor(left)) - 1);
  const auto y0 = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::floor(top)) - 1);
  const auto x1 = std::min<std::int32_t>(canvas.Width() - 1, static_cast<std::int32_t>(std::ceil(right)) + 1);
  const auto y1 = std::min<std::int32_t>(canvas.Height() - 1, static_cast<std::int32_t>(std::ceil(bottom)) + 1);
  for (std::int32_t y = y0; y <= y1; ++y) {
    for (std::int32_t x = x0; x <= x1; ++x) {
      const float d = distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      // A centre right on the edge gets half coverage, one 0.25 outside gets 0.25, and from 0.5
      // outwards none.
      const float coverage = Clamp01(0.5f - d);
      if (coverage > 0.0f) canvas.Blend(x, y, colour, alpha * coverage);
    }
  }
}

}  // namespace

Canvas::Canvas(std::int32_t width, std::int32_t height, Colour fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {}

void Canvas::Blend(std::int32_t x, std::int32_t y, Colour colour, float alpha) {
  // At does no bounds check, so this test must come before it.
  if (!Contains(x, y) || alpha <= 0.0f) return;
  Colour& p = At(x, y);
  p = Mix(p, colour, Clamp01(alpha));
}

std::vector<std::uint8_t> Canvas::ToRgb(float dither, std::uint32_t seed) const {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width_) * height_ * 3);
  for (std::int32_t y = 0; y < height_; ++y) {
    for (std::int32_t x = 0; x < width_; ++x) {
      const Colour& c = At(x, y);
      // Two draws under different salts are summed, as a single one would not give a triangular
      // spread. All three channels share the offset, so the dither shifts brightness rather than
      // hue.
      const float d = dither * (HashUnit(seed, Salt(SaltUse::kDither), x, y) + HashUnit(seed, Salt(SaltUse::kDither) + 1, x, y) - 1.0f);
      std::uint8_t* o = &out[(static_cast<std::size_t>(y) * width_ + x) * 3];
      o[0] = ToByte(c.r + d);
      o[1] = ToByte(c.g + d);
      o[2] = ToByte(c.b + d);
    }
  }
  return out;
}

// Folds the point into one quadrant and measures it against the box shrunk by the radius, then
// takes the radius off. For a 20 by 10 box with radius 4, the centre gives qx = -6 and qy = -1,
// hence -1 - 4 = -5, the distance to the long sides. The radius should be at most half the shorter
// side, or the shrunk box turns negative and sides pull inward.
float RoundedRectDistance(float px, float py, float left, float top, float right, float bottom, float radius) {
  const float cx = 0.5f * (left + right);
  const float cy = 0.5f * (top + bottom);
  const float qx = std::fabs(px - cx) - (0.5f * (right - left) - radius);
  const float qy = std::fabs(py - cy) - (0.5f * (bottom - top) - radius);
  const float outside = Length(std::max(qx, 0.0f), std::max(qy, 0.0f));
  const float inside = std::min(std::max(qx, qy), 0.0f);
  return outside + inside - radius;
}

void FillRoundedRect(Canvas& canvas, float left, float top, float right, float bottom, float radius, Colour colour,
                     float alpha) {
  Cover(
      canvas, left, top, right, bottom,
      [&](float x, float y) { return RoundedRectDistance(x, y, left, top, right, bottom, radius); }, colour, alpha);
}

void StrokeRoundedRect(Canvas& canvas, float left, float top, float right, float bottom, float radius, float thickness,
                       Colour colour, float alpha) {
  Cover(
      canvas, left, top, right, bottom,
      [&](float x, float y) {
        const float d = RoundedRectDistance(x, y, left, top, right, bottom, radius);
        // Negative only while d lies between -thickness and 0. With thickness 2, d = -1 gives -1,
        // in the ring, and d = -3 gives 1, in the hole.
        return std::max(d, -(d + thickness));
      },
      colour, alpha);
}

// Both radii must be nonzero, as the distance divides by them.
void FillEllipse(Canvas& canvas, float cx, float cy, float rx, float ry, Colour colour, float alpha) {
  Cover(
      canvas, cx - rx, cy - ry, cx + rx, cy + ry,
      [&](float x, float y) {
        // Distance approximated by scaling the unit-circle distance by the smaller radius;
        // close enough for the small ovals painted here.
        const float u = (x - cx) / rx;
        const float v = (y - cy) / ry;
        return (Length(u, v) - 1.0f) * std::min(rx, ry);
      },
      colour, alpha);
}

void FillTriangle(Canvas& canvas, float ax, float ay, float bx, float by, float cx, float cy, Colour colour,
                  float alpha) {
  // Signed distance to each edge line, positive outside; the largest is the distance to
  // the triangle near its edges, which is all the anti-aliasing needs.
  const float orientation = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0.0f ? 1.0f : -1.0f;
  // The cross product over the edge length is the distance to the line, and orientation makes the
  // inside negative for either winding. Two coinciding corners would divide by zero.
  auto edge = [&](float x0, float y0, float x1, float y1, float px, float py) {
    const float ex = x1 - x0;
    const float ey = y1 - y0;
    return -orientation * (ex * (py - y0) - ey * (px - x0)) / Length(ex, ey);
  };
  Cover(
      canvas, std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}), std::max({ay, by, cy}),
      [&](float x, float y) {
        // The edges must run a to b to c to a, so that one orientation sign fits all three.
        return std::max({edge(ax, ay, bx, by, x, y), edge(bx, by, cx, cy, x, y), edge(cx, cy, ax, ay, x, y)});
      },
      colour, alpha);
}

}  // namespace dunmarrow::worldgen
