// The fast cast's four-lane kind, for the WebAssembly build made with SIMD (128-bit lanes,
// -msimd128): four cast columns at a time, two groups of four side by side. Shortcuts 1
// to 5 and 7 are argued in terrain_caster_fast.cpp; here they are taken so:
//
//  - Rounding (shortcut 1): f32x4.nearest rounds half to even, and the conversion of the
//    whole number that results is exact below 2^31.
//  - The rows of a hit (shortcut 5) are settled in double lanes, two at a time: every sum
//    H + j * G and S + j * 0.05 is exact in double, so each comparison decides, and no
//    lane is left open (WebAssembly has no fused multiply-add, and none is needed).
//  - Heights and colours are read lane by lane (CellHeight; four bytes at the colour,
//    within the array's one trailing byte); the night shading in double lanes with the
//    plain twin's operations in its order, rounded half to even by f64x2.nearest.
//  - As in the eight-lane kind, the rows go to a scratch column per lane, four or eight
//    rows at once, and from there to the buffer, four rows of the four columns at a time.
#include <algorithm>
#include <cstring>

#include "render/fast_cast_parts.h"

#if defined(DUNMARROW_FAST_CAST_SIMD128)

#include <wasm_simd128.h>

namespace dunmarrow::fast_cast {

namespace {

constexpr int kScratchRows = 192;  // rows 0 to kHighestRow, and the eight of a store from kMostRows
constexpr int kLastScratchRow = kScratchRows - 8;
static_assert(kLastScratchRow >= kMostRows, "a store of eight rows from any row a column reaches fits");

// Lanes 2 and 3 of a vector moved to lanes 0 and 1 (for the high half's doubles).
inline v128_t High(v128_t v) { return wasm_i32x4_shuffle(v, v, 2, 3, 0, 1); }
// Lanes 0 and 1 of a and of b, as a's 0 and 1 and b's 0 and 1.
inline v128_t Lows(v128_t a, v128_t b) { return wasm_i32x4_shuffle(a, b, 0, 1, 4, 5); }

// Shortcut 5 in two double lanes: the rows of a hit of height h over the line of sight
// `sight` (0 where h does not rise above it) and the line of sight after them, H + j * G,
// both exact.
struct DoubleRows {
  v128_t rows;
  v128_t sight;
};
inline DoubleRows RowsAtHit2(v128_t h, v128_t sight, v128_t gap, v128_t inverseGap) {
  const v128_t one = wasm_f64x2_splat(1.0);
  const v128_t hit = wasm_f64x2_gt(h, sight);
  const v128_t j0 = wasm_f64x2_add(wasm_f64x2_trunc(wasm_f64x2_mul(wasm_f64x2_sub(h, sight), inverseGap)), one);
  const v128_t below = wasm_f64x2_add(sight, wasm_f64x2_mul(wasm_f64x2_sub(j0, one), gap));  // H + (j0 - 1) G
  const v128_t at = wasm_f64x2_add(sight, wasm_f64x2_mul(j0, gap));                         // H + j0 G
  const v128_t few = wasm_f64x2_le(at, h);       // j0 rows do not pass h: one more
  const v128_t many = wasm_f64x2_gt(below, h);  // j0 - 1 rows already do: one less
  const v128_t rows = wasm_v128_and(
      wasm_v128_bitselect(wasm_f64x2_add(j0, one), wasm_v128_bitselect(wasm_f64x2_sub(j0, one), j0, many), few), hit);
  return DoubleRows{rows, wasm_v128_bitselect(wasm_f64x2_add(sight, wasm_f64x2_mul(rows, gap)), sight, hit)};
}

// The rows, line of sight and slope after a hit in the four lanes (rows 0 without one).
struct LaneRows {
  v128_t rows;  // i32x4
  v128_t sight;
  v128_t slope;
};
inline LaneRows RowsAtHit4(v128_t cell, v128_t sight, v128_t slope, const StepTables& t, std::size_t kk) {
  const v128_t gap = wasm_f64x2_splat(t.gap[kk]);
  const v128_t inverseGap = wasm_f64x2_splat(t.inverseGap[kk]);
  const v128_t rowStep = wasm_f64x2_splat(static_cast<double>(kRowStep));
  const DoubleRows low =
      RowsAtHit2(wasm_f64x2_promote_low_f32x4(cell), wasm_f64x2_promote_low_f32x4(sight), gap, inverseGap);
  const DoubleRows high = RowsAtHit2(wasm_f64x2_promote_low_f32x4(High(cell)),
                                     wasm_f64x2_promote_low_f32x4(High(sight)), gap, inverseGap);
  const v128_t slopeLow = wasm_f64x2_add(wasm_f64x2_promote_low_f32x4(slope), wasm_f64x2_mul(low.rows, rowStep));
  const v128_t slopeHigh =
      wasm_f64x2_add(wasm_f64x2_promote_low_f32x4(High(slope)), wasm_f64x2_mul(high.rows, rowStep));
  LaneRows r;
  r.rows = Lows(wasm_i32x4_trunc_sat_f64x2_zero(low.rows), wasm_i32x4_trunc_sat_f64x2_zero(high.rows));
  r.sight = Lows(wasm_f32x4_demote_f64x2_zero(low.sight), wasm_f32x4_demote_f64x2_zero(high.sight));
  r.slope = Lows(wasm_f32x4_demote_f64x2_zero(slopeLow), wasm_f32x4_demote_f64x2_zero(slopeHigh));
  return r;
}

// ShadeByte in four lanes: each byte times the lane's shade plus the haze, in double as
// the plain rules compute it, rounded half to even and kept at most 255 (it is never
// negative).
inline v128_t ShadeBytes4(v128_t bytes, v128_t shade, v128_t haze) {
  const v128_t low = wasm_f64x2_nearest(wasm_f64x2_add(
      wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(bytes), wasm_f64x2_promote_low_f32x4(shade)), haze));
  const v128_t high = wasm_f64x2_nearest(wasm_f64x2_add(
      wasm_f64x2_mul(wasm_f64x2_convert_low_i32x4(High(bytes)), wasm_f64x2_promote_low_f32x4(High(shade))), haze));
  return wasm_i32x4_min(Lows(wasm_i32x4_trunc_sat_f64x2_zero(low), wasm_i32x4_trunc_sat_f64x2_zero(high)),
                        wasm_i32x4_splat(255));
}

// One group of four lanes: four cast columns, their rays and lines of sight.
struct Lanes {
  Long firstCast = 0;
  v128_t stepX, stepY, rayX, rayY, sight, slope, row, spotBase;
  std::uint32_t (*scratch)[kScratchRows] = nullptr;
};

inline void StartLanes(const Frame& f, const StepTables& t, Long firstCast, std::uint32_t (*scratch)[kScratchRows],
                       Lanes& g) {
  g.firstCast = firstCast;
  g.scratch = scratch;
  g.stepX = wasm_v128_load(&f.stepX[static_cast<std::size_t>(firstCast)]);
  g.stepY = wasm_v128_load(&f.stepY[static_cast<std::size_t>(firstCast)]);
  g.rayX = wasm_f32x4_splat(f.camX);
  g.rayY = wasm_f32x4_splat(f.camY);
  for (Integer k = 0; k < t.firstHit; ++k) {
    g.rayX = wasm_f32x4_add(g.rayX, g.stepX);
    g.rayY = wasm_f32x4_add(g.rayY, g.stepY);
  }
  g.sight = wasm_f32x4_splat(t.sight[static_cast<std::size_t>(t.firstHit)]);
  g.slope = wasm_f32x4_splat(t.slope);
  g.row = wasm_i32x4_splat(0);
  const v128_t columns = wasm_i32x4_mul(
      wasm_i32x4_add(wasm_i32x4_splat(firstCast), wasm_i32x4_make(0, 1, 2, 3)), wasm_i32x4_splat(f.columnStep));
  g.spotBase = wasm_i32x4_mul(columns, wasm_i32x4_splat(kSteps));
}

inline std::uint32_t Load4(const Byte* at) {
  std::uint32_t v;
  std::memcpy(&v, at, 4);
  return v;
}

// Sample k of the group's four columns.
__attribute__((always_inline)) inline void StepLanes(const Frame& f, const StepTables& t, Integer k, Lanes& g) {
  const std::size_t kk = static_cast<std::size_t>(k);
  const v128_t mask = wasm_i32x4_splat(f.mask);
  const v128_t x = wasm_v128_and(wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(g.rayX)), mask);
  const v128_t y = wasm_v128_and(wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(g.rayY)), mask);
  const v128_t n = wasm_i32x4_add(wasm_i32x4_shl(y, static_cast<std::uint32_t>(f.shift)), x);
  const Long n0 = wasm_i32x4_extract_lane(n, 0), n1 = wasm_i32x4_extract_lane(n, 1);
  const Long n2 = wasm_i32x4_extract_lane(n, 2), n3 = wasm_i32x4_extract_lane(n, 3);
  const v128_t cell = wasm_f32x4_convert_i32x4(
      wasm_i32x4_make(CellHeight(f, n0), CellHeight(f, n1), CellHeight(f, n2), CellHeight(f, n3)));
  const v128_t hit = wasm_f32x4_gt(cell, g.sight);
  if (wasm_v128_any_true(hit)) {
    const LaneRows lr = RowsAtHit4(cell, g.sight, g.slope, t, kk);
    // The rows never pass kMostRows (render/cast_rules.h); the bound keeps the scratch
    // columns safe all the same.
    const v128_t rows = wasm_i32x4_min(lr.rows, wasm_i32x4_sub(wasm_i32x4_splat(kLastScratchRow), g.row));
    g.sight = lr.sight;
    g.slope = lr.slope;

    v128_t bgr = wasm_i32x4_make(static_cast<std::int32_t>(Load4(f.colour + 3 * static_cast<std::size_t>(n0))),
                                 static_cast<std::int32_t>(Load4(f.colour + 3 * static_cast<std::size_t>(n1))),
                                 static_cast<std::int32_t>(Load4(f.colour + 3 * static_cast<std::size_t>(n2))),
                                 static_cast<std::int32_t>(Load4(f.colour + 3 * static_cast<std::size_t>(n3))));
    if (f.lighting != Lighting::Day) {
      const v128_t byteMask = wasm_i32x4_splat(0xFF);
      v128_t shade;
      if (f.lighting == Lighting::Night) {
        shade = wasm_f32x4_splat(t.nightShade[kk]);
      } else {
        const v128_t at = wasm_i32x4_add(g.spotBase, wasm_i32x4_splat(k));
        const Single* s = t.spotShade.data();
        shade = wasm_f32x4_make(s[wasm_i32x4_extract_lane(at, 0)], s[wasm_i32x4_extract_lane(at, 1)],
                                s[wasm_i32x4_extract_lane(at, 2)], s[wasm_i32x4_extract_lane(at, 3)]);
      }
      const v128_t haze = wasm_f64x2_splat(t.haze[kk]);
      const v128_t haze2 = wasm_f64x2_splat(2.0 * t.haze[kk]);
      const v128_t b = ShadeBytes4(wasm_v128_and(bgr, byteMask), shade, haze);
      const v128_t gr = ShadeBytes4(wasm_v128_and(wasm_u32x4_shr(bgr, 8), byteMask), shade, haze);
      const v128_t r = ShadeBytes4(wasm_v128_and(wasm_u32x4_shr(bgr, 16), byteMask), shade, haze2);
      bgr = wasm_v128_or(b, wasm_v128_or(wasm_i32x4_shl(gr, 8), wasm_i32x4_shl(r, 16)));
    }
    // Eight rows from each lane's row; a lane without a hit writes only above its top.
    const std::int32_t firstRow[4] = {wasm_i32x4_extract_lane(g.row, 0), wasm_i32x4_extract_lane(g.row, 1),
                                      wasm_i32x4_extract_lane(g.row, 2), wasm_i32x4_extract_lane(g.row, 3)};
    const std::uint32_t colour[4] = {
        static_cast<std::uint32_t>(wasm_i32x4_extract_lane(bgr, 0)),
        static_cast<std::uint32_t>(wasm_i32x4_extract_lane(bgr, 1)),
        static_cast<std::uint32_t>(wasm_i32x4_extract_lane(bgr, 2)),
        static_cast<std::uint32_t>(wasm_i32x4_extract_lane(bgr, 3))};
    const std::int32_t count[4] = {wasm_i32x4_extract_lane(rows, 0), wasm_i32x4_extract_lane(rows, 1),
                                   wasm_i32x4_extract_lane(rows, 2), wasm_i32x4_extract_lane(rows, 3)};
    for (int i = 0; i < 4; ++i) {
      std::uint32_t* to = &g.scratch[i][firstRow[i]];
      const v128_t splat = wasm_i32x4_splat(static_cast<std::int32_t>(colour[i]));
      wasm_v128_store(to, splat);
      wasm_v128_store(to + 4, splat);
      for (int r = 8; r < count[i]; ++r) to[r] = colour[i];
    }
    g.row = wasm_i32x4_add(g.row, rows);
  }
  g.rayX = wasm_f32x4_add(g.rayX, g.stepX);
  g.rayY = wasm_f32x4_add(g.rayY, g.stepY);
  g.sight = wasm_f32x4_add(g.sight, g.slope);
}

