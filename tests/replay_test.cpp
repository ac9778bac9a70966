// The replay tool: its command line, its script, its dumps and how a run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "fixtures/picture_fixtures.h"
#include "replay/dump_files.h"
#include "replay/dumps.h"
#include "replay/replay_run.h"
#include "replay/script_file.h"
#include "replay/script_json.h"

namespace dunmarrow::replay {
namespace {

using dunmarrow::testing::WorldFolder;

// The values for --clock-start, --pass-ms and --threads are the largest accepted, and the test
// below refuses the next number up for each. Leading zeros do not make a number octal: "0015" is
// 15.
TEST(ReplayCommandLine, AcceptsTheDocumentedOptions) {
  const OptionsResult r = ParseCommandLine({"--passes", "0015", "--pictures", "p", "--script", "s", "--out", "o",
                                            "--dump", "3,10-12,every:5", "--window", "--clock-start", "4294967295",
                                            "--pass-ms", "100000", "--threads", "64"});
  ASSERT_TRUE(r.options) << r.error.message;
  const Options& o = *r.options;
  EXPECT_EQ(o.passes, 15u);
  EXPECT_EQ(*o.pictures, "p");
  EXPECT_EQ(o.out, "o");
  EXPECT_TRUE(o.window);
  EXPECT_EQ(o.clockStart, 4294967295u);
  EXPECT_EQ(o.passMs, 100000u);
  EXPECT_EQ(o.threads, 64);
  // Pass 3 comes from the single number, 11 and 12 from the range, 5 and 15 from every:5. Pass 10
  // is named twice, by the range and by every:5, which does no harm.
  for (std::uint64_t pass : {3, 10, 11, 12, 5, 15}) EXPECT_TRUE(o.dump.Wants(pass)) << pass;
  // 9 and 13 are the neighbours of the range 10-12, so a range taken one too wide at either end
  // shows here.
  for (std::uint64_t pass : {1, 4, 9, 13, 14}) EXPECT_FALSE(o.dump.Wants(pass)) << pass;
  // With only --passes given, the rest must come from the defaults: one dump, at the last pass, 21
  // ms a pass and one thread.
  const OptionsResult d = ParseCommandLine({"--passes", "1"});
  ASSERT_TRUE(d.options);
  EXPECT_TRUE(d.options->dump.lastOnly);
  EXPECT_EQ(d.options->passMs, 21u);
  EXPECT_EQ(d.options->threads, 1);
}

// Each refusal must show twice: no options, and a message that is not empty. The second part
// matters because --help and --version also come back without options, but with an empty message.
TEST(ReplayCommandLine, RefusesWhatIsMalformedOrOutOfRange) {
  // Most numbers lie one step outside their range, such as 1000000001 passes, 65 threads or a
  // clock start of 4294967296. The 23-digit count does not fit in 64 bits, so it must be refused
  // as too large and not wrap round to something that looks valid.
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
    // The arguments are joined only so that a failure tells which row of the table it comes from.
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_FALSE(r.options) << joined;
    EXPECT_FALSE(r.error.message.empty()) << joined;
  }
}

TEST(ReplayCommandLine, SaysWhatIsWrongInItsOwnWords) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The messages are compared whole, so a change of wording in the parser has to be made here too.
  // The row with "3,012" is reported as pass 12, which shows that the message prints the number
  // read and not the text typed. The row with --dump before --passes gives the same message as the
  // usual order, so the dumps can be checked against the last pass only once all the arguments are
  // read.
  for (const Case& c :
       {Case{{}, "--passes is required"}, Case{{"--window", "--out", "o"}, "--passes is required"},
        Case{{"--passes"}, "--passes needs a value"}, Case{{"--passes", "5", "--dump"}, "--dump needs a value"},
        Case{{"--passes", "-3"}, "--passes takes a number from 1 to 1000000000, not '-3'"},
        Case{{"--passes", "5", "--bogus"}, "unknown option '--bogus'"},
        Case{{"--passes", "5", "extra"}, "unknown option 'extra'"},
        Case{{"--passes", "5", "--out", ""}, "--out needs a folder"},
        Case{{"--passes", "5", "--pictures", ""}, "--pictures needs a folder"},
        Case{{"--passes", "5", "--script", ""}, "--script needs a file"},
        Case{{"--passes", "5", "--pass-ms", "0"}, "--pass-ms takes a number from 1 to 100000, not '0'"},
        Case{{"--passes", "5", "--clock-start", "x"}, "--clock-start takes a number from 0 to 4294967295, not 'x'"},
        // A dump that no pass of the run can write.
        Case{{"--passes", "10", "--dump", "11"}, "--dump: pass 11 is past the end of the run (the last pass is 10)"},
        Case{{"--passes", "10", "--dump", "3,012"}, "--dump: pass 12 is past the end of the run (the last pass is 10)"},
        Case{{"--passes", "10", "--dump", "11-20"},
             "--dump: the range 11-20 starts past the end of the run (the last pass is 10)"},
        Case{{"--passes", "10", "--dump", "every:11"},
             "--dump: every:11 names no pass of the run (the last pass is 10)"},
        Case{{"--dump", "11", "--passes", "10"}, "--dump: pass 11 is past the end of the run (the last pass is 10)"}}) {
    const OptionsResult r = ParseCommandLine(c.args);
    EXPECT_FALSE(r.options) << c.message;
    EXPECT_EQ(r.error.message, c.message);
  }
  // A value is the next word, whatever it looks like; the last of a repeated option counts.
  // The dumps may reach the last pass, and a range may run past it.
  for (const char* dump : {"10", "every:10", "10-20", "1,5-11,every:3"}) {
    // Of these, 10-20 and 5-11 run past pass 10 but start inside the run, so they still name
    // passes that can be dumped. That is the difference from 11-20 above, which is refused because
    // it starts too late.
    const OptionsResult r = ParseCommandLine({"--passes", "10", "--dump", dump});
    EXPECT_TRUE(r.options) << dump << ": " << r.error.message;
  }
  // "-dumps" follows --out and is taken as its value despite the dash, and the second --passes
  // replaces the 3 with 4.
  const OptionsResult odd = ParseCommandLine({"--passes", "3", "--out", "-dumps", "--passes", "4"});
  ASSERT_TRUE(odd.options) << odd.error.message;
  EXPECT_EQ(odd.options->out, "-dumps");
  EXPECT_EQ(odd.options->passes, 4u);
  // The second row holds "--passes 0", which is refused on its own, yet --version is answered
  // without an error. A caller therefore has to look at help and version before it treats missing
  // options as a fault.
  for (const auto& [args, help] : {std::pair{std::vector<std::string>{"--help"}, true},
                                   std::pair{std::vector<std::string>{"--version", "--passes", "0"}, false}}) {
    const OptionsResult r = ParseCommandLine(args);
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.help, help);
    EXPECT_EQ(r.version, !help);
    EXPECT_TRUE(r.error.message.empty());
  }
}

