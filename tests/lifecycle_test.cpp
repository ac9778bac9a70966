// Start-up from pictures, the picture layout, the faults that keep the viewer from
// starting, and the teardown.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/picture_fixtures.h"
#include "platform/headless/headless_platform.h"
#include "shell/lifecycle.h"

namespace dunmarrow {
namespace {

using testing::RgbPicture;
using testing::WorldFolder;
using testing::WriteJpeg;

TEST(Load, SetsTheInitialValuesFromTheMapSize) {
  struct Case {
    int side;
    float camX, camY;
  };
  for (const Case c : {Case{512, 465.454559f, 256}, {1024, 930.909119f, 512}}) {
    WorldFolder world(c.side, 30);
    HeadlessPlatform platform(world.Path());
    Viewer viewer(platform);
    ASSERT_FALSE(Form_Load(viewer).has_value());
    const frmTerrain& f = viewer.form;
    EXPECT_EQ(f.lngMapSize, c.side);
    EXPECT_EQ(f.lngHeading, 172800);
    EXPECT_EQ(f.sngSpeed, 1.0f);
    EXPECT_EQ(f.sngCamX, c.camX);
    EXPECT_EQ(f.sngCamY, c.camY);
    EXPECT_FALSE(f.blnNight);
    EXPECT_FALSE(f.blnSpotlight);
    EXPECT_TRUE(f.blnWaves);
    EXPECT_TRUE(f.blnHalfColumns);
    EXPECT_EQ(f.lngFrame, 0);
    EXPECT_EQ(f.lngFps, 0);
    EXPECT_EQ(f.bytFpsHistory, std::vector<Byte>(28, 0));
    EXPECT_EQ(f.ptDrag, Point{});
    const std::size_t cells = static_cast<std::size_t>(c.side) * c.side;
    ASSERT_EQ(f.bytHeight.size(), cells + 1);
    EXPECT_EQ(f.bytHeight.back(), 0);
    EXPECT_EQ(f.bytHeight[0], 30);
    ASSERT_EQ(f.bytColour.size(), 3 * cells + 1);
    EXPECT_EQ(f.bytColour.back(), 0);
    EXPECT_EQ(f.bytBanner1.size(), 1080u * 58 + 1);
    EXPECT_EQ(f.bytBanner2.size(), 1080u * 58 + 1);
    EXPECT_TRUE(f.udtWater.empty());  // no cell of height 0
    EXPECT_EQ(f.bytWave.size(), 361u);
    EXPECT_EQ(f.bytAverage.size(), 65536u);
    EXPECT_EQ(platform.Title(), "Dunmarrow Demo");
  }
}

TEST(Load, RunsItsStepsInOrderAndTheBackBufferIsTheDescribedBitmap) {
  WorldFolder world;
  HeadlessPlatform platform(world.Path());
  Viewer viewer(platform);
  ASSERT_FALSE(Form_Load(viewer).has_value());
  std::vector<std::string> calls = platform.CallLog();
  const std::vector<std::string> expected = {
      "SizeWindow", "SetWindowRgn", "LoadPicture", "SetWindowBackground",        // skin
      "CreateCompatibleDC", "SaveDC", "CreateDIBSection", "SelectObject",       // back buffer
      "LoadPicture", "LoadPicture",                                             // height, colour
      "LoadPicture", "CreateCompatibleDC", "SaveDC", "SelectObject",            // night sky
      "LoadPicture", "CreateCompatibleDC", "SaveDC", "SelectObject",            // day sky
      "LoadPicture", "LoadPicture"};                                            // banners
  EXPECT_EQ(calls, expected);
  const auto& h = viewer.form.bmiBuffer.bmiHeader;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 480);
  EXPECT_EQ(h.biHeight, 360);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(platform.SelectedBitmap(viewer.form.hdcBuffer), viewer.form.hbmBuffer);
  EXPECT_EQ(platform.Surface(viewer.form.hbmBuffer).bits, viewer.form.lngBufferBits);
}

TEST(Pictures, HeightMapCellsRunFromTheBottomLeftAndTakeTheBlueByte) {
  // 16 x 16 colour height map made of uniform 8 x 8 blocks (exact after decoding):
  // bottom-left block blue 200 / green 10 / red 10; bottom-right 0 (water whatever green
  // and red); top-left 60; top-right 90.
  WorldFolder world(16);
  RgbPicture map(16, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool bottom = y >= 8, left = x < 8;
      if (bottom && left) map.Set(x, y, 10, 10, 200);
      if (bottom && !left) map.Set(x, y, 77, 33, 0);
      if (!bottom && left) map.Set(x, y, 60, 60, 60);
      if (!bottom && !left) map.Set(x, y, 90, 90, 90);
    }
  }
  WriteJpeg(world.File("altitude.jpg"), map);
  HeadlessPlatform platform(world.Path());
  Viewer viewer(platform);
  ASSERT_FALSE(Form_Load(viewer).has_value());
  const auto& height = viewer.form.bytHeight;
  EXPECT_EQ(height[0], 200);    // cell 0: bottom-left pixel
  EXPECT_EQ(height[15], 0);     // cell lngMapSize - 1: bottom-right
  EXPECT_EQ(height[16], 200);   // cell lngMapSize: leftmost of the second row from the bottom
  EXPECT_EQ(height[15 * 16], 60);
  EXPECT_EQ(height[255], 90);
  EXPECT_EQ(height[256], 0);    // trailing entry
  // The water cells: the bottom-right block, ascending, all phase 0 on a 16 map's first rows.
  ASSERT_EQ(viewer.form.udtWater.size(), 64u);
  EXPECT_EQ(viewer.form.udtWater.front().lngIndex, 8);
  EXPECT_EQ(viewer.form.udtWater.back().lngIndex, 7 * 16 + 15);
}

