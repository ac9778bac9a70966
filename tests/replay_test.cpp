// The replay tool: its command line, its script, its dumps and how a run ends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtures/picture_fixtures.h"
#include "replay/dumps.h"
#include "replay/replay_run.h"

namespace dunmarrow::replay {
namespace {

using dunmarrow::testing::WorldFolder;

TEST(ReplayCommandLine, AcceptsTheDocumentedOptions) {
  const OptionsResult r = ParseCommandLine({"--passes", "0007", "--pictures", "p", "--script", "s", "--out", "o",
                                            "--dump", "3,10-12,every:5", "--window", "--clock-start", "4294967295",
                                            "--pass-ms", "100000", "--threads", "64"});
  ASSERT_TRUE(r.options) << r.error.message;
  const Options& o = *r.options;
  EXPECT_EQ(o.passes, 7u);
  EXPECT_EQ(*o.pictures, "p");
  EXPECT_EQ(o.out, "o");
  EXPECT_TRUE(o.window);
  EXPECT_EQ(o.clockStart, 4294967295u);
  EXPECT_EQ(o.passMs, 100000u);
  EXPECT_EQ(o.threads, 64);
  for (std::uint64_t pass : {3, 10, 11, 12, 5, 15}) EXPECT_TRUE(o.dump.Wants(pass)) << pass;
  for (std::uint64_t pass : {1, 4, 9, 13, 14}) EXPECT_FALSE(o.dump.Wants(pass)) << pass;
  const OptionsResult d = ParseCommandLine({"--passes", "1"});
  ASSERT_TRUE(d.options);
  EXPECT_TRUE(d.options->dump.lastOnly);
  EXPECT_EQ(d.options->passMs, 21u);
  EXPECT_EQ(d.options->threads, 1);
}

TEST(ReplayCommandLine, RefusesWhatIsMalformedOrOutOfRange) {
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--passes"},
      {"--passes", "0"},
      {"--passes", "1000000001"},
      {"--passes", "12x"},
      {"--passes", "-3"},
      {"--passes", "5", "--bogus"},
      {"--passes", "5", "--pass-ms", "0"},
      {"--passes", "5", "--pass-ms", "100001"},
      {"--passes", "5", "--clock-start", "4294967296"},
      {"--passes", "5", "--dump", "4-2"},
      {"--passes", "5", "--dump", "0"},
      {"--passes", "5", "--dump", "every:0"},
      {"--passes", "5", "--dump", "1,,2"},
      {"--passes", "5", "--dump", ""},
      {"--passes", "99999999999999999999999"},
      {"--passes", "5", "--threads", "0"},
      {"--passes", "5", "--threads", "65"},
      {"--passes", "5", "--threads"},
  };
  for (const auto& args : bad) {
    const OptionsResult r = ParseCommandLine(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_FALSE(r.options) << joined;
    EXPECT_FALSE(r.error.message.empty()) << joined;
  }
}

TEST(ReplayScript, ParsesEventsAndIgnoresBlanksAndComments) {
  const ScriptResult r = ParseScript("  # a comment\n\n1-10 hold left up\n  5 click 02  \n7 close\r\n3 hold esc\n", "s.txt");
  ASSERT_TRUE(r.events) << r.error.message;
  const auto& e = *r.events;
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].from, 1u);
  EXPECT_EQ(e[0].to, 10u);
  EXPECT_EQ(e[0].keys, (std::vector<Key>{Key::Left, Key::Up}));
  EXPECT_EQ(e[0].line, 3);
  EXPECT_EQ(e[1].action, ScriptEvent::Action::Click);
  EXPECT_EQ(e[1].button, 2);
  EXPECT_EQ(e[2].action, ScriptEvent::Action::Close);
  EXPECT_EQ(e[3].keys, (std::vector<Key>{Key::Escape}));
}

