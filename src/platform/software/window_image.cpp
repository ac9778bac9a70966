#include "platform/software/window_image.h"

#include <algorithm>
#include <cmath>

namespace dunmarrow {

void WindowImage::Resize(std::int32_t width, std::int32_t height) {
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
  region_.assign(static_cast<std::size_t>(height), Span{0, width});
}

void WindowImage::SetRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                                 Long ellipseHeight) {
  region_.assign(static_cast<std::size_t>(std::max(height_, 0)), Span{0, 0});
  // The platform's rounded-rectangle region leaves out the rectangle's last column and
  // last row. Its corners, measured for the 16 x 16 corner ellipse the window uses, cut
  // 5, 4, 2, 2, 1 pixels off the first five rows (and the last five, mirrored); other
  // ellipses follow the ellipse's own curve.
  static constexpr Long kMeasured16[] = {5, 4, 2, 2, 1};
  const Long w = right - left - 1;
  const Long h = bottom - top - 1;
  const double rx = ellipseWidth / 2.0;
  const double ry = ellipseHeight / 2.0;
  for (Long row = 0; row < h; ++row) {
    const Long fromEdge = std::min(row, h - 1 - row);
    Long inset = 0;
    if (ellipseWidth == 16 && ellipseHeight == 16) {
      inset = fromEdge < 5 ? kMeasured16[fromEdge] : 0;
    } else if (fromEdge < ry && ry > 0) {
      const double dy = ry - (fromEdge + 0.5);
      inset = static_cast<Long>(std::ceil(rx - rx * std::sqrt(std::max(0.0, 1.0 - (dy * dy) / (ry * ry))) - 0.5));
    }
    const Long y = top + row;
    if (y >= 0 && y < height_) {
      region_[static_cast<std::size_t>(y)] = Span{std::max<Long>(0, left + inset),
                                                  std::min<Long>(width_, left + w - inset)};
    }
  }
}

bool WindowImage::RegionContains(Long x, Long y) const {
  if (y < 0 || y >= height_) return false;
  const Span& s = region_[static_cast<std::size_t>(y)];
  return x >= s.first && x < s.last;
}

void WindowImage::SetLamps(std::span<const LampSpec> lamps) {
  lamps_.assign(lamps.begin(), lamps.end());
  for (const LampSpec& lamp : lamps_) PaintRect(lamp.left, lamp.top, lamp.left + lamp.width, lamp.top + lamp.height);
}

bool LampCovers(const LampSpec& lamp, Long px, Long py) {
  // The 9 x 8 lamps take the shape the platform's own filled ellipse gives them (rows
  // of 3, 7, 9, 9, 9, 9, 7, 3 pixels), so every backend shows the same ovals.
  if (lamp.width == 9 && lamp.height == 8) {
    static constexpr Long kInset[8] = {3, 1, 0, 0, 0, 0, 1, 3};
    const Long row = py - lamp.top;
    const Long column = px - lamp.left;
    return row >= 0 && row < 8 && column >= kInset[row] && column < 9 - kInset[row];
  }
  const double rx = lamp.width / 2.0;
  const double ry = lamp.height / 2.0;
  const double dx = (px - lamp.left + 0.5) - rx;
  const double dy = (py - lamp.top + 0.5) - ry;
  return (dx * dx) / (rx * rx) + (dy * dy) / (ry * ry) <= 1.0;
}

void WindowImage::PaintAll() { PaintRect(0, 0, width_, height_); }

void WindowImage::PaintRect(Long left, Long top, Long right, Long bottom) {
  left = std::max<Long>(left, 0);
  top = std::max<Long>(top, 0);
  right = std::min<Long>(right, width_);
  bottom = std::min<Long>(bottom, height_);
  for (Long y = top; y < bottom; ++y) {
    for (Long x = left; x < right; ++x) {
      Rgb c{};
      if (skin_.bits && x < skin_.width && y < skin_.height) {
        const std::uint8_t* p = skin_.bits + static_cast<std::size_t>(skin_.height - 1 - y) * skin_.stride +
                                static_cast<std::size_t>(x) * 3;
        c = Rgb{p[2], p[1], p[0]};
      }
      for (const LampSpec& lamp : lamps_) {
        if (x >= lamp.left && x < lamp.left + lamp.width && y >= lamp.top && y < lamp.top + lamp.height &&
            LampCovers(lamp, x, y)) {
          c = lamp.fill;
        }
      }
      Put(x, y, c);
    }
  }
}

void WindowImage::Put(Long x, Long y, Rgb c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 3;
  p[0] = c.red;
  p[1] = c.green;
  p[2] = c.blue;
}

Rgb WindowImage::PixelAt(Long x, Long y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 3;
  return Rgb{p[0], p[1], p[2]};
}

void WindowImage::DrawLine(const WindowLine& line) {
  // Vertical lines only: the start row is drawn, the end row is not.
  const double x = std::floor(line.x0);
  if (!(x >= 0 && x < width_)) return;
  const double lo = std::min(line.y0, line.y1);
  const double hi = std::max(line.y0, line.y1);
  // Rows y with end < y <= start (upward) or start <= y < end (downward).
  const bool upward = line.y1 < line.y0;
  double first = upward ? std::floor(lo) + 1 : std::ceil(lo);
  double last = upward ? std::floor(hi) : std::ceil(hi) - 1;
  first = std::max(first, 0.0);
  last = std::min(last, static_cast<double>(height_ - 1));
  for (double y = first; y <= last; y += 1) Put(static_cast<Long>(x), static_cast<Long>(y), line.colour);
}

void WindowImage::CopyFrom(const BgrSurface& source, Long x, Long y, Long width, Long height, Long sourceX,
                           Long sourceY) {
  // Clip the rectangle to both surfaces once, then copy row by row.
  const Long x0 = std::max({Long{0}, -x, -sourceX});
  const Long y0 = std::max({Long{0}, -y, -sourceY});
  const Long x1 = std::min({width, width_ - x, source.width - sourceX});
  const Long y1 = std::min({height, height_ - y, source.height - sourceY});
  for (Long row = y0; row < y1; ++row) {
    const std::uint8_t* s = source.bits + static_cast<std::size_t>(source.height - 1 - (sourceY + row)) * source.stride +
                            static_cast<std::size_t>(sourceX + x0) * 3;
    std::uint8_t* d = pixels_.data() + (static_cast<std::size_t>(y + row) * width_ + static_cast<std::size_t>(x + x0)) * 3;
    for (Long col = x0; col < x1; ++col, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
}

}  // namespace dunmarrow
