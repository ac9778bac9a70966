// Start-up from pictures, the picture layout, the faults that keep the viewer from
// starting, and the teardown.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/window_layout.h"
#include "fixtures/picture_fixtures.h"
#include "platform/headless/headless_platform.h"
#include "shell/frame_loop.h"
#include "shell/lifecycle.h"

namespace dunmarrow {
namespace {

using testing::RgbPicture;
using testing::WorldFolder;
using testing::WriteJpeg;

// After Load the viewer is ready to fly but shows nothing yet: the state holds the
// initial values, the (hidden) window wears its skin, shape and lamps, and the first
// frame drawn shows the pictures' world in the view.
TEST(Load, LeavesAViewerReadyToFlyFromThePictures) {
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
    EXPECT_EQ(LightingOf(f), Lighting::Day);
    EXPECT_TRUE(f.blnWaves);
    EXPECT_TRUE(f.blnHalfColumns);
    EXPECT_EQ(f.lngFrame, 0);
    EXPECT_EQ(f.bytFpsHistory, std::vector<Byte>(28, 0));
    EXPECT_TRUE(f.udtWater.empty());  // no cell of height 0

    // The window: caption, rounded shape, the skin (48, 48, 56) and the layout's lamps.
    EXPECT_EQ(platform.Title(), "Dunmarrow Demo");
    EXPECT_FALSE(platform.Shown());
    const WindowImage& window = platform.Window();
    EXPECT_FALSE(window.RegionContains(0, 0));
    EXPECT_TRUE(window.RegionContains(250, 0));
    EXPECT_EQ(window.PixelAt(250, 200), (Rgb{48, 48, 56}));
    const std::vector<Rgb> lamps = platform.Lamps();
    EXPECT_EQ(lamps, std::vector<Rgb>(kInitialLampColours.begin(), kInitialLampColours.end()));

    // The first pass draws the day sky over the flat land (200, 120, 40 as red, green,
    // blue) into the buffer the program writes, and the window shows it at (10, 50).
    platform.ShowWindowCentred();
    BeginPass(viewer);
    EXPECT_EQ(window.PixelAt(kView.left, kView.top), (Rgb{120, 160, 240}));
    EXPECT_EQ(window.PixelAt(kView.left, kView.Bottom() - 1), (Rgb{40, 120, 200}));
    const Byte* bottomLeft = f.lngBufferBits;
    EXPECT_EQ(bottomLeft[0], 200);  // blue byte first
  }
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
  EXPECT_EQ(height[0], 200);   // cell 0: bottom-left pixel
  EXPECT_EQ(height[15], 0);    // cell lngMapSize - 1: bottom-right
  EXPECT_EQ(height[16], 200);  // cell lngMapSize: leftmost of the second row from the bottom
  EXPECT_EQ(height[15 * 16], 60);
  EXPECT_EQ(height[255], 90);
  EXPECT_EQ(height[256], 0);  // trailing entry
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

TEST(Pictures, APathIsTheFolderFollowedByTheLiteralWithTheHostsSeparator) {
  HeadlessPlatform platform("/opt/dunmarrow");
#if defined(_WIN32)
  EXPECT_EQ(PicturePath(platform, PictureRole::HeightMap), "/opt/dunmarrow\\altitude.jpg");
  EXPECT_EQ(platform.PathInFolder("C:\\", "\\skyd.jpg"), "C:\\\\skyd.jpg") << "nothing is added or removed";
#else
  EXPECT_EQ(PicturePath(platform, PictureRole::HeightMap), "/opt/dunmarrow/altitude.jpg");
  EXPECT_EQ(platform.PathInFolder("/", "\\skyd.jpg"), "//skyd.jpg") << "nothing is added or removed";
  EXPECT_EQ(platform.PathInFolder("a\\b", "\\c\\d.jpg"), "a\\b/c\\d.jpg") << "only the leading backslash";
#endif
}

// A picture of a size its role cannot use stops the start in the same way: the table of
// those sizes is HostilePictures.EachRoleRefusesASizeItCannotUse.
TEST(Pictures, FaultsStopTheStartWithOneClearLine) {
  struct Case {
    const char* file;
    int width;  // 0: write garbage instead of a JPEG; -1: remove the file
    const char* expected;
  };
  const Case cases[] = {
      {"interface.jpg", 0, "interface.jpg (in DIR): not a JPEG file"},
      {"texture.jpg", -1, "texture.jpg (in DIR): file not found"},
  };
  for (const Case& c : cases) {
    WorldFolder world(16);
    if (c.width == 0) {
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
  platform.RecordCalls(true);
  Form_Unload(viewer);
  EXPECT_EQ(platform.CallLog(), (std::vector<std::string>{"RestoreDC", "DeleteDC", "DeleteObject", "RestoreDC",
                                                          "RestoreDC", "DeleteDC", "DeleteDC"}));
  EXPECT_EQ(platform.LiveDcs(), 0u);
  EXPECT_TRUE(viewer.unloaded);
  // Left: the skin and the two skies, which the program's end releases.
  EXPECT_EQ(platform.LiveBitmaps(), 3u);
}

}  // namespace
}  // namespace dunmarrow
