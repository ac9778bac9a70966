// The viewer's command line and the text of its start-up fault box.
#include <gtest/gtest.h>

#include <sstream>
#include <string_view>
#include <utility>

#include "fixtures/files.h"
#include "viewer/fault_text.h"
#include "viewer/viewer_options.h"

namespace dunmarrow {
namespace {

using Kind = CommandLineOutcome::Kind;

// The scale reads 1 both when nobody asked for one and when 1 was chosen, so scaleGiven is what
// tells the two apart. This test holds the untouched half; the "--scale 1" lines in
// TakesItsOptions hold the other.
TEST(ViewerCommandLine, NoArgumentsChangeNothing) {
  const ViewerCommandLine line = ParseViewerCommandLine({});
  EXPECT_EQ(line.outcome.kind, Kind::Run);
  EXPECT_FALSE(line.options.pictures);
  EXPECT_FALSE(line.options.lowCpu);
  EXPECT_EQ(line.options.scale, 1);
  EXPECT_FALSE(line.options.scaleGiven);
}

// An option given twice keeps its last value: 3 and then 04 leaves 4, which also shows that a
// leading zero is accepted and read as decimal.
TEST(ViewerCommandLine, TakesItsOptions) {
  const ViewerCommandLine line =
      ParseViewerCommandLine({"--low-cpu", "--pictures", "/srv/worlds/7//", "--scale", "3", "--scale", "04"});
  // The check must stop the test here, because the next line dereferences the optional folder.
  ASSERT_EQ(line.outcome.kind, Kind::Run) << line.outcome.fault;
  EXPECT_EQ(*line.options.pictures, "/srv/worlds/7") << "trailing separators go";
  EXPECT_TRUE(line.options.lowCpu);
  EXPECT_EQ(line.options.scale, 4) << "the last --scale counts";
  EXPECT_TRUE(line.options.scaleGiven);
  // The root folder is the exception to the stripping of trailing separators: taking its only one
  // away would leave an empty path.
  EXPECT_EQ(*ParseViewerCommandLine({"--pictures", "/"}).options.pictures, "/");
  EXPECT_EQ(*ParseViewerCommandLine({"--pictures", "-odd"}).options.pictures, "-odd") << "a value may begin with '-'";
  // Whatever follows --pictures is its value, even text that would be refused as an option of its
  // own, as "--low-cpu=banana" is in RefusesWhatItDoesNotTake.
  EXPECT_EQ(*ParseViewerCommandLine({"--pictures", "--low-cpu=x"}).options.pictures, "--low-cpu=x");
  const ViewerCommandLine one = ParseViewerCommandLine({"--scale", "1"});
  EXPECT_TRUE(one.options.scaleGiven) << "a chosen scale of 1 is still chosen";
  EXPECT_FALSE(one.options.scaleFit);
  const ViewerCommandLine fit = ParseViewerCommandLine({"--scale", "3", "--scale", "fit"});
  ASSERT_EQ(fit.outcome.kind, Kind::Run) << fit.outcome.fault;
  EXPECT_TRUE(fit.options.scaleFit && fit.options.scaleGiven);
  // A number after fit has to clear scaleFit as well as set the scale; otherwise the earlier word
  // would still decide.
  EXPECT_FALSE(ParseViewerCommandLine({"--scale", "fit", "--scale", "2"}).options.scaleFit) << "the last counts";
}

TEST(WindowScale, FitsTheWorkArea) {
  struct Case {
    Long scale;
    bool fit;
    Long areaWidth, areaHeight;
    Long chosen;   // 0: refused
    Long largest;  // named in the refusal
  };
  // With a window of 500 x 420, scale 2 needs 1000 x 840, so that area is enough and one pixel
  // less either way is refused. The largest scale is the smaller of the two whole quotients: 1920
  // x 1040 has room for 3 across but only 2 down (1040 / 420 is 2.47), so 3 is refused and 2 is
  // named. Fit takes the same number, held between 1 and 4: 7680 x 4320 would have room for 10 and
  // still gives 4.
  for (const Case& c : {
           Case{1, false, 400, 300, 1, 0},   // the window's own size is never refused
           Case{2, false, 1000, 840, 2, 0},  // exactly the work area
           Case{2, false, 999, 840, 0, 1},   // a pixel too narrow
           Case{2, false, 1000, 839, 0, 1},  // a pixel too low
           Case{4, false, 1280, 984, 0, 2},  // 1280 x 1024 less a panel
           Case{3, false, 1920, 1040, 0, 2}, Case{3, false, 2560, 1400, 3, 0}, Case{4, false, 3840, 2160, 4, 0},
           Case{1, true, 400, 300, 1, 0},  // fit on a screen too small: the window's own size
           Case{1, true, 1280, 984, 2, 0}, Case{1, true, 2560, 1400, 3, 0},  // 4 would need 1680 rows
           Case{1, true, 7680, 4320, 4, 0},                                  // never above 4
       }) {
    WindowRequest request{500, 420, "."};
    request.scale = c.scale;
    request.scaleFit = c.fit;
    request.scaleGiven = true;
    const ScaleChoice choice = ChooseScale(request, c.areaWidth, c.areaHeight);
    const std::string where = std::to_string(c.scale) + (c.fit ? " fit" : "") + " in " + std::to_string(c.areaWidth) +
                              " x " + std::to_string(c.areaHeight);
    // The refusal names the scaled size, not the window's own: scale 2 in 999 x 840 speaks of 1000
    // x 840 and offers 1.
    if (c.chosen == 0) {
      EXPECT_EQ(choice.fault, "--scale " + std::to_string(c.scale) + " makes a window of " +
                                  std::to_string(500 * c.scale) + " x " + std::to_string(420 * c.scale) +
                                  ", larger than the screen's work area of " + std::to_string(c.areaWidth) + " x " +
                                  std::to_string(c.areaHeight) + ": the largest scale that fits is " +
                                  std::to_string(c.largest))
          << where;
    } else {
      // An empty fault marks an accepted scale, so it is checked along with the number.
      EXPECT_EQ(choice.fault, "") << where;
      EXPECT_EQ(choice.scale, c.chosen) << where;
    }
  }
}

TEST(ViewerCommandLine, HelpListsTheControlsBelowTheOptions) {
  const std::string usage = kViewerUsage;
  const std::size_t controls = usage.find("\nControls:\n");
  // The offset found here is where the searches below begin, so that a word among the options
  // cannot pass for a listed control. Without the heading there is nowhere to start, and the test
  // stops.
  ASSERT_NE(controls, std::string::npos) << usage;
  EXPECT_LT(usage.find("--version"), controls);
  for (const ViewerControl& control : ViewerControls()) {
    // The line break and two spaces tie the input to the start of its line, and the space after it
    // keeps a longer name with the same beginning from matching.
    EXPECT_NE(usage.find("\n  " + control.input + " ", controls), std::string::npos) << control.input;
  }
  // The loop above follows ViewerControls() and would not notice an entry dropped from that list.
  // These names are written out by hand so that such a loss fails the test.
  for (const char* control : {"Left, Right", "Up, Down", "Esc", "F12", "Day", "Night", "Spotlight", "Half columns",
                              "Waves", "drag", "gamepad", "Back", "drop a world"}) {
    EXPECT_NE(usage.find(control, controls), std::string::npos) << control;
  }
  std::istringstream lines(usage);
  for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), 80u) << l;
}

