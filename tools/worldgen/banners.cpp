#include "banners.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "noise.h"
#include "salts.h"
#include "shaping.h"

namespace dunmarrow::worldgen {
namespace {

constexpr float kCentreX = 0.5f * static_cast<float>(kBannerShownWidth);

constexpr Colour kInk{246.0f, 240.0f, 226.0f};
constexpr Colour kAccent{214.0f, 178.0f, 110.0f};

// The band behind the text: a deep blue-grey glass, darkest along its middle where the
// text sits, lighter toward its top and bottom edges, with a fine bright rule just
// inside each long edge and a faint sheen from a tiled noise. Toward its left and right
// ends it lightens a little, so the band seems to thin out rather than stop.
Canvas Band(std::uint32_t seed) {
  constexpr Colour kCore{12.0f, 17.0f, 28.0f};
  constexpr Colour kEdge{34.0f, 44.0f, 60.0f};
  Canvas band(kBannerWidth, kBannerHeight);
  const float mid = 0.5f * static_cast<float>(kBannerHeight - 1);
  for (std::int32_t y = 0; y < kBannerHeight; ++y) {
    const float v = std::fabs(static_cast<float>(y) - mid) / mid;  // 0 in the middle, 1 at the edges
    for (std::int32_t x = 0; x < kBannerWidth; ++x) {
      const float u = std::fabs(static_cast<float>(x) - kCentreX) / kCentreX;
      Colour c = Mix(kCore, kEdge, v * v);
      c = Mix(c, kEdge, 0.6f * Smoothstep(0.7f, 1.0f, u));
      const float sheen =
          Fractal(static_cast<float>(x) / 40.0f, static_cast<float>(y) / 30.0f, {}, {3, 0.5f}, seed, Salt(SaltUse::kBannerBand));
      c = Scale(c, 1.0f + 0.08f * sheen);
      band.At(x, y) = c;
    }
  }
  for (std::int32_t x = 0; x < kBannerWidth; ++x) {
    const float u = std::fabs(static_cast<float>(x) - kCentreX) / kCentreX;
    const float rule = 0.55f * Smoothstep(1.0f, 0.55f, u);
    band.Blend(x, 2, kAccent, rule);
    band.Blend(x, kBannerHeight - 3, kAccent, rule);
  }
  return band;
}

// Text with a soft shadow beneath it, so that its edges stay clean on the band.
void ShadowedText(Canvas& canvas, const Font& font, const std::string& text, TextStyle style, float x, float baseline,
                  Colour colour) {
  const Colour shadow{0.0f, 0.0f, 4.0f};
  for (int dy = 0; dy <= 2; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      font.Draw(canvas, text, style, x + static_cast<float>(dx), baseline + static_cast<float>(dy) + 1.0f, shadow,
                0.22f);
    }
  }
  font.Draw(canvas, text, style, x, baseline, colour);
}

// A small diamond, the ornament on either side of the title.
void Diamond(Canvas& canvas, float cx, float cy, float r, Colour colour) {
  FillTriangle(canvas, cx - r, cy, cx, cy - r, cx + r, cy, colour);
  FillTriangle(canvas, cx - r, cy, cx + r, cy, cx, cy + r, colour);
}

// A key cap: a rounded, slightly raised key with its label centred on it.
float KeyCapWidth(const Font& font, const std::string& label, TextStyle style, float minWidth) {
  return std::max(minWidth, static_cast<float>(font.Measure(label, style).width) + 10.0f);
}

void KeyCap(Canvas& canvas, const Font& font, const std::string& label, TextStyle style, float left, float top,
            float width, float height) {
  const float right = left + width;
  const float bottom = top + height;
  FillRoundedRect(canvas, left, top + 1.0f, right, bottom + 1.0f, 4.0f, Colour{4.0f, 6.0f, 10.0f}, 0.8f);
  FillRoundedRect(canvas, left, top, right, bottom, 4.0f, Colour{70.0f, 80.0f, 98.0f});
  FillRoundedRect(canvas, left + 1.0f, top + 1.0f, right - 1.0f, bottom - 1.5f, 3.0f, Colour{44.0f, 52.0f, 68.0f});
  // The label is centred on the face by its own ink, so arrows and letters sit alike.
  const TextExtent e = font.Measure(label, style);
  const float baseline = top + 0.5f * (height - 1.0f) + 0.5f * static_cast<float>(e.ascent - e.descent);
  font.Draw(canvas, label, style, left + 0.5f * (width - static_cast<float>(e.width)), std::floor(baseline), kInk);
}

}  // namespace

