// The pictures of the window kept on F12: the same pixels as the replay tool's window
// image of the pass the key landed on, no change to any frame, new files only, and a
// failure that is one line and no more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/files.h"
#include "fixtures/memory_world.h"
#include "platform/pictures/kept_picture.h"
#include "replay/dumps.h"
#include "shell/frame_loop.h"
#include "viewer/messages.h"

namespace dunmarrow {
namespace {

using testing::MemoryWorld;
using testing::ReadBytes;
using testing::TemporaryFolder;
namespace fs = std::filesystem;

// A flight of `passes` passes turning left all along (so every frame differs from the one
// before), the picture key pressed after the frame of pass `pressAt` (0: never). Gives the
// replay tool's window image of each pass.
std::vector<std::vector<std::uint8_t>> Fly(MemoryWorld& w, int passes, int pressAt, const fs::path& folder) {
  std::vector<std::vector<std::uint8_t>> windows;
  TellTheUser(w.viewer);
  w.platform.ShowWindowCentred();
  w.platform.SetKeyHeld(Key::Left, true);
  for (int pass = 1; pass <= passes; ++pass) {
    RunPass(w.viewer, [&](Viewer&) {
      windows.push_back(replay::WindowPng(w.platform.Window()));
      if (pass == pressAt) w.platform.PressPictureKey(folder.string());
      return true;
    });
  }
  return windows;
}

TEST(KeptPicture, IsTheReplayToolsWindowImageOfThePassAndChangesNoFrame) {
  TemporaryFolder folder("pictures");
  MemoryWorld pressed, plain;
  ::testing::internal::CaptureStdout();
  const auto windows = Fly(pressed, 5, 3, folder.path());
  const std::string said = ::testing::internal::GetCapturedStdout();
  Fly(plain, 5, 0, folder.path());

  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(folder.path())) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(said, kept[0].string() + "\n") << "its path, one line on stdout";
  const std::string name = kept[0].filename().string();
  EXPECT_EQ(name.rfind("dunmarrow-", 0), 0u) << name;
  EXPECT_EQ(name.size(), std::string("dunmarrow-YYYY-MM-DD-HH-MM-SS.png").size()) << name;

  const std::vector<std::uint8_t> picture = ReadBytes(kept[0]);
  ASSERT_FALSE(picture.empty());
  EXPECT_TRUE(picture == windows[2]) << "the window image of pass 3";
  EXPECT_FALSE(picture == windows[1]) << "not that of pass 2";
  EXPECT_FALSE(picture == windows[3]) << "nor that of pass 4";

  EXPECT_TRUE(std::equal(pressed.buffer().begin(), pressed.buffer().end(), plain.buffer().begin()))
      << "the last frame is the same with or without the key";
  EXPECT_EQ(pressed.form().lngHeading, plain.form().lngHeading);
  EXPECT_EQ(pressed.form().sngCamX, plain.form().sngCamX);
}

TEST(KeptPicture, AFailureIsOneLineAndTheFlightGoesOn) {
  TemporaryFolder folder("pictures");
  MemoryWorld w;
  TellTheUser(w.viewer);
  w.platform.ShowWindowCentred();
  RunPass(w.viewer);
  // A folder whose name holds a control character: shown as the viewer shows every name.
  const fs::path missing = folder.path() / "no such\x1b[2J folder";
  w.platform.PressPictureKey(missing.string());
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunPass(w.viewer), ViewerEnd::Running);
  EXPECT_EQ(RunPass(w.viewer), ViewerEnd::Running);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  const std::string shown = (folder.path() / "no such\\x1B[2J folder").string();
  EXPECT_EQ(err.rfind("dunmarrow: no picture kept: cannot write " + shown, 0), 0u) << err;
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  EXPECT_FALSE(fs::exists(missing));
}