TEST(ReplayScript, ParsesEventsAndIgnoresBlanksAndComments) {
  const ScriptResult r =
      ParseScript("  # a comment\n\n1-10 hold left up\n  5 click 02  \n7 close\r\n3 hold esc\n", "s.txt");
  ASSERT_TRUE(r.events) << r.error.message;
  const auto& e = *r.events;
  // Four events come from six lines: the comment and the blank line give none. The text also has
  // leading and trailing blanks, a button written "02" and a line ending in \r\n, none of which
  // may upset the parser.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].from, 1u);
  EXPECT_EQ(e[0].to, 10u);
  EXPECT_EQ(e[0].keys, (std::vector<Key>{Key::Left, Key::Up}));
  // Line numbers count the comment and the blank line before it, so that messages agree with what
  // an editor shows.
  EXPECT_EQ(e[0].line, 3);
  EXPECT_EQ(e[1].action, ScriptEvent::Action::Click);
  EXPECT_EQ(e[1].button, 2);
  EXPECT_EQ(e[2].action, ScriptEvent::Action::Close);
  // The event for pass 3 stays last although its pass comes before those of the others: events
  // keep the order of their lines and are not sorted by pass.
  EXPECT_EQ(e[3].keys, (std::vector<Key>{Key::Escape}));
}

// --script-json: runs of passes with the same input, the keys once each in line order,
// a click as a press and a release in the middle of its button's area, a close request
// after the clicks of its pass; nothing past the run's last pass.
TEST(ReplayScript, ItsJsonGivesEachRunOfPassesTheInputTheReplayHandsThem) {
  // The lines overlap on purpose. Passes 5 and 6 are covered by both hold lines, while pass 7 is
  // covered only by the second, so the order of the keys changes from left, up to up, left. In
  // pass 6 the close is written before the click, and must still come after it in the output.
  const ScriptResult r =
      ParseScript("3-6 hold left\n5-8 hold up left\n6 close\n6 click 1\n7 click 4\n12-20 hold esc\n", "s.txt");
  ASSERT_TRUE(r.events) << r.error.message;
  Options o;
  // The run ends inside the last event: 12-20 is cut to 12-14. Passes 9 to 11 have no input and
  // get no span at all.
  o.passes = 14;
  o.clockStart = 500;
  o.passMs = 10;
  // A span ends where the keys, their order or the events change. Passes 5 and 6 hold the same
  // keys but are two spans because 6 has a click and a close; 7 and 8 are split in the same way by
  // the click of pass 7.
  EXPECT_EQ(ScriptJson(o, *r.events),
            "{\"passes\": 14, \"clockStart\": 500, \"passMs\": 10, \"spans\": [\n"
            "  {\"from\": 3, \"to\": 4, \"keys\": [\"left\"], \"events\": []},\n"
            "  {\"from\": 5, \"to\": 5, \"keys\": [\"left\", \"up\"], \"events\": []},\n"
            "  {\"from\": 6, \"to\": 6, \"keys\": [\"left\", \"up\"], \"events\": "
            "[[\"down\", 1, 1, 171, 24], [\"up\", 1, 0, 171, 24], [\"close\", 0, 0, 0, 0]]},\n"
            "  {\"from\": 7, \"to\": 7, \"keys\": [\"up\", \"left\"], \"events\": "
            "[[\"down\", 1, 1, 315, 25], [\"up\", 1, 0, 315, 25]]},\n"
            "  {\"from\": 8, \"to\": 8, \"keys\": [\"up\", \"left\"], \"events\": []},\n"
            "  {\"from\": 12, \"to\": 14, \"keys\": [\"esc\"], \"events\": []}\n"
            "]}\n");
  // Without events the list closes on the same line, with no line breaks inside the brackets.
  EXPECT_EQ(ScriptJson(o, {}), "{\"passes\": 14, \"clockStart\": 500, \"passMs\": 10, \"spans\": []}\n");
  // Runs of the same input that follow each other are one span.
  const ScriptResult overlapping = ParseScript("1-5 hold left\n3-5 hold left\n6 hold left\n", "s.txt");
  ASSERT_TRUE(overlapping.events) << overlapping.error.message;
  // In passes 3 to 5 two lines hold the same key, which is listed once. Pass 6 comes from a third
  // line but has the same input, so all three lines melt into the one span 1 to 6.
  EXPECT_EQ(ScriptJson(o, *overlapping.events),
            "{\"passes\": 14, \"clockStart\": 500, \"passMs\": 10, \"spans\": [\n"
            "  {\"from\": 1, \"to\": 6, \"keys\": [\"left\"], \"events\": []}\n]}\n");
}

TEST(ReplayScript, NamesTheFileAndLineOfAMalformedEvent) {
  struct Case {
    const char* line;
    const char* fragment;
  };
  // Each row breaks one rule of the grammar: a pass or a range from 1 up, then an action, then
  // exactly the arguments which that action takes. "Up" is refused where "up" is accepted, so key
  // names depend on case.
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
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the file and the line.
    EXPECT_EQ(r.error.message.rfind("my.script:2: ", 0), 0u) << r.error.message;
    EXPECT_NE(r.error.message.find(c.fragment), std::string::npos) << r.error.message;
  }
}

// A script can be any file that was named by mistake, so a bad value must not be echoed at full
// length, and a very long line must be stopped before its words are looked at.
TEST(ReplayScript, BoundsItsLinesAndQuotesOnlyAShortPrefixOfABadValue) {
  const std::string huge(100000, 'x');
  struct Case {
    std::string text;
    std::string message;
  };
  // The first two rows exceed the limit of a line, and the first shows that a comment is not
  // exempt. The others use 4000 characters: with the words around them the line stays below 4096
  // bytes, so it gets as far as the check of the key, the action or the pass, whose message then
  // has to shorten the value.
  const Case cases[] = {
      {"# " + std::string(5000, 'c') + "\n", "s:1: the line is longer than 4096 bytes"},
      {"1 hold up\n2 hold " + huge + "\n", "s:2: the line is longer than 4096 bytes"},
      {"1 hold " + huge.substr(0, 4000) + "\n",
       "s:1: unknown key 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (keys: esc, left, right, up, down)"},
      {"1 " + huge.substr(0, 4000) + "\n",
       "s:1: unknown action 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' (actions: hold, click, close)"},
      {huge.substr(0, 4000) + " close\n",
       "s:1: 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' is not a pass number or a range of passes (FROM or FROM-TO)"},
  };
  for (const Case& c : cases) {
    const ScriptResult r = ParseScript(c.text, "s");
    EXPECT_FALSE(r.events);
    EXPECT_EQ(r.error.message, c.message);
  }
  // Values on the command line are cut by the same rule as those in a script.
  const OptionsResult r = ParseCommandLine({"--passes", huge});
  EXPECT_EQ(r.error.message, "--passes takes a number from 1 to 1000000000, not 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'");
}

