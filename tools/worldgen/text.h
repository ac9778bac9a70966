// Anti-aliased text from a TrueType font, rendered with FreeType.
//
// Used by the banner and skin painters for every caption of the default world. The
// glyphs are rendered with FreeType's light hinting, which snaps them vertically to the
// pixel grid (crisp at 10 or 11 pixels) while keeping their shapes, and each glyph
// starts on a whole pixel so that the same text always gives the same pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "canvas.h"

namespace dunmarrow::worldgen {

struct TextStyle {
  std::int32_t pixelSize = 11;  // the font's em size in pixels
  float tracking = 0.0f;        // extra space after each character, in pixels
};

struct TextExtent {
  std::int32_t width = 0;    // from the pen start to the end of the last advance
  std::int32_t ascent = 0;   // height of the tallest glyph above the baseline
  std::int32_t descent = 0;  // depth of the lowest glyph below the baseline (positive)
};

class Font {
 public:
  // Opens the font file; on failure returns nullptr and says why in `fault`.
  static std::unique_ptr<Font> Open(const std::string& path, std::string& fault);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  TextExtent Measure(const std::string& utf8, TextStyle style) const;

  // Measure(utf8, style).width, without rendering a glyph, each glyph's advance looked up
  // once: time in proportion to the text's length.
  std::int32_t Width(const std::string& utf8, TextStyle style) const;

  // The longest start of `utf8`, in whole characters, that with `tail` after it is at
  // most `room` pixels wide (Measure's width), followed by `tail`; `tail` alone when no
  // start fits. One pass over the text: each start is measured from the one before it.
  std::string FitWithTail(const std::string& utf8, const std::string& tail, TextStyle style, float room) const;

  // Draws `utf8` with its pen starting at x and its baseline at row `baseline`.
  void Draw(Canvas& canvas, const std::string& utf8, TextStyle style, float x, float baseline, Colour colour,
            float alpha = 1.0f) const;

  // Draws the text centred horizontally on `centreX`.
  void DrawCentred(Canvas& canvas, const std::string& utf8, TextStyle style, float centreX, float baseline,
                   Colour colour, float alpha = 1.0f) const;

 private:
  struct Handles;
  explicit Font(std::unique_ptr<Handles> handles);
  std::unique_ptr<Handles> handles_;
};

}  // namespace dunmarrow::worldgen
