// The fast terrain cast. It follows the plain twin (render/terrain_caster.cpp) sample by
// sample and takes these shortcuts, each exact:
//
//  1. Rounding a sample position. The plain rules convert the Single to double and round
//     half to even, clamping at the Long limits. For |x| < 2^31 the double is the Single
//     itself and the processor's own conversion of the Single (cvtss2si, cvtps2dq, in the
//     default round-to-nearest-even mode) gives the same whole number with no clamp to
//     apply. FastCastFits admits only cameras within 2^30 cells of the origin; a ray moves
//     at most one cell a sample for 129 samples, so every position stays below 2^31.
//  2. The map index. The side M is a power of two, so y * M + x is (y << log2 M) + x.
//  3. The first samples. Until a column's first hit, its line of sight runs through the
//     same Singles in every column (384, then adding the slope -10 each sample), and a hit
//     needs a cell strictly above it, at most 255. Steps whose line of sight is 255 or more
//     (0 to 12) can hit nothing, so they only advance the ray, by the same additions.
//  4. Per-step tables. sngRowGap after k samples is the same Single in every column (k
//     additions of 0.05), and so are the night's shade and haze without the spotlight;
//     the spotlight's shade depends on the column and the step only. They are computed
//     once, by the plain twin's own functions.
//  5. The rows of a hit in closed form. The plain rules add the row step to the slope and
//     the row gap G to the height once per row, in double, until the height passes the
//     cell's height h. Every Single the cast computes (positions aside) is a multiple of
//     2^-28: 384 and -10 are, the row step 0.05 (13421773 * 2^-28) is, and a Single of
//     magnitude 2^-5 or more is a multiple of its unit in the last place, 2^-28 or
//     coarser; a sum of two multiples of 2^-28 below 2^-5 in magnitude needs at most 23
//     bits and is stored exactly. Every value involved lies below 2^13 in magnitude (the
//     line of sight between -896 and 384, the slope between -10 and 0, G below 6.5), so
//     each is a whole multiple of 2^-28 below 2^41, and a double (53 bits) holds every
//     sum and every product with a row count below 2^11 exactly. So after j rows the
//     plain loop's height is exactly H + j * G and its slope exactly S + j * 0.05, and the
//     rows drawn are the smallest j >= 1 with H + j * G > h: j = floor((h - H) / G) + 1.
//     The quotient is estimated with a precomputed 1 / G (an error far below one row) and
//     put right by one exact test on each side. The slope and height are then stored as
//     Singles exactly as the plain loop stores them.
//  6. Eight columns at once (AVX2): the same Single additions and comparisons in eight
//     lanes; heights and colours gathered (a four-byte gather at the last two cells of the
//     height map would read past its one trailing byte, so those lanes read at the last
//     whole word and shift); the rows, slope, height and night shading in double lanes,
//     with the same operations in the same order as the plain twin, and the conversions to
//     whole numbers in the default rounding mode, which is round half to even. Only the
//     writes of a hit's rows are done lane by lane.
//  7. Water. A cell of height 0 stands at bytWaterNow of its block's slot (SeenHeight);
//     when every slot stands at 0 (before the first water step) that is the picture's 0,
//     and the look-up is left out.
//
// The fill of the half columns (FillHalfColumnsFast, at the end) computes the mean of two
// bytes rounded half to even in vectors: see MeanHalfEven.
#include "render/terrain_caster_fast.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "assets/water.h"
#include "render/half_columns.h"

#if defined(__x86_64__) || defined(_M_X64)
#define DUNMARROW_FAST_CAST 1
#include <immintrin.h>
#define DUNMARROW_AVX2 __attribute__((target("avx2")))
#endif