TEST(ReplayScript, TheScriptMustBeARegularFileOfAtMost16MiB) {
  WorldFolder world;
  // Writes a file into the world's folder and gives its path. The stream is a temporary, so it is
  // flushed and closed at the end of its statement, before anyone reads the file.
  auto file = [&](const std::string& name, const std::string& text) {
    std::ofstream(world.File(name), std::ios::binary) << text;
    return world.File(name).string();
  };
  const std::string sparse = file("huge.txt", "1 close\n");
  // Growing the file makes it one byte longer than the limit without writing the bytes out; the
  // part that is added reads as zeros.
  std::filesystem::resize_file(sparse, kMaxScriptBytes + 1);
  // Exactly as long as the limit allows: "3 close" has 7 characters, and newlines fill the rest.
  const std::string full = file("full.txt", std::string(kMaxScriptBytes - 7, '\n') + "3 close");
  struct Case {
    std::string path;
    std::string message;  // empty: read
  };
  std::vector<Case> cases = {
      {file("good.txt", "1-2 hold left\n3 close\n"), ""},
      {full, ""},
      {world.Path(), "cannot read the script " + world.Path() + ": not a file"},
      {world.File("absent.txt").string(),
       "cannot read the script " + world.File("absent.txt").string() + ": file not found"},
      {sparse, "cannot read the script " + sparse + ": larger than 16 MiB"},
  };
#if !defined(_WIN32)
  // Opening a FIFO to read normally waits until someone writes to it, and /dev/zero never comes to
  // an end. Both have to be told by their type, since an attempt to read them to the end would
  // hang the test.
  const std::string fifo = world.File("fifo.txt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({"/dev/zero", "cannot read the script /dev/zero: not a file"});
  cases.push_back({fifo, "cannot read the script " + fifo + ": not a file"});
#endif
  for (const Case& c : cases) {
    const ScriptResult r = LoadScript(c.path);
    EXPECT_EQ(r.error.message, c.message) << c.path;
    // Events and a message exclude each other: the file is either read, with an empty message, or
    // refused, with no events.
    EXPECT_EQ(r.events.has_value(), c.message.empty()) << c.path;
  }
  // kMaxScriptBytes - 7 newlines come before the event, which puts it on line kMaxScriptBytes - 6.
  // The blank lines are counted right up to the limit.
  EXPECT_EQ(LoadScript(full).events->back().line, static_cast<int>(kMaxScriptBytes - 6));
}

TEST(ReplayDumps, NamesOfOneRunSortInTheOrderOfTheirPasses) {
  // Without a number of digits the name gets six.
  EXPECT_EQ(DumpName("frame", 42, "bmp"), "frame-000042.bmp");
  struct Case {
    std::uint64_t passes;
    int digits;
  };
  // The width is six digits at least and grows with the length of the run: 999999 passes still fit
  // in six, 1000000 need seven.
  for (const Case c :
       {Case{1, 6}, Case{999999, 6}, Case{1000000, 7}, Case{9999999, 7}, Case{10000000, 8}, Case{kMaxPasses, 10}}) {
    EXPECT_EQ(DumpDigits(c.passes), c.digits) << c.passes;
    const int d = DumpDigits(c.passes);
    EXPECT_EQ(DumpName("state", c.passes, "json", d).size(),
              std::string("state-.json").size() + static_cast<std::size_t>(d));
    // The last pass must sort after the one before it. A run of one pass has none before it, so
    // there pass 1 is compared with pass 2.
    EXPECT_LT(DumpName("frame", c.passes > 1 ? c.passes - 1 : 1, "bmp", d),
              DumpName("frame", c.passes + (c.passes == 1), "bmp", d));
  }
  // Padded to seven digits, 0999999 sorts before 1000000. With six it would be 999999, which sorts
  // after 1000000 as text.
  EXPECT_LT(DumpName("frame", 999999, "bmp", DumpDigits(1000000)),
            DumpName("frame", 1000000, "bmp", DumpDigits(1000000)));
}

// ---- runs ----------------------------------------------------------------------------

struct ReplayRun {
  // Declared before the output path, which is built from it: members are initialised in the order
  // of their declaration.
  WorldFolder world{16, 40};
  std::filesystem::path out = world.dir / "out";
  std::ostringstream stdoutText, stderrText;
  // Stays -1 until RunReplay has returned, so it differs from the 0 and 1 that a run ends with.
  int status = -1;

  // Parses the arguments and the script as the tool would, then runs the replay in this process
  // with its output caught in the two streams. A refused command line gives -2 and a refused
  // script -3, so that a slip in a test is not taken for a run that failed with 1.
  int Go(std::vector<std::string> args, const std::string& script = "",
         const std::function<void()>& onPiece = nullptr) {
    // Added at the end, where they win over the same options in a test's own arguments, because
    // the last of a repeated option counts. No test can write outside its own world by accident.
    args.insert(args.end(), {"--pictures", world.Path(), "--out", out.string()});
    const OptionsResult parsed = ParseCommandLine(args);
    if (!parsed.options) return -2;
    const ScriptResult events = ParseScript(script, "script");
    if (!events.events) return -3;
    // The null pointer stands where a caller may pass a function that is called for the passes;
    // these tests only need onPiece, which is called while dumps are being written.
    status = RunReplay(*parsed.options, *events.events, ".", stdoutText, stderrText, nullptr, onPiece);
    return status;
  }
  // The names in the output folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename().string());
    // A directory iterator gives the entries in no set order, so the names are sorted before they
    // are compared.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Read(const std::string& name) {
    const std::vector<std::uint8_t> bytes = testing::ReadBytes(out / name);
    return {bytes.begin(), bytes.end()};
  }
  bool Has(const std::string& name) { return std::filesystem::exists(out / name); }
};

