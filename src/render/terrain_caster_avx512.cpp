// The fast cast's sixteen-lane kind: sixteen cast columns at a time with AVX-512 (F, BW,
// DQ, VL), two groups of sixteen side by side, with 32 registers the group's state needs
// no spills. It is the eight-lane kind (terrain_caster_avx2.cpp, shortcut 6) in lanes
// twice as wide, with masks where that kind blends: the same Single additions and
// comparisons, the rows of a hit by fused multiply-adds (exact by shortcut 5; lanes a
// rounded sum leaves open are settled in double), the night shading in double lanes in
// the plain twin's order, the rows through scratch columns that go to the buffer eight
// lanes at a time by the eight-lane kind's own copy. Heights and colours are read four
// bytes a lane by scalar loads (as the eight-lane kind reads them), the water's slots by
// gathers as there.
//
// The water's look-up in Step16 states the rule once more, in sixteen lanes, on purpose:
// the twin test holds it to the plain twin's.
#include <algorithm>
#include <cstring>

#include "render/fast_cast_parts.h"

#if defined(DUNMARROW_FAST_CAST_X86)

#define DUNMARROW_AVX512 __attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,avx2,fma")))

// GCC 12 takes the undefined vectors its own AVX-512 intrinsics start from for values used
// before they are set. (Clang knows no -Wmaybe-uninitialized and warns of the unknown
// name, so the pair is for GCC alone.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace dunmarrow::fast_cast {

namespace {

constexpr int kLastScratchRow = kScratchRows - 8;
static_assert(kLastScratchRow >= kMostRows, "a store of eight rows from any row a column reaches fits");

struct Lanes16 {
  Long firstCast = 0;
  __m512 stepX, stepY, rayX, rayY, sight, slope;
  __m512i row, spotBase;
  std::uint32_t (*scratch)[kScratchRows] = nullptr;
};

DUNMARROW_AVX512 __attribute__((always_inline)) inline __m512i Load16(const Byte* base, __m512i index) {
  alignas(64) std::int32_t at[16];
  _mm512_store_si512(at, index);
  alignas(64) std::uint32_t v[16];
  for (int i = 0; i < 16; ++i) std::memcpy(&v[i], base + at[i], 4);
  return _mm512_load_si512(v);
}

// RowsAtHit8 of the eight-lane kind in sixteen lanes, with masks (see there).
struct LaneRows16 {
  __m512 rows;     // the rows drawn, 0 in lanes without a hit
  __m512 sight;    // the line of sight after them (unchanged without a hit)
  __mmask16 open;  // lanes whose count the Singles could not settle
};

DUNMARROW_AVX512 inline LaneRows16 RowsAtHit16(__m512 h, __m512 sight, __mmask16 hit, __m512 gap, __m512 inverseGap) {
  const __m512 one = _mm512_set1_ps(1.0f);
  const __m512 j0 = _mm512_cvtepi32_ps(
      _mm512_add_epi32(_mm512_cvttps_epi32(_mm512_mul_ps(_mm512_sub_ps(h, sight), inverseGap)), _mm512_set1_epi32(1)));
  const __m512 below = _mm512_fmadd_ps(_mm512_sub_ps(j0, one), gap, sight);  // H + (j0 - 1) G
  const __m512 at = _mm512_fmadd_ps(j0, gap, sight);                         // H + j0 G
  const __m512 above = _mm512_fmadd_ps(_mm512_add_ps(j0, one), gap, sight);  // H + (j0 + 1) G
  const __mmask16 few = _mm512_cmp_ps_mask(at, h, _CMP_NGT_UQ);              // j0 rows do not pass h: one more
  const __mmask16 many = _mm512_cmp_ps_mask(below, h, _CMP_GT_OQ);           // j0 - 1 rows already do: one less
  LaneRows16 r;
  r.rows = _mm512_maskz_mov_ps(
      hit, _mm512_mask_mov_ps(_mm512_mask_mov_ps(j0, few, _mm512_add_ps(j0, one)), many, _mm512_sub_ps(j0, one)));
  r.sight = _mm512_mask_mov_ps(sight, hit, _mm512_mask_mov_ps(_mm512_mask_mov_ps(at, few, above), many, below));
  r.open = hit & (_mm512_cmp_ps_mask(at, h, _CMP_EQ_OQ) | _mm512_cmp_ps_mask(below, h, _CMP_EQ_OQ));
  return r;
}

DUNMARROW_AVX512 inline __m512i ShadeBytes16(__m512i bytes, __m512 shade, __m512d haze) {
  const __m256i low = _mm512_cvtpd_epi32(_mm512_add_pd(
      _mm512_mul_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(bytes)), _mm512_cvtps_pd(_mm512_castps512_ps256(shade))),
      haze));
  const __m256i high = _mm512_cvtpd_epi32(_mm512_add_pd(
      _mm512_mul_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(bytes, 1)),
                    _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(shade), 1)))),
      haze));
  return _mm512_min_epi32(_mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1), _mm512_set1_epi32(255));
}