// `text` as plain words: Markdown's table bars, backticks and emphasis, HTML's tags and
// its common entities taken away, every run of white space one space.
std::string PlainWords(const std::string& text) {
  // Replaced characters are not read again, so "&amp;lt;" ends as the text "&lt;" and not as "<".
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&nbsp;", ' '}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
  std::string plain;
  // Markup characters count as white space, and a space is added only after a character that is
  // not one. Thus "| Esc | end" becomes "Esc end": the leading bar and space add nothing, and the
  // three characters in the middle leave one space.
  auto put = [&plain](char c) {
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '|' || c == '`' || c == '*';
    if (!space) {
      plain += c;
    } else if (!plain.empty() && plain.back() != ' ') {
      plain += ' ';
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {  // a tag stands for a space
      const std::size_t end = text.find('>', i);
      // A "<" with no ">" after it is no tag; it falls through and is kept as an ordinary
      // character.
      if (end != std::string::npos) {
        put(' ');
        // The index stays on the ">" because the loop's own step moves past it. The entities below
        // advance by one less than their length for the same reason: "&lt;" moves 3 here and 1 in
        // the loop.
        i = end;
        continue;
      }
    }
    bool entity = false;
    for (const auto& [name, character] : kEntities) {
      if (text.compare(i, name.size(), name) == 0) {
        put(character);
        i += name.size() - 1;
        entity = true;
        break;
      }
    }
    if (!entity) put(text[i]);
  }
  // Runs are already down to one space, so a single removal is enough.
  if (!plain.empty() && plain.back() == ' ') plain.pop_back();
  if (!plain.empty() && plain.front() == ' ') plain.erase(0, 1);
  return plain;
}

// The controls of --help that `text` leaves out, by their inputs: a control is in a text
// when its input and its effect stand together in it, in the words --help gives them.
// For every text that lists the controls for the user: the README's table; the page's
// help may be held to it the same way.
std::vector<std::string> ControlsMissingFrom(const std::string& text) {
  const std::string plain = PlainWords(text);
  std::vector<std::string> missing;
  for (const ViewerControl& control : ViewerControls()) {
    // Both sides go through PlainWords, so markup characters in the help's own words cannot cause
    // a mismatch. Input and effect are sought as one phrase, so an input in one row and its effect
    // in another do not count.
    if (plain.find(PlainWords(control.input + " " + control.effect)) == std::string::npos) {
      missing.push_back(control.input);
    }
  }
  return missing;
}

#if !defined(_WIN32)  // the sources' folder is a path of the Linux machine that builds
TEST(ViewerControls, TheReadmeSaysWhatHelpSays) {
  const std::vector<std::uint8_t> bytes = testing::ReadBytes(std::string(DUNMARROW_SOURCE_DIR) + "/README.md");
  const std::string readme(bytes.begin(), bytes.end());
  // An empty text would be reported as lacking every control; stopping here gives the plainer
  // failure.
  ASSERT_FALSE(readme.empty());
  EXPECT_EQ(ControlsMissingFrom(readme), std::vector<std::string>{}) << "the README's table of controls";
}

// The page's help (its table of the controls, src/platform/web/page/index.html) in
// --help's words, but for F12 and a drop, which work otherwise on a page: the picture is
// downloaded, and the world is dropped on the page.
TEST(ViewerControls, ThePagesHelpSaysWhatHelpSays) {
  const std::vector<std::uint8_t> bytes =
      testing::ReadBytes(std::string(DUNMARROW_SOURCE_DIR) + "/src/platform/web/page/index.html");
  const std::string page(bytes.begin(), bytes.end());
  const std::size_t table = page.find("<table id=\"controls\">");
  ASSERT_NE(table, std::string::npos) << "the page's table of the controls";
  // Only the table is compared, so the same words elsewhere on the page cannot stand in for a
  // missing row.
  const std::string controls = page.substr(table, page.find("</table>", table) - table);
  // The comparison is exact and in the order of ViewerControls(). It fails when another control
  // goes missing, and also when one of these two starts to match the help, in which case this list
  // has to change.
  EXPECT_EQ(ControlsMissingFrom(controls), (std::vector<std::string>{"F12", "drop a world"}));
}
#endif

TEST(ViewerControls, AControlInOtherWordsIsMissing) {
  std::string table = "| Input | Effect |\n|---|---|\n";
  for (const ViewerControl& control : ViewerControls()) table += "| " + control.input + " | " + control.effect + " |\n";
  EXPECT_EQ(ControlsMissingFrom(table), std::vector<std::string>{});
  const std::string esc = "| Esc | end the flight |";
  // The row is spelled out here, so new wording for Esc in the help stops the test at this point,
  // before replace is given a position that does not exist.
  ASSERT_NE(table.find(esc), std::string::npos);
  std::string quits = table;
  // The input stays and only its effect changes, which shows that naming a control is not enough.
  // In the markup check below, tags and line breaks shrink to "Esc end the flight", so just that
  // one control is found.
  quits.replace(quits.find(esc), esc.size(), "| Esc | quit |");
  EXPECT_EQ(ControlsMissingFrom(quits), std::vector<std::string>{"Esc"});
  // The same words across a page's markup and its lines still count.
  EXPECT_EQ(ControlsMissingFrom("<dl><dt>Esc</dt>\n  <dd>end\n  the <em>flight</em></dd></dl>").size(),
            ViewerControls().size() - 1);
}

TEST(ViewerCommandLine, RefusesWhatItDoesNotTake) {
  struct Case {
    std::vector<std::string> args;
    const char* fault;
  };
  // The texts are compared whole. A missing value and an empty one are different faults for
  // --pictures, "Fit" shows that case matters, and "--low-cpu=" is refused for its equals sign
  // alone, even after a valid option.
  for (const Case& c : {Case{{"--bogus"}, "unknown option '--bogus'"}, Case{{"world"}, "unknown option 'world'"},
                        Case{{"--low-cpu", "--pictures"}, "--pictures needs a value"},
                        Case{{"--pictures", ""}, "--pictures needs a folder"},
                        Case{{"--scale", "0"}, "--scale takes a number from 1 to 4 or fit, not '0'"},
                        Case{{"--scale", "5"}, "--scale takes a number from 1 to 4 or fit, not '5'"},
                        Case{{"--scale", "2x"}, "--scale takes a number from 1 to 4 or fit, not '2x'"},
                        Case{{"--scale", "-2"}, "--scale takes a number from 1 to 4 or fit, not '-2'"},
                        Case{{"--scale", "Fit"}, "--scale takes a number from 1 to 4 or fit, not 'Fit'"},
                        Case{{"--scale", ""}, "--scale takes a number from 1 to 4 or fit, not ''"},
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
  // Help wins over an unknown option that follows it, with status 0. A refusal gives status 2 and
  // goes to the error stream.
  for (const Case& c :
       {Case{{"--help"}, 0, true, "Usage: dunmarrow "}, Case{{"-h", "--bogus"}, 0, true, "Usage: "},
        Case{{"--version"}, 0, true, "dunmarrow "}, Case{{"--scale", "9"}, 2, false, "dunmarrow: --scale"}}) {
    std::ostringstream out, err;
    const auto status = AnswerCommandLine(ParseViewerCommandLine(c.args).outcome, "dunmarrow", kViewerUsage, out, err);
    ASSERT_TRUE(status) << c.starts;
    EXPECT_EQ(*status, c.status);
    const std::string text = c.onOut ? out.str() : err.str();
    // Searching backwards from position 0 can match only at the very start, so this is a test of
    // the prefix.
    EXPECT_EQ(text.rfind(c.starts, 0), 0u) << text;
    // The other stream must stay empty, so that redirected output holds nothing but the answer.
    EXPECT_TRUE((c.onOut ? err.str() : out.str()).empty());
  }
  std::ostringstream out, err;
  AnswerCommandLine(ParseViewerCommandLine({"--version"}).outcome, "dunmarrow", kViewerUsage, out, err);
  EXPECT_EQ(out.str(), std::string("dunmarrow ") + kVersion + "\n") << "one line";
  // The streams are shared with the --version call above, so the comparison below also fails if
  // that call wrote anything to err.
  AnswerCommandLine(ParseViewerCommandLine({"--nope"}).outcome, "dunmarrow", kViewerUsage, out, err);
  EXPECT_EQ(err.str(), std::string("dunmarrow: unknown option '--nope'\n") + kViewerUsage);
}

TEST(FaultBox, WrapsEachPartToTheWidth) {
  const StartupFault fault{"altitude.jpg", "/home/someone/a-rather-long-folder/of-worlds/that-goes-on/seven",
                           "height map is 500 x 512; it must be square with a power-of-two side of at least 4"};
  // Lines break at spaces and after a slash, which stays at the end of its line. "Folder:
  // /home/someone/" is 22 characters and the next piece 21, which makes 43 and passes 40, so the
  // piece starts a new line.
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
  // With no width given, the lines have to keep to kFaultBoxWidth.
  std::istringstream lines(FaultBoxText(fault));
  for (std::string l; std::getline(lines, l);) EXPECT_LE(l.size(), kFaultBoxWidth) << l;
}

// Bad sequences are escaped byte by byte as \x and two capital hex digits, while valid UTF-8
// passes through unless it encodes a control character, as C2 85 does. The last check wraps two
// three-byte characters at width 4: the second would end at byte 6, so it moves whole to the next
// line.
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
    // A width of 200 keeps the folder on one line, so wrapping cannot split the text searched for
    // below.
    const std::string box = FaultBoxText(fault, 200);
    EXPECT_NE(box.find("Folder: " + c.shown + "\n"), std::string::npos) << box;
  }
  // A name cut at the width is never cut inside a character.
  EXPECT_EQ(Wrap("\xE6\xBC\xA2\xE6\xBC\xA2", 4), "\xE6\xBC\xA2\n\xE6\xBC\xA2");
}

}  // namespace
}  // namespace dunmarrow
