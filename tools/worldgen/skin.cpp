#include "skin.h"

#include <algorithm>
#include <cmath>

#include "hash.h"
#include "noise.h"
#include "salts.h"
#include "shaping.h"

namespace dunmarrow::worldgen {
namespace {

constexpr Colour kMetal{44.0f, 49.0f, 57.0f};
constexpr Colour kStrip{52.0f, 58.0f, 67.0f};
constexpr Colour kHighlight{120.0f, 130.0f, 146.0f};
constexpr Colour kShadow{6.0f, 7.0f, 9.0f};
constexpr Colour kWell{11.0f, 12.0f, 15.0f};
constexpr Colour kCaption{218.0f, 223.0f, 230.0f};
constexpr Colour kEngraving{150.0f, 160.0f, 174.0f};
constexpr Colour kBrass{202.0f, 166.0f, 100.0f};

// The corner radius of the window's outline: half the width of its region's corner
// ellipses (kCornerEllipse).
constexpr float kCornerRadius = static_cast<float>(kCornerEllipse) / 2.0f;

float Left(const AreaRect& b) { return static_cast<float>(b.left); }
float Top(const AreaRect& b) { return static_cast<float>(b.top); }
float Right(const AreaRect& b) { return static_cast<float>(b.Right()); }
float Bottom(const AreaRect& b) { return static_cast<float>(b.Bottom()); }

// Brushed metal: fine horizontal streaks over the base colour.
void BrushedMetal(Canvas& skin, std::uint32_t seed) {
  for (std::int32_t y = 0; y < kSkinHeight; ++y) {
    for (std::int32_t x = 0; x < kSkinWidth; ++x) {
      const auto fx = static_cast<float>(x);
      const auto fy = static_cast<float>(y);
      const float streak = Fractal(fx / 90.0f, fy / 1.5f, {}, {3, 0.5f}, seed, Salt(SaltUse::kBrush));
      const float fine = HashUnit(seed, Salt(SaltUse::kBrushFine), x / 3, y) - 0.5f;
      const Colour base = y < 48 ? kStrip : kMetal;
      // A gentle light from above over the whole plate.
      const float light = 1.06f - 0.12f * fy / static_cast<float>(kSkinHeight);
      skin.At(x, y) = Scale(base, light * (1.0f + 0.06f * streak + 0.03f * fine));
    }
  }
}

// A rim around a box: `raised` gives a light top-left and dark bottom-right edge, a
// recess the other way round. The rim lies just outside the box, `width` pixels wide.
void Bevel(Canvas& skin, float left, float top, float right, float bottom, float radius, float width, bool raised,
           float strength = 1.0f) {
  const auto x0 = static_cast<std::int32_t>(std::floor(left - width - 1.0f));
  const auto y0 = static_cast<std::int32_t>(std::floor(top - width - 1.0f));
  const auto x1 = static_cast<std::int32_t>(std::ceil(right + width + 1.0f));
  const auto y1 = static_cast<std::int32_t>(std::ceil(bottom + width + 1.0f));
  const float cx = 0.5f * (left + right);
  const float cy = 0.5f * (top + bottom);
  for (std::int32_t y = y0; y <= y1; ++y) {
    for (std::int32_t x = x0; x <= x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      const float py = static_cast<float>(y) + 0.5f;
      const float d = RoundedRectDistance(px, py, left, top, right, bottom, radius);
      const float ring = Clamp01(0.5f + d) * Clamp01(0.5f + width - d);
      if (ring <= 0.0f) continue;
      // Which way the rim faces: up-left gets +1, down-right -1.
      const float nx = (px - cx) / (0.5f * (right - left) + 1.0f);
      const float ny = (py - cy) / (0.5f * (bottom - top) + 1.0f);
      float facing = Clamp(-(nx + ny) * 1.5f, -1.0f, 1.0f);
      if (!raised) facing = -facing;
      const Colour tone = facing > 0.0f ? kHighlight : kShadow;
      skin.Blend(x, y, tone, ring * std::fabs(facing) * 0.75f * strength);
    }
  }
}

// A dark well sunk into the plate: a shadowed rim at the top, a light lip at the bottom.
void Well(Canvas& skin, float left, float top, float right, float bottom, float radius, Colour fill) {
  Bevel(skin, left, top, right, bottom, radius, 1.0f, false);
  FillRoundedRect(skin, left, top, right, bottom, radius, fill);
}

void ViewFrame(Canvas& skin, const Font& bold) {
  const float l = Left(kView), t = Top(kView), r = Right(kView), b = Bottom(kView);
  // An outer raised lip, then the recess the view sits in.
  Bevel(skin, l - 3.0f, t - 3.0f, r + 3.0f, b + 3.0f, 3.0f, 1.0f, true, 0.6f);
  FillRoundedRect(skin, l - 3.0f, t - 3.0f, r + 3.0f, b + 3.0f, 3.0f, Colour{24.0f, 27.0f, 32.0f});
  Bevel(skin, l - 1.0f, t - 1.0f, r + 1.0f, b + 1.0f, 1.0f, 2.0f, false);
  FillRoundedRect(skin, l - 1.0f, t - 1.0f, r + 1.0f, b + 1.0f, 1.0f, kShadow);
  // Under the view: a dark panel with the world's name, seen for a moment at start.
  for (std::int32_t y = kView.top; y < kView.top + kView.height; ++y) {
    const float v = static_cast<float>(y - kView.top) / static_cast<float>(kView.height);
    for (std::int32_t x = kView.left; x < kView.left + kView.width; ++x) {
      skin.At(x, y) = Mix(Colour{16.0f, 22.0f, 34.0f}, Colour{6.0f, 8.0f, 12.0f}, v);
    }
  }
  bold.DrawCentred(skin, "Dunmarrow", {20, 1.0f}, 0.5f * (l + r), 0.5f * (t + b) + 7.0f, Colour{78.0f, 88.0f, 104.0f});
}

// The emblem: a peak under a low sun inside a ring, engraved into the drag plate.
void Emblem(Canvas& skin, float cx, float cy) {
  constexpr float kRadius = 15.0f;
  FillEllipse(skin, cx, cy + 1.0f, kRadius + 1.0f, kRadius + 1.0f, kHighlight, 0.35f);
  FillEllipse(skin, cx, cy, kRadius + 1.0f, kRadius + 1.0f, kShadow);
  FillEllipse(skin, cx, cy, kRadius, kRadius, Colour{20.0f, 30.0f, 48.0f});
  // Sky brightening toward the horizon, then the sun and two peaks with snow caps.
  for (std::int32_t y = static_cast<std::int32_t>(cy - kRadius); y <= cy + kRadius; ++y) {
    for (std::int32_t x = static_cast<std::int32_t>(cx - kRadius); x <= cx + kRadius; ++x) {
      const float d = Length(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      const float inside = Clamp01(kRadius - d + 0.5f);
      const float t = Clamp01((static_cast<float>(y) - (cy - kRadius)) / (2.0f * kRadius));
      skin.Blend(x, y, Mix(Colour{30.0f, 52.0f, 92.0f}, Colour{196.0f, 130.0f, 80.0f}, t * t), inside * 0.9f);
    }
  }
  FillEllipse(skin, cx + 5.0f, cy - 1.0f, 4.5f, 4.5f, Colour{250.0f, 214.0f, 140.0f});
  const float base = cy + 9.0f;
  FillTriangle(skin, cx - 14.0f, base, cx - 4.0f, cy - 8.0f, cx + 6.0f, base, Colour{58.0f, 66.0f, 84.0f});
  FillTriangle(skin, cx - 2.0f, base, cx + 6.0f, cy - 2.0f, cx + 15.0f, base, Colour{42.0f, 50.0f, 66.0f});
  FillTriangle(skin, cx - 7.4f, cy - 2.0f, cx - 4.0f, cy - 8.0f, cx - 0.6f, cy - 2.0f, Colour{232.0f, 236.0f, 242.0f});
  // The ring clips the peaks' feet: a water line along the bottom.
  FillRoundedRect(skin, cx - 13.0f, base - 0.5f, cx + 13.0f, cy + 14.0f, 1.0f, Colour{26.0f, 44.0f, 70.0f});
  FillRoundedRect(skin, cx - 10.0f, base + 1.5f, cx + 6.0f, base + 2.5f, 0.5f, Colour{120.0f, 150.0f, 180.0f}, 0.6f);
  // Redraw the ring's dark rim over everything inside.
  const auto x0 = static_cast<std::int32_t>(cx - kRadius - 2.0f);
  const auto y0 = static_cast<std::int32_t>(cy - kRadius - 2.0f);
  for (std::int32_t y = y0; y <= cy + kRadius + 2.0f; ++y) {
    for (std::int32_t x = x0; x <= cx + kRadius + 2.0f; ++x) {
      const float d = Length(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      const float rim = Clamp01(d - (kRadius - 1.5f)) * Clamp01(kRadius + 1.0f - d);
      skin.Blend(x, y, kBrass, rim * 0.85f);
    }
  }
}

// Grip ridges: short raised bars, each a light line over a dark one, the classic sign
// of a surface to take hold of.
void GripRidges(Canvas& skin, float left, float top, float bottom) {
  for (int i = 0; i < 3; ++i) {
    const float x = left + 4.0f * static_cast<float>(i);
    FillRoundedRect(skin, x + 1.0f, top + 1.0f, x + 3.0f, bottom + 1.0f, 1.0f, kShadow, 0.8f);
    FillRoundedRect(skin, x, top, x + 2.0f, bottom, 1.0f, kHighlight, 0.8f);
  }
}

void DragPlate(Canvas& skin, const Font& bold) {
  const float l = Left(lblMove), t = Top(lblMove), r = Right(lblMove), b = Bottom(lblMove);
  Bevel(skin, l, t, r, b, 5.0f, 1.0f, true);
  FillRoundedRect(skin, l, t, r, b, 5.0f, Colour{60.0f, 67.0f, 78.0f});
  FillRoundedRect(skin, l + 1.0f, t + 1.0f, r - 1.0f, b - 1.0f, 4.0f, Colour{50.0f, 56.0f, 66.0f});
  GripRidges(skin, l + 6.0f, t + 8.0f, b - 8.0f);
  GripRidges(skin, r - 16.0f, t + 8.0f, b - 8.0f);
  Emblem(skin, 0.5f * (l + r), t + 17.0f);
  // The world's name under the emblem, engraved: dark cut with a light lower edge.
  const float cx = 0.5f * (l + r);
  bold.DrawCentred(skin, "DUNMARROW", {7, 0.6f}, cx, b - 2.0f, kHighlight, 0.35f);
  bold.DrawCentred(skin, "DUNMARROW", {7, 0.6f}, cx, b - 3.0f, kEngraving);
}

void OptionButtons(Canvas& skin, const Font& regular) {
  const TextStyle style{11, 0.0f};
  for (const OptionButton& button : kOptionButtons) {
    const AreaRect& a = button.area;
    // A plate one pixel inside the click area, so that stacked buttons stay apart.
    const float l = Left(a) + 0.5f, t = Top(a) + 1.0f, r = Right(a) - 0.5f, b = Bottom(a) - 1.0f;
    Bevel(skin, l, t, r, b, 3.0f, 1.0f, true, 0.7f);
    FillRoundedRect(skin, l, t, r, b, 3.0f, Colour{62.0f, 69.0f, 80.0f});
    FillRoundedRect(skin, l, t + 0.5f * (b - t), r, b, 3.0f, Colour{52.0f, 58.0f, 68.0f}, 0.7f);
    // The lamp's well: a little larger than the lamp, so a dark ring frames it.
    const float lx = Left(button.lamp), ly = Top(button.lamp);
    const float lr = Right(button.lamp), lb = Bottom(button.lamp);
    Bevel(skin, lx - 1.5f, ly - 1.5f, lr + 1.5f, lb + 1.5f, 5.0f, 1.0f, false);
    FillRoundedRect(skin, lx - 1.5f, ly - 1.5f, lr + 1.5f, lb + 1.5f, 5.0f, kWell);
    // The caption, right of the lamp, on the plate's middle.
    const float x = lr + 5.0f;
    const float baseline = t + 9.0f;
    regular.Draw(skin, button.caption, style, x, baseline + 1.0f, kShadow, 0.8f);
    regular.Draw(skin, button.caption, style, x, baseline, kCaption);
  }
}

void MeterPanel(Canvas& skin, const Font& bold, const Font& regular) {
  const float l = Left(kMeterBox), t = Top(kMeterBox), r = Right(kMeterBox), b = Bottom(kMeterBox);
  // The panel: a raised plate holding the label and the graph's well.
  const float pl = l - 38.0f, pt = t - 5.0f, pr = r + 4.0f, pb = b + 4.0f;
  Bevel(skin, pl, pt, pr, pb, 4.0f, 1.0f, true, 0.8f);
  FillRoundedRect(skin, pl, pt, pr, pb, 4.0f, Colour{56.0f, 62.0f, 72.0f});
  Well(skin, l - 2.0f, t - 2.0f, r + 2.0f, b + 2.0f, 2.0f, kWell);
  bold.DrawCentred(skin, "FPS", {10, 0.5f}, pl + 18.0f, t + 12.0f, kCaption);
  regular.DrawCentred(skin, "28 s", {9, 0.0f}, pl + 18.0f, t + 23.0f, kEngraving);
}

// The window's edge: a dark outline and a light inner rim, following the rounded
// corners of the window's region.
void WindowEdge(Canvas& skin) {
  const auto w = static_cast<float>(kSkinWidth);
  const auto h = static_cast<float>(kSkinHeight);
  StrokeRoundedRect(skin, 0.0f, 0.0f, w, h, kCornerRadius, 1.0f, kShadow);
  Bevel(skin, 2.0f, 2.0f, w - 2.0f, h - 2.0f, kCornerRadius - 2.0f, 1.0f, true, 0.6f);
  // Outside the rounded outline the region cuts the window away; paint it plain.
  for (std::int32_t y = 0; y < kSkinHeight; ++y) {
    for (std::int32_t x = 0; x < kSkinWidth; ++x) {
      const float d = RoundedRectDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 0.0f, 0.0f, w, h,
                                          kCornerRadius);
      if (d > -0.5f) skin.Blend(x, y, kShadow, Clamp01(d + 0.5f));
    }
  }
}

}  // namespace

Canvas PaintSkin(const Font& regular, const Font& bold, std::uint32_t seed) {
  Canvas skin(kSkinWidth, kSkinHeight);
  BrushedMetal(skin, seed);
  WindowEdge(skin);
  ViewFrame(skin, bold);
  DragPlate(skin, bold);
  OptionButtons(skin, regular);
  MeterPanel(skin, bold, regular);
  return skin;
}

}  // namespace dunmarrow::worldgen