TEST(ReplayRun, EndsAsTheScriptSaysAndDumpsTheLastPassByDefault) {
  struct Case {
    const char* script;
    const char* line;
    const char* dumped;
  };
  // The last row asks for both ends in pass 9, and esc wins although its line comes second. In
  // each row the dump is that of the pass where the run really ended, not of pass 30, and the
  // status is 0: being ended by the script is no fault.
  for (const Case c : {Case{"", "passes 30 completed\n", "frame-000030.bmp"},
                       Case{"12 hold esc left\n", "ended by esc at pass 12\n", "frame-000012.bmp"},
                       Case{"9 close\n", "ended by close at pass 9\n", "frame-000009.bmp"},
                       Case{"9 close\n9 hold esc\n", "ended by esc at pass 9\n", "frame-000009.bmp"}}) {
    ReplayRun run;
    EXPECT_EQ(run.Go({"--passes", "30"}, c.script), 0);
    EXPECT_EQ(run.stdoutText.str(), c.line);
    EXPECT_TRUE(run.Has(c.dumped)) << c.dumped;
    // Counts what is in the folder, so that dumps of further passes would be noticed as well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run.out), {}), 2) << "one frame and one state";
  }
}

TEST(ReplayRun, TheFrameIsTheBackBufferAsA24BitBmp) {
  ReplayRun run;
  ASSERT_EQ(run.Go({"--passes", "3", "--dump", "2"}), 0);
  const std::string bmp = run.Read("frame-000002.bmp");
  // 54 bytes of headers and 480 x 360 pixels of 3 bytes: 54 + 518400 = 518454. A row has 1440
  // bytes, already a multiple of 4, so BMP's padding of rows adds nothing.
  ASSERT_EQ(bmp.size(), 518454u);
  // Reads a little-endian number of four bytes. The cast to unsigned char comes first because char
  // may be signed, and a byte of 128 or more would otherwise fill the upper bits with ones.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
  };
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(u32(2), 518454u);
  // The pixels start at byte 54, after the file header of 14 bytes and the information header of
  // 40.
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(14), 40u);
  EXPECT_EQ(u32(18), 480u);
  // The height is positive, which in a BMP means that the bottom row is stored first.
  EXPECT_EQ(u32(22), 360u);
  // Two fields of 16 bits read as one number: one plane in the lower half, 24 bits a pixel in the
  // upper. The zero that follows says that the pixels are not compressed.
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
  // Pass 1 is dumped to see the state before the click has worked, pass 4 to see it after the
  // click and after two passes of held keys.
  ASSERT_EQ(run.Go({"--passes", "4", "--dump", "1,4"}, "1 click 2\n2-3 hold right up\n"), 0);
  const std::string first = run.Read("state-000001.json");
  EXPECT_NE(first.find("\"pass\":1,\"lngFrame\":1,\"lngHeading\":172800,\"sngSpeed\":1,"), std::string::npos) << first;
  EXPECT_NE(first.find("\"blnNight\":false"), std::string::npos) << "the click of pass 1 runs after its dump";
  const std::string last = run.Read("state-000004.json");
  // Two passes of right and up turned the heading from 172800 to 172818 and raised the speed from
  // 1 to 1.2. The speed is printed with nine significant digits, enough to give back the same
  // 32-bit float, hence 1.20000005.
  EXPECT_NE(last.find("\"lngHeading\":172818,\"sngSpeed\":1.20000005,"), std::string::npos) << last;
  EXPECT_NE(last.find("\"blnNight\":true,\"blnSpotlight\":true,\"blnWaves\":true,\"blnHalfColumns\":true"),
            std::string::npos);
  EXPECT_NE(last.find("\"lamps\":[[64,64,64],[224,224,224],[224,224,224],[224,224,224],[224,224,224]]"),
            std::string::npos)
      << last;
  EXPECT_NE(last.find("\"bytFpsHistory\":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1]"),
            std::string::npos);
  // Flat height 40: row r is drawn when 384 + 128 (-10 + 0.05 r) < 40, so rows 0 to 146.
  EXPECT_NE(last.find("\"bytColumnTop\":[147,0,147,"), std::string::npos) << last.substr(last.find("bytColumnTop"), 40);
}

TEST(ReplayRun, TheWindowImageIsAnRgbaPngWithTheRegionAsAlpha) {
  ReplayRun run;
  ASSERT_EQ(run.Go({"--passes", "2", "--window"}), 0);
  const std::string png = run.Read("window-000002.png");
  // The signature has 8 bytes and the IHDR chunk 25, so the header bytes read below are there once
  // this has passed.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // PNG stores the width with its high byte first, in bytes 16 to 19. 500 is 1 * 256 + 244, so
  // these two bytes are 1 and 244.
  EXPECT_EQ(static_cast<unsigned char>(png[18]), 500 >> 8);
  EXPECT_EQ(static_cast<unsigned char>(png[19]), 500 & 0xFF);
  EXPECT_EQ(static_cast<unsigned char>(png[25]), 6) << "colour type RGBA";
}

TEST(ReplayRun, APictureFaultDumpsNothingAndFailsWithStatus1) {
  ReplayRun run;
  // The world is complete but for this one picture, and the message has to name both the file and
  // the folder it was looked for in.
  std::filesystem::remove(run.world.File("skyd.jpg"));
  EXPECT_EQ(run.Go({"--passes", "5"}), 1);
  EXPECT_NE(run.stderrText.str().find("skyd.jpg (in " + run.world.Path() + "): file not found"), std::string::npos)
      << run.stderrText.str();
  EXPECT_FALSE(std::filesystem::exists(run.out)) << "the output folder is made only once the pictures are good";
}

