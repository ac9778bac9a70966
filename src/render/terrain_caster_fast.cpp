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
//  5. The rows of a hit in closed form (the eight-lane kind; one column at a time the
//     plain loop is as quick). The plain rules add the row step to the slope and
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
//     lanes; heights and colours read four bytes a lane (a four-byte read at the last two
//     cells of the height map would pass its one trailing byte, so those lanes read at the
//     last whole word and shift); the rows, slope and height of a hit by fused
//     multiply-adds in Single lanes (exact by shortcut 5, see RowsAtHit8); the night
//     shading in double lanes with the same operations in the same order as the plain
//     twin, converted to whole numbers in the default rounding mode, which is round half
//     to even. The rows go to a scratch column per lane and from there to the buffer, eight
//     rows of the eight columns at a time.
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
#define DUNMARROW_AVX2 __attribute__((target("avx2,fma")))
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
  std::array<Single, kSteps> gap{};               // sngRowGap at step k
  std::array<double, kSteps> inverseGap{};        // 1 / gap, for the estimate of shortcut 5
  std::array<Single, kSteps> inverseGapSingle{};  // the same as Singles, for the eight lanes
  std::array<Single, kSteps> sight{};             // sngRayHeight at step k before any hit
  Single slope = 0;                               // sngRaySlope before any hit
  Integer firstHit = 0;                           // the first step whose line of sight lies below 255
  std::array<Single, kSteps> nightShade{};        // sngShade without the spotlight
  std::array<Byte, kSteps> haze{};                // bytHaze
  std::vector<Single> spotShade;                  // sngShade with the spotlight, at g * kSteps + k
  std::vector<Byte> nightBlueGreen;               // a blue or green byte b shaded at step k, at k * 256 + b
  std::vector<Byte> nightRed;                     // a red byte likewise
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
    t.inverseGapSingle[static_cast<std::size_t>(k)] = static_cast<Single>(t.inverseGap[static_cast<std::size_t>(k)]);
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
      t.spotShade[static_cast<std::size_t>(g) * kSteps + static_cast<std::size_t>(k)] =
          NightShade(g, k, kViewWidth, true);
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

// Shortcut 5 in double: the rows of a hit of height h at step kk and the line of sight
// after them, H + j * G (exact in double) stored as a Single.
inline HitRows RowsAtHitInDouble(double h, Single sight, const StepTables& t, std::size_t kk) {
  const double gap = t.gap[kk];
  const Long rows = RowsAtHit(h, sight, gap, t.inverseGap[kk]);
  return HitRows{rows, static_cast<Single>(static_cast<double>(sight) + rows * gap)};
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

// The baseline kind: one column, one sample at a time, with shortcuts 1 to 4 and 7.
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
      // One column at a time the plain twin's row loop is as quick as the closed form
      // (a hit covers two rows on average): the same additions in double.
      const std::uint32_t bgr = HitColour(f, t, g, k, n);
      const double gap = t.gap[static_cast<std::size_t>(k)];
      const double cell = h;
      double rowSlope = slope;
      double rowSight = sight;
      Byte* pixel = column + static_cast<std::size_t>(row) * static_cast<std::size_t>(f.rowBytes);
      do {
        std::memcpy(pixel, &bgr, 3);
        pixel += f.rowBytes;
        row += 1;
        rowSlope += static_cast<double>(kRowStep);
        rowSight += gap;
      } while (!(rowSight > cell) && row < f.rows);
      slope = static_cast<Single>(rowSlope);
      sight = static_cast<Single>(rowSight);
    }
    rayX = rayX + stepX;
    rayY = rayY + stepY;
    sight = sight + slope;
  }
  if (row > 0) columnTop[static_cast<std::size_t>(g)] = static_cast<Byte>(row);
}

// ---- eight columns at a time -----------------------------------------------------------

// The rows of a hit in eight Single lanes, with fused multiply-adds. A fused a * b + c is
// the exact value rounded once to a Single; for j * G + H (every operand a multiple of
// 2^-28 below 2^13, shortcut 5) that is exactly the Single the plain loop stores after j
// rows, and rounding keeps order: if the rounded sum lies above h (a whole number, itself
// a Single) the exact sum does, if below it does not. Only a rounded sum equal to h leaves
// the question open; such lanes are settled in double (RowsAtHit) by the caller.
//
// The estimate j0 = trunc((h - H) / G) + 1 in Singles is within one of the true count: the
// quotient is at most 1151 / 0.65 (G is 0.65 or more from step 13 on) and its error below
// 0.001. So j0, one more or one less, and the two sums at j0 - 1 and j0 decide it.
struct LaneRows {
  __m256 rows;   // the rows drawn, 0 in lanes without a hit
  __m256 sight;  // the line of sight after them (unchanged without a hit)
  __m256 open;   // lanes whose count the Singles could not settle
};

