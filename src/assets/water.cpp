#include "assets/water.h"

#include <algorithm>
#include <cmath>

namespace dunmarrow {

Long WaterPhase(Long cellIndex, Long mapSize) {
  // TruncDiv(i, 512) divides by the fixed number 512, not by the map side; the quotient
  // and the product are taken in double precision and rounded down.
  const double perRow = 360.0 / static_cast<double>(mapSize);
  return static_cast<Long>(IntFloor(perRow * static_cast<double>(TruncDiv(cellIndex, 512))));
}

void CollectWaterCells(frmTerrain& form) {
  form.udtWater.clear();
  const std::size_t cells = form.bytHeight.empty() ? 0 : form.bytHeight.size() - 1;
  // Counted first, so that the array is made once at its size (a map of water alone has
  // 67 million cells of 8 bytes; grown by doubling, it would be copied over and over).
  form.udtWater.reserve(static_cast<std::size_t>(
      std::count(form.bytHeight.begin(), form.bytHeight.begin() + static_cast<std::ptrdiff_t>(cells), Byte{0})));
  for (std::size_t i = 0; i < cells; ++i) {
    if (form.bytHeight[i] == 0) {
      const Long index = static_cast<Long>(i);
      form.udtWater.push_back(WaterCell{index, WaterPhase(index, form.lngMapSize)});
    }
  }
  // One slot per block of 512 cells, the trailing entry's block included, and one more,
  // so that a four-byte read at the last block's slot stays inside the table.
  const std::size_t blocks = (cells >> kWaterBlockShift) + 1;
  form.intWaterSlot.assign(blocks + 1, 0);
  for (std::size_t b = 0; b < blocks; ++b) {
    const Long first = static_cast<Long>(b << kWaterBlockShift);
    form.intWaterSlot[b] = static_cast<Integer>(FlooredMod(WaterPhase(first, form.lngMapSize), kWaterSlots));
  }
  form.bytWaterNow.assign(static_cast<std::size_t>(kWaterSlots), 0);
}

void BuildWaveTable(frmTerrain& form) {
  form.bytWave.assign(361, 0);
  for (int i = 0; i <= 360; ++i) {
    const double angle = i * kDegree * 18;
    form.bytWave[static_cast<std::size_t>(i)] = static_cast<Byte>(IntFloor(std::sin(angle) * 10) + 10);
  }
}

void WaterStep(frmTerrain& form) {
  if (!form.blnWaves || form.bytWave.size() < static_cast<std::size_t>(kWaterSlots)) return;
  form.bytWaterNow.resize(static_cast<std::size_t>(kWaterSlots));
  // The sum is taken in 64 bits and reduced by a floored remainder, so it stays in 0..359
  // for every frame number and slot. A phase p and its slot p % 360 give the same entry.
  for (Long s = 0; s < kWaterSlots; ++s) {
    const Long entry = FlooredMod(static_cast<std::int64_t>(s) + form.lngFrame, kWaterSlots);
    form.bytWaterNow[static_cast<std::size_t>(s)] = form.bytWave[static_cast<std::size_t>(entry)];
  }
}

}  // namespace dunmarrow
