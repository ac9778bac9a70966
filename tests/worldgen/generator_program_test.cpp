// The generator as a user runs it: its strict command line (status 2), the names it
// shows (escaped), the files it refuses without waiting on them, and what a signal or
// SIGKILL in the middle of writing a world leaves (nothing, once the next run is done).
// The program runs as a process, caught in the middle of its writing by a library loaded
// into it (stop_at_sync.cpp) where a real signal must arrive at a known moment.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures/files.h"
#include "folder_listing.h"
#include "world.h"

extern char** environ;

namespace dunmarrow::worldgen_test {
namespace {

namespace fs = std::filesystem;

// The generator started in `folder` on `words`; `stopAtSync` > 0 stops it at that fsync
// (the first is its temporary folder's lock file, then one for each picture).
class Generator {
 public:
  Generator(const fs::path& folder, const std::vector<std::string>& words, int stopAtSync = 0) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return;
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0) environment.emplace_back(*e);
    }
    if (stopAtSync > 0) {
      environment.push_back("LD_PRELOAD=" DUNMARROW_STOP_AT_SYNC_LIBRARY);
      environment.push_back("DUNMARROW_STOP_AT_SYNC=" + std::to_string(stopAtSync));
      // The sanitizer build's runtime would insist on coming first.
      const char* asan = std::getenv("ASAN_OPTIONS");
      environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0");
    } else if (const char* asan = std::getenv("ASAN_OPTIONS")) {
      environment.push_back(std::string("ASAN_OPTIONS=") + asan);
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::close(out[0]), ::close(err[0]), ::close(out[1]), ::close(err[1]);
      if (::chdir(folder.c_str()) != 0) ::_exit(127);
      std::vector<char*> argv{const_cast<char*>(DUNMARROW_WORLDGEN)};
      for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (std::string& e : environment) envp.push_back(e.data());
      envp.push_back(nullptr);
      ::execve(DUNMARROW_WORLDGEN, argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Generator() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }

  // Waits until the program has stopped itself; false when it ended or took 60 s.
  bool WaitUntilStopped() {
    for (int tries = 0; tries < 6000; ++tries) {
      int status = 0;
      const pid_t got = ::waitpid(pid_, &status, WUNTRACED | WNOHANG);
      if (got == pid_ && WIFSTOPPED(status)) return true;
      if (got == pid_) {
        ended_ = true;
        return false;
      }
      ::usleep(10000);
    }
    return false;
  }
  void Signal(int signal) const { ::kill(pid_, signal); }

  // Reads what it writes until it ends (60 s at most, then it is killed): its exit status,
  // or 128 + the signal that ended it; -1 when it had to be killed.
  int Finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* texts[2] = {&out, &err};
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
      if (::poll(fds, 2, 100) <= 0) continue;
      for (int k = 0; k < 2; ++k) {
        if (fds[k].fd < 0 || fds[k].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
        if (n > 0) {
          texts[k]->append(buffer, static_cast<std::size_t>(n));
        } else {
          fds[k].fd = -1;
          --open;
        }
      }
    }
    if (open > 0) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ended_ = true;
    if (open > 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string out, err;

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  bool ended_ = false;
};

// The generator's temporary folders in `folder`.
std::vector<fs::path> Staging(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const std::string& name : Listing(folder)) {
    if (name.rfind(".dunmarrow-worldgen-", 0) == 0) found.push_back(folder / name);
  }
  return found;
}

const std::vector<std::string> kSmall = {"--size", "64"};

std::vector<std::string> Words(std::vector<std::string> words) {
  words.insert(words.begin(), kSmall.begin(), kSmall.end());
  return words;
}

TEST(GeneratorProgram, ACommandLineTheViewerWouldRefuseIsRefusedWithStatus2AndMakesNothing) {
  const std::string longValue = std::string(40, 'x') + "\n";
  struct Case {
    std::vector<std::string> words;
    std::string line;  // the first line on standard error, after "dunmarrow-worldgen: "
  };
  const Case cases[] = {
      {{"--seed", "1", "--seed", "2"}, "--seed is given more than once"},
      {{"--out", "w", "--size", "64", "--out", "v"}, "--out is given more than once"},
      {{"--progress", "--progress"}, "--progress is given more than once"},
      {{"--out", "--seed", "5"}, "--out needs a value"},
      {{"--out", "--help"}, "--out needs a value"},
      {{"--seed"}, "--seed needs a value"},
      {{"--progress=yes"}, "--progress takes no value, not 'yes'"},
      {{"--progress=\x1B[2J"}, "--progress takes no value, not '\\x1B[2J'"},
      {{"--seed", longValue},
       "--seed takes a whole number from 0 to 4294967295, not '" + std::string(32, 'x') + "...'"},
      {{"--size", "6\t4"}, "--size takes a power of two from 64 to 8192, not '6\\x094'"},
      {{"--colour\r", "red"}, "unknown option '--colour\\x0D'"},
  };
  for (const Case& c : cases) {
    testing::TemporaryFolder temp("worldgen-words");
    Generator run(temp.path(), c.words);
    EXPECT_EQ(run.Finish(), 2) << c.line;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "dunmarrow-worldgen: " + c.line);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Listing(temp.path()), std::set<std::string>{}) << c.line << ": no folder, no world";
  }
  // A value may begin with '-', and the form with '=' takes any value.
  testing::TemporaryFolder temp("worldgen-words");
  for (const char* out : {"-w", "--out=--seed"}) {
    const std::vector<std::string> words = out[1] == '-' ? Words({out}) : Words({"--out", out});
    Generator run(temp.path(), words);
    EXPECT_EQ(run.Finish(), 0) << run.err;
  }
  EXPECT_EQ(Listing(temp.path()), (std::set<std::string>{"-w", "--seed"}));
}

