// The viewer's command line and the text of its start-up fault box.
#include <gtest/gtest.h>

#include <sstream>

#include "viewer/fault_text.h"
#include "viewer/viewer_options.h"

namespace dunmarrow {
namespace {

using Kind = CommandLineOutcome::Kind;

TEST(ViewerCommandLine, NoArgumentsChangeNothing) {
  const ViewerCommandLine line = ParseViewerCommandLine({});
  EXPECT_EQ(line.outcome.kind, Kind::Run);
  EXPECT_FALSE(line.options.pictures);
  EXPECT_FALSE(line.options.lowCpu);
  EXPECT_EQ(line.options.scale, 1);
  EXPECT_FALSE(line.options.scaleGiven);
}

TEST(ViewerCommandLine, TakesItsOptions) {
  const ViewerCommandLine line =
      ParseViewerCommandLine({"--low-cpu", "--pictures", "/srv/worlds/7//", "--scale", "3", "--scale", "04"});
  ASSERT_EQ(line.outcome.kind, Kind::Run) << line.outcome.fault;
  EXPECT_EQ(*line.options.pictures, "/srv/worlds/7") << "trailing separators go";
  EXPECT_TRUE(line.options.lowCpu);
  EXPECT_EQ(line.options.scale, 4) << "the last --scale counts";
  EXPECT_TRUE(line.options.scaleGiven);
  EXPECT_EQ(*ParseViewerCommandLine({"--pictures", "/"}).options.pictures, "/");
  EXPECT_EQ(*ParseViewerCommandLine({"--pictures", "-odd"}).options.pictures, "-odd") << "a value may begin with '-'";
  EXPECT_EQ(*ParseViewerCommandLine({"--pictures", "--low-cpu=x"}).options.pictures, "--low-cpu=x");
  const ViewerCommandLine one = ParseViewerCommandLine({"--scale", "1"});
  EXPECT_TRUE(one.options.scaleGiven) << "a chosen scale of 1 is still chosen";
}

TEST(ViewerCommandLine, RefusesWhatItDoesNotTake) {
  struct Case {
    std::vector<std::string> args;
    const char* fault;
  };
  for (const Case& c : {Case{{"--bogus"}, "unknown option '--bogus'"}, Case{{"world"}, "unknown option 'world'"},
                        Case{{"--low-cpu", "--pictures"}, "--pictures needs a value"},
                        Case{{"--pictures", ""}, "--pictures needs a folder"},
                        Case{{"--scale", "0"}, "--scale takes a number from 1 to 4, not '0'"},
                        Case{{"--scale", "5"}, "--scale takes a number from 1 to 4, not '5'"},
                        Case{{"--scale", "2x"}, "--scale takes a number from 1 to 4, not '2x'"},
                        Case{{"--scale", "-2"}, "--scale takes a number from 1 to 4, not '-2'"},
                        Case{{"--low-cpu=banana"}, "--low-cpu takes no value, not 'banana'"},
                        Case{{"--scale", "3", "--low-cpu="}, "--low-cpu takes no value, not ''"}}) {
    const ViewerCommandLine line = ParseViewerCommandLine(c.args);
    EXPECT_EQ(line.outcome.kind, Kind::Refused) << c.fault;
    EXPECT_EQ(line.outcome.fault, c.fault);
  }
}

TEST(ViewerCommandLine, HelpAndVersionAnswerOnStandardOutput) {
  struct Case {
    std::vector<std::string> args;
    int status;
    bool onOut;
    const char* starts;
  };
  for (const Case& c :
       {Case{{"--help"}, 0, true, "Usage: dunmarrow "}, Case{{"-h", "--bogus"}, 0, true, "Usage: "},
        Case{{"--version"}, 0, true, "dunmarrow "}, Case{{"--scale", "9"}, 2, false, "dunmarrow: --scale"}}) {
    std::ostringstream out, err;
    const auto status = AnswerCommandLine(ParseViewerCommandLine(c.args).outcome, "dunmarrow", kViewerUsage, out, err);
    ASSERT_TRUE(status) << c.starts;
    EXPECT_EQ(*status, c.status);
    const std::string text = c.onOut ? out.str() : err.str();
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    EXPECT_TRUE((c.onOut ? err.str() : out.str()).empty());
  }
  std::ostringstream out, err;
  AnswerCommandLine(ParseViewerCommandLine({"--version"}).outcome, "dunmarrow", kViewerUsage, out, err);
  EXPECT_EQ(out.str(), std::string("dunmarrow ") + kVersion + "\n") << "one line";
  AnswerCommandLine(ParseViewerCommandLine({"--nope"}).outcome, "dunmarrow", kViewerUsage, out, err);
  EXPECT_EQ(err.str(), std::string("dunmarrow: unknown option '--nope'\n") + kViewerUsage);
}

TEST(FaultBox, WrapsEachPartToTheWidth) {
  const StartupFault fault{"altitude.jpg", "/home/someone/a-rather-long-folder/of-worlds/that-goes-on/seven",
                           "height map is 500 x 512; it must be square with a power-of-two side of at least 4"};
  EXPECT_EQ(FaultBoxText(fault, 40),
            "Dunmarrow cannot start.\n\n"
            "File: altitude.jpg\n"
            "Folder: /home/someone/\n"
            "a-rather-long-folder/of-worlds/\n"
            "that-goes-on/seven\n\n"
            "height map is 500 x 512; it must be\n"
            "square with a power-of-two side of at\n"
            "least 4");
  EXPECT_EQ(Wrap("abcdefghij", 4), "abcd\nefgh\nij") << "a word longer than a line is cut";
  EXPECT_EQ(Wrap("short", 40), "short");
  std::istringstream lines(FaultBoxText(fault));
  for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), kFaultBoxWidth) << l;
}

TEST(FaultBox, ControlCharactersAndBrokenUtf8AreShownEscapedOnTheLineAndInTheBox) {
  struct Case {
    std::string folder, shown;
  };
  const Case cases[] = {
      {"/srv/two\nlines", "/srv/two\\x0Alines"},
      {"/srv/tab\there\x1B[31m\x7F", "/srv/tab\\x09here\\x1B[31m\\x7F"},
      {"/srv/caf\xC3\xA9/\xE6\xBC\xA2", "/srv/caf\xC3\xA9/\xE6\xBC\xA2"},  // UTF-8 stays as it is
      {"/srv/latin\xE9", "/srv/latin\\xE9"},                          // a Latin-1 byte
      {"/srv/\xFF\xFE", "/srv/\\xFF\\xFE"},
      {"/srv/\xC0\x80", "/srv/\\xC0\\x80"},                            // an overlong NUL
      {"/srv/\xED\xA0\x80", "/srv/\\xED\\xA0\\x80"},                 // a surrogate
      {"/srv/\xC2\x85", "/srv/\\xC2\\x85"},                            // C1 next line
      {"/srv/cut\xE6\xBC", "/srv/cut\\xE6\\xBC"},                      // a sequence cut short
  };
  for (const Case& c : cases) {
    const StartupFault fault{"altitude.jpg", c.folder, "file not found"};
    EXPECT_EQ(fault.Line(), "altitude.jpg (in " + c.shown + "): file not found");
    const std::string box = FaultBoxText(fault, 200);
    EXPECT_NE(box.find("Folder: " + c.shown + "\n"), std::string::npos) << box;
  }
  // A name cut at the width is never cut inside a character.
  EXPECT_EQ(Wrap("\xE6\xBC\xA2\xE6\xBC\xA2", 4), "\xE6\xBC\xA2\n\xE6\xBC\xA2");
}

}  // namespace
}  // namespace dunmarrow
