// A world dropped on the window: which pictures a drop names, the load of all seven and
// its every fault, and the flight on the headless backend while a dropped world loads
// beside it, with a drop that fits, one that does not, one that replaces another, and the
// load on a thread of its own.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "base/window_layout.h"
#include "fixtures/picture_fixtures.h"
#include "instruments/option_buttons.h"
#include "platform/headless/headless_platform.h"
#include "platform/host/dropped_paths.h"
#include "platform/host/jobs.h"
#include "render/back_buffer.h"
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
DroppedPath Gone(const std::string& folder, const std::string& name) { return DroppedPath{folder, name, {}, true}; }

std::vector<std::string> Names(const DroppedWorld& world) {
  return std::vector<std::string>(world.pictures.names.begin(), world.pictures.names.end());
}

TEST(WorldDrop, ADropNamesOneFolderAndTheSevenNamesAsSpelt) {
  struct Case {
    const char* what;
    std::vector<DroppedPath> dropped;
    std::vector<std::string> names;  // naming a world: the seven as used, in the order of the roles
    const char* missingFault;        // and the words for a name the drop lacks
    std::vector<std::string> lines;  // naming none: UnfitDrop::Lines
  };
  std::vector<std::string> camera = kSeven;
  camera[1] = "Altitude.JPG";
  camera[6] = "BANNER2.jpg";
  std::vector<DroppedPath> sevenFiles, cameraFiles, withExtras, twoFolders, fiveFiles, oneGone, twoGone;
  for (const std::string& n : kSeven) sevenFiles.push_back(File("/w", n));
  for (const std::string& n : camera) cameraFiles.push_back(File("/w", n));
  withExtras = cameraFiles;
  withExtras.insert(withExtras.begin(), File("/w", "notes.txt"));
  withExtras.push_back(File("/w", "altitude.jpg"));  // spelt exactly: taken before Altitude.JPG
  twoFolders = sevenFiles;
  twoFolders[3] = File("/v", "skyn.jpg");
  fiveFiles.assign(sevenFiles.begin(), sevenFiles.begin() + 5);
  oneGone = sevenFiles;
  oneGone[4] = Gone("/w", "skyd.jpg");
  twoGone = {Gone("/w", "nothing"), File("/v", "altitude.jpg"), Gone("/v", "Sky\x1b.jpg")};
  std::vector<std::string> withExtrasNames = camera;
  withExtrasNames[1] = "altitude.jpg";
  const std::vector<std::string> none(7);
  const char* kAmong = "not among the dropped files";
  const char* kNotFound = "file not found";
  const Case cases[] = {
      {"the seven files", sevenFiles, kSeven, kAmong, {}},
      {"a folder", {Folder("/w", kSeven)}, kSeven, kNotFound, {}},
      {"names in another case", cameraFiles, camera, kAmong, {}},
      {"a folder in another case, with more",
       {Folder("/w", {"Altitude.JPG", "x.png", "BANNER2.jpg", "interface.jpg", "texture.jpg", "skyn.jpg", "skyd.jpg",
                      "banner1.jpg"})},
       camera,
       kNotFound,
       {}},
      {"more files than seven", withExtras, withExtrasNames, kAmong, {}},
      {"five files",
       fiveFiles,
       {"interface.jpg", "altitude.jpg", "texture.jpg", "skyn.jpg", "skyd.jpg", "", ""},
       kAmong,
       {}},
      {"a folder without two",
       {Folder("/w", {"interface.jpg", "altitude.jpg", "skyn.jpg", "skyd.jpg", "banner1.jpg", "banner2.jpg.bak"})},
       {"interface.jpg", "altitude.jpg", "", "skyn.jpg", "skyd.jpg", "banner1.jpg", ""},
       kNotFound,
       {}},
      {"an empty folder", {Folder("/e", {})}, none, kNotFound, {}},
      {"files of two folders",
       twoFolders,
       {},
       "",
       {"the dropped files lie in 2 folders (/w, /v): drop one folder, or the seven pictures of one folder"}},
      {"a folder and a file",
       {Folder("/w", kSeven), File("/w", "altitude.jpg")},
       {},
       "",
       {"a folder was dropped together with other files or folders: drop one folder, or the seven pictures of "
        "one folder"}},
      // A path where nothing is: one line, naming that path, and nothing of the others.
      {"a path where nothing is", {Gone("/w", "world")}, {}, "", {"world (in /w): not found"}},
      {"one of seven gone", oneGone, {}, "", {"skyd.jpg (in /w): not found"}},
      {"two gone, of two folders", twoGone, {}, "", {"nothing (in /w): not found", "Sky\\x1B.jpg (in /v): not found"}},
  };
  for (const Case& c : cases) {
    const DroppedWorld world = ChooseDroppedWorld(c.dropped);
    EXPECT_EQ(world.NamesAWorld(), c.lines.empty()) << c.what;
    if (world.NamesAWorld()) {
      EXPECT_EQ(world.pictures.folder, c.dropped.front().folder) << c.what;
      EXPECT_EQ(Names(world), c.names) << c.what;
      EXPECT_EQ(world.missingFault, c.missingFault) << c.what;
    } else {
      EXPECT_EQ(world.unfit.Lines(), c.lines) << c.what;
    }
  }
}