Canvas PaintTitleBanner(const Font& bold, std::uint32_t seed, const std::string& wanted) {
  Canvas banner = Band(seed);
  // Room for the title: the shown columns less the ornaments and a margin on each side.
  constexpr float kRoom = static_cast<float>(kBannerShownWidth) - 2.0f * 28.0f;
  TextStyle style{28, 0.5f};
  std::string title = wanted;
  // Each measure runs over the title once, so a long name costs time in proportion to
  // its length.
  while (style.pixelSize > 14 && static_cast<float>(bold.Width(title, style)) > kRoom) --style.pixelSize;
  if (static_cast<float>(bold.Width(title, style)) > kRoom) {
    // Whole characters are dropped from the end until the rest and the ellipsis fit.
    title = bold.FitWithTail(title, "\xE2\x80\xA6", style, kRoom);
  }
  const TextExtent e = bold.Measure(title, style);
  const float left = kCentreX - 0.5f * static_cast<float>(e.width);
  const float baseline =
      std::floor(0.5f * static_cast<float>(kBannerHeight) + 0.5f * static_cast<float>(e.ascent) - 1.0f);
  ShadowedText(banner, bold, title, style, left, baseline, kInk);
  const float ornamentY = baseline - 0.5f * static_cast<float>(e.ascent) + 0.5f;
  Diamond(banner, left - 16.0f, ornamentY, 3.5f, kAccent);
  Diamond(banner, left + static_cast<float>(e.width) + 16.0f, ornamentY, 3.5f, kAccent);
  return banner;
}

Canvas PaintControlsBanner(const Font& regular, const Font& bold, std::uint32_t seed) {
  Canvas banner = Band(seed);
  constexpr TextStyle kKeyStyle{12, 0.0f};
  constexpr TextStyle kWordStyle{14, 0.0f};
  constexpr float kCap = 19.0f;

  // One line: key caps, each followed by the word for what they do.
  struct Item {
    bool cap;
    const char* text;
    const Font* font;
    float gapAfter;
  };
  const Item items[] = {
      {true, "\xE2\x86\x90", &bold, 3.0f},                                       // left arrow
      {true, "\xE2\x86\x92", &bold, 6.0f},                                       // right arrow
      {false, "steer", &regular, 20.0f},   {true, "\xE2\x86\x91", &bold, 3.0f},  // up arrow
      {true, "\xE2\x86\x93", &bold, 6.0f},                                       // down arrow
      {false, "speed", &regular, 20.0f},   {true, "Esc", &bold, 6.0f},          {false, "quit", &regular, 0.0f},
  };
  auto width = [&](const Item& item) {
    return item.cap ? KeyCapWidth(*item.font, item.text, kKeyStyle, kCap)
                    : static_cast<float>(item.font->Measure(item.text, kWordStyle).width);
  };
  float total = 0.0f;
  for (const Item& item : items) total += width(item) + item.gapAfter;

  const float top = std::floor(0.5f * (static_cast<float>(kBannerHeight) - kCap));
  const float baseline = top + 14.0f;
  float x = std::floor(kCentreX - 0.5f * total);
  for (const Item& item : items) {
    const float w = width(item);
    if (item.cap) {
      KeyCap(banner, *item.font, item.text, kKeyStyle, x, top, w, kCap);
    } else {
      ShadowedText(banner, *item.font, item.text, kWordStyle, x, baseline, kInk);
    }
    x += w + item.gapAfter;
  }
  return banner;
}

}  // namespace dunmarrow::worldgen