TEST(ReplayRun, AnOutputFolderThatCannotTakeFilesStopsTheRunBeforeItsFirstPass) {
  struct Case {
    const char* what;
    // Puts the obstacle into a fresh world folder and returns the path to use as the output
    // folder, which may lie below the obstacle.
    std::function<std::filesystem::path(const std::filesystem::path&)> make;
    std::string message;
  };
  std::vector<Case> cases = {
      {"a file where the folder should be",
       [](const std::filesystem::path& dir) {
         std::ofstream(dir / "taken") << "x";
         return dir / "taken";
       },
       "taken: a file is in the way\n"},
      {"a folder under a file",
       [](const std::filesystem::path& dir) {
         std::ofstream(dir / "taken") << "x";
         return dir / "taken" / "out";
       },
       (std::filesystem::path("taken") / "out").string() + ": a file is in the way ("},
  };
#if !defined(_WIN32)
  // A symbolic link that leads nowhere is told as what it is, not by the system's words
  // for the refused mkdir ("File exists"); a name with a control character is shown
  // escaped.
  cases.push_back({"a dangling link where the folder should be",
                   [](const std::filesystem::path& dir) {
                     std::filesystem::create_symlink("nowhere", dir / "link");
                     return dir / "link";
                   },
                   "link: a symbolic link that leads nowhere is in the way\n"});
  cases.push_back(
      {"a folder under a dangling link",
       [](const std::filesystem::path& dir) {
         std::filesystem::create_symlink("nowhere", dir / "link");
         return dir / "link" / "out";
       },
       (std::filesystem::path("link") / "out").string() + ": a symbolic link that leads nowhere is in the way ("});
  cases.push_back({"a FIFO where the folder should be, named with a newline",
                   [](const std::filesystem::path& dir) {
                     EXPECT_EQ(::mkfifo((dir / "fi\nfo").c_str(), 0600), 0);
                     return dir / "fi\nfo";
                   },
                   "fi\\x0Afo: a FIFO is in the way\n"});
  // A folder that is there but takes no files: without write permission, or, for the
  // superuser, who may write anywhere, immutable (where the file system has the flag).
  const bool root = ::geteuid() == 0;
  // For the superuser this tries chattr on a folder of its own first: make it, set the flag, keep
  // the status, clear the flag, remove the folder and exit with the status kept. Other users skip
  // the trial, since the permissions set below are enough to stop them.
  if (!root || std::system("d=$(mktemp -d) && chattr +i \"$d\" 2>/dev/null; s=$?; chattr -i \"$d\" 2>/dev/null; "
                           "rmdir \"$d\"; exit $s") == 0) {
    cases.push_back({"a folder that takes no files",
                     [root](const std::filesystem::path& dir) {
                       std::filesystem::create_directory(dir / "locked");
                       if (root) {
                         EXPECT_EQ(std::system(("chattr +i '" + (dir / "locked").string() + "'").c_str()), 0);
                       } else {
                         // Reading and entering stay allowed while writing does not, so the folder
                         // looks usable until a file is to be made in it.
                         std::filesystem::permissions(
                             dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
                       }
                       return dir / "locked";
                     },
                     "cannot write in the output folder"});
  } else {
    // A case that is left out is told in the log, so that a pass here is not mistaken for one with
    // all the cases.
    std::cerr << "note: the case of a folder that takes no files was not run: the superuser writes in any folder, "
                 "and `chattr +i` (an immutable folder) does not work here\n";
  }
#endif
  for (const Case& c : cases) {
    WorldFolder world(16, 40);
    const std::filesystem::path out = c.make(world.dir);
    Options options;
    // A long run with a dump only at its end: a folder checked at the first dump would cost a
    // million passes before the fault was noticed.
    options.passes = 1000000;
    options.dump.lastOnly = true;
    options.out = out.string();
    options.pictures = world.Path();
    std::ostringstream stdoutText, stderrText;
    // Counted by the function given to RunReplay. It has to stay 0, which shows that the run
    // stopped before its first pass and not merely before its first dump.
    std::uint64_t passes = 0;
    EXPECT_EQ(
        RunReplay(options, {}, ".", stdoutText, stderrText, [&](std::uint64_t, const Viewer&) { return ++passes > 0; }),
        1)
        << c.what;
    EXPECT_EQ(passes, 0u) << c.what;
    EXPECT_NE(stderrText.str().find(c.message), std::string::npos) << c.what << ": " << stderrText.str();
#if !defined(_WIN32)
    // Must happen while the world still exists, as a folder that is immutable or closed to writing
    // would stand in the way of its removal. The status is that of chmod alone, so it does not
    // matter if chattr fails where the flag was never set.
    if (std::filesystem::exists(world.dir / "locked")) {
      EXPECT_EQ(std::system(("chattr -i '" + (world.dir / "locked").string() + "' 2>/dev/null; chmod 755 '" +
                             (world.dir / "locked").string() + "'")
                                .c_str()),
                0);
    }
#endif
  }
}

TEST(ReplayRun, WhatIsInTheWayOfADumpIsNeitherFollowedNorReplaced) {
  struct Case {
    const char* what;
    // Makes the obstacle under the name of a dump. The victim is the file that the link points to,
    // and would be overwritten if the link were followed.
    std::function<void(const std::filesystem::path& name, const std::filesystem::path& victim)> make;
    const char* message;
  };
  std::vector<Case> cases = {
    {"a folder", [](const auto& name, const auto&) { std::filesystem::create_directories(name / "x"); },
     "a folder is in the way"},
#if !defined(_WIN32)
    {"a symbolic link", [](const auto& name, const auto& victim) { std::filesystem::create_symlink(victim, name); },
     "a symbolic link is in the way"},
    {"a FIFO", [](const auto& name, const auto&) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
     "a FIFO is in the way"},
#endif
  };
  for (const Case& c : cases) {
    ReplayRun run;
    const std::filesystem::path victim = run.world.File("victim.txt");
    std::ofstream(victim) << "keep";
    std::filesystem::create_directories(run.out);
    // The state of the last pass, which the default dump of a run of 2 passes has to write.
    const std::filesystem::path name = run.out / "state-000002.json";
    c.make(name, victim);
    // symlink_status looks at the link itself; status would follow it and report the type of the
    // victim.
    const auto before = std::filesystem::symlink_status(name).type();
    EXPECT_EQ(run.Go({"--passes", "2"}), 1) << c.what;
    EXPECT_EQ(run.stderrText.str(), "dunmarrow-replay: cannot write " + name.string() + ": " + c.message + "\n");
    EXPECT_EQ(std::filesystem::symlink_status(name).type(), before) << c.what;
    std::ifstream kept(victim);
    // The victim is read in the other cases as well, where nothing points to it and it has to be
    // unchanged all the same.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep") << c.what;
    EXPECT_FALSE(std::filesystem::exists(run.out / "state-000002.json.partial")) << c.what;
  }
}

TEST(ReplayRun, ADumpReplacesAnEarlierOneWholeAndLeavesNoTemporaryFile) {
  ReplayRun run;
  std::filesystem::create_directories(run.out);
  // Two leftovers: a finished frame that the new one has to replace, and a partial file that must
  // neither stop the run nor remain after it.
  std::ofstream(run.out / "frame-000002.bmp") << "an earlier run's frame";
  std::ofstream(run.out / "frame-000002.bmp.partial") << "left by a run that was killed";
  ASSERT_EQ(run.Go({"--passes", "2"}), 0);
  // The full size shows that the old text was replaced as a whole, not written over in part or
  // added to.
  EXPECT_EQ(run.Read("frame-000002.bmp").size(), 518454u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(run.out))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"frame-000002.bmp", "state-000002.json"}));
}