// The host's look at a dropped path: a folder and the names of everything in it, sorted
// (a pipe too, found without being opened), a file and the folder that holds it, or
// nothing there; trailing separators do not matter.
TEST(WorldDrop, ADroppedPathIsLookedUpOnTheDisk) {
  WorldFolder world(16);
  std::filesystem::create_directory(world.File("inner"));
  WriteJpeg(world.File("Extra.JPG"), RgbPicture(4, 4));
  std::vector<std::string> files = {"Extra.JPG",     "altitude.jpg", "banner1.jpg", "banner2.jpg", "inner",
                                    "interface.jpg", "skyd.jpg",     "skyn.jpg",    "texture.jpg"};
#if !defined(_WIN32)
  ASSERT_EQ(::mkfifo(world.File("pipe.jpg").c_str(), 0600), 0);
  files.insert(files.begin() + 6, "pipe.jpg");
#endif
  const DroppedPath folder = DescribeDroppedPath(world.Path() + "//");
  EXPECT_TRUE(folder.IsFolder());
  EXPECT_FALSE(folder.missing);
  EXPECT_EQ(folder.folder, world.Path());
  EXPECT_EQ(folder.files, files);
  const DroppedPath file = DescribeDroppedPath(world.File("skyd.jpg").string());
  EXPECT_FALSE(file.IsFolder());
  EXPECT_FALSE(file.missing);
  EXPECT_EQ(file.folder, world.Path());
  EXPECT_EQ(file.name, "skyd.jpg");
  EXPECT_TRUE(file.files.empty());
  for (const std::string& path : {world.File("nothing.jpg").string(), world.File("gone").string() + "/"}) {
    const DroppedPath gone = DescribeDroppedPath(path);
    EXPECT_TRUE(gone.missing) << path;
    EXPECT_FALSE(gone.IsFolder()) << path;
    EXPECT_EQ(gone.folder, world.Path()) << path;
  }
}

void WriteGarbage(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.string().c_str(), "wb");
  std::fputs("this is no picture", f);
  std::fclose(f);
}

// Every fault of a folder, in the words of the start's checks (a pipe is "not a file", as
// at start, and is never waited on), and nothing held once the load is over.
TEST(WorldDrop, TheLoadOfAllSevenNamesEveryFaultAndHoldsNothing) {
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
#if !defined(_WIN32)
    {"a pipe for a sky",
     [](const WorldFolder& w) {
       std::filesystem::remove(w.File("skyd.jpg"));
       ASSERT_EQ(::mkfifo(w.File("skyd.jpg").c_str(), 0600), 0);
     },
     {"skyd.jpg (in DIR): not a file"}},
#endif
    {"a folder for a sky",
     [](const WorldFolder& w) {
       std::filesystem::remove(w.File("skyn.jpg"));
       std::filesystem::create_directory(w.File("skyn.jpg"));
     },
     {"skyn.jpg (in DIR): not a file"}},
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
    {
      WorldPictures load(PictureFolder::Standard(world.Path()), FaultsTold::All);
      load.LoadAll(platform);
      for (const StartupFault& f : load.AllFaults()) lines.push_back(f.Line());
      EXPECT_EQ(platform.LiveBitmaps(), lines.empty() ? 3u : 0u) << c.what << ": the skin and skies, when fit";
    }
    std::vector<std::string> expected = c.lines;
    for (std::string& line : expected) line.replace(line.find("DIR"), 3, world.Path());
    EXPECT_EQ(lines, expected) << c.what;
    EXPECT_EQ(platform.LiveBitmaps(), 0u) << c.what;
    EXPECT_EQ(platform.LiveDcs(), 0u) << c.what;
  }
}

// A flight on the headless backend on a clock that moves 3 ms a reading (so a pass's wait
// holds seven rounds of messages), each unfit drop kept as it is told.
struct Flight {
  explicit Flight(const std::string& folder) : platform(folder), viewer(platform) {
    platform.SetClockSource([](std::uint64_t i) { return static_cast<std::uint32_t>(1000 + 3 * i); });
    viewer.showUnfitDrop = [this](const UnfitDrop& drop) {
      unfit.push_back(drop);
      platform.ShowMessage(DropFaultBoxText(drop));
    };
  }
  void Start(const PictureFolder& pictures) {
    ASSERT_FALSE(Form_Load(viewer, pictures).has_value());
    platform.ShowWindowCentred();
  }
  void Start() { Start(PictureFolder::Standard(platform.AppPath())); }
  HeadlessPlatform platform;
  Viewer viewer;
  std::vector<UnfitDrop> unfit;
};

