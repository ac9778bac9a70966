// The facts of the terrain cast that the plain twin (render/terrain_caster.cpp) and every
// kind of the fast path (render/terrain_caster_fast.cpp and the kinds beside it) share:
// the constants of a column's ray, which columns a frame casts, how high the rows can
// reach, and the limits of the maps and water tables. Each is written here once; where
// one number follows from another a static assert below ties them.
#pragma once

#include "assets/pictures.h"
#include "assets/water.h"
#include "base/frm_terrain.h"
#include "render/back_buffer.h"

namespace dunmarrow {

// The constants of a column's ray.
inline constexpr Single kRowStep = 0.05f;  // sngRowStep: slope difference of two adjacent rows
inline constexpr Single kEyeHeight = 384;  // sngRayHeight at sample 0
inline constexpr Integer kLastStep = 128;  // samples 0 to 128
inline constexpr int kSteps = kLastStep + 1;
// The line of sight of row 0 falls this much per cell (row 200 looks level): sngRaySlope
// at sample 0, the row step times -200 computed in double and stored as a Single.
inline constexpr Single kFirstSlope = static_cast<Single>(static_cast<double>(kRowStep) * -200);

// Which columns a frame casts: every column, or with blnHalfColumns every second one from
// column 0. The n-th cast column is column n * CastColumnStep.
inline Long CastColumnStep(const frmTerrain& form) { return form.blnHalfColumns ? 2 : 1; }
// The number of columns a frame casts: 480, or 240 in half-column mode.
inline Long CastColumns(const frmTerrain& form) {
  const Long width = form.bmiBuffer.bmiHeader.biWidth;
  return form.blnHalfColumns ? (width + 1) / 2 : width;
}

// How high the rows reach. A column holds at most kMostRows rows (rows 0 to kHighestRow):
// a flat map of the highest height, 255, draws that many, and no map draws more.
// kFastRows is the least buffer height the fast path accepts: every row a column can hold
// and one more, which a hit's row bound may touch before it stops.
inline constexpr Long kHighestRow = 179;
inline constexpr Long kMostRows = kHighestRow + 1;
inline constexpr Long kFastRows = kMostRows + 1;

// The rows a flat map of height h draws in every column, by the plain rules of the cast
// (render/terrain_caster.h) with nothing but the arithmetic: the static asserts below hold
// kMostRows to it, and the tests hold the caster to the same counts.
constexpr Long RowsOverFlatMap(int h) {
  Single sight = kEyeHeight;
  Single slope = kFirstSlope;
  Single gap = 0;
  Long rows = 0;
  for (Integer k = 0; k <= kLastStep; ++k) {
    if (static_cast<Single>(h) > sight) {
      double rowSlope = slope;
      double rowSight = sight;
      do {
        rows += 1;
        rowSlope += kRowStep;
        rowSight += gap;
      } while (!(rowSight > h) && rows < kViewHeight);
      slope = static_cast<Single>(rowSlope);
      sight = static_cast<Single>(rowSight);
    }
    sight = sight + slope;
    gap = gap + kRowStep;
  }
  return rows;
}
static_assert(RowsOverFlatMap(255) == kMostRows, "the highest map draws rows 0 to kHighestRow");
static_assert(kFastRows <= kViewHeight, "the view holds every row a column can draw");

// The largest map side, the one the picture loader accepts (assets/pictures.h): the fast
// path's map indices (y << log2 side) + x and every sample position fit a Long.
inline constexpr Long kLargestMap = kMaxMapSide;
static_assert((kLargestMap & (kLargestMap - 1)) == 0, "the fast path shifts by log2 of the side");
static_assert(static_cast<std::int64_t>(kLargestMap) * kLargestMap * 3 < INT32_MAX,
              "a colour index of the largest map fits a Long lane");

}  // namespace dunmarrow