namespace dunmarrow {

Long CastColumns(const frmTerrain& form) {
  const Long width = form.bmiBuffer.bmiHeader.biWidth;
  return form.blnHalfColumns ? (width + 1) / 2 : width;
}

bool FastCastFits(const frmTerrain& form, std::span<const Byte> buffer) {
  const Long m = form.lngMapSize;
  if (m < 2 || m > 8192 || (m & (m - 1)) != 0) return false;
  const std::size_t cells = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
  if (form.bytHeight.size() < cells + 1 || form.bytColour.size() < 3 * cells + 1) return false;
  const auto& h = form.bmiBuffer.bmiHeader;
  if (h.biWidth != kViewWidth || h.biHeight < 181) return false;
  if (buffer.size() < static_cast<std::size_t>(h.biWidth) * static_cast<std::size_t>(h.biHeight) * 3) return false;
  constexpr float kBound = 1073741824.0f;  // 2^30
  if (!(std::fabs(form.sngCamX) <= kBound) || !(std::fabs(form.sngCamY) <= kBound)) return false;
  if (!form.intWaterSlot.empty() &&
      (form.intWaterSlot.size() < (cells >> kWaterBlockShift) + 2 || form.bytWaterNow.size() < 360)) {
    return false;
  }
  return true;
}

#if defined(DUNMARROW_FAST_CAST)

namespace {

constexpr int kSteps = kLastStep + 1;

// Shortcuts 3 and 4: what every column shares, step by step.
struct StepTables {
  std::array<Single, kSteps> gap{};         // sngRowGap at step k
  std::array<double, kSteps> inverseGap{};  // 1 / gap, for the estimate of shortcut 5
  std::array<Single, kSteps> sight{};       // sngRayHeight at step k before any hit
  Single slope = 0;                         // sngRaySlope before any hit
  Integer firstHit = 0;                     // the first step whose line of sight lies below 255
  std::array<Single, kSteps> nightShade{};  // sngShade without the spotlight
  std::array<Byte, kSteps> haze{};          // bytHaze
  std::vector<Single> spotShade;            // sngShade with the spotlight, at g * kSteps + k
  std::vector<Byte> nightBlueGreen;         // a blue or green byte b shaded at step k, at k * 256 + b
  std::vector<Byte> nightRed;               // a red byte likewise
};

StepTables BuildTables() {
  StepTables t;
  Single gap = 0;
  Single sight = kEyeHeight;
  t.slope = static_cast<Single>(static_cast<double>(kRowStep) * -200);
  t.firstHit = kSteps;
  for (Integer k = 0; k < kSteps; ++k) {
    t.gap[static_cast<std::size_t>(k)] = gap;
    t.inverseGap[static_cast<std::size_t>(k)] = gap > 0 ? 1.0 / static_cast<double>(gap) : 0.0;
    t.sight[static_cast<std::size_t>(k)] = sight;
    if (sight < 255 && t.firstHit == kSteps) t.firstHit = k;
    gap = gap + kRowStep;
    sight = sight + t.slope;
    t.nightShade[static_cast<std::size_t>(k)] = NightShade(0, k, kViewWidth, false);
    t.haze[static_cast<std::size_t>(k)] = NightHaze(k);
  }
  t.spotShade.resize(static_cast<std::size_t>(kViewWidth) * kSteps);
  for (Long g = 0; g < kViewWidth; ++g) {
    for (Integer k = 0; k < kSteps; ++k) {
      t.spotShade[static_cast<std::size_t>(g) * kSteps + static_cast<std::size_t>(k)] = NightShade(g, k, kViewWidth, true);
    }
  }
  t.nightBlueGreen.resize(static_cast<std::size_t>(kSteps) * 256);
  t.nightRed.resize(static_cast<std::size_t>(kSteps) * 256);
  for (Integer k = 0; k < kSteps; ++k) {
    for (int b = 0; b < 256; ++b) {
      Byte cell[3] = {static_cast<Byte>(b), static_cast<Byte>(b), static_cast<Byte>(b)};
      ShadeNight(cell, 0, k, kViewWidth, false);
      t.nightBlueGreen[static_cast<std::size_t>(k) * 256 + static_cast<std::size_t>(b)] = cell[0];
      t.nightRed[static_cast<std::size_t>(k) * 256 + static_cast<std::size_t>(b)] = cell[2];
    }
  }
  return t;
}

const StepTables& Tables() {
  static const StepTables tables = BuildTables();
  return tables;
}

// What one call shares between its columns.
struct Frame {
  const Byte* height = nullptr;
  const Byte* colour = nullptr;
  Byte* pixels = nullptr;
  Long rowBytes = 0;
  Long rows = 0;
  int shift = 0;
  Long mask = 0;
  Long cells = 0;
  const Integer* waterSlot = nullptr;  // null when no cell of height 0 can stand above 0
  alignas(32) std::array<std::int32_t, 360> wave{};
  Lighting lighting = Lighting::Day;
  Long columnStep = 1;
  Single camX = 0;
  Single camY = 0;
  alignas(32) std::array<Single, kViewWidth> stepX{};  // by cast column
  alignas(32) std::array<Single, kViewWidth> stepY{};
};

void PrepareFrame(const frmTerrain& form, std::span<Byte> buffer, const ColumnSteps& steps, Frame& f) {
  f.height = form.bytHeight.data();
  f.colour = form.bytColour.data();
  f.pixels = buffer.data();
  f.rowBytes = form.bmiBuffer.bmiHeader.biWidth * 3;
  f.rows = form.bmiBuffer.bmiHeader.biHeight;
  f.mask = form.lngMapSize - 1;
  while ((Long{1} << f.shift) < form.lngMapSize) ++f.shift;
  f.cells = form.lngMapSize * form.lngMapSize;
  f.lighting = LightingOf(form);
  f.columnStep = form.blnHalfColumns ? 2 : 1;
  f.camX = form.sngCamX;
  f.camY = form.sngCamY;
  bool anyWave = false;
  if (!form.intWaterSlot.empty()) {
    for (std::size_t s = 0; s < 360; ++s) {
      f.wave[s] = form.bytWaterNow[s];
      anyWave = anyWave || f.wave[s] != 0;
    }
  }
  f.waterSlot = anyWave ? form.intWaterSlot.data() : nullptr;
  const Long casts = CastColumns(form);
  for (Long c = 0; c < casts; ++c) {
    f.stepX[static_cast<std::size_t>(c)] = steps[static_cast<std::size_t>(c * f.columnStep)].x;
    f.stepY[static_cast<std::size_t>(c)] = steps[static_cast<std::size_t>(c * f.columnStep)].y;
  }
}

// Shortcut 5: the smallest j >= 1 with H + j * G > h, for h > H and G > 0.
inline Long RowsAtHit(double h, double sight, double gap, double inverseGap) {
  Long j = static_cast<Long>((h - sight) * inverseGap) + 1;
  if (!(sight + j * gap > h)) {
    ++j;
  } else if (sight + (j - 1) * gap > h) {
    --j;
  }
  return j;
}

inline void WriteRows(Byte* pixel, Long rowBytes, Long count, std::uint32_t bgr) {
  for (Long r = 0; r < count; ++r, pixel += rowBytes) std::memcpy(pixel, &bgr, 3);
}

// The cell colour of a hit at step k in column g, shaded as the lighting asks.
inline std::uint32_t HitColour(const Frame& f, const StepTables& t, Long g, Integer k, Long n) {
  const Byte* c = f.colour + 3 * static_cast<std::size_t>(n);
  Byte b = c[0], gr = c[1], r = c[2];
  const std::size_t kk = static_cast<std::size_t>(k);
  if (f.lighting == Lighting::Night) {
    b = t.nightBlueGreen[kk * 256 + b];
    gr = t.nightBlueGreen[kk * 256 + gr];
    r = t.nightRed[kk * 256 + r];
  } else if (f.lighting == Lighting::Spotlight) {
    const Single shade = t.spotShade[static_cast<std::size_t>(g) * kSteps + kk];
    const double haze = t.haze[kk];
    b = ShadeByte(b, shade, haze);
    gr = ShadeByte(gr, shade, haze);
    r = ShadeByte(r, shade, 2.0 * haze);
  }
  return static_cast<std::uint32_t>(b) | static_cast<std::uint32_t>(gr) << 8 | static_cast<std::uint32_t>(r) << 16;
}

// The baseline kind: one column, one sample at a time.
void CastColumnBaseline(const Frame& f, const StepTables& t, Long cast, ColumnTops columnTop) {
  const Long g = cast * f.columnStep;
  const Single stepX = f.stepX[static_cast<std::size_t>(cast)];
  const Single stepY = f.stepY[static_cast<std::size_t>(cast)];
  Single rayX = f.camX;
  Single rayY = f.camY;
  for (Integer k = 0; k < t.firstHit; ++k) {
    rayX = rayX + stepX;
    rayY = rayY + stepY;
  }
  Single sight = t.sight[static_cast<std::size_t>(t.firstHit)];
  Single slope = t.slope;
  Long row = 0;
  Byte* column = f.pixels + 3 * static_cast<std::size_t>(g);
  for (Integer k = t.firstHit; k < kSteps; ++k) {
    const Long x = _mm_cvtss_si32(_mm_set_ss(rayX)) & f.mask;
    const Long y = _mm_cvtss_si32(_mm_set_ss(rayY)) & f.mask;
    const Long n = (y << f.shift) + x;
    Long h = f.height[n];
    if (h == 0 && f.waterSlot) h = f.wave[static_cast<std::size_t>(f.waterSlot[n >> kWaterBlockShift])];
    if (static_cast<Single>(h) > sight) {
      const double gap = t.gap[static_cast<std::size_t>(k)];
      const Long rows = std::min(RowsAtHit(h, sight, gap, t.inverseGap[static_cast<std::size_t>(k)]), f.rows - row);
      WriteRows(column + static_cast<std::size_t>(row) * static_cast<std::size_t>(f.rowBytes), f.rowBytes, rows,
                HitColour(f, t, g, k, n));
      slope = static_cast<Single>(static_cast<double>(slope) + rows * static_cast<double>(kRowStep));
      sight = static_cast<Single>(static_cast<double>(sight) + rows * gap);
      row += rows;
    }
    rayX = rayX + stepX;
    rayY = rayY + stepY;
    sight = sight + slope;
  }
  if (row > 0) columnTop[static_cast<std::size_t>(g)] = static_cast<Byte>(row);
}

// ---- eight columns at a time -----------------------------------------------------------

// The four lanes of a double comparison as four Long masks (-1 where true).
DUNMARROW_AVX2 inline __m128i PackMask(__m256d m) {
  const __m256 s = _mm256_castpd_ps(m);
  return _mm_castps_si128(_mm_shuffle_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1), _MM_SHUFFLE(2, 0, 2, 0)));
}