DUNMARROW_AVX2 inline LaneRows RowsAtHit8(__m256 h, __m256 sight, __m256 hit, __m256 gap, __m256 inverseGap) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 j0 = _mm256_cvtepi32_ps(
      _mm256_add_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(h, sight), inverseGap)), _mm256_set1_epi32(1)));
  const __m256 below = _mm256_fmadd_ps(_mm256_sub_ps(j0, one), gap, sight);  // H + (j0 - 1) G
  const __m256 at = _mm256_fmadd_ps(j0, gap, sight);                         // H + j0 G
  const __m256 above = _mm256_fmadd_ps(_mm256_add_ps(j0, one), gap, sight);  // H + (j0 + 1) G
  const __m256 few = _mm256_cmp_ps(at, h, _CMP_NGT_UQ);                      // j0 rows do not pass h: one more
  const __m256 many = _mm256_cmp_ps(below, h, _CMP_GT_OQ);                   // j0 - 1 rows already do: one less
  LaneRows r;
  r.rows = _mm256_and_ps(
      _mm256_blendv_ps(_mm256_blendv_ps(j0, _mm256_add_ps(j0, one), few), _mm256_sub_ps(j0, one), many), hit);
  r.sight = _mm256_blendv_ps(sight, _mm256_blendv_ps(_mm256_blendv_ps(at, above, few), below, many), hit);
  r.open = _mm256_and_ps(hit, _mm256_or_ps(_mm256_cmp_ps(at, h, _CMP_EQ_OQ), _mm256_cmp_ps(below, h, _CMP_EQ_OQ)));
  return r;
}

// ShadeByte in eight lanes: each byte times the lane's shade plus the haze, in double as
// the plain rules compute it, rounded half to even (the default rounding mode) and kept
// at most 255 (it is never negative).
DUNMARROW_AVX2 inline __m256i ShadeBytes8(__m256i bytes, __m256 shade, __m256d haze) {
  const __m128i low = _mm256_cvtpd_epi32(_mm256_add_pd(
      _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(bytes)), _mm256_cvtps_pd(_mm256_castps256_ps128(shade))),
      haze));
  const __m128i high =
      _mm256_cvtpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(bytes, 1)),
                                                     _mm256_cvtps_pd(_mm256_extractf128_ps(shade, 1))),
                                       haze));
  return _mm256_min_epi32(_mm256_set_m128i(high, low), _mm256_set1_epi32(255));
}

// A group's rows are drawn into a scratch column per lane (blue, green, red and a spare
// byte per row), where a hit stores eight rows at once whatever it covers: the rows above
// it are drawn over by the next hit or lie above the column's top and are never copied.
// At the end the columns go to the buffer row by row.
constexpr int kScratchRows = 192;  // rows 0 to 179, and the eight of a store from row 180
constexpr int kLastScratchRow = kScratchRows - 8;

// The eight lanes of row r of the scratch columns, as 24 bytes: eight pixels of the buffer.
DUNMARROW_AVX2 inline void StorePixels8(Byte* to, __m256i bgrx) {
  const __m256i packed = _mm256_permutevar8x32_epi32(
      _mm256_shuffle_epi8(bgrx, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5,
                                                 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)),
      _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(packed));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 16), _mm256_extracti128_si256(packed, 1));
}

