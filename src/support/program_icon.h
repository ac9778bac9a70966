// The program's icon: a mountain under a low sun on a rounded dusk-blue tile, painted in
// code so that every place that shows it draws the same picture: the Linux window's icon,
// and the icon files the icon tool writes (tools/icons: the desktop's icon theme and the
// Windows executable's icon, committed in icons/).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dunmarrow {

namespace icon_drawing {

// The design is laid out on a 32 x 32 grid; other sizes sample the same shapes.
inline constexpr double kGrid = 32.0;

struct Colour {
  double r, g, b;
};

// Straight-alpha "over": paints `c` with coverage `a` onto `under`.
inline Colour Over(Colour under, Colour c, double a) {
  return {under.r + (c.r - under.r) * a, under.g + (c.g - under.g) * a, under.b + (c.b - under.b) * a};
}

// Distance outside a rounded square of side `size` with corner radius `radius`
// (negative inside).
inline double RoundedSquareDistance(double x, double y, double size, double radius) {
  const double half = size / 2;
  const double qx = std::fabs(x - half) - (half - radius);
  const double qy = std::fabs(y - half) - (half - radius);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

// Height of the mountain's ridge line at x (grid units from the top; smaller is higher):
// a main peak, a lower shoulder to its right and foothills falling to both edges.
inline double Ridge(double x) {
  const double main = 9.0 + std::fabs(x - 13.0) * 1.05;
  const double shoulder = 15.0 + std::fabs(x - 23.0) * 0.95;
  return std::min(main, shoulder);
}

// One sample of the icon at grid point (x, y): colour and coverage. On the tile (`tile`)
// the rounded square's cut corners are clear; without it every point is covered, and the
// sky, the mountain and the ground go on beyond the grid.
inline void Sample(double x, double y, Colour& colour, double& alpha, bool tile = true) {
  alpha = !tile || RoundedSquareDistance(x, y, kGrid, 6.0) <= 0 ? 1.0 : 0.0;
  if (alpha == 0) return;

  // Dusk sky: deep blue at the top to a warm grey-blue at the horizon.
  const double t = std::clamp(y / kGrid, 0.0, 1.0);
  colour = Over(Colour{22, 30, 52}, Colour{92, 98, 120}, t);

  // A low sun behind the shoulder.
  const double sun = std::hypot(x - 22.5, y - 11.0);
  if (sun < 5.0) {
    colour = Over(colour, Colour{236, 190, 104}, 1.0);
  } else if (sun < 7.0) {
    colour = Over(colour, Colour{236, 190, 104}, 0.25 * (7.0 - sun) / 2.0);
  }

  // The mountain, with snow above a line that follows the ridge down from the peak.
  const double ridge = Ridge(x);
  if (y >= ridge) {
    const bool snow = y < 14.5 - std::fabs(x - 13.0) * 0.25 && y < ridge + 3.2;
    const bool lit = x > 13.0 + (y - 9.0) * 0.15;  // the face toward the sun, right of the fall line
    const Colour rock = lit ? Colour{104, 116, 140} : Colour{60, 68, 90};
    colour = snow ? Colour{238, 240, 246} : rock;
  }
  // A strip of dark ground at the foot.
  if (y > 26.5) colour = Over(colour, Colour{20, 24, 34}, 0.9);
}

}  // namespace icon_drawing

// The icon at `size` x `size` pixels, rows top-down, each pixel one 32-bit value
// 0xAARRGGBB (alpha 0 is transparent). Each pixel is the mean of 4 x 4 samples, so the
// edges are smooth at every size. The design fills the picture at `zoom` 1; at a smaller
// zoom it is drawn that much smaller about the middle. `tile`: as Sample's.
inline std::vector<std::uint32_t> PaintIcon(int size, double zoom, bool tile) {
  using namespace icon_drawing;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0);
  constexpr int kSub = 4;
  const double scale = kGrid / size / zoom;
  const double origin = kGrid / 2 * (1 - 1 / zoom);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          Colour c{0, 0, 0};
          double alpha = 0;
          Sample(origin + (px + (sx + 0.5) / kSub) * scale, origin + (py + (sy + 0.5) / kSub) * scale, c, alpha, tile);
          r += c.r * alpha;
          g += c.g * alpha;
          b += c.b * alpha;
          a += alpha;
        }
      }
      if (a == 0) continue;
      auto channel = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
      const std::uint32_t alpha = channel(255.0 * a / (kSub * kSub));
      pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(size) + static_cast<std::size_t>(px)] =
          (alpha << 24) | (channel(r / a) << 16) | (channel(g / a) << 8) | channel(b / a);
    }
  }
  return pixels;
}

// The icon: the tile, its cut corners clear.
inline std::vector<std::uint32_t> ProgramIcon(int size) { return PaintIcon(size, 1.0, true); }

// The icon for launchers that cut it to a shape of their own (a web app's "maskable"
// icon): the whole square covered, the design drawn at 3/4 of the side about the middle,
// so that the mountain and the sun lie inside the middle circle, of a radius of 2/5 of the side, that
// every such shape keeps.
inline std::vector<std::uint32_t> MaskableProgramIcon(int size) { return PaintIcon(size, 0.75, false); }

}  // namespace dunmarrow
