// The water cells, their phases, the wave table and the per-pass step.
#include <gtest/gtest.h>

#include "assets/water.h"
#include "fixtures/memory_world.h"

namespace dunmarrow {
namespace {

using testing::MemoryWorld;

TEST(Water, WaveTableRepeatsItsTwentyValues) {
  frmTerrain f;
  BuildWaveTable(f);
  const std::vector<Byte> pattern = {10, 13, 15, 18, 19, 20, 19, 18, 15, 13, 9, 6, 4, 1, 0, 0, 0, 1, 4, 6};
  ASSERT_EQ(f.bytWave.size(), 361u);
  for (std::size_t i = 0; i < 360; ++i) ASSERT_EQ(f.bytWave[i], pattern[i % 20]) << i;
  EXPECT_EQ(f.bytWave[360], 10);
}

TEST(Water, PhasesFollowTheCellIndex) {
  struct Case {
    Long mapSize;
    Long index;
    Long phase;
  };
  for (const Case c : {Case{512, 0, 0},
                       {512, 1 * 512 + 7, 0},
                       {512, 2 * 512, 1},
                       {512, 100 * 512 + 3, 70},
                       {512, 364 * 512, 255},
                       {512, 365 * 512, 256},  // kept whole, never cut to its low byte
                       {512, 511 * 512 + 511, 359},
                       {256, 511, 0},
                       {256, 1000, 1},
                       {256, 65535, 178},
                       {1024, 3 * 1024 + 600, 2},
                       {1024, 3 * 1024 + 100, 2}}) {
    EXPECT_EQ(WaterPhase(c.index, c.mapSize), c.phase) << c.mapSize << " " << c.index;
  }
  // On a 1024 map i \ 512 is 2y, plus 1 in the right half of the row.
  EXPECT_EQ(WaterPhase(3 * 1024 + 600, 1024), (360 * 7) / 1024);
}

TEST(Water, TheStepAnimatesOnlyTheCellsThatWereWater) {
  MemoryWorld w(16, 5);
  w.SetCell(3, 0, 0);  // one water cell, phase 0, beside land of 5
  w.SetCell(4, 0, 1);  // height 1 is land
  CollectWaterCells(w.form());
  ASSERT_EQ(w.form().udtWater.size(), 1u);
  EXPECT_EQ(w.form().udtWater[0].lngIndex, 3);
  struct Case {
    Long frame;
    Byte height;
  };
  for (const Case c : {Case{1, 13},
                       {5, 20},
                       {10, 9},
                       {15, 0},
                       {20, 10},
                       {359, 6},
                       {360, 10},
                       {2147483647, w.form().bytWave[2147483647 % 360]}}) {
    w.form().lngFrame = c.frame;
    WaterStep(w.form());
    EXPECT_EQ(SeenHeight(w.form(), 3), c.height) << "frame " << c.frame;
    EXPECT_EQ(SeenHeight(w.form(), 4), 1);
    EXPECT_EQ(w.form().bytHeight[3], 0) << "the picture's height is kept";
  }
  // Off, the wave stands frozen at its last height.
  w.form().lngFrame = 5;
  WaterStep(w.form());
  w.form().blnWaves = false;
  for (Long frame = 6; frame < 30; ++frame) {
    w.form().lngFrame = frame;
    WaterStep(w.form());
  }
  EXPECT_EQ(SeenHeight(w.form(), 3), 20);
}

TEST(Water, EveryWaterCellStandsAtTheWaveOfItsOwnPhase) {
  // A 1024 map that is all water: phases from 0 to 719, with blocks of 512 cells sharing
  // one, seen over frames on both sides of a turn of the table and while frozen.
  MemoryWorld w(1024, 0);
  const std::vector<std::size_t> cells = {0, 511, 512, 1023, 1024 * 300 + 17, 1024 * 511 + 600, 1024 * 1024 - 1};
  ASSERT_EQ(WaterPhase(1024 * 1024 - 1, 1024), 719);
  for (std::size_t i : cells)
    EXPECT_EQ(SeenHeight(w.form(), i), 0) << "the picture's 0 before the first step, cell " << i;
  for (const Long frame : {1, 7, 359, 360, 361, 1000, 2147483647}) {
    w.form().lngFrame = frame;
    WaterStep(w.form());
    for (std::size_t i : cells) {
      const std::int64_t slot = (static_cast<std::int64_t>(WaterPhase(static_cast<Long>(i), 1024)) + frame) % 360;
      ASSERT_EQ(SeenHeight(w.form(), i), w.form().bytWave[static_cast<std::size_t>(slot)])
          << "cell " << i << " frame " << frame;
    }
  }
  const Byte frozen = SeenHeight(w.form(), cells[4]);
  w.form().blnWaves = false;
  w.form().lngFrame = 5;
  WaterStep(w.form());
  EXPECT_EQ(SeenHeight(w.form(), cells[4]), frozen);
}

TEST(Water, AMapWithoutWaterHasAnEmptyListAndTheTrailingEntryIsNeverWater) {
  MemoryWorld w(16, 9);
  EXPECT_TRUE(w.form().udtWater.empty());
  EXPECT_EQ(w.form().bytHeight.back(), 0);
  w.form().lngFrame = 1;
  WaterStep(w.form());
  EXPECT_EQ(w.form().bytHeight.back(), 0);
  for (std::size_t i = 0; i + 1 < w.form().bytHeight.size(); ++i) ASSERT_EQ(SeenHeight(w.form(), i), 9);
}

}  // namespace
}  // namespace dunmarrow