// A path with control characters in it goes out as the viewer writes every name: each
// such byte as \xHH, the whole on one line.
TEST(KeptPicture, ItsPathIsPrintedOnOneLineWithItsControlCharactersShown) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows names no file with a control character";
#endif
  TemporaryFolder folder("pictures");
  const fs::path odd = folder.path() / "a\nb\x1b[31m";
  fs::create_directory(odd);
  MemoryWorld w;
  ::testing::internal::CaptureStdout();
  Fly(w, 2, 1, odd);
  const std::string said = ::testing::internal::GetCapturedStdout();
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(odd)) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  const std::string name = kept[0].filename().string();
  EXPECT_EQ(said, (folder.path() / ("a\\x0Ab\\x1B[31m/" + name)).string() + "\n");
}

TEST(KeptPicture, IsAlwaysANewFile) {
  TemporaryFolder folder("pictures");
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 0;
  when.tm_mday = 2;
  when.tm_hour = 3;
  when.tm_min = 4;
  when.tm_sec = 5;
  EXPECT_EQ(KeptPictureName(when, 1), "dunmarrow-2026-01-02-03-04-05.png");
  EXPECT_EQ(KeptPictureName(when, 12), "dunmarrow-2026-01-02-03-04-05-12.png");

  const std::vector<std::uint8_t> png = {1, 2, 3};
  const fs::path taken = folder.path() / KeptPictureName(when, 1);
  testing::WriteBytes(taken, {9});
  const std::string base = folder.path().string();
  KeptPicture kept = KeepPicture(base, when, png);
  EXPECT_EQ(kept.fault, "");
  EXPECT_EQ(fs::path(kept.path).filename().string(), KeptPictureName(when, 2)) << "a taken name is left alone";
  EXPECT_EQ(ReadBytes(taken), std::vector<std::uint8_t>{9});
  EXPECT_EQ(ReadBytes(kept.path), png);
#if !defined(_WIN32)
  // A link at the next name, to a file and to nowhere: neither is followed or replaced.
  const fs::path target = folder.path() / "target";
  testing::WriteBytes(target, {7});
  fs::create_symlink(target, folder.path() / KeptPictureName(when, 3));
  fs::create_symlink(folder.path() / "nowhere", folder.path() / KeptPictureName(when, 4));
  kept = KeepPicture(base, when, png);
  EXPECT_EQ(fs::path(kept.path).filename().string(), KeptPictureName(when, 5));
  EXPECT_EQ(ReadBytes(target), std::vector<std::uint8_t>{7});
  EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
  EXPECT_TRUE(fs::is_symlink(folder.path() / KeptPictureName(when, 3)));
#endif
}

#if !defined(_WIN32)
// Sets an environment variable for the life of the object (unset when `value` is null),
// then puts back what was there.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvironmentVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(KeptPicture, TheFolderIsXdgPicturesElsePicturesInHomeElseHome) {
  TemporaryFolder home("home");
  const std::string homePath = home.path().string();
  {
    EnvironmentVariable xdg("XDG_PICTURES_DIR", "/srv/my pictures");
    EnvironmentVariable h("HOME", homePath.c_str());
    EXPECT_EQ(PicturesFolder().folder, "/srv/my pictures");
  }
  EnvironmentVariable xdg("XDG_PICTURES_DIR", nullptr);
  {
    EnvironmentVariable h("HOME", homePath.c_str());
    EXPECT_EQ(PicturesFolder().folder, homePath) << "no Pictures folder in the home folder";
    fs::create_directory(home.path() / "Pictures");
    EXPECT_EQ(PicturesFolder().folder, (home.path() / "Pictures").string());
  }
  EnvironmentVariable h("HOME", nullptr);
  const FolderLookup none = PicturesFolder();
  EXPECT_EQ(none.folder, "");
  EXPECT_EQ(none.fault, "neither XDG_PICTURES_DIR nor HOME is set");
}
#endif

}  // namespace
}  // namespace dunmarrow