// Shortcut 5 in four double lanes: the rows of a hit, given h and H as doubles.
DUNMARROW_AVX2 inline __m128i RowsAtHit4(__m256d h, __m256d sight, __m256d gap, __m256d inverseGap) {
  const __m128i estimate = _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_sub_pd(h, sight), inverseGap)),
                                         _mm_set1_epi32(1));
  const __m256d j = _mm256_cvtepi32_pd(estimate);
  // Too few when H + j G does not pass h; too many when H + (j - 1) G already does.
  const __m256d few = _mm256_cmp_pd(_mm256_add_pd(sight, _mm256_mul_pd(j, gap)), h, _CMP_NGT_UQ);
  const __m256d many =
      _mm256_cmp_pd(_mm256_add_pd(sight, _mm256_mul_pd(_mm256_sub_pd(j, _mm256_set1_pd(1.0)), gap)), h, _CMP_GT_OQ);
  // The masks are -1 where true: subtracting adds a row, adding takes one away.
  return _mm_add_epi32(_mm_sub_epi32(estimate, PackMask(few)), PackMask(many));
}

// v + j * step for eight Singles v, eight row counts j and one double step per half (or a
// step per lane), in double, stored as Singles.
DUNMARROW_AVX2 inline __m256 AddRows(__m256 v, __m256i j, __m256d stepLow, __m256d stepHigh) {
  const __m256d low = _mm256_add_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(v)),
                                    _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(j)), stepLow));
  const __m256d high = _mm256_add_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)),
                                     _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(j, 1)), stepHigh));
  return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// ShadeByte in eight lanes: each byte times the lane's shade plus the haze, rounded half to
