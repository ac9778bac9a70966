// What the window shows, as an image: the backends that have no drawing service of their
// own (headless, SDL) keep one of these and paint it the way a window paints itself.
//
//   - A full paint: black, then the skin unscaled at (0, 0), then the lamps as filled
//     ovals without outline. The meter's lines and the last presented view are lost, as
//     on a real window repaint.
//   - A lamp change repaints only the lamp's rectangle (skin and oval).
//   - Lines and rectangle copies land on the image as they are drawn.
//   - The window's shape is the rounded region; pixels outside it are not part of the
//     window (RegionContains).
//
// Pixels are kept top-down, three bytes per pixel in the order red, green, blue.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace dunmarrow {

// A picture in the bottom-up blue-green-red layout of a 24-bit DIB.
struct BgrSurface {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;  // bytes per row
  const std::uint8_t* bits = nullptr;
};

class WindowImage {
 public:
  void Resize(std::int32_t width, std::int32_t height);
  void SetRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth, Long ellipseHeight);
  void SetSkin(BgrSurface skin);
  void SetLamps(std::span<const LampSpec> lamps);  // repaints the lamps' rectangles

  // The full paint is made once, when the image is next drawn on or looked at: asked for
  // several times in a row (as the start does), it costs one paint.
  void PaintAll();
  void DrawLine(const WindowLine& line);
  // Copies a rectangle of a bottom-up surface to window pixel (x, y), top-down addressing,
  // clipped to both.
  void CopyFrom(const BgrSurface& source, Long x, Long y, Long width, Long height, Long sourceX, Long sourceY);

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  bool RegionContains(Long x, Long y) const;
  // The region as one span [first, last) of columns per row; rows outside it are empty.
  struct Span {
    Long first = 0;
    Long last = 0;
  };
  Span RegionSpan(Long y) const { return y < 0 || y >= height_ ? Span{} : region_[static_cast<std::size_t>(y)]; }
  const std::vector<LampSpec>& Lamps() const { return lamps_; }
  Rgb PixelAt(Long x, Long y) const;
  // Row y as 4 * Width() bytes of red, green, blue and alpha: 255 inside the region, 0
  // outside it.
  void RgbaRow(Long y, std::uint8_t* out) const;
  const std::vector<std::uint8_t>& Rgb24() const {  // top-down, R G B
    Settle();
    return pixels_;
  }

 private:
  // Paints skin and lamps into the pixels (which are mutable: a pending paint is made
  // when the image is looked at).
  void PaintRect(Long left, Long top, Long right, Long bottom) const;  // [left, right) x [top, bottom)
  void Settle() const;  // makes the full paint asked for, if one is pending
  void Put(Long x, Long y, Rgb c) const;

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  mutable std::vector<std::uint8_t> pixels_;
  mutable bool stale_ = false;  // a full paint is pending
  BgrSurface skin_;
  std::vector<LampSpec> lamps_;
  std::vector<Span> region_;
};

// Copies `pixels` pixels, turning blue-green-red into red-green-blue (whole rows at once).
void SwapRedBlue(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels);

// The image as an 8-bit RGBA PNG (platform/pictures/png_file.h), alpha 0 outside the
// region: the replay tool's window images and the pictures the viewer keeps on F12, the
// same encoding for both. Empty if the encoder fails.
std::vector<std::uint8_t> WindowImagePng(const WindowImage& image);

// Whether pixel (px, py) belongs to the filled oval inscribed in the lamp's rectangle.
bool LampCovers(const LampSpec& lamp, Long px, Long py);

}  // namespace dunmarrow