DUNMARROW_AVX512 inline void Start16(const Frame& f, const StepTables& t, Long firstCast,
                                     std::uint32_t (*scratch)[kScratchRows], Lanes16& g) {
  g.firstCast = firstCast;
  g.scratch = scratch;
  g.stepX = _mm512_loadu_ps(&f.stepX[static_cast<std::size_t>(firstCast)]);
  g.stepY = _mm512_loadu_ps(&f.stepY[static_cast<std::size_t>(firstCast)]);
  g.rayX = _mm512_set1_ps(f.camX);
  g.rayY = _mm512_set1_ps(f.camY);
  for (Integer k = 0; k < t.firstHit; ++k) {
    g.rayX = _mm512_add_ps(g.rayX, g.stepX);
    g.rayY = _mm512_add_ps(g.rayY, g.stepY);
  }
  g.sight = _mm512_set1_ps(t.sight[static_cast<std::size_t>(t.firstHit)]);
  g.slope = _mm512_set1_ps(t.slope);
  g.row = _mm512_setzero_si512();
  const __m512i columns = _mm512_mullo_epi32(
      _mm512_add_epi32(_mm512_set1_epi32(firstCast),
                       _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)),
      _mm512_set1_epi32(f.columnStep));
  g.spotBase = _mm512_mullo_epi32(columns, _mm512_set1_epi32(kSteps));
}

DUNMARROW_AVX512 __attribute__((always_inline)) inline void Step16(const Frame& f, const StepTables& t, Integer k,
                                                                   Lanes16& g) {
  const std::size_t kk = static_cast<std::size_t>(k);
  const __m512i byteMask = _mm512_set1_epi32(0xFF);
  const __m512i mask = _mm512_set1_epi32(f.mask);
  const __m512i x = _mm512_and_si512(_mm512_cvtps_epi32(g.rayX), mask);
  const __m512i y = _mm512_and_si512(_mm512_cvtps_epi32(g.rayY), mask);
  const __m512i n = _mm512_add_epi32(_mm512_sll_epi32(y, _mm_cvtsi32_si128(f.shift)), x);
  const __m512i word = _mm512_min_epi32(n, _mm512_set1_epi32(f.cells - 3));
  __m512i h = _mm512_and_si512(
      _mm512_srlv_epi32(Load16(f.height, word), _mm512_slli_epi32(_mm512_sub_epi32(n, word), 3)), byteMask);
  if (f.waterSlot) {
    const __mmask16 water = _mm512_cmpeq_epi32_mask(h, _mm512_setzero_si512());
    if (water) {
      const __m512i slot = _mm512_and_si512(
          _mm512_i32gather_epi32(_mm512_srli_epi32(n, kWaterBlockShift), f.waterSlot, 2), _mm512_set1_epi32(0xFFFF));
      h = _mm512_mask_i32gather_epi32(h, water, slot, f.wave.data(), 4);
    }
  }
  const __m512 cell = _mm512_cvtepi32_ps(h);
  const __mmask16 hit = _mm512_cmp_ps_mask(cell, g.sight, _CMP_GT_OQ);
  if (hit) {
    const LaneRows16 lr = RowsAtHit16(cell, g.sight, hit, _mm512_set1_ps(t.gap[kk]),
                                      _mm512_set1_ps(t.inverseGapSingle[kk]));
    __m512i rows = _mm512_cvtps_epi32(lr.rows);
    __m512 newSight = lr.sight;
    __m512 newSlope = _mm512_fmadd_ps(lr.rows, _mm512_set1_ps(kRowStep), g.slope);  // S + 0 * 0.05 is S
    const __mmask16 open = lr.open;
    if (open) {
      alignas(64) float cells[16], sights[16], slopes[16], newSights[16], newSlopes[16];
      alignas(64) std::int32_t counts[16];
      _mm512_store_ps(cells, cell);
      _mm512_store_ps(sights, g.sight);
      _mm512_store_ps(slopes, g.slope);
      _mm512_store_ps(newSights, newSight);
      _mm512_store_ps(newSlopes, newSlope);
      _mm512_store_si512(counts, rows);
      for (unsigned o = open; o != 0; o &= o - 1) {
        const int i = __builtin_ctz(o);
        const HitRows settled = RowsAtHitInDouble(cells[i], sights[i], t, kk);
        counts[i] = settled.rows;
        newSights[i] = settled.sight;
        newSlopes[i] = static_cast<Single>(static_cast<double>(slopes[i]) + counts[i] * static_cast<double>(kRowStep));
      }
      rows = _mm512_load_si512(counts);
      newSight = _mm512_load_ps(newSights);
      newSlope = _mm512_load_ps(newSlopes);
    }
    rows = _mm512_min_epi32(rows, _mm512_sub_epi32(_mm512_set1_epi32(kLastScratchRow), g.row));
    g.sight = newSight;
    g.slope = newSlope;
    const __m512i triple = _mm512_add_epi32(_mm512_add_epi32(n, n), n);
    __m512i bgr = Load16(f.colour, triple);
    if (f.lighting != Lighting::Day) {
      const __m512 shade = f.lighting == Lighting::Night
                               ? _mm512_set1_ps(t.nightShade[kk])
                               : _mm512_i32gather_ps(_mm512_add_epi32(g.spotBase, _mm512_set1_epi32(k)),
                                                     t.spotShade.data(), 4);
      const __m512d haze = _mm512_set1_pd(t.haze[kk]);
      const __m512d haze2 = _mm512_set1_pd(2.0 * t.haze[kk]);
      const __m512i b = ShadeBytes16(_mm512_and_si512(bgr, byteMask), shade, haze);
      const __m512i gr = ShadeBytes16(_mm512_and_si512(_mm512_srli_epi32(bgr, 8), byteMask), shade, haze);
      const __m512i r = ShadeBytes16(_mm512_and_si512(_mm512_srli_epi32(bgr, 16), byteMask), shade, haze2);
      bgr = _mm512_or_si512(b, _mm512_or_si512(_mm512_slli_epi32(gr, 8), _mm512_slli_epi32(r, 16)));
    }
    alignas(64) std::int32_t firstRow[16], colour[16], count[16];
    _mm512_store_si512(firstRow, g.row);
    _mm512_store_si512(colour, bgr);
    for (int i = 0; i < 16; ++i) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(&g.scratch[i][firstRow[i]]), _mm256_set1_epi32(colour[i]));
    }
    if (__mmask16 tall = _mm512_cmpgt_epi32_mask(rows, _mm512_set1_epi32(8)); tall) {
      _mm512_store_si512(count, rows);
      for (unsigned o = tall; o != 0; o &= o - 1) {
        const int i = __builtin_ctz(o);
        for (int r = 8; r < count[i]; ++r) g.scratch[i][firstRow[i] + r] = static_cast<std::uint32_t>(colour[i]);
      }
    }
    g.row = _mm512_add_epi32(g.row, rows);
  }
  g.rayX = _mm512_add_ps(g.rayX, g.stepX);
  g.rayY = _mm512_add_ps(g.rayY, g.stepY);
  g.sight = _mm512_add_ps(g.sight, g.slope);
}