TEST(ReplayScript, NamesTheFileAndLineOfAMalformedEvent) {
  struct Case {
    const char* line;
    const char* fragment;
  };
  for (const Case c : {Case{"1 jump", "unknown action 'jump'"},
                       {"0 hold up", "pass numbers run from 1"},
                       {"5-3 hold up", "ends before it starts"},
                       {"x hold up", "not a pass number"},
                       {"1 hold", "needs at least one key"},
                       {"1 hold sideways", "unknown key 'sideways'"},
                       {"1 hold Up", "unknown key 'Up'"},
                       {"1 click 5", "0 to 4"},
                       {"1 click", "exactly one button"},
                       {"1 click 1 2", "exactly one button"},
                       {"1 close now", "takes no arguments"},
                       {"7", "an action must follow"},
                       {"1- hold up", "not a pass number"}}) {
    const ScriptResult r = ParseScript(std::string("# first\n") + c.line + "\n", "my.script");
    EXPECT_FALSE(r.events) << c.line;
    EXPECT_EQ(r.error.message.rfind("my.script:2: ", 0), 0u) << r.error.message;
    EXPECT_NE(r.error.message.find(c.fragment), std::string::npos) << r.error.message;
  }
}

// ---- runs ----------------------------------------------------------------------------

struct ReplayRun {
  WorldFolder world{16, 40};
  std::filesystem::path out = world.dir / "out";
  std::ostringstream stdoutText, stderrText;
  int status = -1;

  int Go(std::vector<std::string> args, const std::string& script = "") {
    args.insert(args.end(), {"--pictures", world.Path(), "--out", out.string()});
    const OptionsResult parsed = ParseCommandLine(args);
    if (!parsed.options) return -2;
    const ScriptResult events = ParseScript(script, "script");
    if (!events.events) return -3;
    status = RunReplay(*parsed.options, *events.events, ".", stdoutText, stderrText);
    return status;
  }
  std::string Read(const std::string& name) {
    std::ifstream f(out / name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool Has(const std::string& name) { return std::filesystem::exists(out / name); }
};

TEST(ReplayRun, EndsAsTheScriptSaysAndDumpsTheLastPassByDefault) {
  struct Case {
    const char* script;
    const char* line;
    const char* dumped;
  };
  for (const Case c : {Case{"", "passes 30 completed\n", "frame-000030.bmp"},
                       Case{"12 hold esc left\n", "ended by esc at pass 12\n", "frame-000012.bmp"},
                       Case{"9 close\n", "ended by close at pass 9\n", "frame-000009.bmp"},
                       Case{"9 close\n9 hold esc\n", "ended by esc at pass 9\n", "frame-000009.bmp"}}) {
    ReplayRun run;
    EXPECT_EQ(run.Go({"--passes", "30"}, c.script), 0);
    EXPECT_EQ(run.stdoutText.str(), c.line);
    EXPECT_TRUE(run.Has(c.dumped)) << c.dumped;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.out), {}), 2) << "one frame and one state";
  }
}

TEST(ReplayRun, TheFrameIsTheBackBufferAsA24BitBmp) {
  ReplayRun run;
  ASSERT_EQ(run.Go({"--passes", "3", "--dump", "2"}), 0);
  const std::string bmp = run.Read("frame-000002.bmp");
  ASSERT_EQ(bmp.size(), 518454u);
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
  };
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(u32(2), 518454u);
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 480u);
  EXPECT_EQ(u32(22), 360u);
  EXPECT_EQ(u32(26), 1u | (24u << 16));
  EXPECT_EQ(u32(30), 0u);
  // Memory row 0 first: the bottom-left pixel is terrain, the colour map's (40, 120, 200)
  // written by the fixture as red 40, green 120, blue 200.
  EXPECT_EQ(static_cast<unsigned char>(bmp[54]), 200);
  EXPECT_EQ(static_cast<unsigned char>(bmp[55]), 120);
  EXPECT_EQ(static_cast<unsigned char>(bmp[56]), 40);
}