// The same eight pixels in every second column of 48 bytes (half columns); the odd
// columns between them are stored back as they were.
DUNMARROW_AVX2 inline void StoreEvenPixels8(Byte* to, __m256i bgrx) {
  const __m128i low = _mm256_castsi256_si128(bgrx);
  const __m128i high = _mm256_extracti128_si256(bgrx, 1);
  const __m128i p0 = _mm_shuffle_epi8(low, _mm_setr_epi8(0, 1, 2, -1, -1, -1, 4, 5, 6, -1, -1, -1, 8, 9, 10, -1));
  const __m128i p1 =
      _mm_or_si128(_mm_shuffle_epi8(low, _mm_setr_epi8(-1, -1, 12, 13, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
                   _mm_shuffle_epi8(high, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 2, -1, -1, -1, 4, 5)));
  const __m128i p2 = _mm_shuffle_epi8(high, _mm_setr_epi8(6, -1, -1, -1, 8, 9, 10, -1, -1, -1, 12, 13, 14, -1, -1, -1));
  const __m128i mine[3] = {_mm_setr_epi8(-1, -1, -1, 0, 0, 0, -1, -1, -1, 0, 0, 0, -1, -1, -1, 0),
                           _mm_setr_epi8(0, 0, -1, -1, -1, 0, 0, 0, -1, -1, -1, 0, 0, 0, -1, -1),
                           _mm_setr_epi8(-1, 0, 0, 0, -1, -1, -1, 0, 0, 0, -1, -1, -1, 0, 0, 0)};
  const __m128i pixels[3] = {p0, p1, p2};
  for (int i = 0; i < 3; ++i) {
    __m128i* at = reinterpret_cast<__m128i*>(to) + i;
    _mm_storeu_si128(at,
                     _mm_or_si128(_mm_and_si128(mine[i], pixels[i]), _mm_andnot_si128(mine[i], _mm_loadu_si128(at))));
  }
}

DUNMARROW_AVX2 void CopyScratchOut(const Frame& f, Long firstCast, const std::uint32_t (*scratch)[kScratchRows],
                                   const std::int32_t* top) {
  const Long g0 = firstCast * f.columnStep;
  Long common = top[0];
  for (int i = 1; i < 8; ++i) common = std::min<Long>(common, top[i]);
  Long r = 0;
  // Rows every lane reaches: eight rows of eight lanes turned around at a time.
  for (; r + 8 <= common; r += 8) {
    __m256i v[8];
    for (int i = 0; i < 8; ++i) v[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(&scratch[i][r]));
    const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(v[4], v[5]), t5 = _mm256_unpackhi_epi32(v[4], v[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(v[6], v[7]), t7 = _mm256_unpackhi_epi32(v[6], v[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
    const __m256i rows[8] = {_mm256_permute2x128_si256(u0, u4, 0x20), _mm256_permute2x128_si256(u1, u5, 0x20),
                             _mm256_permute2x128_si256(u2, u6, 0x20), _mm256_permute2x128_si256(u3, u7, 0x20),
                             _mm256_permute2x128_si256(u0, u4, 0x31), _mm256_permute2x128_si256(u1, u5, 0x31),
                             _mm256_permute2x128_si256(u2, u6, 0x31), _mm256_permute2x128_si256(u3, u7, 0x31)};
    for (int k = 0; k < 8; ++k) {
      Byte* to = f.pixels + static_cast<std::size_t>(r + k) * static_cast<std::size_t>(f.rowBytes) +
                 3 * static_cast<std::size_t>(g0);
      if (f.columnStep == 1) {
        StorePixels8(to, rows[k]);
      } else {
        StoreEvenPixels8(to, rows[k]);
      }
    }
  }
  // The rest pixel by pixel: each lane up to its own top.
  for (int i = 0; i < 8; ++i) {
    Byte* pixel = f.pixels + 3 * static_cast<std::size_t>(g0 + i * f.columnStep) +
                  static_cast<std::size_t>(r) * static_cast<std::size_t>(f.rowBytes);
    for (Long row = r; row < top[i]; ++row, pixel += f.rowBytes) std::memcpy(pixel, &scratch[i][row], 3);
  }
}

// Eight loads of four bytes each, at base + index of each lane. On the processors measured
// (AMD Zen 3), eight scalar loads are faster than a gather instruction.
DUNMARROW_AVX2 __attribute__((always_inline)) inline __m256i Load8(const Byte* base, __m256i index) {
  alignas(32) std::int32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
  std::uint32_t v[8];
  for (int i = 0; i < 8; ++i) std::memcpy(&v[i], base + at[i], 4);
  return _mm256_setr_epi32(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                           static_cast<int>(v[3]), static_cast<int>(v[4]), static_cast<int>(v[5]),
                           static_cast<int>(v[6]), static_cast<int>(v[7]));
}

// One group of eight lanes: eight cast columns, their rays and lines of sight.
struct Lanes {
  Long firstCast = 0;
  __m256 stepX, stepY, rayX, rayY, sight, slope;
  __m256i row, spotBase;
  std::uint32_t (*scratch)[kScratchRows] = nullptr;
};

DUNMARROW_AVX2 inline void StartLanes(const Frame& f, const StepTables& t, Long firstCast,
                                      std::uint32_t (*scratch)[kScratchRows], Lanes& g) {
  g.firstCast = firstCast;
  g.scratch = scratch;
  g.stepX = _mm256_loadu_ps(&f.stepX[static_cast<std::size_t>(firstCast)]);
  g.stepY = _mm256_loadu_ps(&f.stepY[static_cast<std::size_t>(firstCast)]);
  g.rayX = _mm256_set1_ps(f.camX);
  g.rayY = _mm256_set1_ps(f.camY);
  for (Integer k = 0; k < t.firstHit; ++k) {
    g.rayX = _mm256_add_ps(g.rayX, g.stepX);
    g.rayY = _mm256_add_ps(g.rayY, g.stepY);
  }
  g.sight = _mm256_set1_ps(t.sight[static_cast<std::size_t>(t.firstHit)]);
  g.slope = _mm256_set1_ps(t.slope);
  g.row = _mm256_setzero_si256();
  const __m256i columns =
      _mm256_mullo_epi32(_mm256_add_epi32(_mm256_set1_epi32(firstCast), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)),
                         _mm256_set1_epi32(f.columnStep));
  g.spotBase = _mm256_mullo_epi32(columns, _mm256_set1_epi32(kSteps));
}

// Sample k of the group's eight columns.
DUNMARROW_AVX2 __attribute__((always_inline)) inline void StepLanes(const Frame& f, const StepTables& t, Integer k,
                                                                    Lanes& g) {
  const std::size_t kk = static_cast<std::size_t>(k);
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  const __m256i mask = _mm256_set1_epi32(f.mask);
  const __m256i x = _mm256_and_si256(_mm256_cvtps_epi32(g.rayX), mask);
  const __m256i y = _mm256_and_si256(_mm256_cvtps_epi32(g.rayY), mask);
  const __m256i n = _mm256_add_epi32(_mm256_sll_epi32(y, _mm_cvtsi32_si128(f.shift)), x);
  const __m256i word = _mm256_min_epi32(n, _mm256_set1_epi32(f.cells - 3));
  __m256i h = _mm256_and_si256(
      _mm256_srlv_epi32(Load8(f.height, word), _mm256_slli_epi32(_mm256_sub_epi32(n, word), 3)), byteMask);
  if (f.waterSlot) {
    const __m256i water = _mm256_cmpeq_epi32(h, _mm256_setzero_si256());
    if (!_mm256_testz_si256(water, water)) {
      const __m256i slot = _mm256_and_si256(
          _mm256_i32gather_epi32(reinterpret_cast<const int*>(f.waterSlot), _mm256_srli_epi32(n, kWaterBlockShift), 2),
          _mm256_set1_epi32(0xFFFF));
      h = _mm256_or_si256(h, _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), f.wave.data(), slot, water, 4));
    }
  }
  const __m256 cell = _mm256_cvtepi32_ps(h);
  const __m256 hit = _mm256_cmp_ps(cell, g.sight, _CMP_GT_OQ);
  if (_mm256_movemask_ps(hit) != 0) {
    const LaneRows lr =
        RowsAtHit8(cell, g.sight, hit, _mm256_set1_ps(t.gap[kk]), _mm256_set1_ps(t.inverseGapSingle[kk]));
    __m256i rows = _mm256_cvtps_epi32(lr.rows);
    __m256 newSight = lr.sight;
    // Lanes without a hit add no rows: S + 0 * 0.05 is S.
    __m256 newSlope = _mm256_fmadd_ps(lr.rows, _mm256_set1_ps(kRowStep), g.slope);
    if (int open = _mm256_movemask_ps(lr.open); open != 0) {
      alignas(32) float cells[8], sights[8], slopes[8], newSights[8], newSlopes[8];
      alignas(32) std::int32_t counts[8];
      _mm256_store_ps(cells, cell);
      _mm256_store_ps(sights, g.sight);
      _mm256_store_ps(slopes, g.slope);
      _mm256_store_ps(newSights, newSight);
      _mm256_store_ps(newSlopes, newSlope);
      _mm256_store_si256(reinterpret_cast<__m256i*>(counts), rows);
      for (; open != 0; open &= open - 1) {
        const int i = __builtin_ctz(static_cast<unsigned>(open));
        const HitRows settled = RowsAtHitInDouble(cells[i], sights[i], t, kk);
        counts[i] = settled.rows;
        newSights[i] = settled.sight;
        newSlopes[i] = static_cast<Single>(static_cast<double>(slopes[i]) + counts[i] * static_cast<double>(kRowStep));
      }
      rows = _mm256_load_si256(reinterpret_cast<const __m256i*>(counts));
      newSight = _mm256_load_ps(newSights);
      newSlope = _mm256_load_ps(newSlopes);
    }
    // The rows never pass 180 (see the limits of the cast); the bound keeps the scratch
    // columns safe all the same.
    rows = _mm256_min_epi32(rows, _mm256_sub_epi32(_mm256_set1_epi32(kLastScratchRow), g.row));
    g.sight = newSight;
    g.slope = newSlope;

    const __m256i triple = _mm256_add_epi32(_mm256_add_epi32(n, n), n);
    __m256i bgr = Load8(f.colour, triple);
    if (f.lighting != Lighting::Day) {
      const __m256 shade =
          f.lighting == Lighting::Night
              ? _mm256_set1_ps(t.nightShade[kk])
              : _mm256_i32gather_ps(t.spotShade.data(), _mm256_add_epi32(g.spotBase, _mm256_set1_epi32(k)), 4);
      const __m256d haze = _mm256_set1_pd(t.haze[kk]);
      const __m256d haze2 = _mm256_set1_pd(2.0 * t.haze[kk]);
      const __m256i b = ShadeBytes8(_mm256_and_si256(bgr, byteMask), shade, haze);
      const __m256i gr = ShadeBytes8(_mm256_and_si256(_mm256_srli_epi32(bgr, 8), byteMask), shade, haze);
      const __m256i r = ShadeBytes8(_mm256_and_si256(_mm256_srli_epi32(bgr, 16), byteMask), shade, haze2);
      bgr = _mm256_or_si256(b, _mm256_or_si256(_mm256_slli_epi32(gr, 8), _mm256_slli_epi32(r, 16)));
    }
    alignas(32) std::int32_t firstRow[8];
    alignas(32) std::int32_t colour[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(firstRow), g.row);
    _mm256_store_si256(reinterpret_cast<__m256i*>(colour), bgr);
    // Eight rows from each lane's row; a lane without a hit writes only above its top.
    for (int i = 0; i < 8; ++i) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(&g.scratch[i][firstRow[i]]), _mm256_set1_epi32(colour[i]));
    }
    if (int tall = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(rows, _mm256_set1_epi32(8)))); tall != 0) {
      alignas(32) std::int32_t count[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(count), rows);
      for (; tall != 0; tall &= tall - 1) {
        const int i = __builtin_ctz(static_cast<unsigned>(tall));
        for (int r = 8; r < count[i]; ++r) g.scratch[i][firstRow[i] + r] = static_cast<std::uint32_t>(colour[i]);
      }
    }
    g.row = _mm256_add_epi32(g.row, rows);
  }
  g.rayX = _mm256_add_ps(g.rayX, g.stepX);
  g.rayY = _mm256_add_ps(g.rayY, g.stepY);
  g.sight = _mm256_add_ps(g.sight, g.slope);
}

