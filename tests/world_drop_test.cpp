// A world dropped on the window: which pictures a drop names, the check of all seven,
// and the flight on the headless backend with a drop that fits and one that does not.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <filesystem>
#include <vector>

#include "fixtures/picture_fixtures.h"
#include "platform/headless/headless_platform.h"
#include "platform/host/dropped_paths.h"
#include "render/back_buffer.h"
#include "base/window_layout.h"
#include "instruments/option_buttons.h"
#include "shell/frame_loop.h"
#include "shell/lifecycle.h"
#include "shell/world_drop.h"
#include "viewer/fault_text.h"

namespace dunmarrow {
namespace {

using testing::RgbPicture;
using testing::WorldFolder;
using testing::WriteJpeg;

const std::vector<std::string> kSeven = {"interface.jpg", "altitude.jpg", "texture.jpg", "skyn.jpg",
                                         "skyd.jpg",      "banner1.jpg",  "banner2.jpg"};

DroppedPath File(const std::string& folder, const std::string& name) { return DroppedPath{folder, name, {}}; }
DroppedPath Folder(const std::string& folder, std::vector<std::string> files) {
  return DroppedPath{folder, {}, std::move(files)};
}

TEST(WorldDrop, ADropNamesOneFolderAndTheSevenNamesAsSpelt) {
  struct Case {
    const char* what;
    std::vector<DroppedPath> dropped;
    std::vector<std::string> names;  // fit: the seven as used, in the order of the roles
    std::vector<std::string> lines;  // unfit: UnfitDrop::Lines
  };
  std::vector<std::string> camera = kSeven;
  camera[1] = "Altitude.JPG";
  camera[6] = "BANNER2.jpg";
  std::vector<DroppedPath> sevenFiles, cameraFiles, withExtras, twoFolders, fiveFiles;
  for (const std::string& n : kSeven) sevenFiles.push_back(File("/w", n));
  for (const std::string& n : camera) cameraFiles.push_back(File("/w", n));
  withExtras = cameraFiles;
  withExtras.insert(withExtras.begin(), File("/w", "notes.txt"));
  withExtras.push_back(File("/w", "altitude.jpg"));  // spelt exactly: taken before Altitude.JPG
  twoFolders = sevenFiles;
  twoFolders[3] = File("/v", "skyn.jpg");
  fiveFiles.assign(sevenFiles.begin(), sevenFiles.begin() + 5);
  std::vector<std::string> withExtrasNames = camera;
  withExtrasNames[1] = "altitude.jpg";
  const Case cases[] = {
      {"the seven files", sevenFiles, kSeven, {}},
      {"a folder", {Folder("/w", kSeven)}, kSeven, {}},
      {"names in another case", cameraFiles, camera, {}},
      {"a folder in another case, with more",
       {Folder("/w", {"Altitude.JPG", "x.png", "BANNER2.jpg", "interface.jpg", "texture.jpg", "skyn.jpg", "skyd.jpg",
                      "banner1.jpg"})},
       camera,
       {}},
      {"more files than seven", withExtras, withExtrasNames, {}},
      {"files of two folders",
       twoFolders,
       {},
       {"the dropped files lie in 2 folders (/w, /v): drop one folder, or the seven pictures of one folder"}},
      {"a folder and a file",
       {Folder("/w", kSeven), File("/w", "altitude.jpg")},
       {},
       {"a folder was dropped together with other files or folders: drop one folder, or the seven pictures of "
        "one folder"}},
      {"five files",
       fiveFiles,
       {},
       {"banner1.jpg (in /w): not among the dropped files", "banner2.jpg (in /w): not among the dropped files"}},
      {"a folder without two",
       {Folder("/w", {"interface.jpg", "altitude.jpg", "skyn.jpg", "skyd.jpg", "banner1.jpg", "banner2.jpg.bak"})},
       {},
       {"texture.jpg (in /w): file not found", "banner2.jpg (in /w): file not found"}},
      {"an empty folder",
       {Folder("/e", {})},
       {},
       {"interface.jpg (in /e): file not found", "altitude.jpg (in /e): file not found",
        "texture.jpg (in /e): file not found", "skyn.jpg (in /e): file not found", "skyd.jpg (in /e): file not found",
        "banner1.jpg (in /e): file not found", "banner2.jpg (in /e): file not found"}},
  };
  for (const Case& c : cases) {
    const DroppedWorld world = ChooseDroppedWorld(c.dropped);
    EXPECT_EQ(world.fit, c.lines.empty()) << c.what;
    if (world.fit) {
      EXPECT_EQ(world.pictures.folder, "/w") << c.what;
      EXPECT_EQ(std::vector<std::string>(world.pictures.names.begin(), world.pictures.names.end()), c.names) << c.what;
    } else {
      EXPECT_EQ(world.unfit.Lines(), c.lines) << c.what;
    }
  }
}

// The host's look at a dropped path: a folder and its regular files, sorted, or a file
// and the folder that holds it; trailing separators do not matter.
TEST(WorldDrop, ADroppedPathIsLookedUpOnTheDisk) {
  WorldFolder world(16);
  std::filesystem::create_directory(world.File("inner"));
  WriteJpeg(world.File("Extra.JPG"), RgbPicture(4, 4));
  const DroppedPath folder = DescribeDroppedPath(world.Path() + "//");
  EXPECT_TRUE(folder.IsFolder());
  EXPECT_EQ(folder.folder, world.Path());
  EXPECT_EQ(folder.files, (std::vector<std::string>{"Extra.JPG", "altitude.jpg", "banner1.jpg", "banner2.jpg",
                                                    "interface.jpg", "skyd.jpg", "skyn.jpg", "texture.jpg"}));
  const DroppedPath file = DescribeDroppedPath(world.File("skyd.jpg").string());
  EXPECT_FALSE(file.IsFolder());
  EXPECT_EQ(file.folder, world.Path());
  EXPECT_EQ(file.name, "skyd.jpg");
  EXPECT_TRUE(file.files.empty());
  const DroppedPath gone = DescribeDroppedPath(world.File("nothing.jpg").string());
  EXPECT_EQ(gone.name, "nothing.jpg");  // a file that is not there: its load says so
}

void WriteGarbage(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  std::fputs("this is no picture", f);
  std::fclose(f);
}

// Every fault of a folder, in the words of the start-up's checks, and nothing held after.
TEST(WorldDrop, TheCheckOfAllSevenNamesEveryFaultAndHoldsNothing) {
  struct Case {
    const char* what;
    std::function<void(const WorldFolder&)> spoil;
    std::vector<std::string> lines;  // with DIR for the folder
  };
  const Case cases[] = {
      {"fit", [](const WorldFolder&) {}, {}},
      {"two missing",
       [](const WorldFolder& w) {
         std::filesystem::remove(w.File("skyd.jpg"));
         std::filesystem::remove(w.File("interface.jpg"));
       },
       {"interface.jpg (in DIR): file not found", "skyd.jpg (in DIR): file not found"}},
      {"a bad height map: the colour map is only decoded",
       [](const WorldFolder& w) {
         WriteJpeg(w.File("altitude.jpg"), RgbPicture(24, 16, 9, 9, 9));
         WriteJpeg(w.File("texture.jpg"), RgbPicture(32, 32, 9, 9, 9));
         WriteJpeg(w.File("banner2.jpg"), RgbPicture(360, 57, 9, 9, 9));
       },
       {"altitude.jpg (in DIR): height map is 24 x 16; it must be square with a power-of-two side of at least 4",
        "banner2.jpg (in DIR): second banner is 360 x 57; it must be 360 pixels wide and at least 58 rows high"}},
      {"every role but the skin",
       [](const WorldFolder& w) {
         WriteJpeg(w.File("texture.jpg"), RgbPicture(32, 32, 9, 9, 9));
         WriteJpeg(w.File("skyn.jpg"), RgbPicture(959, 300, 9, 9, 9));
         WriteJpeg(w.File("skyd.jpg"), RgbPicture(960, 299, 9, 9, 9));
         WriteJpeg(w.File("banner1.jpg"), RgbPicture(364, 58, 9, 9, 9));
         WriteGarbage(w.File("banner2.jpg"));
       },
       {"texture.jpg (in DIR): colour map is 32 x 32; it must be the same size as the height map, 16 x 16",
        "skyn.jpg (in DIR): night sky is 959 x 300; it must be at least 960 x 300",
        "skyd.jpg (in DIR): day sky is 960 x 299; it must be at least 960 x 300",
        "banner1.jpg (in DIR): first banner is 364 x 58; it must be 360 pixels wide and at least 58 rows high",
        "banner2.jpg (in DIR): not a JPEG file"}},
      {"a bad colour map after a good height map, and a skin that is no JPEG",
       [](const WorldFolder& w) {
         WriteGarbage(w.File("interface.jpg"));
         std::filesystem::remove(w.File("texture.jpg"));
       },
       {"interface.jpg (in DIR): not a JPEG file", "texture.jpg (in DIR): file not found"}},
  };
  for (const Case& c : cases) {
    WorldFolder world(16);
    c.spoil(world);
    HeadlessPlatform platform(".");
    std::vector<std::string> lines;
    for (const StartupFault& f : CheckAllPictures(platform, PictureFolder::Standard(world.Path()))) {
      lines.push_back(f.Line());
    }
    std::vector<std::string> expected = c.lines;
    for (std::string& line : expected) line.replace(line.find("DIR"), 3, world.Path());
    EXPECT_EQ(lines, expected) << c.what;
    EXPECT_EQ(platform.LiveBitmaps(), 0u) << c.what;
    EXPECT_EQ(platform.LiveDcs(), 0u) << c.what;
  }
}

// A flight on the headless backend: `passes` passes on a clock that moves 3 ms a
// reading, with the driver's look before each pass.
struct Flight {
  explicit Flight(const std::string& folder) : platform(folder), viewer(platform) {
    platform.SetClockSource([](std::uint64_t i) { return static_cast<std::uint32_t>(1000 + 3 * i); });
    viewer.showUnfitDrop = [this](const UnfitDrop& drop) {
      unfit.push_back(drop);
      platform.ShowMessage(DropFaultBoxText(drop));
    };
  }
  HeadlessPlatform platform;
  Viewer viewer;
  std::vector<UnfitDrop> unfit;
};

std::vector<Byte> Buffer(Viewer& viewer) {
  const std::span<Byte> bytes = BufferBytes(viewer.form);
  return std::vector<Byte>(bytes.begin(), bytes.end());
}

// An unfit drop changes nothing of the running flight: every frame and every window
// image is byte for byte that of the same flight without the drop, and the user is told
// every fault.
TEST(WorldDrop, AnUnfitDropLeavesTheFlightAsItWasAndTellsEveryFault) {
  WorldFolder running(64, 30);
  WorldFolder spoilt(64, 90);
  std::filesystem::remove(spoilt.File("skyn.jpg"));
  WriteJpeg(spoilt.File("banner1.jpg"), RgbPicture(300, 58, 1, 2, 3));
  std::vector<DroppedPath> drop;
  for (const std::string& n : kSeven) {
    if (n != "skyn.jpg") drop.push_back(File(spoilt.Path(), n));
  }
  std::vector<DroppedPath> folderDrop = {DescribeDroppedPath(spoilt.Path() + "/")};

  Flight plain(running.Path()), dropped(running.Path());
  for (Flight* f : {&plain, &dropped}) {
    ASSERT_FALSE(Form_Load(f->viewer).has_value());
    f->platform.ShowWindowCentred();
  }
  for (int pass = 0; pass < 12; ++pass) {
    if (pass == 3) dropped.platform.PushDrop(drop);
    if (pass == 7) dropped.platform.PushDrop(folderDrop);
    ASSERT_EQ(RunPass(plain.viewer), ViewerEnd::Running);
    ASSERT_EQ(RunPass(dropped.viewer), ViewerEnd::Running);
    ASSERT_EQ(Buffer(dropped.viewer), Buffer(plain.viewer)) << "pass " << pass;
    ASSERT_TRUE(dropped.platform.Window().Rgb24() == plain.platform.Window().Rgb24()) << "pass " << pass;
  }
  EXPECT_EQ(dropped.platform.ClockReadings(), plain.platform.ClockReadings());
  EXPECT_EQ(dropped.platform.LiveBitmaps(), plain.platform.LiveBitmaps());
  EXPECT_EQ(dropped.platform.LiveDcs(), plain.platform.LiveDcs());

  ASSERT_EQ(dropped.unfit.size(), 2u);
  const std::string banner = "banner1.jpg (in " + spoilt.Path() +
                             "): first banner is 300 x 58; it must be 360 pixels wide and at least 58 rows high";
  EXPECT_EQ(dropped.unfit[0].Lines(),
            (std::vector<std::string>{"skyn.jpg (in " + spoilt.Path() + "): not among the dropped files", banner}));
  EXPECT_EQ(dropped.unfit[1].Lines(),
            (std::vector<std::string>{"skyn.jpg (in " + spoilt.Path() + "): file not found", banner}));
  ASSERT_EQ(dropped.platform.Messages().size(), 2u);
  EXPECT_EQ(dropped.platform.Messages()[1], DropFaultBoxText(dropped.unfit[1]));
  EXPECT_TRUE(dropped.platform.StartupFaults().empty());
}

// A fit drop starts the flight afresh on the new world, as a start on that folder would:
// the same frames from then on, the new skin, the lamps and options of a start, and the
// window where the user put it.
TEST(WorldDrop, AFitDropRestartsTheFlightOnTheNewPictures) {
  WorldFolder first(64, 30);
  WorldFolder second(128, 60);
  WriteJpeg(second.File("interface.jpg"), RgbPicture(500, 420, 90, 10, 10));
  // Written as a camera would name them: the folder's own names are kept.
  std::filesystem::rename(second.File("altitude.jpg"), second.File("Altitude.JPG"));
  std::filesystem::rename(second.File("texture.jpg"), second.File("TEXTURE.jpg"));

  Flight flight(first.Path());
  ASSERT_FALSE(Form_Load(flight.viewer).has_value());
  flight.platform.ShowWindowCentred();
  for (int pass = 0; pass < 5; ++pass) ASSERT_EQ(RunPass(flight.viewer), ViewerEnd::Running);
  // The user moved the window, switched the lighting to night and slowed down.
  flight.platform.MoveWindow(Point{40, 30});
  lblButton_Click(flight.viewer.form, flight.platform, 1);
  flight.viewer.form.sngSpeed = 0.5f;
  const std::size_t bitmapsBefore = flight.platform.LiveBitmaps();

  std::vector<DroppedPath> drop;
  for (const char* n :
       {"interface.jpg", "Altitude.JPG", "TEXTURE.jpg", "skyn.jpg", "skyd.jpg", "banner1.jpg", "banner2.jpg"}) {
    drop.push_back(File(second.Path(), n));
  }
  flight.platform.PushDrop(drop);
  ASSERT_EQ(RunPass(flight.viewer), ViewerEnd::Running);  // the drop is handled in this pass's wait
  EXPECT_TRUE(flight.unfit.empty());
  const frmTerrain& f = flight.viewer.form;
  EXPECT_EQ(f.lngMapSize, 128);
  EXPECT_EQ(f.lngFrame, 0);
  EXPECT_EQ(f.sngSpeed, 1.0f);
  EXPECT_EQ(LightingOf(f), Lighting::Day);
  EXPECT_EQ(flight.platform.Lamps(), std::vector<Rgb>(kInitialLampColours.begin(), kInitialLampColours.end()));
  EXPECT_EQ(flight.platform.WindowPosition(), (Point{40, 30}));
  EXPECT_EQ(flight.platform.Window().PixelAt(250, 200), (Rgb{90, 10, 10}));
  EXPECT_EQ(flight.platform.LiveBitmaps(), bitmapsBefore);  // the old skin and skies let go of

  // From here the flight is that of a start on the second world: the same frames.
  PictureFolder spelt = PictureFolder::Standard(second.Path());
  spelt.names[static_cast<std::size_t>(PictureRole::HeightMap)] = "Altitude.JPG";
  spelt.names[static_cast<std::size_t>(PictureRole::ColourMap)] = "TEXTURE.jpg";
  Flight fresh(".");
  ASSERT_FALSE(Form_Load(fresh.viewer, spelt).has_value());
  fresh.platform.ShowWindowCentred();
  for (int pass = 0; pass < 8; ++pass) {
    ASSERT_EQ(RunPass(flight.viewer), ViewerEnd::Running);
    ASSERT_EQ(RunPass(fresh.viewer), ViewerEnd::Running);
    ASSERT_EQ(Buffer(flight.viewer), Buffer(fresh.viewer)) << "pass " << pass;
  }
  EXPECT_EQ(flight.viewer.form.lngFrame, fresh.viewer.form.lngFrame);
}

}  // namespace
}  // namespace dunmarrow
