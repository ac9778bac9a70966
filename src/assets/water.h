// Animated water. Every map cell of height 0 in the height map is water; at start the
// viewer lists those cells with a phase that depends on their position and builds a
// small table of wave heights. While the water option is on, each pass moves the surface
// on, so it rises and falls in bands that travel toward row 0 (about 1.4 rows per pass on
// a 512 map).
//
// How the work is scheduled: a water cell's height at a pass is
// bytWave[(phase + frame of the last water step) % 360], and the phase depends on the
// cell's block of 512 cells alone (index / 512, in whole numbers). So the water step does not rewrite the
// cells: it rewrites bytWaterNow, the 360 heights of the phases modulo 360, and the
// terrain caster asks SeenHeight for the height of each cell it samples, which for a
// water cell is bytWaterNow at its block's slot. A pass costs 360 stores whatever the
// map's size and however much of it is water; a cell costs something only when a ray
// looks at it. bytHeight keeps the picture's heights (0 at every water cell).
//
// Before the first water step every entry of bytWaterNow is 0, the picture's height.
// With the option off the step does nothing: the waves stand frozen where the last step
// left them, and resume from the frame of the pass that turns them on again.
#pragma once

#include <cstddef>

#include "base/arithmetic.h"
#include "base/frm_terrain.h"

namespace dunmarrow {

inline constexpr Long kWaterSlots = 360;
inline constexpr int kWaterBlockShift = 9;  // a phase is shared by the 512 cells of a block

// In Load: lists every cell of height 0, in ascending order of index, with its phase,
// and the phase slot of every block of 512 cells (intWaterSlot); the waves start at the
// picture's height 0 (bytWaterNow). The trailing entry of bytHeight belongs to no cell
// and is never listed. A map without water gives an empty list.
void CollectWaterCells(frmTerrain& form);

// The phase of cell i: IntFloor(360.0 / lngMapSize * TruncDiv(i, 512)), the quotient and
// the product in double precision; kept whole (never cut to a byte).
Long WaterPhase(Long cellIndex, Long mapSize);

// In Load: bytWave[i] = IntFloor(std::sin(i * kDegree * 18) * 10) + 10 for i = 0 to 360.
// The values repeat every 20 entries: 10 13 15 18 19 20 19 18 15 13 9 6 4 1 0 0 0 1 4 6.
void BuildWaveTable(frmTerrain& form);

// The water step of each pass: when blnWaves is on, the water cells of phase p take the
// height bytWave[(p + lngFrame) % 360], for every p: bytWaterNow[s] = bytWave[(s +
// lngFrame) % 360], the remainder floored (FlooredMod). Off, nothing changes: the waves stand frozen.
void WaterStep(frmTerrain& form);

// The height of map cell n as the terrain caster sees it now: bytHeight[n] for land, the
// wave of its phase for water.
inline Byte SeenHeight(const frmTerrain& form, std::size_t n) {
  const Byte h = form.bytHeight[n];
  if (h != 0 || form.intWaterSlot.empty()) return h;
  return form.bytWaterNow[static_cast<std::size_t>(form.intWaterSlot[n >> kWaterBlockShift])];
}

}  // namespace dunmarrow
