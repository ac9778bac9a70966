// The terrain stage's fast path: the same bytes as CastTerrain (render/terrain_caster.h),
// the plain twin that states the rules, in a fraction of the time. It is chosen at run
// time: sixteen columns at a time with AVX-512 where the processor has it, eight with
// AVX2 where it has that, one column at a
// time with the x86-64 baseline (SSE2) elsewhere, four columns at a time in the
// WebAssembly build made with SIMD, and the plain twin itself on other processors and
// builds or for a frame outside the fast path's proven range (FastCastFits).
//
// Why the shortcuts give exactly the plain twin's bytes is argued where each is taken, in
// terrain_caster_fast.cpp and the kinds' own files. tests/fast_paths_test.cpp flies both
// side by side.
#pragma once

#include <array>
#include <span>

#include "base/frm_terrain.h"
#include "render/back_buffer.h"
#include "render/cast_rules.h"
#include "render/terrain_caster.h"

namespace dunmarrow {

// The ways the terrain can be cast. Plain is CastTerrain; Baseline (one column at a time),
// Avx2 (eight columns, x86-64), Avx512 (sixteen, x86-64) and Simd128 (four columns,
// WebAssembly SIMD) are the fast path's kinds; Best is the fastest this processor runs.
enum class CastKind : std::uint8_t { Plain, Baseline, Avx2, Avx512, Simd128, Best };

// Whether this build and processor run a kind (Plain and Best always).
bool CastKindAvailable(CastKind kind);
// The kind Best stands for here.
CastKind BestCastKind();

// The ray directions of one frame's columns, by column.
using ColumnSteps = std::array<ColumnStep, static_cast<std::size_t>(kViewWidth)>;

// Whether the fast path may draw this frame: a map side that is a power of two from 2 to
// kLargestMap with arrays that cover it, a 480-column buffer at least kFastRows high, a finite
// camera within 2^30 cells of the origin (so that every sample position converts to a
// Long without clamping), and water tables as CollectWaterCells makes them.
bool FastCastFits(const frmTerrain& form, std::span<const Byte> buffer);

// The one choice between the fast path and the plain twins: the kind a frame is drawn
// with when `asked` is asked for. Plain when asked for it, when this processor does not
// run the kind, or when FastCastFits says no; else the kind (Best resolved).
CastKind ChooseCastKind(const frmTerrain& form, std::span<const Byte> buffer, CastKind asked);

// Casts columns exactly as CastTerrain casts them, with the directions `steps` (those
// ColumnDirection gives for the frame's heading): the cast columns (the n-th is column
// n * bytColumnStep) go in blocks of kCastBlock, and share s of `shares` casts blocks s,
// s + shares, s + 2 shares and so on (share 0 of 1: all). Falls back to the plain rules
// when FastCastFits says no. Other blocks' columns are not touched, and no block writes
// a byte of another's (in half-column mode a group of eight pixels spans the odd columns
// between them, which it stores back as they were), so threads may cast the shares of
// one frame at once.
inline constexpr Long kCastGroup = 8;   // cast columns drawn at once
inline constexpr Long kCastBlock = 32;  // cast columns dealt to a share at once
void CastTerrainFast(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, const ColumnSteps& steps,
                     int share = 0, int shares = 1, CastKind kind = CastKind::Best);

// The rows a hit draws, as a kind of the fast path counts them without the plain loop: a
// cell of height h above the line of sight `sight` at step k (13 to 128) covers that row
// and every further row whose line of sight (sight plus a multiple of the step's row gap)
// it still reaches; and the line of sight after those rows, stored as a Single. Baseline:
// in double; Avx2 and Avx512: in eight or sixteen Single lanes (settled in double where
// they leave it open);
// Simd128: in double lanes, two at a time. Exposed for the test of its extreme cases.
// Best stands for BestCastKind(); a kind this build and processor do not run gives the
// Baseline result; a build with no fast path gives no rows for any kind.
struct HitRows {
  Long rows = 0;
  Single sight = 0;
};
HitRows FastHitRows(Byte h, Single sight, Integer k, CastKind kind);


}  // namespace dunmarrow
