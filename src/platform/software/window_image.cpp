#include "platform/software/window_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/pictures/png_file.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#define DUNMARROW_SSSE3 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace dunmarrow {
namespace {

void SwapRedBluePlain(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, from += 3, to += 3) {
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
  }
}

#if defined(DUNMARROW_SSSE3)
// Sixteen pixels, 48 bytes, at a time, in three stores that do not overlap. Byte p of the
// output takes byte p + 2 of the input where p is a pixel's first byte (p mod 3 = 0),
// byte p where it is the middle one, and byte p - 2 where it is the last; so each sixteen
// output bytes are their own sixteen input bytes, the same shifted on by two (from the
// next sixteen) and shifted back by two (from the sixteen before), each masked to the
// bytes it gives. The first sixteen take nothing from before the 48 bytes, the last
// nothing from after them, so the reads stay within the 48.
__attribute__((target("ssse3"))) void SwapRedBlueSsse3(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
  // Which bytes of the k-th sixteen of a 48 take from two on (next), from themselves
  // (same) and from two back (back): the output byte 16k + j by (16k + j) mod 3.
  __m128i next[3], same[3], back[3];
  for (int k = 0; k < 3; ++k) {
    alignas(16) std::uint8_t n[16], s[16], b[16];
    for (int j = 0; j < 16; ++j) {
      const int role = (16 * k + j) % 3;
      n[j] = role == 0 ? 0xFF : 0;
      s[j] = role == 1 ? 0xFF : 0;
      b[j] = role == 2 ? 0xFF : 0;
    }
    next[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(n));
    same[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(s));
    back[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
  }
  std::size_t i = 0;
  for (; i + 16 <= pixels; i += 16, from += 48, to += 48) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
    const __m128i out0 =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_alignr_epi8(b, a, 2), next[0]), _mm_and_si128(a, same[0])),
                     _mm_and_si128(_mm_slli_si128(a, 2), back[0]));
    const __m128i out1 =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_alignr_epi8(c, b, 2), next[1]), _mm_and_si128(b, same[1])),
                     _mm_and_si128(_mm_alignr_epi8(b, a, 14), back[1]));
    const __m128i out2 =
        _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_si128(c, 2), next[2]), _mm_and_si128(c, same[2])),
                     _mm_and_si128(_mm_alignr_epi8(c, b, 14), back[2]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), out0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), out1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 32), out2);
  }
  SwapRedBluePlain(from, to, pixels - i);
}

// Output byte p of a swap, by the rule above.
inline void SwapByte(const std::uint8_t* from, std::uint8_t* to, std::size_t p) {
  const std::size_t role = p % 3;
  to[p] = from[role == 0 ? p + 2 : role == 1 ? p : p - 2];
}

// Thirty-two output bytes at a time, at any byte: the input at the same place, two on and
// two back, read unaligned and blended by the roles of the bytes, which depend on where a
// block starts modulo 3 (its phase). Three blocks, 96 bytes, make a round of the phases.
// Byte by byte for the first two bytes, before the first block, whose read two back must
// not pass the start, and for the last two, whose read two on would pass the end. After
// the first block the blocks start where the output is 32-byte aligned, so no store
// straddles two cache lines; that block and the last may overlap their neighbours (they
// write the same bytes again).
struct SwapMasks {
  __m256i next, back;
};
__attribute__((target("avx2"))) inline SwapMasks SwapMasksOfPhase(int q) {
  alignas(32) std::uint8_t n[32], b[32];
  for (int j = 0; j < 32; ++j) {
    n[j] = (q + j) % 3 == 0 ? 0xFF : 0;
    b[j] = (q + j) % 3 == 2 ? 0xFF : 0;
  }
  return SwapMasks{_mm256_load_si256(reinterpret_cast<const __m256i*>(n)),
                   _mm256_load_si256(reinterpret_cast<const __m256i*>(b))};
}
__attribute__((target("avx2"), always_inline)) inline void SwapBlock(const std::uint8_t* from, std::uint8_t* to,
                                                                     std::size_t p, const SwapMasks& m) {
  const __m256i same = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + p));
  const __m256i on = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + p + 2));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + p - 2));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + p),
                      _mm256_blendv_epi8(_mm256_blendv_epi8(same, on, m.next), before, m.back));
}
__attribute__((target("avx2"))) void SwapRedBlueAvx2(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
  const std::size_t bytes = 3 * pixels;
  if (bytes < 2 + 32 + 34) {
    SwapRedBluePlain(from, to, pixels);
    return;
  }
  const SwapMasks phase[3] = {SwapMasksOfPhase(0), SwapMasksOfPhase(1), SwapMasksOfPhase(2)};
  SwapByte(from, to, 0);
  SwapByte(from, to, 1);
  SwapBlock(from, to, 2, phase[2]);  // bytes 2 to 33
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(to);
  std::size_t p = static_cast<std::size_t>(((start + 34) & ~std::uintptr_t{31}) - start);  // 3 to 34
  const SwapMasks round[3] = {phase[p % 3], phase[(p + 32) % 3], phase[(p + 64) % 3]};
  for (; p + 96 + 2 <= bytes; p += 96) {
    SwapBlock(from, to, p, round[0]);
    SwapBlock(from, to, p + 32, round[1]);
    SwapBlock(from, to, p + 64, round[2]);
  }
  for (; p + 32 + 2 <= bytes; p += 32) SwapBlock(from, to, p, phase[p % 3]);
  if (p + 2 < bytes) SwapBlock(from, to, bytes - 34, phase[(bytes - 34) % 3]);
  SwapByte(from, to, bytes - 2);
  SwapByte(from, to, bytes - 1);
}
#endif

