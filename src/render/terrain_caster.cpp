#include "render/terrain_caster.h"

#include <cmath>
#include <cstdlib>

#include "shell/arithmetic.h"

namespace dunmarrow {

std::size_t MapCell(Single x, Single y, Long mapSize) {
  const Long mask = mapSize - 1;
  const Long cx = RoundHalfEven(x) & mask;
  const Long cy = RoundHalfEven(y) & mask;
  return static_cast<std::size_t>(cy) * static_cast<std::size_t>(mapSize) + static_cast<std::size_t>(cx);
}

void ShadeNight(Byte cell[3], Long g, Integer step, Long viewWidth, bool spotlight) {
  double e = step;
  if (spotlight) {
    const Long half = viewWidth / 2;
    e = static_cast<double>(std::abs(g - half)) / half * step;
  }
  const Single sngShade = static_cast<Single>(1 - e / 128);
  const Byte bytHaze = static_cast<Byte>(RoundHalfEven(step / 8.0));
  cell[0] = RoundHalfEvenToByte(cell[0] * static_cast<double>(sngShade) + bytHaze);
  cell[1] = RoundHalfEvenToByte(cell[1] * static_cast<double>(sngShade) + bytHaze);
  cell[2] = RoundHalfEvenToByte(cell[2] * static_cast<double>(sngShade) + 2.0 * bytHaze);
}

void CastTerrain(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop) {
  const Long width = form.bmiBuffer.bmiHeader.biWidth;
  const Long height = form.bmiBuffer.bmiHeader.biHeight;
  const Byte bytColumnStep = form.blnHalfColumns ? 2 : 1;
  const Single sngRowStep = 0.05f;
  const Byte* heights = form.bytHeight.data();
  const Byte* colours = form.bytColour.data();

  for (Long g = 0; g <= width - 1; g += bytColumnStep) {
    Single sngRayX = form.sngCamX;
    Single sngRayY = form.sngCamY;
    const double angle = (static_cast<double>(form.lngHeading) + g) / 360;
    const Single sngStepX = static_cast<Single>(std::cos(angle));
    const Single sngStepY = static_cast<Single>(std::sin(angle));
    Single sngRayHeight = 384;
    Single sngRowGap = 0;
    Long lngRow = 0;
    Single sngRaySlope = static_cast<Single>(static_cast<double>(sngRowStep) * -200);

    for (Integer intStep = 0; intStep <= 128; ++intStep) {
      const std::size_t n = MapCell(sngRayX, sngRayY, form.lngMapSize);
      const Single sngCellHeight = heights[n];
      if (sngCellHeight > sngRayHeight) {
        Byte bytCell[3] = {colours[3 * n], colours[3 * n + 1], colours[3 * n + 2]};
        if (form.blnNight) ShadeNight(bytCell, g, intStep, width, form.blnSpotlight);
        // The rows this cell covers; slope and height carried in double until the
        // sample's rows are done. The row bound is never reached by the constants (the
        // highest row any map can reach is 179) but keeps every write inside the buffer.
        double slope = sngRaySlope;
        double rayHeight = sngRayHeight;
        do {
          Byte* pixel = buffer.data() + PixelIndex(width, g, lngRow);
          pixel[0] = bytCell[0];
          pixel[1] = bytCell[1];
          pixel[2] = bytCell[2];
          lngRow += 1;
          slope += sngRowStep;
          rayHeight += sngRowGap;
        } while (!(rayHeight > sngCellHeight) && lngRow < height);
        sngRaySlope = static_cast<Single>(slope);
        sngRayHeight = static_cast<Single>(rayHeight);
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
