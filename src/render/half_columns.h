// Half-column mode: the caster casts only the even columns and this stage fills each odd
// column with the per-byte rounded mean of its two neighbours, looked up in bytAverage.
#pragma once

#include <span>

#include "base/frm_terrain.h"
#include "render/back_buffer.h"
#include "render/terrain_caster_fast.h"

namespace dunmarrow {

// In Load: bytAverage[a * 256 + b] = RoundHalfEven(a / 2.0 + b / 2.0), for a and b from
// 0 to 255. Symmetric; (0, 1) -> 0, (1, 2) -> 2, (0, 255) -> 128.
inline constexpr std::size_t kMeanTableSize = 256 * 256;
void BuildMeanTable(frmTerrain& form);

inline Byte Mean(const frmTerrain& form, Byte a, Byte b) {
  return form.bytAverage[static_cast<std::size_t>(a) * 256 + b];
}

// Fills odd columns 1 to 477 from row 0 up to and including row n, n being the row count
// of the LEFT neighbour; the right neighbour's count is never consulted, and rows above n
// keep the sky. The last column, 479, which has no right neighbour, gets rows 0 to n of
// column 478 (the mean of a pixel with itself), so no stale column remains at the edge.
void FillHalfColumns(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop);
// One odd column c of that fill, from row `firstRow` up (rows below it are left as they are).
void FillHalfColumn(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, Long c, Long firstRow);

// FillHalfColumns with whole rows of sixteen bytes at a time where the fast cast runs
// (ChooseCastKind, render/terrain_caster_fast.h): the same bytes. The means of the rows
// every odd column fills are computed, not looked up; they equal bytAverage entry for
// entry.
void FillHalfColumnsFast(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop,
                         CastKind kind = CastKind::Best);

}  // namespace dunmarrow