void RgbaRowPlain(const std::uint8_t* from, std::uint8_t* to, Long width, Long first, Long last) {
  for (Long x = 0; x < width; ++x, from += 3, to += 4) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = x >= first && x < last ? 255 : 0;
  }
}

#if defined(DUNMARROW_SSSE3)
// Four pixels a shuffle, their alpha from comparing their columns with the span. Each
// read takes sixteen bytes for twelve, so the last two pixels of a row are left to the
// plain loop: the reads never pass the row's end.
__attribute__((target("ssse3"))) void RgbaRowSsse3(const std::uint8_t* from, std::uint8_t* to, Long width, Long first,
                                                   Long last) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i before = _mm_set1_epi32(first - 1);
  const __m128i after = _mm_set1_epi32(last);
  __m128i column = _mm_setr_epi32(0, 1, 2, 3);
  Long x = 0;
  for (; x + 6 <= width; x += 4, from += 12, to += 16) {
    const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(column, before), _mm_cmplt_epi32(column, after));
    const __m128i pixels = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), spread);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_or_si128(pixels, _mm_and_si128(inside, opaque)));
    column = _mm_add_epi32(column, _mm_set1_epi32(4));
  }
  RgbaRowPlain(from, to, width - x, first - x, last - x);
}
#endif

#if defined(DUNMARROW_SSSE3)
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void WindowImage::RgbaRow(Long y, std::uint8_t* out) const {
  Settle();
  const std::uint8_t* from = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 3;
  const Span span = RegionSpan(y);
#if defined(DUNMARROW_SSSE3)
  if (HasSsse3()) {
    RgbaRowSsse3(from, out, width_, span.first, span.last);
    return;
  }
#endif
  RgbaRowPlain(from, out, width_, span.first, span.last);
}

#if defined(__wasm_simd128__)
// WebAssembly SIMD: five pixels a shuffle, each sixteen bytes read giving fifteen written
// (the sixteenth is written over by the next five), so the vector part stops while six
// pixels remain.
static void SwapRedBlueSimd128(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
  std::size_t i = 0;
  for (; i + 6 <= pixels; i += 5, from += 15, to += 15) {
    const v128_t v = wasm_v128_load(from);
    wasm_v128_store(to, wasm_i8x16_shuffle(v, v, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15));
  }
  SwapRedBluePlain(from, to, pixels - i);
}
#endif

void SwapRedBlue(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels) {
#if defined(__wasm_simd128__)
  SwapRedBlueSimd128(from, to, pixels);
#else
#if defined(DUNMARROW_SSSE3)
  if (HasAvx2()) {
    SwapRedBlueAvx2(from, to, pixels);
    return;
  }
  if (HasSsse3()) {
    SwapRedBlueSsse3(from, to, pixels);
    return;
  }
#endif
  SwapRedBluePlain(from, to, pixels);
#endif
}

void WindowImage::Resize(std::int32_t width, std::int32_t height) {
  stale_ = false;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
  region_.assign(static_cast<std::size_t>(height), Span{0, width});
}

void WindowImage::SetRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth, Long ellipseHeight) {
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
      region_[static_cast<std::size_t>(y)] =
          Span{std::max<Long>(0, left + inset), std::min<Long>(width_, left + w - inset)};
    }
  }
}