DUNMARROW_AVX2 inline void FinishLanes(const Frame& f, const Lanes& g, ColumnTops columnTop) {
  alignas(32) std::int32_t top[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(top), g.row);
  CopyScratchOut(f, g.firstCast, g.scratch, top);
  for (int i = 0; i < 8; ++i) {
    if (top[i] > 0) columnTop[static_cast<std::size_t>((g.firstCast + i) * f.columnStep)] = static_cast<Byte>(top[i]);
  }
}

// RowsAtHit8 for one hit in all eight lanes, settled as StepLanes settles open lanes.
DUNMARROW_AVX2 HitRows RowsAtHitAvx2(Byte h, Single sight, const StepTables& t, std::size_t kk) {
  const __m256 cell = _mm256_set1_ps(h);
  const __m256 sights = _mm256_set1_ps(sight);
  const __m256 hit = _mm256_cmp_ps(cell, sights, _CMP_GT_OQ);
  const LaneRows lr = RowsAtHit8(cell, sights, hit, _mm256_set1_ps(t.gap[kk]), _mm256_set1_ps(t.inverseGapSingle[kk]));
  if (_mm256_movemask_ps(lr.open) != 0) return RowsAtHitInDouble(h, sight, t, kk);
  return HitRows{_mm_cvtsi128_si32(_mm256_castsi256_si128(_mm256_cvtps_epi32(lr.rows))),
                 _mm_cvtss_f32(_mm256_castps256_ps128(lr.sight))};
}

