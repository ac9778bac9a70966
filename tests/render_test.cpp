// The renderer's stages: sky copies, the terrain caster, night and spotlight shading,
// the half-column fill, the banner cross-fade and the present.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "fixtures/memory_world.h"
#include "fixtures/test_support.h"
#include "render/banner.h"
#include "render/half_columns.h"
#include "render/render_frame.h"
#include "render/sky.h"
#include "render/terrain_caster.h"

namespace dunmarrow {
namespace {

using testing::MemoryWorld;
using testing::RenderFrame;
using testing::SkyPixel;

std::array<Byte, 3> At(MemoryWorld& w, Long c, Long r) {
  const Byte* p = w.Pixel(c, r);
  return {p[0], p[1], p[2]};
}

std::array<Byte, kViewWidth> Cast(MemoryWorld& w) {
  std::array<Byte, kViewWidth> tops{};
  CastTerrain(w.form(), w.buffer(), tops);
  return tops;
}

// ---- terrain caster ----------------------------------------------------------------

TEST(TerrainCaster, FlatMapsDrawTheRowsTheirHeightAllows) {
  struct Case {
    Byte height;
    Byte rows;  // rows drawn in every cast column
  };
  // A flat map of 0 meets row 140's line of sight exactly at the last sample; the single
  // precision stores of the earlier samples decide that tie in favour of drawing it.
  for (const Case c : {Case{255, 180}, Case{0, 141}}) {
    MemoryWorld w(16, c.height);
    w.form().blnHalfColumns = false;
    std::fill(w.buffer().begin(), w.buffer().end(), Byte{0xEE});
    const auto tops = Cast(w);
    for (Long g = 0; g < kViewWidth; ++g) ASSERT_EQ(tops[static_cast<std::size_t>(g)], c.rows) << "column " << g;
    for (Long g : {0, 239, 479}) {
      EXPECT_EQ(At(w, g, 0), (std::array<Byte, 3>{40, 120, 200}));
      EXPECT_EQ(At(w, g, c.rows - 1), (std::array<Byte, 3>{40, 120, 200}));
      EXPECT_EQ(At(w, g, c.rows), (std::array<Byte, 3>{0xEE, 0xEE, 0xEE})) << "row above the terrain is left";
    }
  }
}

TEST(TerrainCaster, SamplePositionsRoundHalfToEvenAndWrap) {
  struct Case {
    Single x, y;
    std::size_t cell;
  };
  for (const Case c :
       {Case{2.5f, 0, 2}, {3.5f, 0, 4}, {-1, 0, 15}, {0, -1, 15 * 16}, {16.4f, 17.6f, 2 * 16}, {-0.5f, 0.5f, 0}}) {
    EXPECT_EQ(MapCell(c.x, c.y, 16), c.cell) << c.x << ", " << c.y;
  }
}

TEST(TerrainCaster, HalfColumnModeCastsOnlyEvenColumns) {
  MemoryWorld w(16, 100);
  std::fill(w.buffer().begin(), w.buffer().end(), Byte{0xEE});
  const auto tops = Cast(w);
  for (Long g = 0; g < kViewWidth; ++g) {
    if (g % 2 == 0) {
      EXPECT_GT(tops[static_cast<std::size_t>(g)], 140) << g;
    } else {
      EXPECT_EQ(tops[static_cast<std::size_t>(g)], 0) << g;
      EXPECT_EQ(At(w, g, 0), (std::array<Byte, 3>{0xEE, 0xEE, 0xEE})) << g;
    }
  }
}

TEST(TerrainCaster, AWallIsSeenFromSample13OnAndCoversRowsWithinItsHeight) {
  // A wall of height 255 across the map at x = 0, in its own colour, on flat ground of 0;
  // the middle column looks toward -x (heading + 240 = 1131, about pi * 360).
  for (const Single camX : {13.0f, 12.0f}) {
    MemoryWorld w(64, 0);
    w.form().blnHalfColumns = false;
    for (Long y = 0; y < 64; ++y) {
      w.SetCell(0, y, 255);
      for (int k = 0; k < 3; ++k) w.form().bytColour[static_cast<std::size_t>(3 * (y * 64) + k)] = 9;
    }
    w.form().sngCamX = camX;
    w.form().sngCamY = 32;
    w.form().lngHeading = 1131 - 240;
    const auto tops = Cast(w);
    if (camX == 13.0f) {
      // At sample 13 row 0 looks at height 254 and row 1 at 254.65: both below 255;
      // row 2 at 255.3 is not, and the ground beyond the wall fills the rest.
      EXPECT_EQ(At(w, 240, 0), (std::array<Byte, 3>{9, 9, 9}));
      EXPECT_EQ(At(w, 240, 1), (std::array<Byte, 3>{9, 9, 9}));
      EXPECT_EQ(At(w, 240, 2), (std::array<Byte, 3>{40, 120, 200}));
    } else {
      // From 12 cells away every row looks above 255 at the wall: it is never drawn.
      EXPECT_EQ(At(w, 240, 0), (std::array<Byte, 3>{40, 120, 200}));
    }
    EXPECT_GT(tops[240], 141) << "the wall seen again one map further, where the wrap repeats it";
  }
}

// ---- night shading -----------------------------------------------------------------

TEST(NightShading, DarkensAndHazesByDistance) {
  struct Case {
    std::array<Byte, 3> in;
    Long column;
    Integer step;
    bool spotlight;
    std::array<Byte, 3> out;
  };
  for (const Case c : {
           Case{{200, 100, 50}, 100, 64, false, {108, 58, 41}},
           Case{{200, 100, 50}, 100, 128, false, {16, 16, 32}},
           Case{{255, 255, 255}, 0, 128, false, {16, 16, 32}},
           Case{{100, 100, 100}, 240, 64, true, {108, 108, 116}},
           Case{{100, 100, 100}, 0, 64, true, {58, 58, 66}},
           Case{{100, 100, 100}, 100, 0, false, {100, 100, 100}},
           // The spotlight leaves the middle column undarkened: a bright byte plus its haze
           // would pass 255 and saturates there.
           Case{{250, 240, 230}, 240, 128, true, {255, 255, 255}},
           Case{{239, 239, 223}, 240, 128, true, {255, 255, 255}},
       }) {
    Byte cell[3] = {c.in[0], c.in[1], c.in[2]};
    ShadeNight(cell, c.column, c.step, 480, c.spotlight);
    EXPECT_EQ((std::array<Byte, 3>{cell[0], cell[1], cell[2]}), c.out)
        << "step " << c.step << " column " << c.column << " spotlight " << c.spotlight;
  }
}

TEST(NightShading, DayCopiesColoursWhateverTheSpotlightFlag) {
  MemoryWorld w(16, 255, {200, 100, 50});
  w.form().blnHalfColumns = false;
  w.form().blnNight = false;
  w.form().blnSpotlight = true;
  Cast(w);
  EXPECT_EQ(At(w, 0, 0), (std::array<Byte, 3>{200, 100, 50}));
  EXPECT_EQ(At(w, 240, 179), (std::array<Byte, 3>{200, 100, 50}));
  w.form().blnNight = true;
  w.form().blnSpotlight = false;
  Cast(w);
  EXPECT_NE(At(w, 240, 179), (std::array<Byte, 3>{200, 100, 50}));
}

// ---- half columns ------------------------------------------------------------------

TEST(HalfColumns, MeanTableRoundsHalvesToEven) {
  MemoryWorld w;
  struct Case {
    int a, b, mean;
  };
  for (const Case c : {Case{0, 1, 0},
                       {1, 2, 2},
                       {2, 3, 2},
                       {100, 101, 100},
                       {101, 102, 102},
                       {0, 254, 127},
                       {0, 255, 128},
                       {254, 255, 254},
                       {255, 255, 255},
                       {7, 7, 7}}) {
    EXPECT_EQ(Mean(w.form(), static_cast<Byte>(c.a), static_cast<Byte>(c.b)), c.mean) << c.a << "," << c.b;
    EXPECT_EQ(Mean(w.form(), static_cast<Byte>(c.b), static_cast<Byte>(c.a)), c.mean) << c.b << "," << c.a;
  }
}

TEST(HalfColumns, FillsOddColumnsUpToOneRowAboveTheLeftNeighbour) {
  MemoryWorld w;
  auto buffer = w.buffer();
  std::fill(buffer.begin(), buffer.end(), Byte{0xEE});
  std::array<Byte, kViewWidth> tops{};
  // Column 0: 3 rows of (10, 20, 30); column 2: 6 rows of (11, 21, 31); the rest sky 0xEE.
  for (Long r = 0; r < 3; ++r) std::memcpy(buffer.data() + PixelIndex(480, 0, r), "\x0A\x14\x1E", 3);
  for (Long r = 0; r < 6; ++r) std::memcpy(buffer.data() + PixelIndex(480, 2, r), "\x0B\x15\x1F", 3);
  tops[0] = 3;
  tops[2] = 6;
  tops[478] = 0;  // no terrain at all
  FillHalfColumns(w.form(), buffer, tops);
  // Column 1: rows 0..2 mean of terrain with terrain; row 3 mean of sky with terrain;
  // row 4 and up left alone although column 2's terrain reaches higher.
  EXPECT_EQ(At(w, 1, 0), (std::array<Byte, 3>{10, 20, 30}));  // (10,11)->10 (20,21)->20 (30,31)->30
  EXPECT_EQ(At(w, 1, 3),
            (std::array<Byte, 3>{Mean(w.form(), 0xEE, 11), Mean(w.form(), 0xEE, 21), Mean(w.form(), 0xEE, 31)}));
  EXPECT_EQ(At(w, 1, 4), (std::array<Byte, 3>{0xEE, 0xEE, 0xEE}));
  // Column 3: left neighbour column 2 with 6 rows; right neighbour column 4 is sky.
  EXPECT_EQ(At(w, 3, 6)[0], Mean(w.form(), 0xEE, 0xEE));
  // A left neighbour with no terrain still has row 0 written.
  std::memcpy(buffer.data() + PixelIndex(480, 476, 0), "\x00\x00\x00", 3);
  std::memcpy(buffer.data() + PixelIndex(480, 478, 0), "\x02\x04\x06", 3);
  FillHalfColumns(w.form(), buffer, tops);
  EXPECT_EQ(At(w, 477, 0), (std::array<Byte, 3>{1, 2, 3}));  // (0,2) (0,4) (0,6)
  EXPECT_EQ(At(w, 477, 1), (std::array<Byte, 3>{0xEE, 0xEE, 0xEE}));
  // The last column copies rows 0..n of column 478.
  EXPECT_EQ(At(w, 479, 0), (std::array<Byte, 3>{2, 4, 6}));
}

TEST(HalfColumns, OffLeavesTheFullWidthCast) {
  MemoryWorld a(16, 90), b(16, 90);
  a.form().blnHalfColumns = false;
  b.form().blnHalfColumns = false;
  std::array<Byte, kViewWidth> topsA{}, topsB{};
  RenderFrame(a.form(), a.platform, topsA);
  CastTerrain(b.form(), b.buffer(), topsB);
  // RenderFrame adds the sky first, so compare the terrain rows only.
  for (Long g = 0; g < kViewWidth; ++g) {
    ASSERT_EQ(topsA[static_cast<std::size_t>(g)], topsB[static_cast<std::size_t>(g)]);
    for (Long r = 0; r < topsA[static_cast<std::size_t>(g)]; ++r) ASSERT_EQ(At(a, g, r), At(b, g, r));
  }
}

// ---- sky -----------------------------------------------------------------------------

TEST(Sky, CopiesTheStripOfThePanoramaTheHeadingSelects) {
  struct Case {
    Long heading;
    Long offset;
  };
  for (const Case c :
       {Case{172800, 0}, {479, 479}, {480, 480}, {959, 959}, {-1, 959}, {-960, 0}, {-481, 479}, {INT32_MIN, 832}}) {
    EXPECT_EQ(SkyOffset(c.heading), c.offset) << c.heading;
    for (bool night : {false, true}) {
      MemoryWorld w;
      w.form().lngHeading = c.heading;
      w.form().blnNight = night;
      std::fill(w.buffer().begin(), w.buffer().end(), Byte{0xEE});
      DrawSky(w.form(), w.platform);
      for (Long col : {0, 1, 239, 478, 479}) {
        const auto expected = SkyPixel((c.offset + col) % 960, night);
        EXPECT_EQ(At(w, col, 359), expected) << "heading " << c.heading << " column " << col;
        EXPECT_EQ(At(w, col, 60), expected) << "heading " << c.heading << " column " << col;
        EXPECT_EQ(At(w, col, 59), (std::array<Byte, 3>{0xEE, 0xEE, 0xEE})) << "bottom rows get no sky";
      }
    }
  }
}

// ---- banner ------------------------------------------------------------------------

TEST(Banner, FadesTheBannersInAndOutOverTheBand) {
  struct Case {
    Long frame;
    bool bandIsBanner;  // else the band equals the scene beneath
  };
  for (const Case c : {Case{90, true}, {270, true}, {180, false}, {360, false}, {2147483647, false}}) {
    MemoryWorld w;
    std::fill(w.buffer().begin(), w.buffer().end(), Byte{50});
    w.form().bytBanner1.assign(1080 * 58 + 1, 200);
    w.form().bytBanner2.assign(1080 * 58 + 1, 100);
    w.form().lngFrame = c.frame;
    BlendBanner(w.form(), w.buffer());
    const Byte band = c.bandIsBanner ? (c.frame < 180 ? 200 : 100) : 50;
    for (auto [col, row] : {std::pair{60, 160}, {418, 217}, {240, 190}}) EXPECT_EQ(At(w, col, row)[0], band) << c.frame;
    for (auto [col, row] : {std::pair{59, 160}, {419, 160}, {60, 159}, {60, 218}}) {
      EXPECT_EQ(At(w, col, row)[0], 50) << "outside the band, frame " << c.frame;
    }
  }
  EXPECT_FLOAT_EQ(BannerWeight(1), 0.0174524f);
  EXPECT_EQ(BannerWeight(90), 1.0f);
  EXPECT_LT(BannerWeight(180), 1e-15f);
}

TEST(Banner, ShowsTheBannerUpright) {
  MemoryWorld w;
  std::fill(w.buffer().begin(), w.buffer().end(), Byte{0});
  // Banner row 0 (its bottom row in memory) lands in memory row 160; column j in view
  // column 60 + j; the banner's column 359 is never shown.
  w.form().bytBanner1[0] = 7;                    // row 0, column 0, blue
  w.form().bytBanner1[1080 * 57 + 3 * 358] = 9;  // row 57, column 358
  w.form().bytBanner1[3 * 359] = 11;             // column 359
  w.form().lngFrame = 90;
  BlendBanner(w.form(), w.buffer());
  EXPECT_EQ(At(w, 60, 160)[0], 7);
  EXPECT_EQ(At(w, 418, 217)[0], 9);
  EXPECT_EQ(At(w, 419, 160)[0], 0);
}

// ---- present -----------------------------------------------------------------------

TEST(Present, PutsTheBufferAt10By50AndLeavesTheStripsBeside) {
  MemoryWorld w(16, 255, {1, 2, 3});
  w.platform.SetWindowRoundRegion(0, 0, 500, 420, 16, 16);
  std::array<Byte, kViewWidth> tops{};
  w.form().blnHalfColumns = false;
  RenderFrame(w.form(), w.platform, tops);
  const WindowImage& window = w.platform.Window();
  const auto sky = SkyPixel(0, false);  // heading 172800: panorama column 0 at the left
  EXPECT_EQ(window.PixelAt(10, 50), (Rgb{sky[2], sky[1], sky[0]}));
  EXPECT_EQ(window.PixelAt(489, 409), (Rgb{3, 2, 1}));  // bottom-right: terrain
  EXPECT_EQ(window.PixelAt(490, 409), (Rgb{0, 0, 0}));  // beside the view: untouched
  EXPECT_EQ(window.PixelAt(489, 410), (Rgb{0, 0, 0}));
}

TEST(Present, SwapsRedAndBlueOfEveryPixelAndWritesNothingBeyond) {
  // Every length up to a few blocks of the wide copies, and a view's row, the row at
  // every place within 32 bytes (where the copy's blocks start depends on it); random
  // bytes, so a byte taken from a wrong neighbour shows; guard bytes before and after.
  std::mt19937 next(11);
  struct Case {
    std::size_t pixels, offset;
  };
  std::vector<Case> cases;
  for (std::size_t n = 0; n <= 60; ++n) cases.push_back({n, n % 32});
  for (std::size_t offset = 0; offset < 32; ++offset) cases.push_back({static_cast<std::size_t>(kViewWidth), offset});
  for (const Case c : cases) {
    std::vector<std::uint8_t> from(3 * c.pixels), out(3 * c.pixels + 64, 0xA5);
    for (std::uint8_t& b : from) b = static_cast<std::uint8_t>(next());
    std::uint8_t* to = out.data() + c.offset;
    SwapRedBlue(from.data(), to, c.pixels);
    for (std::size_t p = 0; p < c.pixels; ++p) {
      ASSERT_EQ(to[3 * p], from[3 * p + 2]) << c.pixels << " pixels at " << c.offset << ": pixel " << p << ", red";
      ASSERT_EQ(to[3 * p + 1], from[3 * p + 1]) << c.pixels << " pixels at " << c.offset << ": pixel " << p;
      ASSERT_EQ(to[3 * p + 2], from[3 * p]) << c.pixels << " pixels at " << c.offset << ": pixel " << p << ", blue";
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (i < c.offset || i >= c.offset + 3 * c.pixels) {
        ASSERT_EQ(out[i], 0xA5) << c.pixels << " pixels: byte " << i;
      }
    }
  }
}

}  // namespace
}  // namespace dunmarrow