// The group's scratch columns into the buffer, each lane up to its own top.
void FinishLanes(const Frame& f, const Lanes& g, ColumnTops columnTop) {
  const std::int32_t top[4] = {wasm_i32x4_extract_lane(g.row, 0), wasm_i32x4_extract_lane(g.row, 1),
                               wasm_i32x4_extract_lane(g.row, 2), wasm_i32x4_extract_lane(g.row, 3)};
  const Long g0 = g.firstCast * f.columnStep;
  Long r = 0;
  if (f.columnStep == 1) {
    // Rows every lane reaches: four rows of the four lanes turned around at a time, each
    // row of four pixels stored as its twelve bytes.
    const Long common = std::min(std::min(top[0], top[1]), std::min(top[2], top[3]));
    for (; r + 4 <= common; r += 4) {
      const v128_t v0 = wasm_v128_load(&g.scratch[0][r]), v1 = wasm_v128_load(&g.scratch[1][r]);
      const v128_t v2 = wasm_v128_load(&g.scratch[2][r]), v3 = wasm_v128_load(&g.scratch[3][r]);
      const v128_t t0 = wasm_i32x4_shuffle(v0, v1, 0, 4, 1, 5), t1 = wasm_i32x4_shuffle(v0, v1, 2, 6, 3, 7);
      const v128_t t2 = wasm_i32x4_shuffle(v2, v3, 0, 4, 1, 5), t3 = wasm_i32x4_shuffle(v2, v3, 2, 6, 3, 7);
      const v128_t rows[4] = {wasm_i32x4_shuffle(t0, t2, 0, 1, 4, 5), wasm_i32x4_shuffle(t0, t2, 2, 3, 6, 7),
                              wasm_i32x4_shuffle(t1, t3, 0, 1, 4, 5), wasm_i32x4_shuffle(t1, t3, 2, 3, 6, 7)};
      for (int k = 0; k < 4; ++k) {
        const v128_t packed =
            wasm_i8x16_shuffle(rows[k], rows[k], 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 15, 15, 15);
        Byte* to = f.pixels + static_cast<std::size_t>(r + k) * static_cast<std::size_t>(f.rowBytes) +
                   3 * static_cast<std::size_t>(g0);
        wasm_v128_store64_lane(to, packed, 0);
        wasm_v128_store32_lane(to + 8, packed, 2);
      }
    }
  }
  for (int i = 0; i < 4; ++i) {
    Byte* pixel = f.pixels + 3 * static_cast<std::size_t>(g0 + i * f.columnStep) +
                  static_cast<std::size_t>(r) * static_cast<std::size_t>(f.rowBytes);
    for (Long row = r; row < top[i]; ++row, pixel += f.rowBytes) std::memcpy(pixel, &g.scratch[i][row], 3);
    if (top[i] > 0) columnTop[static_cast<std::size_t>(g0 + i * f.columnStep)] = static_cast<Byte>(top[i]);
  }
}