// kGroups groups of eight cast columns from firstCast, sample by sample side by side: each
// group's line of sight waits on its own hits, and the other's work fills that wait.
template <int kGroups>
DUNMARROW_AVX2 void CastGroupsAvx2(const Frame& f, const StepTables& t, Long firstCast, ColumnTops columnTop) {
  alignas(32) std::uint32_t scratch[kGroups][8][kScratchRows];
  Lanes g[kGroups];
  for (int i = 0; i < kGroups; ++i) StartLanes(f, t, firstCast + kCastGroup * i, scratch[i], g[i]);
  for (Integer k = t.firstHit; k < kSteps; ++k) {
    for (int i = 0; i < kGroups; ++i) StepLanes(f, t, k, g[i]);
  }
  for (int i = 0; i < kGroups; ++i) FinishLanes(f, g[i], columnTop);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

}  // namespace

bool CastKindAvailable(CastKind kind) { return kind != CastKind::Avx2 || HasAvx2(); }

HitRows FastHitRows(Byte h, Single sight, Integer k, CastKind kind) {
  const StepTables& t = Tables();
  const std::size_t kk = static_cast<std::size_t>(k);
  if (kind == CastKind::Best) kind = BestCastKind();
  if (kind == CastKind::Avx2 && HasAvx2()) return RowsAtHitAvx2(h, sight, t, kk);
  return RowsAtHitInDouble(h, sight, t, kk);
}
CastKind BestCastKind() { return HasAvx2() ? CastKind::Avx2 : CastKind::Baseline; }

