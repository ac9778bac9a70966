// The water cells, their phases, the wave table and the per-pass step.
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <map>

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
                       // On a 1024 map a row holds two blocks of 512 cells: row 3's
                       // right half is block 7, its left half block 6.
                       {1024, 3 * 1024 + 600, 2},
                       {1024, 3 * 1024 + 100, 2},
                       {1024, 1024 * 1024 - 1, 719}}) {
    EXPECT_EQ(WaterPhase(c.index, c.mapSize), c.phase) << c.mapSize << " " << c.index;
  }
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
                       {2147483647, 18}}) {  // 2147483647 leaves 127 over whole turns of 360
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
  struct Cell {
    std::size_t index;
    Long phase;
  };
  const Cell cells[] = {
      {0, 0}, {511, 0}, {512, 0}, {1023, 0}, {1024 * 300 + 17, 210}, {1024 * 511 + 600, 359}, {1024 * 1024 - 1, 719}};
  const Long frames[] = {1, 7, 359, 360, 361, 1000, 2147483647};
  // The height the cells of each phase stand at in each of those frames: the wave table's
  // entry (phase + frame) % 360.
  const std::map<Long, std::array<Byte, std::size(frames)>> heights = {
      {0, {13, 18, 6, 10, 13, 10, 18}},
      {210, {6, 1, 13, 9, 6, 9, 1}},
      {359, {10, 19, 4, 6, 10, 6, 19}},
      {719, {10, 19, 4, 6, 10, 6, 19}},
  };
  for (const Cell& c : cells) {
    ASSERT_EQ(WaterPhase(static_cast<Long>(c.index), 1024), c.phase) << "cell " << c.index;
    EXPECT_EQ(SeenHeight(w.form(), c.index), 0) << "the picture's 0 before the first step, cell " << c.index;
  }
  for (std::size_t f = 0; f < std::size(frames); ++f) {
    w.form().lngFrame = frames[f];
    WaterStep(w.form());
    for (const Cell& c : cells) {
      ASSERT_EQ(SeenHeight(w.form(), c.index), heights.at(c.phase)[f]) << "cell " << c.index << " frame " << frames[f];
    }
  }
  const Byte frozen = SeenHeight(w.form(), cells[4].index);
  w.form().blnWaves = false;
  w.form().lngFrame = 5;
  WaterStep(w.form());
  EXPECT_EQ(SeenHeight(w.form(), cells[4].index), frozen);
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