DUNMARROW_AVX512 void Cast32(const Frame& f, const StepTables& t, Long firstCast, ColumnTops columnTop) {
  alignas(64) std::uint32_t scratch[2][16][kScratchRows];
  Lanes16 g[2];
  Start16(f, t, firstCast, scratch[0], g[0]);
  Start16(f, t, firstCast + 16, scratch[1], g[1]);
  for (Integer k = t.firstHit; k < kSteps; ++k) {
    Step16(f, t, k, g[0]);
    Step16(f, t, k, g[1]);
  }
  for (int i = 0; i < 2; ++i) {
    alignas(64) std::int32_t top[16];
    _mm512_store_si512(top, g[i].row);
    CopyScratchOutAvx2(f, g[i].firstCast, g[i].scratch, top);
    CopyScratchOutAvx2(f, g[i].firstCast + 8, g[i].scratch + 8, top + 8);
    for (int l = 0; l < 16; ++l) {
      if (top[l] > 0) columnTop[static_cast<std::size_t>((g[i].firstCast + l) * f.columnStep)] = static_cast<Byte>(top[l]);
    }
  }
}

}  // namespace

bool HasAvx512() {
  static const bool has = HasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  return has;
}

DUNMARROW_AVX512 HitRows RowsAtHitAvx512(Byte h, Single sight, const StepTables& t, std::size_t kk) {
  const __m512 cell = _mm512_set1_ps(h);
  const __m512 sights = _mm512_set1_ps(sight);
  const __mmask16 hit = _mm512_cmp_ps_mask(cell, sights, _CMP_GT_OQ);
  const LaneRows16 lr =
      RowsAtHit16(cell, sights, hit, _mm512_set1_ps(t.gap[kk]), _mm512_set1_ps(t.inverseGapSingle[kk]));
  if (lr.open != 0) return RowsAtHitInDouble(h, sight, t, kk);
  return HitRows{_mm_cvtsi128_si32(_mm512_castsi512_si128(_mm512_cvtps_epi32(lr.rows))),
                 _mm_cvtss_f32(_mm512_castps512_ps128(lr.sight))};
}

DUNMARROW_AVX512 Long CastPairsAvx512(const Frame& f, const StepTables& t, Long first, Long end, ColumnTops columnTop) {
  Long c = first;
  for (; c + 32 <= end; c += 32) Cast32(f, t, c, columnTop);
  return c;
}

}  // namespace dunmarrow::fast_cast

#endif