std::vector<Byte> Buffer(Viewer& viewer) {
  const std::span<Byte> bytes = BufferBytes(viewer.form);
  return std::vector<Byte>(bytes.begin(), bytes.end());
}

std::vector<DroppedPath> SevenFiles(const WorldFolder& world, std::vector<std::string> names = kSeven) {
  std::vector<DroppedPath> drop;
  for (const std::string& n : names) drop.push_back(File(world.Path(), n));
  return drop;
}

// An unfit drop changes nothing of the running flight: every frame and every window
// image is byte for byte that of the same flight without the drop, while the drop loads
// and after, and the user is told every fault.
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
  plain.Start();
  dropped.Start();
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

// A fit drop loads beside the flight, which goes on frame for frame as it would without
// the drop, and is taken between two passes: from the next pass on the flight is that of
// a start on the new world (the same frames, the new skin, the lamps and options of a
// start), with the window where the user put it.
TEST(WorldDrop, AFitDropLoadsBesideTheFlightAndIsTakenBetweenTwoPasses) {
  WorldFolder first(64, 30);
  WorldFolder second(128, 60);
  WriteJpeg(second.File("interface.jpg"), RgbPicture(500, 420, 90, 10, 10));
  // Written as a camera would name them: the folder's own names are kept.
  std::filesystem::rename(second.File("altitude.jpg"), second.File("Altitude.JPG"));
  std::filesystem::rename(second.File("texture.jpg"), second.File("TEXTURE.jpg"));
  const std::vector<std::string> spelt = {"interface.jpg", "Altitude.JPG", "TEXTURE.jpg", "skyn.jpg",
                                          "skyd.jpg",      "banner1.jpg",  "banner2.jpg"};

  Flight flight(first.Path()), plain(first.Path());
  flight.Start();
  plain.Start();
  for (Flight* f : {&flight, &plain}) {
    for (int pass = 0; pass < 5; ++pass) ASSERT_EQ(RunPass(f->viewer), ViewerEnd::Running);
    // The user moved the window, switched the lighting to night and slowed down.
    f->platform.MoveWindow(Point{40, 30});
    lblButton_Click(f->viewer.form, f->platform, 1);
    f->viewer.form.sngSpeed = 0.5f;
  }
  const std::size_t bitmapsBefore = flight.platform.LiveBitmaps();

  flight.platform.PushDrop(SevenFiles(second, spelt));
  int loadingPasses = 0;
  for (; loadingPasses < 10; ++loadingPasses) {
    const Long frameBefore = flight.viewer.form.lngFrame;
    ASSERT_EQ(RunPass(flight.viewer), ViewerEnd::Running);
    ASSERT_EQ(RunPass(plain.viewer), ViewerEnd::Running);
    if (flight.viewer.form.lngFrame != frameBefore + 1) break;  // taken in this pass's wait
    ASSERT_EQ(Buffer(flight.viewer), Buffer(plain.viewer)) << "pass " << loadingPasses << " of the load";
  }
  EXPECT_GT(loadingPasses, 0) << "the load took more than one pass's wait: the flight went on meanwhile";
  ASSERT_LT(loadingPasses, 10) << "the dropped world was never taken";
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
  PictureFolder folder = PictureFolder::Standard(second.Path());
  for (std::size_t i = 0; i < spelt.size(); ++i) folder.names[i] = spelt[i];
  Flight fresh(".");
  fresh.Start(folder);
  for (int pass = 0; pass < 8; ++pass) {
    ASSERT_EQ(RunPass(flight.viewer), ViewerEnd::Running);
    ASSERT_EQ(RunPass(fresh.viewer), ViewerEnd::Running);
    ASSERT_EQ(Buffer(flight.viewer), Buffer(fresh.viewer)) << "pass " << pass;
  }
  EXPECT_EQ(flight.viewer.form.lngFrame, fresh.viewer.form.lngFrame);
}