TEST(GeneratorProgram, ControlCharactersInWhatItNamesAreShownEscaped) {
  testing::TemporaryFolder temp("worldgen-names");
  testing::WriteBytes(temp.path() / "in\tway", {1, 2, 3});
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string out, err;  // the start of each
  };
  const Case cases[] = {
      {Words({"--font", "no\nfont.ttf"}), 1, "",
       "dunmarrow-worldgen: cannot open the font no\\x0Afont.ttf: file not found\n"},
      {Words({"--out", "in\tway"}), 1, "",
       "dunmarrow-worldgen: cannot write the world into in\\x09way: a file is in the way\n"},
      {Words({"--out", "w\x1B[1m"}), 0, "seed 1, 64 x 64: wrote 7 pictures to w\\x1B[1m (", ""},
  };
  for (const Case& c : cases) {
    Generator run(temp.path(), c.words);
    EXPECT_EQ(run.Finish(), c.status) << run.err;
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(GeneratorProgram, AFontThatIsAFifoADeviceOrASocketIsRefusedWithoutWaitingOnIt) {
  testing::TemporaryFolder temp("worldgen-fifo");
  ASSERT_EQ(::mkfifo((temp.path() / "font.ttf").c_str(), 0600), 0);
  testing::MakeSocket(temp.path() / "socket.ttf");
  testing::WriteBytes(temp.path() / "empty.ttf", {});
  for (const auto& [option, font, fault] :
       {std::tuple{"--font", "font.ttf", "not a file"}, std::tuple{"--bold-font", "font.ttf", "not a file"},
        std::tuple{"--font", "socket.ttf", "not a file"}, std::tuple{"--font", "/dev/zero", "not a file"},
        std::tuple{"--font", ".", "not a file"}, std::tuple{"--font", "empty.ttf", "not a font FreeType reads"}}) {
    Generator run(temp.path(), Words({option, font}));
    EXPECT_EQ(run.Finish(), 1) << option << " " << font << ": it must end, not wait";
    EXPECT_EQ(run.err, std::string("dunmarrow-worldgen: cannot open the font ") + font + ": " + fault + "\n");
  }
}

// Each signal that ends the program from outside, as its line names it.
const std::pair<int, const char*> kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

TEST(GeneratorProgram, ASignalWhileTheWorldIsWrittenRemovesWhatItWroteAndEndsWithOneLine) {
  for (const auto& [signal, name] : kSignals) {
    for (const bool existing : {false, true}) {
      const std::string what = std::string(name) + (existing ? ", into a world" : ", into a new folder");
      testing::TemporaryFolder temp("worldgen-signal");
      const fs::path world = temp.path() / "w";
      if (existing) {
        Generator first(temp.path(), Words({"--seed", "5", "--out", "w"}));
        ASSERT_EQ(first.Finish(), 0) << first.err;
      }
      std::vector<std::vector<std::uint8_t>> before;
      for (const std::string& picture : worldgen::PictureNames()) before.push_back(testing::ReadBytes(world / picture));

      // Stopped as it syncs its second picture: the first is whole in its temporary folder,
      // the second written but not yet synced.
      Generator run(temp.path(), Words({"--out", "w"}), 3);
      ASSERT_TRUE(run.WaitUntilStopped()) << what;
      const std::vector<fs::path> staging = Staging(existing ? world : temp.path());
      ASSERT_EQ(staging.size(), 1u) << what;
      EXPECT_EQ(Listing(staging[0]), (std::set<std::string>{".lock", "interface.jpg", "altitude.jpg"})) << what;
      run.Signal(signal);
      run.Signal(SIGCONT);
      EXPECT_EQ(run.Finish(), 1) << what;
      EXPECT_EQ(run.err, std::string("dunmarrow-worldgen: ended by ") + name + ": nothing written to w\n") << what;
      EXPECT_EQ(run.out, "") << what;
      if (existing) {
        EXPECT_EQ(Listing(world), WorldNames()) << what;
        std::size_t k = 0;
        for (const std::string& picture : worldgen::PictureNames()) {
          EXPECT_EQ(testing::ReadBytes(world / picture), before[k++])
              << what << ": " << picture << " is the old world's";
        }
        EXPECT_EQ(Listing(temp.path()), std::set<std::string>{"w"}) << what;
      } else {
        EXPECT_EQ(Listing(temp.path()), std::set<std::string>{}) << what;
      }
    }
  }
}

TEST(GeneratorProgram, WhatASigkillLeavesTheNextRunIntoTheSameWorldRemovesAndNothingElse) {
  testing::TemporaryFolder temp("worldgen-kill");
  const fs::path world = temp.path() / "w";
  // A run into the new folder w, killed as it writes: its temporary folder stays.
  {
    Generator killed(temp.path(), Words({"--out", "w"}), 3);
    ASSERT_TRUE(killed.WaitUntilStopped());
    killed.Signal(SIGKILL);
    EXPECT_EQ(killed.Finish(), 128 + SIGKILL);
  }
  const std::vector<fs::path> left = Staging(temp.path());
  ASSERT_EQ(left.size(), 1u);
  // Folders that look like it but are not a writer's of w, each in one way: they stay.
  const auto copy = [&](const std::string& name) {
    fs::copy(left[0], temp.path() / name, fs::copy_options::recursive);
    return temp.path() / name;
  };
  testing::WriteBytes(copy(".dunmarrow-worldgen-0000aaaa") / ".lock",
                      {'/', 'o', 't', 'h', 'e', 'r'});                             // another world's
  testing::WriteBytes(copy(".dunmarrow-worldgen-0000bbbb") / "notes.txt", {'x'});  // something else in it
  copy(".dunmarrow-worldgen-0000cccc");
  fs::remove(temp.path() / ".dunmarrow-worldgen-0000cccc" / ".lock");  // no lock file
  copy(".dunmarrow-worldgen-0000DDDD");                                // not the generator's own name
  copy(".dunmarrow-worldgen-0000ee");
  copy("kept");
  fs::create_directory_symlink("kept", temp.path() / ".dunmarrow-worldgen-0000ffff");  // a link, never followed
  const std::set<std::string> others = {".dunmarrow-worldgen-0000aaaa",
                                        ".dunmarrow-worldgen-0000bbbb",
                                        ".dunmarrow-worldgen-0000cccc",
                                        ".dunmarrow-worldgen-0000DDDD",
                                        ".dunmarrow-worldgen-0000ee",
                                        ".dunmarrow-worldgen-0000ffff",
                                        "kept"};
  // A writer of w still at work (stopped): its folder stays too.
  Generator alive(temp.path(), Words({"--out", "w"}), 3);
  ASSERT_TRUE(alive.WaitUntilStopped());
  std::set<std::string> living;
  for (const fs::path& p : Staging(temp.path())) living.insert(p.filename().string());
  for (const std::string& name : others) living.erase(name);
  living.erase(left[0].filename().string());
  ASSERT_EQ(living.size(), 1u);

  Generator next(temp.path(), Words({"--out", "w"}));
  ASSERT_EQ(next.Finish(), 0) << next.err;
  std::set<std::string> expected = others;
  expected.insert(*living.begin());
  expected.insert("w");
  EXPECT_EQ(Listing(temp.path()), expected) << "the killed run's folder is gone, and nothing else";
  EXPECT_EQ(Listing(world), WorldNames());
  EXPECT_EQ(Listing(temp.path() / "kept"), Listing(temp.path() / ".dunmarrow-worldgen-0000aaaa"));

  // Once the living writer is killed too, the next run into w (an existing world now)
  // removes its folder beside w; a run killed inside w leaves one there, removed likewise.
  alive.Signal(SIGKILL);
  alive.Finish();
  {
    Generator inside(temp.path(), Words({"--seed", "2", "--out", "w"}), 3);
    ASSERT_TRUE(inside.WaitUntilStopped());
    inside.Signal(SIGKILL);
    inside.Finish();
  }
  ASSERT_EQ(Staging(world).size(), 1u);
  Generator last(temp.path(), Words({"--out", "w"}));
  ASSERT_EQ(last.Finish(), 0) << last.err;
  expected.erase(*living.begin());
  EXPECT_EQ(Listing(temp.path()), expected);
  EXPECT_EQ(Listing(world), WorldNames());
}

}  // namespace
}  // namespace dunmarrow::worldgen_test