// The names of every dump of passes `from` to `to`, with the window images or without.
std::vector<std::string> DumpNames(std::uint64_t from, std::uint64_t to, bool window) {
  // DumpName pads to six digits here, so these names fit runs of up to 999999 passes.
  std::vector<std::string> names;
  for (std::uint64_t p = from; p <= to; ++p) {
    names.push_back(DumpName("frame", p, "bmp"));
    names.push_back(DumpName("state", p, "json"));
    if (window) names.push_back(DumpName("window", p, "png"));
  }
  // Sorted as text, like ReplayRun::Names, so the two lists can be compared directly: all frames
  // come first, then the states, then the window images.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplayRun, DumpsWrittenWhileTheNextPassDrawsAreTheSameFiles) {
  // Every pass dumped, with the window images, the script pressing keys and buttons: on
  // the pass's own thread (1), and on the writer's threads while the passes draw (2, 4).
  const std::string script = "1-30 hold left up\n5 click 1\n12 click 2\n20 click 3\n31-40 hold right\n";
  // The run on one thread is the yardstick for the others. Its own list of names is checked first:
  // if it had dumped nothing, the comparisons below would hold without proving anything.
  ReplayRun alone;
  ASSERT_EQ(alone.Go({"--passes", "40", "--dump", "every:1", "--window", "--threads", "1"}, script), 0);
  ASSERT_EQ(alone.Names(), DumpNames(1, 40, true));
  for (const char* threads : {"2", "4"}) {
    ReplayRun run;
    ASSERT_EQ(run.Go({"--passes", "40", "--dump", "every:1", "--window", "--threads", threads}, script), 0);
    EXPECT_EQ(run.stdoutText.str(), "passes 40 completed\n");
    // The names have to agree before the contents are compared, as the loop goes through the files
    // of the first run and would not notice an extra one here.
    ASSERT_EQ(run.Names(), alone.Names()) << threads << " threads";
    for (const std::string& name : alone.Names()) {
      EXPECT_EQ(run.Read(name), alone.Read(name)) << name << ", " << threads << " threads";
    }
  }
}

TEST(ReplayRun, TheFirstDumpThatCannotBeWrittenEndsTheRunAndNothingAfterItIsWritten) {
  // A folder in the way of pass 3's state: the frame of pass 3 is written, its state and
  // window image and every later pass are not, with the same message at every number of
  // threads, and no closing line.
  for (const char* threads : {"1", "2", "4"}) {
    ReplayRun run;
    // The folder gets a subfolder so that it is not empty, because an empty one could be cleared
    // away by a plain remove.
    std::filesystem::create_directories(run.out / "state-000003.json" / "x");
    EXPECT_EQ(run.Go({"--passes", "20", "--dump", "every:1", "--window", "--threads", threads}), 1) << threads;
    EXPECT_EQ(run.stderrText.str(),
              "dunmarrow-replay: cannot write " + (run.out / "state-000003.json").string() + ": a folder is in the way\n")
        << threads << " threads";
    EXPECT_EQ(run.stdoutText.str(), "") << threads << " threads";
    // Passes 1 and 2 give three files each. For pass 3 the frame was written, and the name of the
    // state is in the list because it is the folder made above.
    std::vector<std::string> expected = DumpNames(1, 2, true);
    expected.insert(expected.end(), {"frame-000003.bmp", "state-000003.json"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(run.Names(), expected) << threads << " threads";
  }
}

// The handler a signal has now (and puts it back).
using SignalHandler = void (*)(int);
SignalHandler HandlerOf(int signal) {
  // std::signal has no way to ask without setting, so the default is put in and the old handler,
  // which the call returns, goes back at once. For that moment the signal would have its default
  // effect.
  const SignalHandler now = std::signal(signal, SIG_DFL);
  std::signal(signal, now);
  return now;
}

TEST(ReplayRun, ASignalInTheMiddleOfADumpRemovesItsPartialFileAndEndsWithStatus1) {
  // The signal is sent from the writer itself when pass 3's frame is half written (a
  // piece of it is in frame-000003.bmp.partial): at that moment every time, on the
  // pass's own thread (1) and on the writer's (4), which may have drawn passes ahead.
  std::vector<std::pair<int, const char*>> signals = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}};
#if defined(SIGHUP)
  signals.emplace_back(SIGHUP, "SIGHUP");
#endif
  for (const auto& [signal, name] : signals) {
    for (const char* threads : {"1", "4"}) {
      ReplayRun run;
      const std::filesystem::path partial = run.out / "frame-000003.bmp.partial";
      bool sent = false;
      // The signal is a structured binding, which not every compiler lets a lambda capture through
      // a plain [&]; the initialiser gives the lambda a copy of its own.
      const auto onPiece = [&, signal = signal] {
        std::error_code ec;
        // The partial file is missing for most calls, and the overload with an error code reports
        // that instead of throwing in the middle of the writer.
        const std::uintmax_t size = std::filesystem::file_size(partial, ec);
        // At least one piece is in the file by now, and sent keeps the signal from being raised
        // again by the pieces that follow.
        if (!sent && !ec && size >= kDumpPieceBytes) {
          sent = true;
          std::raise(signal);
        }
      };
      EXPECT_EQ(run.Go({"--passes", "8", "--dump", "every:1", "--window", "--threads", threads}, "", onPiece), 1);
      const std::string what = std::string(name) + ", " + threads + " threads";
      ASSERT_TRUE(sent) << what;
      // Pass 3 was drawn but its dump was not finished, so it does not count. Passes drawn ahead
      // by a run with four threads do not count either, and the number agrees with what is in the
      // folder.
      EXPECT_EQ(run.stdoutText.str(), std::string("ended by ") + name + ": 2 passes completed\n") << what;
      EXPECT_EQ(run.stderrText.str(), "") << what;
      EXPECT_EQ(run.Names(), DumpNames(1, 2, true)) << what << ": passes 1 and 2 whole, nothing of pass 3 on";
      // The run puts its own handlers in place and must take them out again, or a later signal
      // would call into a run that is over.
      EXPECT_EQ(HandlerOf(signal), SIG_DFL) << what << ": the handler before the run is back";
    }
  }
}

TEST(ReplayRun, ASignalBetweenPassesCountsEveryPassDrawnAndDumped) {
  // Sent after pass 5's dumps (before the first piece of pass 6's frame): 5 passes.
  ReplayRun run;
  bool sent = false;
  const auto onPiece = [&] {
    // Without --window the state is the last file of a pass, so once it is there under its final
    // name, pass 5 is dumped in full.
    if (!sent && std::filesystem::exists(run.out / "state-000005.json")) {
      sent = true;
      std::raise(SIGTERM);
    }
  };
  EXPECT_EQ(run.Go({"--passes", "9", "--dump", "every:1"}, "", onPiece), 1);
  EXPECT_EQ(run.stdoutText.str(), "ended by SIGTERM: 5 passes completed\n");
  EXPECT_EQ(run.Names(), DumpNames(1, 5, false));
}

