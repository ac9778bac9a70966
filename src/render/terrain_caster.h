// The terrain stage: the landscape cast into the back buffer one screen column at a time.
//
// How a column is cast, in the order the code runs:
//   1. The ray starts at the camera (sngCamX, sngCamY), 384 height units up, and walks
//      along the column's angle (lngHeading + g) / 360 radians, one cell per sample, for
//      129 samples (0 to 128). There is no early end.
//   2. Each row r of the column (from the bottom) has a line of sight that falls
//      10 - 0.05 r height units per cell: row 0 looks steeply down, row 200 level.
//      sngRayHeight is the line of sight of the current row at the current sample.
//   3. At each sample the cell under the ray is read, its coordinates rounded half to
//      even and wrapped by a mask with lngMapSize - 1 (the map repeats endlessly).
//   4. If the cell rises strictly above the current row's line of sight, it colours that
//      row and every further row whose line of sight it still reaches (equal counts).
//      Rows are filled strictly upward, so each pixel is written at most once, and
//      bytColumnTop[g] records how many rows the column holds so far.
//   5. Rows the terrain never reaches keep the sky.
// In night and spotlight lighting (LightingOf) each hit's colour is darkened and hazed by
// its distance; with the spotlight the darkening fades toward the middle column.
//
// Precision: every Single is stored as a 32-bit float after each step, except that within
// the rows drawn at one sample the slope and height are carried in double and stored when
// that sample's rows are done. Which of two rows gets a cell when a line of sight meets a
// height exactly follows from that arithmetic: a flat map of height 0 draws rows 0 to 140.
// The constants, and how high the rows can reach, are in render/cast_rules.h.
#pragma once

#include <span>

#include "base/arithmetic.h"
#include "base/frm_terrain.h"
#include "render/back_buffer.h"
#include "render/cast_rules.h"

namespace dunmarrow {

// Casts every column (every second column from 0 when blnHalfColumns is on) into
// `buffer`, and records the row count of each cast column in `columnTop`, which the caller
// has zeroed; columns not cast keep 0. This is the plain statement of the rules, one
// column and one sample at a time; render/terrain_caster_fast.h draws the same bytes
// faster and is tested against it.
void CastTerrain(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop);
// One column g of that cast.
void CastTerrainColumn(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, Long g);

// The advance per sample of column g's ray: the cosine and sine of the angle
// (lngHeading + g) / 360 radians, computed in double and stored as singles.
struct ColumnStep {
  Single x = 0;
  Single y = 0;
};
ColumnStep ColumnDirection(Long heading, Long g);

// The map cell under a sample position: each coordinate rounded half to even (2.5 -> 2,
// 3.5 -> 4) and wrapped by the mask lngMapSize - 1 (-1 -> lngMapSize - 1). Returns the
// cell's index y * lngMapSize + x.
std::size_t MapCell(Single x, Single y, Long mapSize);

// The night shading of one cell colour (blue, green, red) seen `intStep` samples from the
// camera in column `g`: each byte times 1 - E / 128, plus a haze of intStep / 8 (twice for
// red), E being the distance, or with the spotlight the distance scaled by how far the
// column lies from the middle. Results above 255 (possible only with the spotlight near
// the middle) saturate at 255.
void ShadeNight(Byte bytCell[3], Long g, Integer intStep, Long lngWidth, bool blnSpotlight);

// The two terms of the night shading: sngShade = 1 - E / 128 (E as above) and the haze
// intStep / 8 rounded half to even; and one shaded byte, b * sngShade + haze rounded half
// to even and kept within 0..255 (the red byte takes twice the haze).
Single NightShade(Long g, Integer intStep, Long lngWidth, bool blnSpotlight);
Byte NightHaze(Integer intStep);
inline Byte ShadeByte(Byte b, Single sngShade, double dblHaze) {
  return RoundHalfEvenToByte(b * static_cast<double>(sngShade) + dblHaze);
}

}  // namespace dunmarrow
