// The option buttons with their lamps, and the frame-rate meter.
#include <gtest/gtest.h>

#include "base/window_layout.h"
#include "fixtures/memory_world.h"
#include "instruments/fps_meter.h"
#include "instruments/option_buttons.h"

namespace dunmarrow {
namespace {

using testing::MemoryWorld;

constexpr Rgb On = kLampOn;
constexpr Rgb Off = kLampOff;

// Each click sequence runs on a fresh world, so a row's result depends on its own clicks alone.
// Button 0 clears night and spotlight, 1 selects night without the spotlight, 2 flips the
// spotlight and brings night with it, and 3 and 4 flip half columns and waves.
TEST(OptionButtons, ClickSequencesGiveTheirFlagsAndLamps) {
  struct Case {
    std::vector<Integer> clicks;
    bool night, spotlight, halfColumns, waves;
    // In button order: day, night, spotlight, half columns, waves. The day lamp is lit exactly
    // when night is false, so one of the first two is on in every row.
    std::vector<Rgb> lamps;
  };
  const Case cases[] = {
      {{}, false, false, true, true, {On, Off, Off, On, On}},
      {{2}, true, true, true, true, {Off, On, On, On, On}},
      {{2, 2}, true, false, true, true, {Off, On, Off, On, On}},  // Spotlight twice: Night, not Day
      {{1, 2}, true, true, true, true, {Off, On, On, On, On}},
      {{2, 1}, true, false, true, true, {Off, On, Off, On, On}},
      {{2, 0}, false, false, true, true, {On, Off, Off, On, On}},
      {{1, 0}, false, false, true, true, {On, Off, Off, On, On}},
      {{1, 1, 1}, true, false, true, true, {Off, On, Off, On, On}},
      {{3}, false, false, false, true, {On, Off, Off, Off, On}},
      {{2, 3, 3}, true, true, true, true, {Off, On, On, On, On}},
      {{4, 1}, true, false, true, false, {Off, On, Off, On, Off}},
      {{7, -1}, false, false, true, true, {On, Off, Off, On, On}},  // no such button
  };
  for (const Case& c : cases) {
    MemoryWorld w;
    // The lamps need their starting colours before the first click; the row without clicks checks
    // just this state.
    w.platform.SetLamps(LampSpecs(kInitialLampColours));
    for (Integer i : c.clicks) lblButton_Click(w.form(), w.platform, i);
    EXPECT_EQ(w.form().blnNight, c.night);
    EXPECT_EQ(w.form().blnSpotlight, c.spotlight);
    EXPECT_EQ(w.form().blnHalfColumns, c.halfColumns);
    EXPECT_EQ(w.form().blnWaves, c.waves);
    EXPECT_EQ(w.platform.Lamps(), c.lamps);
    // The window shows the lamp in the middle of its oval.
    const AreaRect& night = shpButton[1];
    // Index 1 is the night lamp in both arrays. An offset of 4 keeps clear of the corners that the
    // oval leaves uncovered.
    EXPECT_EQ(w.platform.Window().PixelAt(night.left + 4, night.top + 4), c.lamps[1]);
  }
}

// The lamp spans columns 108 to 116 and rows 8 to 15. With eight rows the middle falls between 11
// and 12, so one end of the oval is tested on each.
TEST(OptionButtons, LampsAreNineByEightOvalsWithoutOutline) {
  // Corners of the rectangle lie outside the oval, the middle row spans it all.
  const LampSpec lamp{108, 8, 9, 8, On};
  EXPECT_FALSE(LampCovers(lamp, 108, 8));
  EXPECT_FALSE(LampCovers(lamp, 116, 15));
  EXPECT_TRUE(LampCovers(lamp, 108, 11));
  EXPECT_TRUE(LampCovers(lamp, 116, 12));
  EXPECT_TRUE(LampCovers(lamp, 112, 8));
  EXPECT_TRUE(LampCovers(lamp, 112, 15));
}

// The meter's graph as the window shows it: for bar i, the topmost row of grey 192.
Long BarTop(const WindowImage& window, Long bar) {
  // Bars stand on every second column, so bar 27 is at x 486. The search runs downwards, and the
  // first match is therefore the bar's top.
  for (Long y = 13; y <= 40; ++y) {
    if (window.PixelAt(432 + 2 * bar, y) == Rgb{192, 192, 192}) return y;
  }
  // One below the lowest row searched, so an empty bar compares as lower than a bar of one pixel.
  return 41;  // no value pixel
}

TEST(Meter, FirstPassShowsOneAndTheRestOnlyTheirBackground) {
  MemoryWorld w;
  w.viewer.loop.lngPassTime = 5000;
  w.viewer.loop.lngFramesThisSecond = 1;
  MeterStep(w.form(), w.viewer.loop, w.platform);
  EXPECT_EQ(w.form().lngFps, 1);
  // Index 27 is the newest sample and the rightmost bar.
  EXPECT_EQ(w.form().bytFpsHistory[27], 1);
  EXPECT_EQ(w.viewer.loop.lngFramesThisSecond, 0);
  const WindowImage& window = w.platform.Window();
  EXPECT_EQ(BarTop(window, 27), 40) << "a line from 40 to 39.5: one pixel";
  for (Long bar = 0; bar < 27; ++bar) EXPECT_EQ(BarTop(window, bar), 41);
  EXPECT_EQ(window.PixelAt(432, 14), (Rgb{64, 64, 64}));  // the background reaches y 14 (13 is its end)
  EXPECT_EQ(window.PixelAt(432, 13), (Rgb{0, 0, 0}));
  EXPECT_EQ(window.PixelAt(433, 30), (Rgb{0, 0, 0})) << "the odd columns are not drawn on";
}

// The difference must exceed 1000, so exactly 1000 does not update. In the wrapping cases,
// 4294967000 is 296 before the clock returns to 0: a reading of 705 gives 296 + 705 = 1001 and
// updates, while 704 gives 1000 and does not.
TEST(Meter, UpdatesOnlyMoreThan1000MillisecondsAfterTheLast) {
  struct Case {
    std::uint32_t last, now;
    bool updates;
  };
  for (const Case c :
       {Case{5000, 6000, false}, {5000, 6001, true}, {4294967000u, 705, true}, {4294967000u, 704, false}}) {
    MemoryWorld w;
    w.viewer.loop.blnMeterStarted = true;
    w.viewer.loop.lngMeterTime = static_cast<Long>(c.last);
    w.viewer.loop.lngPassTime = static_cast<Long>(c.now);
    w.viewer.loop.lngFramesThisSecond = 47;
    MeterStep(w.form(), w.viewer.loop, w.platform);
    // A new world's history holds no 47, so finding it in the newest entry shows that the meter
    // took the sample.
    EXPECT_EQ(w.form().bytFpsHistory[27] == 47, c.updates) << c.last << " -> " << c.now;
  }
}

TEST(Meter, HistoryShiftsLeftAndBarsStandForTwoPassesAPixel) {
  MemoryWorld w;
  w.viewer.loop.blnMeterStarted = true;
  // Twenty-eight updates fill the whole history, leaving no bar from the initial zeros. Each pass
  // time is 1001 further on, just enough for an update.
  for (int update = 0; update < 28; ++update) {
    w.viewer.loop.lngPassTime += 1001;
    w.viewer.loop.lngFramesThisSecond = update == 27 ? 48 : 40;
    MeterStep(w.form(), w.viewer.loop, w.platform);
  }
  const WindowImage& window = w.platform.Window();
  // A bar starts at y 40 and rises half its count, with its end row not drawn: 40 - 40 / 2 = 20,
  // so the topmost pixel is at 21.
  for (Long bar = 0; bar < 27; ++bar) EXPECT_EQ(BarTop(window, bar), 21) << "40 passes reach y 20";
  EXPECT_EQ(BarTop(window, 27), 17) << "48 passes reach y 16";
  w.viewer.loop.lngPassTime += 1001;
  w.viewer.loop.lngFramesThisSecond = 2;
  MeterStep(w.form(), w.viewer.loop, w.platform);
  // One more update moves the 48 from entry 27 to 26, and its bar moves one place left with the
  // same height.
  EXPECT_EQ(w.form().bytFpsHistory[26], 48);
  EXPECT_EQ(BarTop(window, 26), 17);
  EXPECT_EQ(BarTop(window, 27), 40);
  // A count above 255 keeps its low 8 bits.
  w.viewer.loop.lngPassTime += 1001;
  w.viewer.loop.lngFramesThisSecond = 300;
  MeterStep(w.form(), w.viewer.loop, w.platform);
  EXPECT_EQ(w.form().bytFpsHistory[27], 300 - 256);
}

}  // namespace
}  // namespace dunmarrow