TEST(ReplayRun, TheStateCarriesTheRecordAndTheLampsAfterTheClicks) {
  ReplayRun run;
  ASSERT_EQ(run.Go({"--passes", "4", "--dump", "1,4"}, "1 click 2\n2-3 hold right up\n"), 0);
  const std::string first = run.Read("state-000001.json");
  EXPECT_NE(first.find("\"pass\":1,\"lngFrame\":1,\"lngHeading\":172800,\"sngSpeed\":1,"), std::string::npos) << first;
  EXPECT_NE(first.find("\"blnNight\":false"), std::string::npos) << "the click of pass 1 runs after its dump";
  const std::string last = run.Read("state-000004.json");
  EXPECT_NE(last.find("\"lngHeading\":172818,\"sngSpeed\":1.20000005,"), std::string::npos) << last;
  EXPECT_NE(last.find("\"blnNight\":true,\"blnSpotlight\":true,\"blnWaves\":true,\"blnHalfColumns\":true"),
            std::string::npos);
  EXPECT_NE(last.find("\"lamps\":[[64,64,64],[224,224,224],[224,224,224],[224,224,224],[224,224,224]]"),
            std::string::npos) << last;
  EXPECT_NE(last.find("\"bytFpsHistory\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1]"), std::string::npos);
  // Flat height 40: row r is drawn when 384 + 128 (-10 + 0.05 r) < 40, so rows 0 to 146.
  EXPECT_NE(last.find("\"bytColumnTop\":[147,0,147,"), std::string::npos) << last.substr(last.find("bytColumnTop"), 40);
}

TEST(ReplayRun, TheWindowImageIsAnRgbaPngWithTheRegionAsAlpha) {
  ReplayRun run;
  ASSERT_EQ(run.Go({"--passes", "2", "--window"}), 0);
  const std::string png = run.Read("window-000002.png");
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(static_cast<unsigned char>(png[18]), 500 >> 8);
  EXPECT_EQ(static_cast<unsigned char>(png[19]), 500 & 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(png[25]), 6) << "colour type RGBA";
}

TEST(ReplayRun, APictureFaultDumpsNothingAndFailsWithStatus1) {
  ReplayRun run;
  std::filesystem::remove(run.world.File("skyd.jpg"));
  EXPECT_EQ(run.Go({"--passes", "5"}), 1);
  EXPECT_NE(run.stderrText.str().find("skyd.jpg (in " + run.world.Path() + "): file not found"), std::string::npos)
      << run.stderrText.str();
  EXPECT_FALSE(run.Has("frame-000005.bmp"));
}

TEST(ReplayRun, TheClockStartsWhereAskedAndTheMeterFollowsIt) {
  // 10 ms passes: the meter's first window closes at the first pass more than 1000 ms on
  // (pass 102), across the clock's wrap.
  ReplayRun run;
  ASSERT_EQ(run.Go({"--passes", "102", "--pass-ms", "10", "--clock-start", "4294966796", "--dump", "101,102"}), 0);
  EXPECT_NE(run.Read("state-000101.json").find("\"lngFps\":1,"), std::string::npos);
  EXPECT_NE(run.Read("state-000102.json").find("\"lngFps\":101,"), std::string::npos);
}

TEST(WindowPng, WritesAValidZlibStreamWithTheRegionsAlpha) {
  WindowImage image;
  image.Resize(500, 420);
  image.SetRoundRegion(0, 0, 500, 420, 16, 16);
  EXPECT_FALSE(image.RegionContains(0, 0));
  EXPECT_FALSE(image.RegionContains(4, 0));
  EXPECT_TRUE(image.RegionContains(5, 0));
  EXPECT_TRUE(image.RegionContains(493, 0));
  EXPECT_FALSE(image.RegionContains(494, 0));
  EXPECT_TRUE(image.RegionContains(0, 5));
  EXPECT_FALSE(image.RegionContains(499, 200)) << "the region leaves out the last column";
  EXPECT_FALSE(image.RegionContains(200, 419)) << "and the last row";
  EXPECT_TRUE(image.RegionContains(1, 414));
  EXPECT_FALSE(image.RegionContains(1, 415));
  const std::vector<std::uint8_t> png = WindowPng(image);
  // Chunks: signature, IHDR (25 bytes), IDAT, IEND (12 bytes).
  ASSERT_GT(png.size(), 8u + 25u + 12u);
  EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
}

}  // namespace
}  // namespace dunmarrow::replay