// even (the default rounding mode) and kept at most 255 (it is never negative).
DUNMARROW_AVX2 inline __m256i ShadeBytes8(__m256i bytes, __m256 shade, __m256d haze) {
  const __m128i low = _mm256_cvtpd_epi32(_mm256_add_pd(
      _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(bytes)), _mm256_cvtps_pd(_mm256_castps256_ps128(shade))),
      haze));
  const __m128i high = _mm256_cvtpd_epi32(_mm256_add_pd(
      _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(bytes, 1)), _mm256_cvtps_pd(_mm256_extractf128_ps(shade, 1))),
      haze));
  return _mm256_min_epi32(_mm256_set_m128i(high, low), _mm256_set1_epi32(255));
}

DUNMARROW_AVX2 void CastGroupAvx2(const Frame& f, const StepTables& t, Long firstCast, ColumnTops columnTop) {
  const __m256 stepX = _mm256_loadu_ps(&f.stepX[static_cast<std::size_t>(firstCast)]);
  const __m256 stepY = _mm256_loadu_ps(&f.stepY[static_cast<std::size_t>(firstCast)]);
  __m256 rayX = _mm256_set1_ps(f.camX);
  __m256 rayY = _mm256_set1_ps(f.camY);
  for (Integer k = 0; k < t.firstHit; ++k) {
    rayX = _mm256_add_ps(rayX, stepX);
    rayY = _mm256_add_ps(rayY, stepY);
  }
  __m256 sight = _mm256_set1_ps(t.sight[static_cast<std::size_t>(t.firstHit)]);
  __m256 slope = _mm256_set1_ps(t.slope);
  __m256i row = _mm256_setzero_si256();

  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i columns = _mm256_mullo_epi32(_mm256_add_epi32(_mm256_set1_epi32(firstCast), lane),
                                             _mm256_set1_epi32(f.columnStep));
  const __m256i spotBase = _mm256_mullo_epi32(columns, _mm256_set1_epi32(kSteps));
  const __m256i mask = _mm256_set1_epi32(f.mask);
  const __m128i shift = _mm_cvtsi32_si128(f.shift);
  const __m256i lastWord = _mm256_set1_epi32(f.cells - 3);
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i rowsLeft = _mm256_set1_epi32(f.rows);
  const __m256d rowStep = _mm256_set1_pd(static_cast<double>(kRowStep));
  alignas(32) std::int32_t firstRow[8];
  alignas(32) std::int32_t count[8];
  alignas(32) std::int32_t colour[8];

  for (Integer k = t.firstHit; k < kSteps; ++k) {
    const std::size_t kk = static_cast<std::size_t>(k);
    const __m256i x = _mm256_and_si256(_mm256_cvtps_epi32(rayX), mask);
    const __m256i y = _mm256_and_si256(_mm256_cvtps_epi32(rayY), mask);
    const __m256i n = _mm256_add_epi32(_mm256_sll_epi32(y, shift), x);
    const __m256i word = _mm256_min_epi32(n, lastWord);
    __m256i h = _mm256_and_si256(
        _mm256_srlv_epi32(_mm256_i32gather_epi32(reinterpret_cast<const int*>(f.height), word, 1),
                          _mm256_slli_epi32(_mm256_sub_epi32(n, word), 3)),
        byteMask);
    if (f.waterSlot) {
      const __m256i water = _mm256_cmpeq_epi32(h, _mm256_setzero_si256());
      if (!_mm256_testz_si256(water, water)) {
        const __m256i slot = _mm256_and_si256(
            _mm256_i32gather_epi32(reinterpret_cast<const int*>(f.waterSlot), _mm256_srli_epi32(n, kWaterBlockShift), 2),
            _mm256_set1_epi32(0xFFFF));
        h = _mm256_or_si256(h, _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), f.wave.data(), slot, water, 4));
      }
    }
    const __m256 hit = _mm256_cmp_ps(_mm256_cvtepi32_ps(h), sight, _CMP_GT_OQ);
    int hits = _mm256_movemask_ps(hit);
    if (hits != 0) {
      const __m256d gap = _mm256_set1_pd(t.gap[kk]);
      const __m256d inverseGap = _mm256_set1_pd(t.inverseGap[kk]);
      const __m128i low = RowsAtHit4(_mm256_cvtepi32_pd(_mm256_castsi256_si128(h)),
                                     _mm256_cvtps_pd(_mm256_castps256_ps128(sight)), gap, inverseGap);
      const __m128i high = RowsAtHit4(_mm256_cvtepi32_pd(_mm256_extracti128_si256(h, 1)),
                                      _mm256_cvtps_pd(_mm256_extractf128_ps(sight, 1)), gap, inverseGap);
      __m256i rows = _mm256_and_si256(_mm256_set_m128i(high, low), _mm256_castps_si256(hit));
      rows = _mm256_min_epi32(rows, _mm256_sub_epi32(rowsLeft, row));
      // Lanes without a hit add no rows: v + 0 * step is v.
      slope = AddRows(slope, rows, rowStep, rowStep);
      sight = AddRows(sight, rows, gap, gap);

      const __m256i triple = _mm256_add_epi32(_mm256_add_epi32(n, n), n);
      __m256i bgr = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), reinterpret_cast<const int*>(f.colour), triple,
                                                _mm256_castps_si256(hit), 1);
      if (f.lighting != Lighting::Day) {
        const __m256 shade =
            f.lighting == Lighting::Night
                ? _mm256_set1_ps(t.nightShade[kk])
                : _mm256_i32gather_ps(t.spotShade.data(), _mm256_add_epi32(spotBase, _mm256_set1_epi32(k)), 4);
        const __m256d haze = _mm256_set1_pd(t.haze[kk]);
        const __m256d haze2 = _mm256_set1_pd(2.0 * t.haze[kk]);
        const __m256i b = ShadeBytes8(_mm256_and_si256(bgr, byteMask), shade, haze);
        const __m256i g = ShadeBytes8(_mm256_and_si256(_mm256_srli_epi32(bgr, 8), byteMask), shade, haze);
        const __m256i r = ShadeBytes8(_mm256_and_si256(_mm256_srli_epi32(bgr, 16), byteMask), shade, haze2);
        bgr = _mm256_or_si256(b, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(r, 16)));
      }
      _mm256_store_si256(reinterpret_cast<__m256i*>(firstRow), row);
      _mm256_store_si256(reinterpret_cast<__m256i*>(count), rows);
      _mm256_store_si256(reinterpret_cast<__m256i*>(colour), bgr);
      row = _mm256_add_epi32(row, rows);
      while (hits != 0) {
        const int i = __builtin_ctz(static_cast<unsigned>(hits));
        hits &= hits - 1;
        const std::size_t g = static_cast<std::size_t>((firstCast + i) * f.columnStep);
        WriteRows(f.pixels + static_cast<std::size_t>(firstRow[i]) * static_cast<std::size_t>(f.rowBytes) + 3 * g,
                  f.rowBytes, count[i], static_cast<std::uint32_t>(colour[i]));
      }
    }
    rayX = _mm256_add_ps(rayX, stepX);
    rayY = _mm256_add_ps(rayY, stepY);
    sight = _mm256_add_ps(sight, slope);
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(firstRow), row);
  for (int i = 0; i < 8; ++i) {
    if (firstRow[i] > 0) columnTop[static_cast<std::size_t>((firstCast + i) * f.columnStep)] = static_cast<Byte>(firstRow[i]);
  }
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace

bool CastKindAvailable(CastKind kind) { return kind != CastKind::Avx2 || HasAvx2(); }

Long FastHitRows(Byte h, Single sight, Integer k) {
  const StepTables& t = Tables();
  const std::size_t kk = static_cast<std::size_t>(k);
  return RowsAtHit(h, sight, t.gap[kk], t.inverseGap[kk]);
}
CastKind BestCastKind() { return HasAvx2() ? CastKind::Avx2 : CastKind::Baseline; }

void CastTerrainFast(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, const ColumnSteps& steps,
                     Long firstCast, Long endCast, CastKind kind) {
  if (kind == CastKind::Best) kind = BestCastKind();
  const Long columnStep = form.blnHalfColumns ? 2 : 1;
  if (kind == CastKind::Plain || !CastKindAvailable(kind) || !FastCastFits(form, buffer)) {
    for (Long c = firstCast; c < endCast; ++c) CastTerrainColumn(form, buffer, columnTop, c * columnStep);
    return;
  }
  const StepTables& t = Tables();
  Frame f;
  PrepareFrame(form, buffer, steps, f);
  Long c = firstCast;
  if (kind == CastKind::Avx2) {
    for (; c + 8 <= endCast; c += 8) CastGroupAvx2(f, t, c, columnTop);
  }
  for (; c < endCast; ++c) CastColumnBaseline(f, t, c, columnTop);
}

