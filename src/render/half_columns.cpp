#include "render/half_columns.h"

#include "base/arithmetic.h"

namespace dunmarrow {

void BuildMeanTable(frmTerrain& form) {
  form.bytAverage.assign(256 * 256, 0);
  for (int a = 0; a <= 255; ++a) {
    for (int b = 0; b <= 255; ++b) {
      form.bytAverage[static_cast<std::size_t>(a) * 256 + static_cast<std::size_t>(b)] =
          static_cast<Byte>(RoundHalfEven(a / 2.0 + b / 2.0));
    }
  }
}

void FillHalfColumns(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop) {
  const Long width = form.bmiBuffer.bmiHeader.biWidth;
  for (Long c = 1; c <= width - 2; c += 2) FillHalfColumn(form, buffer, columnTop, c, 0);
  if (width % 2 == 0) FillHalfColumn(form, buffer, columnTop, width - 1, 0);
}

void FillHalfColumn(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop, Long c, Long firstRow) {
  const Long width = form.bmiBuffer.bmiHeader.biWidth;
  Byte* bytes = buffer.data();
  // Column 479 has no right neighbour: its left neighbour serves as both.
  const Long right = c + 1 < width ? c + 1 : c - 1;
  const Long n = columnTop[static_cast<std::size_t>(c - 1)];
  for (Long r = firstRow; r <= n; ++r) {
    Byte* pixel = bytes + PixelIndex(width, c, r);
    const Byte* left = bytes + PixelIndex(width, c - 1, r);
    const Byte* other = bytes + PixelIndex(width, right, r);
    for (int k = 0; k < 3; ++k) pixel[k] = Mean(form, left[k], other[k]);
  }
}

}  // namespace dunmarrow