bool WindowImage::RegionContains(Long x, Long y) const {
  if (y < 0 || y >= height_) return false;
  const Span& s = region_[static_cast<std::size_t>(y)];
  return x >= s.first && x < s.last;
}

void WindowImage::SetLamps(std::span<const LampSpec> lamps) {
  // While a full paint is pending it paints the new lamps itself, unless an old lamp lies
  // where no new one does: that oval stays on the image until the next full paint.
  const bool sameRects =
      lamps.size() == lamps_.size() &&
      std::equal(lamps.begin(), lamps.end(), lamps_.begin(), [](const LampSpec& a, const LampSpec& b) {
        return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
      });
  if (stale_ && !sameRects) Settle();
  lamps_.assign(lamps.begin(), lamps.end());
  if (stale_) return;
  for (const LampSpec& lamp : lamps_) PaintRect(lamp.left, lamp.top, lamp.left + lamp.width, lamp.top + lamp.height);
}

void WindowImage::SetSkin(BgrSurface skin) {
  Settle();  // a paint asked for before belongs to the skin of its time
  skin_ = skin;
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

void WindowImage::PaintAll() { stale_ = true; }

void WindowImage::Settle() const {
  if (!stale_) return;
  stale_ = false;
  PaintRect(0, 0, width_, height_);
}

void WindowImage::PaintRect(Long left, Long top, Long right, Long bottom) const {
  left = std::max<Long>(left, 0);
  top = std::max<Long>(top, 0);
  right = std::min<Long>(right, width_);
  bottom = std::min<Long>(bottom, height_);
  if (left >= right) return;
  for (Long y = top; y < bottom; ++y) {
    std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * 3;
    // Black, then the skin unscaled at (0, 0) where it reaches, then each lamp's span in
    // this row, in the order given (a later lamp over an earlier one).
    Long skinEnd = left;
    if (skin_.bits && y < skin_.height) {
      skinEnd = std::clamp<Long>(skin_.width, left, right);
      const std::uint8_t* from = skin_.bits + static_cast<std::size_t>(skin_.height - 1 - y) * skin_.stride;
      SwapRedBlue(from + static_cast<std::size_t>(left) * 3, row + static_cast<std::size_t>(left) * 3,
                  static_cast<std::size_t>(skinEnd - left));
    }
    std::memset(row + static_cast<std::size_t>(skinEnd) * 3, 0, static_cast<std::size_t>(right - skinEnd) * 3);
    for (const LampSpec& lamp : lamps_) {
      if (y < lamp.top || y >= lamp.top + lamp.height) continue;
      const Long x0 = std::max(left, lamp.left);
      const Long x1 = std::min(right, lamp.left + lamp.width);
      for (Long x = x0; x < x1; ++x) {
        if (LampCovers(lamp, x, y)) Put(x, y, lamp.fill);
      }
    }
  }
}

void WindowImage::Put(Long x, Long y, Rgb c) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 3;
  p[0] = c.red;
  p[1] = c.green;
  p[2] = c.blue;
}

Rgb WindowImage::PixelAt(Long x, Long y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  Settle();
  const std::uint8_t* p = pixels_.data() + (static_cast<std::size_t>(y) * width_ + x) * 3;
  return Rgb{p[0], p[1], p[2]};
}

void WindowImage::DrawLine(const WindowLine& line) {
  Settle();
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
  Settle();
  // Clip the rectangle to both surfaces once, then copy row by row.
  const Long x0 = std::max({Long{0}, -x, -sourceX});
  const Long y0 = std::max({Long{0}, -y, -sourceY});
  const Long x1 = std::min({width, width_ - x, source.width - sourceX});
  const Long y1 = std::min({height, height_ - y, source.height - sourceY});
  for (Long row = y0; row < y1; ++row) {
    const std::uint8_t* s = source.bits +
                            static_cast<std::size_t>(source.height - 1 - (sourceY + row)) * source.stride +
                            static_cast<std::size_t>(sourceX + x0) * 3;
    std::uint8_t* d =
        pixels_.data() + (static_cast<std::size_t>(y + row) * width_ + static_cast<std::size_t>(x + x0)) * 3;
    if (x0 < x1) SwapRedBlue(s, d, static_cast<std::size_t>(x1 - x0));
  }
}

std::vector<std::uint8_t> WindowImagePng(const WindowImage& image) {
  return EncodeRgbaPng(static_cast<std::uint32_t>(image.Width()), static_cast<std::uint32_t>(image.Height()),
                       [&](std::uint32_t y, std::uint8_t* row) { image.RgbaRow(static_cast<Long>(y), row); });
}

}  // namespace dunmarrow
