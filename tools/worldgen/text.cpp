#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace dunmarrow::worldgen {

struct Font::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Handles() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

// Decodes UTF-8 into code points; a malformed byte stands for itself.
std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    char32_t cp = b;
    if (b >= 0xF0) {
      extra = 3;
      cp = b & 0x07u;
    } else if (b >= 0xE0) {
      extra = 2;
      cp = b & 0x0Fu;
    } else if (b >= 0xC0) {
      extra = 1;
      cp = b & 0x1Fu;
    }
    if (extra > 0 && i + extra >= utf8.size()) {
      out.push_back(b);
      ++i;
      continue;
    }
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;

// Walks the glyphs of a text, calling visit(slot, penX) with each rendered glyph and
// the whole-pixel x of its origin; returns the final pen position in pixels.
template <typename Visit>
float Layout(FT_Face face, const std::string& utf8, TextStyle style, Visit visit) {
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.pixelSize));
  float pen = 0.0f;
  FT_UInt previous = 0;
  for (char32_t cp : CodePoints(utf8)) {
    const FT_UInt index = FT_Get_Char_Index(face, cp);
    if (previous != 0 && index != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kern{};
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0) {
        pen += static_cast<float>(kern.x) / 64.0f;
      }
    }
    if (FT_Load_Glyph(face, index, kLoadFlags) != 0) continue;
    visit(face->glyph, std::floor(pen + 0.5f));
    pen += static_cast<float>(face->glyph->advance.x) / 64.0f + style.tracking;
    previous = index;
  }
  return pen - style.tracking;
}

}  // namespace

Font::Font(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::Open(const std::string& path, std::string& fault) {
  auto handles = std::make_unique<Handles>();
  if (FT_Init_FreeType(&handles->library) != 0) {
    fault = "FreeType could not be started";
    return nullptr;
  }
  if (FT_New_Face(handles->library, path.c_str(), 0, &handles->face) != 0) {
    fault = "cannot open the font " + path;
    return nullptr;
  }
  return std::unique_ptr<Font>(new Font(std::move(handles)));
}

TextExtent Font::Measure(const std::string& utf8, TextStyle style) const {
  TextExtent e;
  const float end = Layout(handles_->face, utf8, style, [&](FT_GlyphSlot slot, float) {
    e.ascent = std::max<std::int32_t>(e.ascent, slot->bitmap_top);
    e.descent = std::max<std::int32_t>(e.descent, static_cast<std::int32_t>(slot->bitmap.rows) - slot->bitmap_top);
  });
  e.width = static_cast<std::int32_t>(std::floor(end + 0.5f));
  return e;
}

void Font::Draw(Canvas& canvas, const std::string& utf8, TextStyle style, float x, float baseline, Colour colour,
                float alpha) const {
  const auto originX = static_cast<std::int32_t>(std::floor(x + 0.5f));
  const auto originY = static_cast<std::int32_t>(std::floor(baseline + 0.5f));
  Layout(handles_->face, utf8, style, [&](FT_GlyphSlot slot, float pen) {
    const FT_Bitmap& bitmap = slot->bitmap;
    const std::int32_t left = originX + static_cast<std::int32_t>(pen) + slot->bitmap_left;
    const std::int32_t top = originY - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const unsigned char* line = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        if (line[col] == 0) continue;
        canvas.Blend(left + static_cast<std::int32_t>(col), top + static_cast<std::int32_t>(row), colour,
                     alpha * static_cast<float>(line[col]) / 255.0f);
      }
    }
  });
}

void Font::DrawCentred(Canvas& canvas, const std::string& utf8, TextStyle style, float centreX, float baseline,
                       Colour colour, float alpha) const {
  const TextExtent e = Measure(utf8, style);
  Draw(canvas, utf8, style, centreX - 0.5f * static_cast<float>(e.width), baseline, colour, alpha);
}

}  // namespace dunmarrow::worldgen
