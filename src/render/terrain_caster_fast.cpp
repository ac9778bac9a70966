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
//  6. Eight columns at once: see terrain_caster_avx2.cpp (and sixteen at once,
//     terrain_caster_avx512.cpp).
//  7. Water. A cell of height 0 stands at bytWaterNow of its block's slot (SeenHeight);
//     when every slot stands at 0 (before the first water step) that is the picture's 0,
//     and the look-up is left out.
//
// The rows of a hit and the water's look-up are written twice on purpose: once in the
// plain twin (CastTerrainColumn), which states the rules, and once on the fast side,
// which takes the shortcuts (the one-column kind here, CellHeight in fast_cast_parts.h,
// and each lane kind in its own file, in its lanes); tests/fast_paths_test.cpp holds one
// to the other.
#include "render/terrain_caster_fast.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/fast_cast_parts.h"

namespace dunmarrow {

bool FastCastFits(const frmTerrain& form, std::span<const Byte> buffer) {
  const Long m = form.lngMapSize;
  if (m < 2 || m > kLargestMap || (m & (m - 1)) != 0) return false;
  const std::size_t cells = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
  if (form.bytHeight.size() < cells + 1 || form.bytColour.size() < 3 * cells + 1) return false;
  const auto& h = form.bmiBuffer.bmiHeader;
  if (h.biWidth != kViewWidth || h.biHeight < kFastRows) return false;
  if (!BufferFits(form, buffer)) return false;
  constexpr float kBound = 1073741824.0f;  // 2^30
  if (!(std::fabs(form.sngCamX) <= kBound) || !(std::fabs(form.sngCamY) <= kBound)) return false;
  if (!form.intWaterSlot.empty() && (form.intWaterSlot.size() < (cells >> kWaterBlockShift) + 2 ||
                                     form.bytWaterNow.size() < static_cast<std::size_t>(kWaterSlots))) {
    return false;
  }
  return true;
}

CastKind ChooseCastKind(const frmTerrain& form, std::span<const Byte> buffer, CastKind asked) {
  const CastKind kind = asked == CastKind::Best ? BestCastKind() : asked;
  if (kind == CastKind::Plain || !CastKindAvailable(kind) || !FastCastFits(form, buffer)) return CastKind::Plain;
  return kind;
}

#if defined(DUNMARROW_FAST_CAST)

namespace fast_cast {

StepTables BuildTables() {
  StepTables t;
  Single gap = 0;
  Single sight = kEyeHeight;
  t.slope = kFirstSlope;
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

}  // namespace fast_cast

namespace {

using fast_cast::Frame;
using fast_cast::StepTables;

void PrepareFrame(const frmTerrain& form, std::span<Byte> buffer, const ColumnSteps& steps, Frame& f) {
  f.height = form.bytHeight.data();
  f.colour = form.bytColour.data();
  f.pixels = buffer.data();
  f.rowBytes = RowBytes(form);
  f.rows = form.bmiBuffer.bmiHeader.biHeight;
  f.mask = form.lngMapSize - 1;
  while ((Long{1} << f.shift) < form.lngMapSize) ++f.shift;
  f.cells = form.lngMapSize * form.lngMapSize;
  f.lighting = LightingOf(form);
  f.columnStep = CastColumnStep(form);
  f.camX = form.sngCamX;
  f.camY = form.sngCamY;
  bool anyWave = false;
  if (!form.intWaterSlot.empty()) {
    for (std::size_t s = 0; s < f.wave.size(); ++s) {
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
    const Long x = fast_cast::RoundSample(rayX) & f.mask;
    const Long y = fast_cast::RoundSample(rayY) & f.mask;
    const Long n = (y << f.shift) + x;
    const Long h = fast_cast::CellHeight(f, n);
    if (static_cast<Single>(h) > sight) {
      // One column at a time the plain twin's row loop is as quick as the closed form
      // (a hit covers two rows on average): the same additions in double, the loop of
      // CastTerrainColumn written again on purpose, so that the twin test checks it.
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

}  // namespace

bool CastKindAvailable(CastKind kind) {
  switch (kind) {
    case CastKind::Avx2:
#if defined(DUNMARROW_FAST_CAST_X86)
      return fast_cast::HasAvx2();
#else
      return false;
#endif
    case CastKind::Avx512:
#if defined(DUNMARROW_FAST_CAST_X86)
      return fast_cast::HasAvx512();
#else
      return false;
#endif
    case CastKind::Simd128:
#if defined(DUNMARROW_FAST_CAST_SIMD128)
      return true;
#else
      return false;
#endif
    default:
      return true;
  }
}

HitRows FastHitRows(Byte h, Single sight, Integer k, CastKind kind) {
  const StepTables& t = fast_cast::Tables();
  const std::size_t kk = static_cast<std::size_t>(k);
  if (kind == CastKind::Best) kind = BestCastKind();
#if defined(DUNMARROW_FAST_CAST_X86)
  if (kind == CastKind::Avx2 && fast_cast::HasAvx2()) return fast_cast::RowsAtHitAvx2(h, sight, t, kk);
  if (kind == CastKind::Avx512 && fast_cast::HasAvx512()) return fast_cast::RowsAtHitAvx512(h, sight, t, kk);
#endif
#if defined(DUNMARROW_FAST_CAST_SIMD128)
  if (kind == CastKind::Simd128) return fast_cast::RowsAtHitSimd128(h, sight, t, kk);
#endif
  return fast_cast::RowsAtHitInDouble(h, sight, t, kk);
}

CastKind BestCastKind() {
#if defined(DUNMARROW_FAST_CAST_X86)
  if (fast_cast::HasAvx512()) return CastKind::Avx512;
  return fast_cast::HasAvx2() ? CastKind::Avx2 : CastKind::Baseline;
#else
  return CastKind::Simd128;
#endif
}

#else  // no fast path on this processor: the plain twins

bool CastKindAvailable(CastKind kind) { return kind == CastKind::Plain || kind == CastKind::Best; }
HitRows FastHitRows(Byte, Single, Integer, CastKind) { return {}; }
CastKind BestCastKind() { return CastKind::Plain; }

#endif

void CastTerrainFast(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop,
                     [[maybe_unused]] const ColumnSteps& steps, int share, int shares, CastKind kind) {
  const Long casts = CastColumns(form);
  kind = ChooseCastKind(form, buffer, kind);
#if defined(DUNMARROW_FAST_CAST)
  const StepTables& t = fast_cast::Tables();
  Frame f;
  if (kind != CastKind::Plain) PrepareFrame(form, buffer, steps, f);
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
    if (kind != CastKind::Plain) {
#if defined(DUNMARROW_FAST_CAST_X86)
      // Sixteen-lane pairs take 32 columns, a whole block, but the last block of a
      // half-column frame holds 16: the eight-lane kind casts those.
      if (kind == CastKind::Avx512) c = fast_cast::CastPairsAvx512(f, t, c, blockEnd, columnTop);
      if (kind == CastKind::Avx2 || kind == CastKind::Avx512) c = fast_cast::CastPairsAvx2(f, t, c, blockEnd, columnTop);
#endif
#if defined(DUNMARROW_FAST_CAST_SIMD128)
      if (kind == CastKind::Simd128) c = fast_cast::CastPairsSimd128(f, t, c, blockEnd, columnTop);
#endif
      for (; c < blockEnd; ++c) CastColumnBaseline(f, t, c, columnTop);
      continue;
    }
#endif
    for (; c < blockEnd; ++c) CastTerrainColumn(form, buffer, columnTop, c * CastColumnStep(form));
  }
}

}  // namespace dunmarrow
