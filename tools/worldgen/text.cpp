#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/host/host_files.h"

namespace dunmarrow::worldgen {

struct Font::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::vector<std::uint8_t> file;  // the font's bytes, which the face reads from
  ~Handles() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

// A font file larger than this is not read (DejaVu Sans is 0.7 MB; the largest font
// collections are a few tens).
constexpr std::uint64_t kMaxFontFileBytes = 256ull << 20;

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

// The UTF-8 bytes of code points (as CodePoints decoded them).
std::string Utf8(const std::vector<char32_t>& points, std::size_t count) {
  std::string out;
  for (std::size_t k = 0; k < count; ++k) {
    const char32_t cp = points[k];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | ((cp >> 18) & 0x07));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Each glyph's advance at one size, loaded (not rendered) once; none for a glyph that
// does not load, which Layout skips.
using Advances = std::unordered_map<FT_UInt, std::optional<FT_Pos>>;

// The pen of Layout, moved one character at a time with the same arithmetic in the same
// order, so that it ends where Layout ends. A copy goes on from where the pen is.
class Pen {
 public:
  Pen(FT_Face face, TextStyle style, Advances& advances) : face_(face), style_(style), advances_(&advances) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(style.pixelSize));
  }
  void Move(char32_t cp) {
    const FT_UInt index = FT_Get_Char_Index(face_, cp);
    if (previous_ != 0 && index != 0 && FT_HAS_KERNING(face_)) {
      FT_Vector kern{};
      if (FT_Get_Kerning(face_, previous_, index, FT_KERNING_DEFAULT, &kern) == 0) {
        pen_ += static_cast<float>(kern.x) / 64.0f;
      }
    }
    auto known = advances_->find(index);
    if (known == advances_->end()) {
      const bool loaded = FT_Load_Glyph(face_, index, kLoadFlags & ~FT_LOAD_RENDER) == 0;
      known = advances_->emplace(index, loaded ? std::optional<FT_Pos>(face_->glyph->advance.x) : std::nullopt).first;
    }
    if (!known->second) return;
    pen_ += static_cast<float>(*known->second) / 64.0f + style_.tracking;
    previous_ = index;
  }
  // Measure's width of what the pen has passed over.
  std::int32_t Width() const { return static_cast<std::int32_t>(std::floor(pen_ - style_.tracking + 0.5f)); }

 private:
  FT_Face face_;
  TextStyle style_;
  Advances* advances_;
  float pen_ = 0.0f;
  FT_UInt previous_ = 0;
};

}  // namespace

Font::Font(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::Open(const std::string& path, std::string& fault) {
  auto handles = std::make_unique<Handles>();
  if (FT_Init_FreeType(&handles->library) != 0) {
    fault = "FreeType could not be started";
    return nullptr;
  }
  // Read as every file that outside input names is read: a FIFO or a device is refused,
  // never waited on.
  FileContents file = ReadWholeFile(path, kMaxFontFileBytes);
  if (file.fault != FileContents::Fault::None) {
    fault = "cannot open the font " + path + ": " + FileFaultText(file);
    return nullptr;
  }
  handles->file = std::move(file.bytes);
  if (FT_New_Memory_Face(handles->library, handles->file.data(), static_cast<FT_Long>(handles->file.size()), 0,
                         &handles->face) != 0) {
    fault = "cannot open the font " + path + ": not a font FreeType reads";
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

std::int32_t Font::Width(const std::string& utf8, TextStyle style) const {
  Advances advances;
  Pen pen(handles_->face, style, advances);
  for (char32_t cp : CodePoints(utf8)) pen.Move(cp);
  return pen.Width();
}

std::string Font::FitWithTail(const std::string& utf8, const std::string& tail, TextStyle style, float room) const {
  const std::vector<char32_t> points = CodePoints(utf8);
  const std::vector<char32_t> after = CodePoints(tail);
  // The width of each start with the tail after it, the pen moved on from the start
  // before it.
  std::vector<std::int32_t> widths(points.size() + 1);
  Advances advances;
  Pen start(handles_->face, style, advances);
  for (std::size_t k = 0;; ++k) {
    Pen withTail = start;
    for (char32_t cp : after) withTail.Move(cp);
    widths[k] = withTail.Width();
    if (k == points.size()) break;
    start.Move(points[k]);
  }
  std::size_t kept = points.size();
  while (kept > 0 && static_cast<float>(widths[kept]) > room) --kept;
  return Utf8(points, kept) + tail;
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
