// A picture being painted: floating-point colour, rows top-down.
//
// The skies, banners and skin are painted here with soft-edged shapes and text, then
// quantised once to 8-bit RGB. Colour channels run from 0 to 255 as floats, so blending
// and shading never lose precision before the final rounding. Coordinates are pixels,
// x to the right and y downward, with pixel (x, y) covering the square from (x, y) to
// (x + 1, y + 1); its centre is at (x + 0.5, y + 0.5).
#pragma once

#include <cstdint>
#include <vector>

namespace dunmarrow::worldgen {

struct Colour {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

constexpr Colour Grey(float v) { return {v, v, v}; }
constexpr Colour Mix(Colour a, Colour b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
constexpr Colour Scale(Colour c, float s) { return {c.r * s, c.g * s, c.b * s}; }
constexpr Colour Add(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }

class Canvas {
 public:
  Canvas(std::int32_t width, std::int32_t height, Colour fill = {});

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  bool Contains(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Colour& At(std::int32_t x, std::int32_t y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  const Colour& At(std::int32_t x, std::int32_t y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }

  // Lays `colour` over pixel (x, y) with opacity `alpha` (0 to 1); outside is ignored.
  void Blend(std::int32_t x, std::int32_t y, Colour colour, float alpha);

  // Rounds to 8-bit RGB, rows top-down, with a faint triangular dither of `dither`
  // levels so that slow gradients (sky, panels) do not band. The dither comes from a
  // hash of the pixel position, so it is the same on every run.
  std::vector<std::uint8_t> ToRgb(float dither, std::uint32_t seed) const;

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<Colour> pixels_;
};

// Soft-edged shapes. Their edges are anti-aliased from a signed distance: a pixel whose
// centre lies d pixels inside the edge is covered by clamp(d + 0.5, 0, 1).

// A rectangle from (left, top) to (right, bottom) with corners rounded to `radius`.
void FillRoundedRect(Canvas& canvas, float left, float top, float right, float bottom, float radius, Colour colour,
                     float alpha = 1.0f);

// The ring between a rounded rectangle and the same one shrunk by `thickness`.
void StrokeRoundedRect(Canvas& canvas, float left, float top, float right, float bottom, float radius, float thickness,
                       Colour colour, float alpha = 1.0f);

// An ellipse with centre (cx, cy) and radii rx, ry.
void FillEllipse(Canvas& canvas, float cx, float cy, float rx, float ry, Colour colour, float alpha = 1.0f);

// A triangle (counter-clockwise or clockwise, either works).
void FillTriangle(Canvas& canvas, float ax, float ay, float bx, float by, float cx, float cy, Colour colour,
                  float alpha = 1.0f);

// Signed distance from (px, py) to the edge of a rounded rectangle; negative inside.
float RoundedRectDistance(float px, float py, float left, float top, float right, float bottom, float radius);

}  // namespace dunmarrow::worldgen