// A drop while another loads replaces it: only the last world dropped is taken or told
// of, and nothing of the others is left held.
TEST(WorldDrop, ADropWhileAnotherLoadsReplacesIt) {
  WorldFolder first(64, 30), unfit(64, 60), fit(128, 90);
  std::filesystem::remove(unfit.File("banner2.jpg"));
  WriteJpeg(fit.File("interface.jpg"), RgbPicture(500, 420, 10, 90, 10));
  Flight flight(first.Path());
  flight.Start();
  RunPass(flight.viewer);
  const std::size_t bitmapsBefore = flight.platform.LiveBitmaps();
  flight.platform.SetMessageHook([&](HeadlessPlatform& p) {
    // The second drop comes once the first has loaded three of its pictures (a step each
    // round), and the third in the same round as the second.
    if (p.MessageRounds() == 10) p.PushDrop(SevenFiles(unfit));
    if (p.MessageRounds() == 13) {
      ASSERT_TRUE(flight.viewer.loading);
      p.PushDrop(SevenFiles(fit));
      p.PushDrop(SevenFiles(unfit));
      p.PushDrop(SevenFiles(fit));
    }
  });
  for (int pass = 0; pass < 6; ++pass) ASSERT_EQ(RunPass(flight.viewer), ViewerEnd::Running);
  EXPECT_TRUE(flight.unfit.empty()) << "the unfit world was never told of: it was replaced";
  EXPECT_EQ(flight.viewer.form.lngMapSize, 128);
  EXPECT_EQ(flight.platform.Window().PixelAt(4, 200), (Rgb{10, 90, 10}));  // the skin, left of the view
  EXPECT_EQ(flight.platform.LiveBitmaps(), bitmapsBefore);
  EXPECT_FALSE(flight.viewer.loading);
}

// On a thread of its own, as on the desktop windows: the world is taken all the same, and
// a program that ends while a world loads ends at once, its load left to end by itself.
TEST(WorldDrop, TheLoadRunsOnAThreadOfItsOwn) {
  WorldFolder first(64, 30), second(128, 60);
  WriteJpeg(second.File("interface.jpg"), RgbPicture(500, 420, 90, 10, 10));
  Flight flight(first.Path());
  flight.platform.RunJobsOnThreads(true);
  flight.Start();
  flight.platform.PushDrop(SevenFiles(second));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int passes = 0;
  while (flight.viewer.form.lngMapSize != 128 && std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(RunPass(flight.viewer), ViewerEnd::Running);
    ++passes;
  }
  ASSERT_EQ(flight.viewer.form.lngMapSize, 128) << "taken after " << passes << " passes";
  EXPECT_EQ(flight.platform.Window().PixelAt(250, 200), (Rgb{90, 10, 10}));
  EXPECT_TRUE(flight.unfit.empty());

  // The viewer unloads and goes, and the platform after it, with a load under way.
  WorldFolder large(1024, 60);
  auto platform = std::make_unique<HeadlessPlatform>(first.Path());
  auto viewer = std::make_unique<Viewer>(*platform);
  platform->RunJobsOnThreads(true);
  ASSERT_FALSE(Form_Load(*viewer).has_value());
  platform->PushDrop(SevenFiles(large));
  ASSERT_EQ(DoEvents(*viewer), ViewerEnd::Running);
  ASSERT_TRUE(viewer->loading);
  Form_Unload(*viewer);
  viewer.reset();
  platform.reset();
}

// The two ways a backend runs a job: stepped, a step each time Done is asked; on a thread,
// where an abandoned job is not waited for and its work goes where it ran, once its step
// under way ends.
TEST(Jobs, SteppedJobsStepAtEachAskAndThreadJobsAreNeverWaitedFor) {
  HeadlessPlatform platform(".");
  auto steps = std::make_shared<int>(0);
  const std::unique_ptr<Job> stepped =
      StartSteppedJob([steps](PictureLoader&) { return ++*steps < 3; }, std::make_shared<HeadlessPlatform>("."));
  EXPECT_EQ(*steps, 0) << "nothing runs before it is asked";
  EXPECT_FALSE(stepped->Done());
  EXPECT_FALSE(stepped->Done());
  EXPECT_EQ(*steps, 2);
  EXPECT_TRUE(stepped->Done());
  EXPECT_TRUE(stepped->Done());
  EXPECT_EQ(*steps, 3) << "no step after the last";
  EXPECT_EQ(steps.use_count(), 1) << "the work is let go of as it ends";

  // A step that waits until the test lets it go on.
  std::promise<void> letGo;
  std::shared_future<void> gate = letGo.get_future().share();
  std::promise<void> started;
  auto work = std::make_shared<std::atomic<int>>(0);
  auto job = std::make_unique<std::unique_ptr<Job>>(StartThreadJob(
      [gate, work, &started](PictureLoader&) {
        started.set_value();
        gate.wait();
        ++*work;
        return true;  // more to do, were it not abandoned
      },
      std::make_shared<HeadlessPlatform>(".")));
  started.get_future().wait();
  auto abandoned = std::async(std::launch::async, [&job] { job->reset(); });
  const bool notWaited = abandoned.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  letGo.set_value();
  abandoned.wait();
  EXPECT_TRUE(notWaited) << "the abandoned job waited for its step";
  for (int i = 0; i < 1000 && work.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(work->load(), 1) << "no step after the one under way";
  EXPECT_EQ(work.use_count(), 1) << "the work went with its thread";
}

}  // namespace
}  // namespace dunmarrow