// Two groups of four cast columns from firstCast, sample by sample side by side.
void CastPair(const Frame& f, const StepTables& t, Long firstCast, ColumnTops columnTop) {
  alignas(16) std::uint32_t scratch[2][4][kScratchRows];
  Lanes g[2];
  StartLanes(f, t, firstCast, scratch[0], g[0]);
  StartLanes(f, t, firstCast + 4, scratch[1], g[1]);
  for (Integer k = t.firstHit; k < kSteps; ++k) {
    StepLanes(f, t, k, g[0]);
    StepLanes(f, t, k, g[1]);
  }
  FinishLanes(f, g[0], columnTop);
  FinishLanes(f, g[1], columnTop);
}

}  // namespace

Long CastPairsSimd128(const Frame& f, const StepTables& t, Long first, Long end, ColumnTops columnTop) {
  Long c = first;
  for (; c + 8 <= end; c += 8) CastPair(f, t, c, columnTop);
  return c;
}

HitRows RowsAtHitSimd128(Byte h, Single sight, const StepTables& t, std::size_t kk) {
  const LaneRows lr = RowsAtHit4(wasm_f32x4_splat(h), wasm_f32x4_splat(sight), wasm_f32x4_splat(0.0f), t, kk);
  return HitRows{wasm_i32x4_extract_lane(lr.rows, 0), wasm_f32x4_extract_lane(lr.sight, 0)};
}

}  // namespace dunmarrow::fast_cast

#endif
