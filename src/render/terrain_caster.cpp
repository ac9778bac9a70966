#include "render/terrain_caster.h"

#include <cmath>
#include <cstdlib>

#include "assets/water.h"
#include "base/arithmetic.h"

namespace dunmarrow {

std::size_t MapCell(Single x, Single y, Long mapSize) {
  const Long mask = mapSize - 1;
  const Long cx = RoundHalfEven(x) & mask;
  const Long cy = RoundHalfEven(y) & mask;
  return static_cast<std::size_t>(cy) * static_cast<std::size_t>(mapSize) + static_cast<std::size_t>(cx);
}

Single NightShade(Long g, Integer intStep, Long lngWidth, bool blnSpotlight) {
  double dblDistance = intStep;
  if (blnSpotlight) {
    const Long lngHalf = lngWidth / 2;
    dblDistance = static_cast<double>(std::abs(g - lngHalf)) / lngHalf * intStep;
  }
  return static_cast<Single>(1 - dblDistance / 128);
}

Byte NightHaze(Integer intStep) { return static_cast<Byte>(RoundHalfEven(intStep / 8.0)); }

void ShadeNight(Byte bytCell[3], Long g, Integer intStep, Long lngWidth, bool blnSpotlight) {
  const Single sngShade = NightShade(g, intStep, lngWidth, blnSpotlight);
  const Byte bytHaze = NightHaze(intStep);
  bytCell[0] = ShadeByte(bytCell[0], sngShade, bytHaze);
  bytCell[1] = ShadeByte(bytCell[1], sngShade, bytHaze);
  bytCell[2] = ShadeByte(bytCell[2], sngShade, 2.0 * bytHaze);
}

ColumnStep ColumnDirection(Long heading, Long g) {
  const double dblAngle = (static_cast<double>(heading) + g) / 360;
  return ColumnStep{static_cast<Single>(std::cos(dblAngle)), static_cast<Single>(std::sin(dblAngle))};
}

void CastTerrain(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop) {
  const Long lngWidth = form.bmiBuffer.bmiHeader.biWidth;
  const Long lngColumnStep = CastColumnStep(form);
  for (Long g = 0; g <= lngWidth - 1; g += lngColumnStep) CastTerrainColumn(form, buffer, columnTop, g);
}

void CastTerrainColumn(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, Long g) {
  // Every local carries its type prefix, like the fields of the state: lng Long, sng
  // Single, int Integer, byt Byte or a pointer into a Byte array, bln flag; dbl a
  // double-precision carry. g, the column, keeps its one-letter name.
  const Long lngWidth = form.bmiBuffer.bmiHeader.biWidth;
  const Long lngHeight = form.bmiBuffer.bmiHeader.biHeight;
  const Single sngRowStep = kRowStep;
  const Lighting lighting = LightingOf(form);
  const bool blnShade = lighting != Lighting::Day;
  const bool blnSpotlight = lighting == Lighting::Spotlight;
  const Byte* bytColour = form.bytColour.data();
  Byte* bytBuffer = buffer.data();

  Single sngRayX = form.sngCamX;
  Single sngRayY = form.sngCamY;
  const ColumnStep step = ColumnDirection(form.lngHeading, g);
  const Single sngStepX = step.x;
  const Single sngStepY = step.y;
  Single sngRayHeight = kEyeHeight;
  Single sngRowGap = 0;
  Long lngRow = 0;
  Single sngRaySlope = kFirstSlope;

  for (Integer intStep = 0; intStep <= kLastStep; ++intStep) {
    const Long lngCell = static_cast<Long>(MapCell(sngRayX, sngRayY, form.lngMapSize));
    // The cell's height of the moment: a water cell stands at its wave (assets/water.h).
    // This look-up and the row loop below are written again on purpose in each kind of
    // the fast path (render/terrain_caster_fast.cpp): the twin test holds those to these.
    const Single sngCellHeight = SeenHeight(form, static_cast<std::size_t>(lngCell));
    if (sngCellHeight > sngRayHeight) {
      Byte bytCell[3] = {bytColour[3 * lngCell], bytColour[3 * lngCell + 1], bytColour[3 * lngCell + 2]};
      if (blnShade) ShadeNight(bytCell, g, intStep, lngWidth, blnSpotlight);
      // The rows this cell covers; slope and height carried in double until the
      // sample's rows are done. The row bound is never reached by the constants (the
      // highest row any map can reach is kHighestRow) but keeps every write inside the buffer.
      double dblRaySlope = sngRaySlope;
      double dblRayHeight = sngRayHeight;
      do {
        Byte* bytPixel = bytBuffer + PixelIndex(lngWidth, g, lngRow);
        bytPixel[0] = bytCell[0];
        bytPixel[1] = bytCell[1];
        bytPixel[2] = bytCell[2];
        lngRow += 1;
        dblRaySlope += sngRowStep;
        dblRayHeight += sngRowGap;
      } while (!(dblRayHeight > sngCellHeight) && lngRow < lngHeight);
      sngRaySlope = static_cast<Single>(dblRaySlope);
      sngRayHeight = static_cast<Single>(dblRayHeight);
      columnTop[static_cast<std::size_t>(g)] = static_cast<Byte>(lngRow);
    }
    sngRayX = sngRayX + sngStepX;
    sngRayY = sngRayY + sngStepY;
    sngRayHeight = sngRayHeight + sngRaySlope;
    sngRowGap = sngRowGap + sngRowStep;
  }
}

}  // namespace dunmarrow
