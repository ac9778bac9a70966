// What the fast cast's dispatch (terrain_caster_fast.cpp) shares with its kinds (the
// eight-lane kind in terrain_caster_avx2.cpp, the sixteen-lane kind in
// terrain_caster_avx512.cpp, the four-lane WebAssembly kind in
// terrain_caster_simd128.cpp): the per-step tables, what one call shares between its
// columns, the height of a cell, and the rows of a hit settled in double. Only the fast
// cast's own files include it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/frm_terrain.h"
#include "render/cast_rules.h"
#include "render/terrain_caster_fast.h"

// The fast path runs on x86-64 (the one-column kind on SSE2, the eight-lane kind on AVX2)
// and in WebAssembly built with SIMD (the one-column kind and the four-lane kind). A
// WebAssembly build without SIMD, like any other, draws with the plain twins.
#if defined(__x86_64__) || defined(_M_X64)
#define DUNMARROW_FAST_CAST 1
#define DUNMARROW_FAST_CAST_X86 1
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#define DUNMARROW_FAST_CAST 1
#define DUNMARROW_FAST_CAST_SIMD128 1
#endif

namespace dunmarrow::fast_cast {

// Shortcuts 3 and 4: what every column shares, step by step.
struct StepTables {
  std::array<Single, kSteps> gap{};               // sngRowGap at step k
  std::array<double, kSteps> inverseGap{};        // 1 / gap, for the estimate of shortcut 5
  std::array<Single, kSteps> inverseGapSingle{};  // the same as Singles, for the lanes
  std::array<Single, kSteps> sight{};             // sngRayHeight at step k before any hit
  Single slope = 0;                               // sngRaySlope before any hit
  Integer firstHit = 0;                           // the first step whose line of sight lies below 255
  std::array<Single, kSteps> nightShade{};        // sngShade without the spotlight
  std::array<Byte, kSteps> haze{};                // bytHaze
  std::vector<Single> spotShade;                  // sngShade with the spotlight, at g * kSteps + k
  std::vector<Byte> nightBlueGreen;               // a blue or green byte b shaded at step k, at k * 256 + b
  std::vector<Byte> nightRed;                     // a red byte likewise
};

// The tables, built once by the plain twin's own functions.
const StepTables& Tables();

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
  alignas(32) std::array<std::int32_t, kWaterSlots> wave{};
  Lighting lighting = Lighting::Day;
  Long columnStep = 1;
  Single camX = 0;
  Single camY = 0;
  alignas(32) std::array<Single, kViewWidth> stepX{};  // by cast column
  alignas(32) std::array<Single, kViewWidth> stepY{};
};

#if defined(DUNMARROW_FAST_CAST)
// Shortcut 1: a sample position rounded half to even, |v| < 2^31 (cvtss2si; in
// WebAssembly f32.nearest, which rounds half to even, then an exact conversion).
inline Long RoundSample(Single v) {
#if defined(DUNMARROW_FAST_CAST_X86)
  return _mm_cvtss_si32(_mm_set_ss(v));
#else
  return static_cast<Long>(__builtin_rintf(v));
#endif
}
#endif

// The height of map cell n as the fast kinds read it, shortcut 7 taken. This look-up is
// written again on purpose beside SeenHeight (assets/water.h), which the plain twin calls:
// the twin test holds one to the other. (The eight-lane kind states it in its lanes.)
inline Long CellHeight(const Frame& f, Long n) {
  const Long h = f.height[n];
  if (h == 0 && f.waterSlot) return f.wave[static_cast<std::size_t>(f.waterSlot[n >> kWaterBlockShift])];
  return h;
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

#if defined(DUNMARROW_FAST_CAST)
// The eight-lane kind (terrain_caster_avx2.cpp): whether the processor runs it; the cast
// columns from `first` by pairs of groups of eight while a pair fits before `end`,
// returning the first column it left; and the rows of one hit as its lanes settle them.
bool HasAvx2();
Long CastPairsAvx2(const Frame& f, const StepTables& t, Long first, Long end, ColumnTops columnTop);
HitRows RowsAtHitAvx2(Byte h, Single sight, const StepTables& t, std::size_t kk);
// The rows of scratch columns (eight of them, from cast column firstCast, each up to its
// own top) into the buffer, as the eight-lane kind stores its groups; the sixteen-lane
// kind stores its halves so.
inline constexpr int kScratchRows = 192;  // rows 0 to kHighestRow, and the eight of a store from kMostRows
void CopyScratchOutAvx2(const Frame& f, Long firstCast, const std::uint32_t (*scratch)[kScratchRows],
                        const std::int32_t* top);
// The sixteen-lane kind (terrain_caster_avx512.cpp), likewise, by pairs of groups of
// sixteen.
bool HasAvx512();
Long CastPairsAvx512(const Frame& f, const StepTables& t, Long first, Long end, ColumnTops columnTop);
HitRows RowsAtHitAvx512(Byte h, Single sight, const StepTables& t, std::size_t kk);
#endif
#if defined(DUNMARROW_FAST_CAST_SIMD128)
// The four-lane kind (terrain_caster_simd128.cpp), likewise, by pairs of groups of four.
Long CastPairsSimd128(const Frame& f, const StepTables& t, Long first, Long end, ColumnTops columnTop);
HitRows RowsAtHitSimd128(Byte h, Single sight, const StepTables& t, std::size_t kk);
#endif

}  // namespace dunmarrow::fast_cast