#else  // no fast path on this processor: the plain twins

bool CastKindAvailable(CastKind kind) { return kind == CastKind::Plain || kind == CastKind::Best; }
HitRows FastHitRows(Byte, Single, Integer, CastKind) { return {}; }
CastKind BestCastKind() { return CastKind::Plain; }

#endif

void CastTerrainFast(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop,
                     [[maybe_unused]] const ColumnSteps& steps, int share, int shares,
                     [[maybe_unused]] CastKind kind) {
  const Long casts = CastColumns(form);
  const Long columnStep = form.blnHalfColumns ? 2 : 1;
#if defined(DUNMARROW_FAST_CAST)
  if (kind == CastKind::Best) kind = BestCastKind();
  const bool fast = kind != CastKind::Plain && CastKindAvailable(kind) && FastCastFits(form, buffer);
  const StepTables& t = Tables();
  Frame f;
  if (fast) PrepareFrame(form, buffer, steps, f);
  // FastCastFits admits only a buffer kViewWidth wide, so a frame casts 480 or 240 columns
  // and every block holds whole pairs of groups: the eight-lane kind always casts two
  // groups side by side, and leaves no columns to the one-column loop after it.
  static_assert(kViewWidth % (2 * kCastGroup) == 0 && (kViewWidth + 1) / 2 % (2 * kCastGroup) == 0 &&
                kCastBlock % (2 * kCastGroup) == 0);
#endif
  // Blocks of cast columns dealt out in turn: neighbouring columns cost alike, so every
  // share gets columns from all over the view; and a block is wide enough that shares
  // seldom write into one cache line.
  for (Long block = kCastBlock * share; block < casts; block += kCastBlock * shares) {
    const Long blockEnd = std::min<Long>(casts, block + kCastBlock);
    Long c = block;
#if defined(DUNMARROW_FAST_CAST)
    if (fast) {
      if (kind == CastKind::Avx2) {
        for (; c + 2 * kCastGroup <= blockEnd; c += 2 * kCastGroup) CastGroupsAvx2<2>(f, t, c, columnTop);
      }
      for (; c < blockEnd; ++c) CastColumnBaseline(f, t, c, columnTop);
      continue;
    }
#endif
    for (; c < blockEnd; ++c) CastTerrainColumn(form, buffer, columnTop, c * columnStep);
  }
}

// ---- the half columns ------------------------------------------------------------------

#if defined(DUNMARROW_FAST_CAST)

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

#else  // no fast path on this processor: the plain fill

void FillHalfColumnsFast(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, CastKind) {
  FillHalfColumns(form, buffer, columnTop);
}

#endif

}  // namespace dunmarrow
