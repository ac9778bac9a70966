// The fast cast's eight-lane kind: eight cast columns at a time with AVX2, two groups of
// eight side by side. Shortcuts 1 to 5 and 7 are argued in terrain_caster_fast.cpp; this
// kind adds the sixth:
//
//  6. Eight columns at once (AVX2): the same Single additions and comparisons in eight
//     lanes; heights and colours read four bytes a lane (a four-byte read at the last two
//     cells of the height map would pass its one trailing byte, so those lanes read at the
//     last whole word and shift); the rows, slope and height of a hit by fused
//     multiply-adds in Single lanes (exact by shortcut 5, see RowsAtHit8); the night
//     shading in double lanes with the same operations in the same order as the plain
//     twin, converted to whole numbers in the default rounding mode, which is round half
//     to even. The rows go to a scratch column per lane and from there to the buffer, eight
//     rows of the eight columns at a time.
//
// The water's look-up in StepLanes is the third statement of that rule (beside SeenHeight
// and the baseline kind), kept on purpose: the twin test checks each against the plain one.
#include <algorithm>
#include <cstring>

#include "render/fast_cast_parts.h"

#if defined(DUNMARROW_FAST_CAST_X86)

#define DUNMARROW_AVX2 __attribute__((target("avx2,fma")))

namespace dunmarrow::fast_cast {

namespace {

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
constexpr int kLastScratchRow = kScratchRows - 8;
static_assert(kLastScratchRow >= kMostRows, "a store of eight rows from any row a column reaches fits");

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
    // The rows never pass kMostRows (render/cast_rules.h); the bound keeps the scratch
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

}  // namespace

DUNMARROW_AVX2 void CopyScratchOutAvx2(const Frame& f, Long firstCast, const std::uint32_t (*scratch)[kScratchRows],
                                        const std::int32_t* top) {
  CopyScratchOut(f, firstCast, scratch, top);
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

namespace {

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

}  // namespace

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

Long CastPairsAvx2(const Frame& f, const StepTables& t, Long first, Long end, ColumnTops columnTop) {
  Long c = first;
  for (; c + 2 * kCastGroup <= end; c += 2 * kCastGroup) CastGroupsAvx2<2>(f, t, c, columnTop);
  return c;
}

}  // namespace dunmarrow::fast_cast

#endif
