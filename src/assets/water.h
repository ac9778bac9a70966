// Animated water. Every map cell of height 0 in the height map is water; at start the
// viewer lists those cells with a phase that depends on their position and builds a
// small table of wave heights. While the water option is on, each pass rewrites the
// height of every water cell from the table, so the surface rises and falls in bands
// that travel toward row 0 (about 1.4 rows per pass on a 512 map). The terrain caster
// simply sees the changed heights.
#pragma once

#include "base/frm_terrain.h"

namespace dunmarrow {

// Load step: lists every cell of height 0, in ascending order of index, with its phase.
// The trailing entry of bytHeight belongs to no cell and is never listed. A map without
// water gives an empty list.
void CollectWaterCells(frmTerrain& form);

// The phase of cell i: Int(360 / lngMapSize * (i \ 512)), kept whole (never cut to a byte).
Long WaterPhase(Long cellIndex, Long mapSize);

// Load step: bytWave(i) = Int(Sin(i * 0.0174532925199433 * 18) * 10) + 10 for i = 0..360.
// The values repeat every 20 entries: 10 13 15 18 19 20 19 18 15 13 9 6 4 1 0 0 0 1 4 6.
void BuildWaveTable(frmTerrain& form);

// Step 5 of a pass: when blnWaves is on, every water cell gets
// bytWave((bytPhase + lngFrame) mod 360). Off, nothing changes: the waves stand frozen.
void WaterStep(frmTerrain& form);

}  // namespace dunmarrow
