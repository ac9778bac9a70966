// The generator's files go on disk whole or not at all: a new world appears as a whole
// folder, an existing one is replaced only once the new one is complete, a failed write
// leaves everything as it was and says its cause, and nothing in the way of a picture's
// name is followed or replaced.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures/files.h"
#include "folder_listing.h"
#include "world.h"
#include "world_folder.h"

namespace dunmarrow::worldgen_test {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TemporaryFolder;
using testing::WriteBytes;
using worldgen::Picture;

// Seven pictures of the generator's names; picture k holds 1000 (k + 1) bytes of `fill`.
std::vector<Picture> FakeWorld(std::uint8_t fill) {
  std::vector<Picture> pictures;
  std::size_t size = 1000;
  for (const std::string& name : worldgen::PictureNames()) {
    pictures.push_back({name, std::vector<std::uint8_t>(size, fill)});
    size += 1000;
  }
  return pictures;
}

void ExpectWorld(const fs::path& folder, std::uint8_t fill) {
  for (const Picture& picture : FakeWorld(fill)) {
    EXPECT_EQ(ReadBytes(folder / picture.name), picture.jpeg) << picture.name;
  }
}

TEST(WorldFolder, ANewFolderAppearsWithTheWholeWorldAndNothingElse) {
  TemporaryFolder temp("worldgen-new");
  const fs::path folder = temp.path() / "worlds" / "7";
  std::string fault;
  ASSERT_TRUE(worldgen::WriteWorldFolder(folder.string() + "/", FakeWorld(1), fault)) << fault;
  EXPECT_EQ(Listing(folder), WorldNames());
  EXPECT_EQ(Listing(temp.path() / "worlds"), std::set<std::string>{"7"}) << "the temporary folder stayed";
  ExpectWorld(folder, 1);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0777 & ~mask) << "the folder has a temporary folder's permissions";
}

TEST(WorldFolder, AnExistingWorldIsReplacedAndOtherFilesStay) {
  TemporaryFolder temp("worldgen-replace");
  std::string fault;
  ASSERT_TRUE(worldgen::WriteWorldFolder(temp.path(), FakeWorld(1), fault)) << fault;
  WriteBytes(temp.path() / "notes.txt", {'h', 'i'});
  ASSERT_TRUE(worldgen::WriteWorldFolder(temp.path(), FakeWorld(2), fault)) << fault;
  ExpectWorld(temp.path(), 2);
  std::set<std::string> expected = WorldNames();
  expected.insert("notes.txt");
  EXPECT_EQ(Listing(temp.path()), expected);
}

// What lies in the way, how it is made, and the refusal's words after the folder's name.
struct Obstacle {
  const char* what;
  void (*make)(const fs::path& folder, const fs::path& outside);
  std::string target;  // relative to the folder: where the world is written
  std::string words;   // the refusal, with @ for the world's folder
};

void PrintTo(const Obstacle& o, std::ostream* out) { *out << o.what; }

class WorldFolderObstacle : public ::testing::TestWithParam<Obstacle> {};

TEST_P(WorldFolderObstacle, IsRefusedBeforeAnythingIsWritten) {
  TemporaryFolder temp("worldgen-obstacle");
  const fs::path world = temp.path() / "w";
  const fs::path outside = temp.path() / "outside.txt";
  std::string fault;
  ASSERT_TRUE(worldgen::WriteWorldFolder(world, FakeWorld(1), fault)) << fault;
  WriteBytes(outside, {'k', 'e', 'e', 'p'});
  GetParam().make(world, outside);
  const std::set<std::string> before = Listing(world);

  const fs::path target = world / GetParam().target;
  std::string expected = GetParam().words;
  expected.replace(expected.find('@'), 1, world.string());
  EXPECT_FALSE(worldgen::CheckWorldFolder(target, worldgen::PictureNames(), fault));
  EXPECT_EQ(fault, expected);
  fault.clear();
  EXPECT_FALSE(worldgen::WriteWorldFolder(target, FakeWorld(2), fault));
  EXPECT_EQ(fault, expected);

  EXPECT_EQ(ReadBytes(outside), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'})) << "a link was followed";
  EXPECT_EQ(Listing(world), before);
  for (const Picture& picture : FakeWorld(1)) {
    if (fs::is_regular_file(fs::symlink_status(world / picture.name))) {
      EXPECT_EQ(ReadBytes(world / picture.name), picture.jpeg) << picture.name << " was replaced";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldFolderObstacle,
    ::testing::Values(
        Obstacle{"a link at a picture's name",
                 [](const fs::path& w, const fs::path& outside) {
                   fs::remove(w / "altitude.jpg");
                   fs::create_symlink(outside, w / "altitude.jpg");
                 },
                 "", "cannot write @/altitude.jpg: a symbolic link is in the way"},
        Obstacle{"a FIFO at a picture's name",
                 [](const fs::path& w, const fs::path&) {
                   fs::remove(w / "skyn.jpg");
                   ASSERT_EQ(::mkfifo((w / "skyn.jpg").c_str(), 0644), 0);
                 },
                 "", "cannot write @/skyn.jpg: a FIFO is in the way"},
        Obstacle{"a folder at a picture's name",
                 [](const fs::path& w, const fs::path&) {
                   fs::remove(w / "banner2.jpg");
                   fs::create_directory(w / "banner2.jpg");
                 },
                 "", "cannot write @/banner2.jpg: a folder is in the way"},
        Obstacle{"a file where the folder should be",
                 [](const fs::path& w, const fs::path&) { WriteBytes(w / "next", {'x'}); }, "next",
                 "cannot write the world into @/next: a file is in the way"},
        Obstacle{"a link to nowhere where the folder should be",
                 [](const fs::path& w, const fs::path&) { fs::create_symlink("nowhere", w / "next"); }, "next",
                 "cannot write the world into @/next: a symbolic link that leads nowhere is in the way"}));

// A write that fails part of the way (here: a file larger than the process may write,
// the same path as a full disk) leaves the old world, or no folder, and nothing of the
// generator's own; the message names the picture and the cause.
int WriteInChildWithSizeLimit(const fs::path& folder, std::string& fault) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{3500, 3500};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string words;
    const bool ok = worldgen::WriteWorldFolder(folder, FakeWorld(2), words);
    (void)!::write(pipeFds[1], words.data(), words.size());
    ::_exit(ok ? 0 : 1);
  }
  ::close(pipeFds[1]);
  char buffer[512];
  ssize_t n = 0;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) fault.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WorldFolder, AFailedWriteLeavesTheOldWorldAndNamesItsCause) {
  TemporaryFolder temp("worldgen-full");
  std::string fault;
  ASSERT_TRUE(worldgen::WriteWorldFolder(temp.path(), FakeWorld(1), fault)) << fault;
  fault.clear();
  EXPECT_EQ(WriteInChildWithSizeLimit(temp.path(), fault), 1);
  EXPECT_EQ(fault, "cannot write " + (temp.path() / "skyn.jpg").string() + ": file too large");
  EXPECT_EQ(Listing(temp.path()), WorldNames());
  ExpectWorld(temp.path(), 1);
}

TEST(WorldFolder, AFailedWriteMakesNoFolder) {
  TemporaryFolder temp("worldgen-full-new");
  std::string fault;
  EXPECT_EQ(WriteInChildWithSizeLimit(temp.path() / "w", fault), 1);
  EXPECT_EQ(fault, "cannot write " + (temp.path() / "w" / "skyn.jpg").string() + ": file too large");
  EXPECT_EQ(Listing(temp.path()), std::set<std::string>{});
}

}  // namespace
}  // namespace dunmarrow::worldgen_test
