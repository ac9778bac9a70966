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

void ShadeNight(Byte bytCell[3], Long g, Integer intStep, Long lngWidth, bool blnSpotlight) {
  double dblDistance = intStep;
  if (blnSpotlight) {
    const Long lngHalf = lngWidth / 2;
    dblDistance = static_cast<double>(std::abs(g - lngHalf)) / lngHalf * intStep;
  }
  const Single sngShade = static_cast<Single>(1 - dblDistance / 128);
  const Byte bytHaze = static_cast<Byte>(RoundHalfEven(intStep / 8.0));
  bytCell[0] = RoundHalfEvenToByte(bytCell[0] * static_cast<double>(sngShade) + bytHaze);
  bytCell[1] = RoundHalfEvenToByte(bytCell[1] * static_cast<double>(sngShade) + bytHaze);
  bytCell[2] = RoundHalfEvenToByte(bytCell[2] * static_cast<double>(sngShade) + 2.0 * bytHaze);
}

void CastTerrain(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop) {
  // Every local carries its type prefix, like the fields of the state: lng Long, sng
  // Single, int Integer, byt Byte or a pointer into a Byte array, bln flag; dbl a
  // double-precision carry. g, the column, keeps its one-letter name.
  const Long lngWidth = form.bmiBuffer.bmiHeader.biWidth;
  const Long lngHeight = form.bmiBuffer.bmiHeader.biHeight;
  const Byte bytColumnStep = form.blnHalfColumns ? 2 : 1;
  const Single sngRowStep = 0.05f;
  const Lighting lighting = LightingOf(form);
  const bool blnShade = lighting != Lighting::Day;
  const bool blnSpotlight = lighting == Lighting::Spotlight;
  const Byte* bytColour = form.bytColour.data();
  Byte* bytBuffer = buffer.data();

  for (Long g = 0; g <= lngWidth - 1; g += bytColumnStep) {
    Single sngRayX = form.sngCamX;
    Single sngRayY = form.sngCamY;
    const double dblAngle = (static_cast<double>(form.lngHeading) + g) / 360;
    const Single sngStepX = static_cast<Single>(std::cos(dblAngle));
    const Single sngStepY = static_cast<Single>(std::sin(dblAngle));
    Single sngRayHeight = 384;
    Single sngRowGap = 0;
    Long lngRow = 0;
    Single sngRaySlope = static_cast<Single>(static_cast<double>(sngRowStep) * -200);

    for (Integer intStep = 0; intStep <= 128; ++intStep) {
      const Long lngCell = static_cast<Long>(MapCell(sngRayX, sngRayY, form.lngMapSize));
      // The cell's height of the moment: a water cell stands at its wave (assets/water.h).
      const Single sngCellHeight = SeenHeight(form, static_cast<std::size_t>(lngCell));
      if (sngCellHeight > sngRayHeight) {
        Byte bytCell[3] = {bytColour[3 * lngCell], bytColour[3 * lngCell + 1], bytColour[3 * lngCell + 2]};
        if (blnShade) ShadeNight(bytCell, g, intStep, lngWidth, blnSpotlight);
        // The rows this cell covers; slope and height carried in double until the
        // sample's rows are done. The row bound is never reached by the constants (the
        // highest row any map can reach is 179) but keeps every write inside the buffer.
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
}

}  // namespace dunmarrow