#if defined(DUNMARROW_REPLAY_TOOL) && !defined(_WIN32)
// The replay tool as a process: `command` runs in bash from `folder`, the tool at $REPLAY
// (and the viewer at $VIEWER).
struct ToolRun {
  int status = -1;
  std::string output;  // standard output and error
  // The last line (a sanitizer build may write a warning of its own before it).
  std::string LastLine() const {
    // Leaves out one newline at the end, so that the search for the line before it does not stop
    // there. For "a\nb\n" the end is 3, the newline is found at 1 and the result is "b\n", with
    // its own newline kept.
    const std::size_t end = output.empty() || output.back() != '\n' ? output.size() : output.size() - 1;
    const std::size_t start = output.rfind('\n', end == 0 ? 0 : end - 1);
    return output.substr(start == std::string::npos ? 0 : start + 1);
  }
};
// Runs the command and waits until it is over. Both the folder and the command are put between
// single quotes, so neither may contain one; that is why the commands below use escaped double
// quotes. $REPLAY and $VIEWER are filled in by the inner bash.
ToolRun RunTool(const std::filesystem::path& folder, const std::string& command) {
  const std::string line = "cd '" + folder.string() +
                           "' && REPLAY='" DUNMARROW_REPLAY_TOOL "' VIEWER='" DUNMARROW_VIEWER "' bash -c '" + command +
                           "' 2>&1";
  ToolRun run;
  FILE* pipe = ::popen(line.c_str(), "r");
  char buffer[4096];
  // The pipe is read to its end before pclose, since a process that writes more than the pipe
  // holds would otherwise wait for a reader while it is being waited for.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A process ended by a signal gives 128 plus its number, as shells do, so it cannot pass for an
  // ordinary status of 0, 1 or 2.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(ReplayTool, AWriteThatFailsLeavesNoPartOfTheFile) {
  // Files may grow to 200 blocks (of 512 or 1024 bytes): the 518,454-byte frame does not
  // fit, as on a disk that fills up (the write fails; SIGXFSZ is ignored, as a full disk
  // sends none).
  WorldFolder world(16, 40);
  const ToolRun run =
      RunTool(world.dir, "trap \"\" XFSZ; ulimit -f 200; \"$REPLAY\" --passes 2 --pictures . --out out");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(run.output, "dunmarrow-replay: cannot write out/frame-000002.bmp: File too large\n");
  // The folder itself was made before the first pass. The state is missing too, because nothing is
  // written after the first dump that fails.
  EXPECT_TRUE(std::filesystem::is_empty(world.dir / "out")) << "neither the frame, nor a part of it";
}

TEST(ReplayTool, ABadScriptEndsWithStatus2BeforeAnyPictureIsRead) {
  WorldFolder world(16, 40);
  std::filesystem::remove(world.File("interface.jpg"));  // read first, were any picture read
  // A folder, a device without an end and a missing file: each is refused before the output folder
  // is made.
  for (const char* script : {".", "/dev/zero", "absent.txt"}) {
    const ToolRun run =
        RunTool(world.dir, std::string("\"$REPLAY\" --passes 2 --pictures . --out out --script ") + script);
    // Status 2 stands for a command line or a script that is refused, and 1 for a run that was
    // started and failed.
    EXPECT_EQ(run.status, 2) << script << ": " << run.output;
    EXPECT_EQ(run.output.rfind(std::string("dunmarrow-replay: cannot read the script ") + script + ": ", 0), 0u)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(world.dir / "out"));
  }
  // A name with control characters is shown escaped, as the pictures' names are.
  const ToolRun odd = RunTool(world.dir, "\"$REPLAY\" --passes 2 --pictures . --script \"$(printf \"a\\033[2Jb\")\"");
  EXPECT_EQ(odd.status, 2) << odd.output;
  EXPECT_EQ(odd.output, "dunmarrow-replay: cannot read the script a\\x1B[2Jb: file not found\n");
}

TEST(ReplayTool, ItsScriptAsJsonReadsNoPictureAndWritesNoDump) {
  WorldFolder world(16, 40);
  std::filesystem::remove(world.File("interface.jpg"));  // read first, were any picture read
  // The options for pictures and output are given as usual, and --script-json must ignore both:
  // the world lacks a picture, and no output folder may appear.
  const ToolRun run = RunTool(world.dir,
                              "printf \"2 click 0\\n\" >s.txt && \"$REPLAY\" --passes 3 --pictures . "
                              "--out out --script s.txt --script-json");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output,
            "{\"passes\": 3, \"clockStart\": 0, \"passMs\": 21, \"spans\": [\n"
            "  {\"from\": 2, \"to\": 2, \"keys\": [], \"events\": [[\"down\", 1, 1, 160, 11], "
            "[\"up\", 1, 0, 160, 11]]}\n]}\n");
  EXPECT_FALSE(std::filesystem::exists(world.dir / "out"));
}

TEST(ReplayTool, ADumpPastTheLastPassEndsWithStatus2BeforeAnyPictureIsRead) {
  WorldFolder world(16, 40);
  std::filesystem::remove(world.File("interface.jpg"));  // read first, were any picture read
  const ToolRun run = RunTool(world.dir, "\"$REPLAY\" --passes 10 --dump 11 --pictures . --out out");
  // The message checked here is the parser's, with the name of the tool in front; the point is the
  // status and that nothing else was touched.
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_EQ(run.output.rfind("dunmarrow-replay: --dump: pass 11 is past the end of the run (the last pass is 10)\n", 0),
            0u)
      << run.output;
  EXPECT_FALSE(std::filesystem::exists(world.dir / "out"));
}

