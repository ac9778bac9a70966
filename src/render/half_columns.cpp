#include "render/half_columns.h"

#include <algorithm>

#include "base/arithmetic.h"

#if defined(__x86_64__) || defined(_M_X64)
#define DUNMARROW_FAST_FILL 1
#include <immintrin.h>
#endif

namespace dunmarrow {

void BuildMeanTable(frmTerrain& form) {
  form.bytAverage.assign(kMeanTableSize, 0);
  for (int a = 0; a <= 255; ++a) {
    for (int b = 0; b <= 255; ++b) {
      form.bytAverage[static_cast<std::size_t>(a) * 256 + static_cast<std::size_t>(b)] =
          static_cast<Byte>(RoundHalfEven(a / 2.0 + b / 2.0));
    }
  }
}

void FillHalfColumns(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop) {
  const Long width = form.bmiBuffer.bmiHeader.biWidth;
  for (Long c = 1; c <= width - 2; c += 2) FillHalfColumn(form, buffer, columnTop, c, 0);
  if (width % 2 == 0) FillHalfColumn(form, buffer, columnTop, width - 1, 0);
}

void FillHalfColumn(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, Long c, Long firstRow) {
  const Long width = form.bmiBuffer.bmiHeader.biWidth;
  Byte* bytes = buffer.data();
  // Column 479 has no right neighbour: its left neighbour serves as both.
  const Long right = c + 1 < width ? c + 1 : c - 1;
  const Long n = columnTop[static_cast<std::size_t>(c - 1)];
  for (Long r = firstRow; r <= n; ++r) {
    Byte* pixel = bytes + PixelIndex(width, c, r);
    const Byte* left = bytes + PixelIndex(width, c - 1, r);
    const Byte* other = bytes + PixelIndex(width, right, r);
    for (int k = 0; k < 3; ++k) pixel[k] = Mean(form, left[k], other[k]);
  }
}

// ---- the fast fill ----------------------------------------------------------------------

#if defined(DUNMARROW_FAST_FILL)

namespace {

// The mean of two bytes rounded half to even, sixteen at a time. With s = a + b, the
// processor's average is (s + 1) >> 1: the mean rounded up. It is right unless s is odd
// (a and b differ in their last bit) and the mean rounded down, (s - 1) / 2, is even: then
// that is the answer, one less. Equal to bytAverage for all 65,536 pairs (tested).
inline __m128i MeanHalfEven(__m128i a, __m128i b) {
  const __m128i up = _mm_avg_epu8(a, b);
  const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
  const __m128i down = _mm_sub_epi8(up, odd);
  return _mm_sub_epi8(up, _mm_andnot_si128(down, odd));
}

}  // namespace

void FillHalfColumnsFast(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, CastKind kind) {
  const Long width = form.bmiBuffer.bmiHeader.biWidth;
  const Long height = form.bmiBuffer.bmiHeader.biHeight;
  // The fast fill goes with the fast cast (any of its kinds runs the same fill); the rows
  // above the common ones still look their means up.
  if (ChooseCastKind(form, buffer, kind) == CastKind::Plain || form.bytAverage.size() != kMeanTableSize) {
    FillHalfColumns(form, buffer, columnTop);
    return;
  }
  // Rows 0 to the lowest left-neighbour count are filled in every odd column 1 to 477:
  // whole rows at once. Each odd byte takes the mean of the bytes three before and three
  // after it (the neighbours' same byte), which belong to even columns and so are never
  // written here; the even bytes of each sixteen are stored back unchanged.
  Long common = height - 1;
  for (Long c = 1; c <= width - 2; c += 2) common = std::min<Long>(common, columnTop[static_cast<std::size_t>(c - 1)]);
  const Long rowBytes = RowBytes(width);
  const Long first = 3;                  // column 1
  const Long end = 3 * (width - 2) + 3;  // past column 477
  alignas(16) Byte pattern[3][16];       // which bytes of a sixteen belong to odd columns
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < 16; ++i) pattern[p][i] = ((first + 16 * p + i) / 3) % 2 == 1 ? 0xFF : 0;
  }
  const __m128i odd[3] = {_mm_load_si128(reinterpret_cast<const __m128i*>(pattern[0])),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(pattern[1])),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(pattern[2]))};
  for (Long r = 0; r <= common; ++r) {
    Byte* line = buffer.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(rowBytes);
    // Each sixteen's neighbours are read before the sixteen before it is stored: the
    // reads overlap that store, and a read that waits for a store is slow.
    Long x = first;
    __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x - 3));
    __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x + 3));
    __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
    for (int p = 0; x + 16 <= end; p = p == 2 ? 0 : p + 1) {
      const __m128i out =
          _mm_or_si128(_mm_and_si128(odd[p], MeanHalfEven(left, right)), _mm_andnot_si128(odd[p], keep));
      const Long next = x + 16;
      if (next + 16 <= end) {
        left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + next - 3));
        right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + next + 3));
        keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + next));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), out);
      x = next;
    }
    for (; x < end; ++x) {
      if ((x / 3) % 2 == 1) line[x] = Mean(form, line[x - 3], line[x + 3]);
    }
  }
  // The rest of each column above the common rows, and column 479, as the plain fill does it.
  for (Long c = 1; c <= width - 2; c += 2) FillHalfColumn(form, buffer, columnTop, c, common + 1);
  FillHalfColumn(form, buffer, columnTop, width - 1, 0);
}

#else  // no fast fill on this processor: the plain one

void FillHalfColumnsFast(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, CastKind) {
  FillHalfColumns(form, buffer, columnTop);
}

#endif

}  // namespace dunmarrow