// ---- the half columns ------------------------------------------------------------------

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
  if (kind == CastKind::Plain || width != kViewWidth || form.bytAverage.size() != 65536 ||
      buffer.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    FillHalfColumns(form, buffer, columnTop);
    return;
  }
  // Rows 0 to the lowest left-neighbour count are filled in every odd column 1 to 477:
  // whole rows at once. Each odd byte takes the mean of the bytes three before and three
  // after it (the neighbours' same byte), which belong to even columns and so are never
  // written here; the even bytes of each sixteen are stored back unchanged.
  Long common = height - 1;
  for (Long c = 1; c <= width - 2; c += 2) common = std::min<Long>(common, columnTop[static_cast<std::size_t>(c - 1)]);
  const Long rowBytes = width * 3;
  const Long first = 3;                   // column 1
  const Long end = 3 * (width - 2) + 3;   // past column 477
  alignas(16) Byte pattern[3][16];        // which bytes of a sixteen belong to odd columns
  for (int p = 0; p < 3; ++p) {
    for (int i = 0; i < 16; ++i) pattern[p][i] = ((first + 16 * p + i) / 3) % 2 == 1 ? 0xFF : 0;
  }
  const __m128i odd[3] = {_mm_load_si128(reinterpret_cast<const __m128i*>(pattern[0])),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(pattern[1])),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(pattern[2]))};
  for (Long r = 0; r <= common; ++r) {
    Byte* line = buffer.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(rowBytes);
    Long x = first;
    for (int p = 0; x + 16 <= end; x += 16, p = p == 2 ? 0 : p + 1) {
      const __m128i mean = MeanHalfEven(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x - 3)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x + 3)));
      const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x),
                       _mm_or_si128(_mm_and_si128(odd[p], mean), _mm_andnot_si128(odd[p], keep)));
    }
    for (; x < end; ++x) {
      if ((x / 3) % 2 == 1) line[x] = Mean(form, line[x - 3], line[x + 3]);
    }
  }
  // The rest of each column above the common rows, and column 479, as the plain fill does it.
  for (Long c = 1; c <= width - 2; c += 2) FillHalfColumn(form, buffer, columnTop, c, common + 1);
  FillHalfColumn(form, buffer, columnTop, width - 1, 0);
}

#else  // no fast path on this processor: the plain twins

bool CastKindAvailable(CastKind kind) { return kind == CastKind::Plain || kind == CastKind::Best; }
Long FastHitRows(Byte, Single, Integer) { return 0; }
CastKind BestCastKind() { return CastKind::Plain; }

void CastTerrainFast(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, const ColumnSteps&,
                     Long firstCast, Long endCast, CastKind) {
  const Long columnStep = form.blnHalfColumns ? 2 : 1;
  for (Long c = firstCast; c < endCast; ++c) CastTerrainColumn(form, buffer, columnTop, c * columnStep);
}

void FillHalfColumnsFast(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, CastKind) {
  FillHalfColumns(form, buffer, columnTop);
}

#endif

}  // namespace dunmarrow