TEST(Pictures, AGreyscaleJpegIsExpandedToThreeEqualBytes) {
  WorldFolder world(16);
  WriteJpeg(world.File("texture.jpg"), RgbPicture(16, 16, 123, 0, 0), true);
  HeadlessPlatform platform(world.Path());
  Viewer viewer(platform);
  ASSERT_FALSE(Form_Load(viewer).has_value());
  EXPECT_EQ(viewer.form.bytColour[0], 123);
  EXPECT_EQ(viewer.form.bytColour[1], 123);
  EXPECT_EQ(viewer.form.bytColour[2], 123);
}

TEST(Pictures, FaultsStopTheStartWithOneClearLine) {
  struct Case {
    const char* file;
    int width, height;  // 0: write garbage instead of a JPEG; -1: remove the file
    const char* expected;
  };
  const Case cases[] = {
      {"altitude.jpg", 24, 16, "altitude.jpg (in DIR): height map is 24 x 16; it must be square with a power-of-two side of at least 4"},
      {"altitude.jpg", 24, 24, "altitude.jpg (in DIR): height map is 24 x 24; it must be square with a power-of-two side of at least 4"},
      {"altitude.jpg", 2, 2, "altitude.jpg (in DIR): height map is 2 x 2; it must be square with a power-of-two side of at least 4"},
      {"texture.jpg", 32, 32, "texture.jpg (in DIR): colour map is 32 x 32; it must be the same size as the height map, 16 x 16"},
      {"skyn.jpg", 959, 300, "skyn.jpg (in DIR): night sky is 959 x 300; it must be at least 960 x 300"},
      {"skyd.jpg", 960, 299, "skyd.jpg (in DIR): day sky is 960 x 299; it must be at least 960 x 300"},
      {"banner1.jpg", 364, 58, "banner1.jpg (in DIR): first banner is 364 x 58; it must be 360 pixels wide and at least 58 rows high"},
      {"banner2.jpg", 360, 57, "banner2.jpg (in DIR): second banner is 360 x 57; it must be 360 pixels wide and at least 58 rows high"},
      {"interface.jpg", 0, 0, "interface.jpg (in DIR): not a JPEG file"},
      {"texture.jpg", -1, 0, "texture.jpg (in DIR): file not found"},
  };
  for (const Case& c : cases) {
    WorldFolder world(16);
    if (c.width > 0) {
      WriteJpeg(world.File(c.file), RgbPicture(c.width, c.height, 50, 50, 50));
    } else if (c.width == 0) {
      std::FILE* f = std::fopen(world.File(c.file).string().c_str(), "wb");
      std::fputs("this is no picture", f);
      std::fclose(f);
    } else {
      std::filesystem::remove(world.File(c.file));
    }
    HeadlessPlatform platform(world.Path());
    Viewer viewer(platform);
    const auto fault = Form_Load(viewer);
    ASSERT_TRUE(fault.has_value()) << c.file;
    std::string expected = c.expected;
    expected.replace(expected.find("DIR"), 3, world.Path());
    EXPECT_EQ(fault->Line(), expected);
  }
}

TEST(Pictures, LargerSkiesTallerBannersAndAnySkinAreAccepted) {
  WorldFolder world(16);
  WriteJpeg(world.File("skyd.jpg"), RgbPicture(1024, 320, 1, 2, 3));
  WriteJpeg(world.File("banner1.jpg"), RgbPicture(360, 64, 1, 2, 3));
  WriteJpeg(world.File("interface.jpg"), RgbPicture(37, 21, 1, 2, 3));
  HeadlessPlatform platform(world.Path());
  Viewer viewer(platform);
  EXPECT_FALSE(Form_Load(viewer).has_value());
}

TEST(Unload, RestoresAndDeletesInOrderAndFreesTheBuffer) {
  WorldFolder world;
  HeadlessPlatform platform(world.Path());
  Viewer viewer(platform);
  ASSERT_FALSE(Form_Load(viewer).has_value());
  const std::size_t before = platform.CallLog().size();
  Form_Unload(viewer);
  const std::vector<std::string> teardown(platform.CallLog().begin() + static_cast<std::ptrdiff_t>(before),
                                          platform.CallLog().end());
  EXPECT_EQ(teardown, (std::vector<std::string>{"RestoreDC", "DeleteDC", "DeleteObject", "RestoreDC", "RestoreDC",
                                                "DeleteDC", "DeleteDC"}));
  EXPECT_EQ(platform.LiveDcs(), 0u);
  EXPECT_TRUE(viewer.unloaded);
  // Left: the skin and the two skies, which the program's end releases.
  EXPECT_EQ(platform.LiveBitmaps(), 3u);
}

}  // namespace
}  // namespace dunmarrow