TEST(ReplayTool, SignalsFromOutsideLeaveNoPartialFile) {
  // A long run dumping every pass with its window image, ended from outside while it
  // writes: most of its time goes to writing, so most signals arrive in a write. With
  // the writer's threads and without. Whatever the moment, no temporary file is left,
  // and the passes it counts are all there, and no more.
  WorldFolder world(16, 40);
  for (const char* signal : {"TERM", "HUP"}) {
    for (const char* threads : {"1", "4"}) {
      const std::string what = std::string("SIG") + signal + ", " + threads + " threads";
      // The folder of the round before is removed, then the tool is started in the background. The
      // loop waits up to 200 times 0.05 s, about 10 seconds, for the window image of pass 2, so
      // the signal finds a run that is well under way. The wait comes last, which makes the tool's
      // status that of the whole command. 999999 passes is also the longest run whose names have
      // six digits, the width that DumpNames uses.
      const ToolRun run = RunTool(world.dir, std::string("rm -rf out; \"$REPLAY\" --passes 999999 --dump every:1 "
                                                         "--window --pictures . --out out --threads ") +
                                                 threads +
                                                 " & for i in $(seq 200); do [ -e out/window-000002.png ] && break; "
                                                 "sleep 0.05; done; sleep 0.2; kill -" + signal + " $!; wait $!");
      EXPECT_EQ(run.status, 1) << what << ": " << run.output;
      const std::string prefix = "ended by SIG" + std::string(signal) + ": ";
      ASSERT_EQ(run.output.rfind(prefix, 0), 0u) << what << ": " << run.output;
      // stoull stops at the first character that is no digit, so it takes the count from the line.
      // The whole line is then built again from that count and compared, which also covers "1
      // pass" against "2 passes".
      const std::uint64_t completed = std::stoull(run.output.substr(prefix.size()));
      EXPECT_EQ(run.output, prefix + std::to_string(completed) + (completed == 1 ? " pass" : " passes") +
                                " completed\n");
      std::vector<std::string> partial;
      std::uint64_t frames = 0;
      for (const auto& entry : std::filesystem::directory_iterator(world.dir / "out")) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".partial")) partial.push_back(name);
        // The window image is written last in each pass, so one of them stands for one finished
        // pass.
        if (name.starts_with("window-")) ++frames;
      }
      EXPECT_EQ(partial, std::vector<std::string>{}) << what;
      for (std::uint64_t p = 1; p <= completed; ++p) {
        for (const std::string& name : DumpNames(p, p, true)) {
          EXPECT_TRUE(std::filesystem::exists(world.dir / "out" / name)) << what << ": " << name;
        }
      }
      EXPECT_EQ(frames, completed) << what << ": the last window image written ends a completed pass";
    }
  }
}

TEST(ReplayTool, AnExecutableFolderTheSystemCannotNameIsAFaultNotAFallback) {
  // The tool and the viewer, with a good world beside them, in a folder whose path is
  // longer than PATH_MAX: the system cannot give that path, and neither may fly the
  // pictures of another folder (the current one, the root, ...) instead. The viewer says
  // so before it looks for a display.
  // Twenty folders of 250 characters: too long a path for one system call, so the folders
  // are made, and the tool and the pictures copied, one step down at a time.
  WorldFolder world(16, 40);
  // Every level has a name of 250 times the same letter: printf gives 250 zeros and tr turns them
  // into the letter. Twenty levels come to over 5000 characters, more than the 4096 of PATH_MAX on
  // Linux, while each name stays within the usual limit of 255. The path of the world is kept in
  // d, because the pictures are copied from there at the very end.
  const std::string down =
      "set -e; d=$(pwd); for level in a b c d e f g h i j k l m n o p q r s t; do "
      "part=$(printf \"%0250d\" 0 | tr 0 $level); mkdir \"$part\"; cd \"$part\"; done; "
      "cp \"$REPLAY\" ./dunmarrow-replay; cp \"$VIEWER\" ./dunmarrow; cp \"$d\"/*.jpg .; ";
  const ToolRun run = RunTool(world.dir, down + "./dunmarrow-replay --passes 1 --dump none");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(run.LastLine(),
            "dunmarrow-replay: cannot find the folder of the pictures: the executable's path is too long\n");
  // The tree has to go before the commands are run again: mkdir would fail on a folder that is
  // already there, and set -e would end the shell.
  RunTool(world.dir, "rm -rf ./aaaa*");
  // With an empty DISPLAY the viewer could not open a window either, so a message about the path
  // proves that this check comes first.
  const ToolRun viewer = RunTool(world.dir, down + "DISPLAY= ./dunmarrow");
  EXPECT_EQ(viewer.status, 1) << viewer.output;
  EXPECT_EQ(viewer.LastLine(),
            "Dunmarrow cannot start: cannot find the folder of its pictures: the executable's path is too long\n");
  RunTool(world.dir, "rm -rf ./aaaa*");  // beyond what the folder's own removal reaches
}
#endif

TEST(ReplayRun, TheClockStartsWhereAskedAndTheMeterFollowsIt) {
  // 10 ms passes: the meter's first window closes at the first pass more than 1000 ms on
  // (pass 102), across the clock's wrap.
  ReplayRun run;
  // The clock starts 500 ms before 2^32, so it passes through 0 in the middle of the meter's first
  // window. Pass 101 is exactly 1000 ms after pass 1, which is not yet more than 1000, and pass
  // 102 is 1010 ms after it.
  ASSERT_EQ(run.Go({"--passes", "102", "--pass-ms", "10", "--clock-start", "4294966796", "--dump", "101,102"}), 0);
  EXPECT_NE(run.Read("state-000101.json").find("\"lngFps\":1,"), std::string::npos);
  // The value changes from 1 to 101 at this very pass. A difference spoiled by the wrap would
  // close the window too early or not at all.
  EXPECT_NE(run.Read("state-000102.json").find("\"lngFps\":101,"), std::string::npos);
}

TEST(WindowPng, WritesAValidZlibStreamWithTheRegionsAlpha) {
  WindowImage image;
  image.Resize(500, 420);
  // The corners are rounded and the region ends before its right and bottom edges, so it reaches
  // column 498 and row 418 of an image of 500 by 420.
  image.SetRoundRegion(0, 0, 500, 420, 16, 16);
  EXPECT_FALSE(image.RegionContains(0, 0));
  EXPECT_FALSE(image.RegionContains(4, 0));
  // Row 0 is inside from column 5 to column 493, five columns in from each side: 0 + 5 and 498 -
  // 5.
  EXPECT_TRUE(image.RegionContains(5, 0));
  EXPECT_TRUE(image.RegionContains(493, 0));
  EXPECT_FALSE(image.RegionContains(494, 0));
  EXPECT_TRUE(image.RegionContains(0, 5));
  EXPECT_FALSE(image.RegionContains(499, 200)) << "the region leaves out the last column";
  EXPECT_FALSE(image.RegionContains(200, 419)) << "and the last row";
  // The bottom corner mirrors the top one about row 209: row 414 matches row 4 and row 415 matches
  // row 3, where column 1 is already cut off.
  EXPECT_TRUE(image.RegionContains(1, 414));
  EXPECT_FALSE(image.RegionContains(1, 415));
  const std::vector<std::uint8_t> png = WindowPng(image);
  // Chunks: signature, IHDR (25 bytes), IDAT, IEND (12 bytes).
  ASSERT_GT(png.size(), 8u + 25u + 12u);
  // The closing chunk has no data: four bytes of length, four of type and four of checksum, so its
  // type begins 8 bytes before the end.
  EXPECT_EQ(std::string(png.end() - 8, png.end() - 4), "IEND");
}

}  // namespace
}  // namespace dunmarrow::replay
