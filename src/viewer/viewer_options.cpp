/*
 * Turns the words of the command line into a ViewerCommandLine, and composes the usage text from
 * shared constants such as the map sides, the speed limits and the length of a pass. The controls
 * are a list built once, which the usage text lays out and other callers can read. Parsing goes in
 * three steps: a scan for a flag given a value, the option library's pass, then checks on the
 * folder and the scale. Each step can end in a refusal, stored in the outcome for the caller to
 * answer.
 */
#include "viewer/viewer_options.h"

#include <cstdio>

#include "base/world.h"
#include "shell/frame_loop.h"
#include "support/usage_text.h"

namespace dunmarrow {

namespace {

// `format` must take exactly one double; a result longer than 31 characters is cut to fit the
// buffer.
std::string Number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The pace of the frame loop: a pass lasts more than kPassMs.
const double kFramesPerSecond = 1000.0 / (kPassMs + 1);

// What a picture is and the sizes it may have, in words (base/world.h).
std::string PictureInWords(const WorldPicture& picture) {
  const std::string what = picture.description;
  const std::string width = std::to_string(picture.width);
  const std::string height = std::to_string(picture.height);
  switch (picture.size) {
    case SizeRule::Any:
      return "the window's " + what + ", of any size, drawn unscaled at the window's top-left corner";
    case SizeRule::SquareMap:
      return "the " + what + ": square, a power-of-two side from " + std::to_string(kMinMapSide) + " to " +
             std::to_string(kMaxMapSide) + "; the blue channel is the height, 0 is water";
    case SizeRule::SameAsMap:
      return "the " + what + ", of the height map's size";
    case SizeRule::AtLeast:
      return "the " + what + ", at least " + width + " x " + height;
    case SizeRule::WidthAtLeast:
      return "the " + what + ", " + width + " pixels wide and at least " + height + " rows high";
  }
  // Every case above returns, so only a size rule without a case gets here, and its picture is
  // listed without any sizes.
  return what;
}

std::vector<ViewerControl> MakeControls() {
  // A heading unit is 1/360 radian.
  const std::string turn = std::to_string(kTurnStep) + "/360";  // not a world fact: the heading's unit
  return {
      {"Left, Right", "turn, by " + turn + " of a radian a frame (about " +
                          Number("%.1f", kTurnStep / 360.0 * kFramesPerSecond) + " radians a second)"},
      {"Up, Down", "fly faster, slower: from " + Number("%g", kLowSpeedGuard) + " to " + Number("%g", kTopSpeedGuard) +
                       " map cells a frame, in steps of " + Number("%g", kSpeedStep)},
      {"Esc", "end the flight"},
      {"F12", "keep a picture of the window (a PNG in your pictures folder; its path is printed)"},
      {"buttons",
       "click the words at the top: Day, Night, Spotlight (the lighting), Half columns (faster drawing), "
       "Waves"},
      {"drag", "drag the emblem at the top left to move the window"},
      {"gamepad",
       "the d-pad or the left stick steers as the arrows, Back (View) ends the flight; a pad may be "
       "plugged in at any time"},
      {"drop a world",
       "drop a folder of the seven pictures, or the pictures, on the window: the flight starts "
       "again on them"},
  };
}

std::string MakeUsage() {
  std::string usage =
      "Usage: dunmarrow [--pictures DIR] [--low-cpu] [--scale N|fit]\n"
      "\n" +
      WrapWords("Flies over the landscape of seven pictures: " + PictureNamesInWords() + ".") +
      "\n"
      "  --pictures DIR  the folder of the pictures (default: the viewer's own folder)\n"
      "  --low-cpu       sleep between frames instead of keeping a core busy; the\n"
      "                  pace stays the same\n"
      "  --scale N       show the window N times larger, 1 to 4 (default 1); a scale\n"
      "                  whose window the screen has no room for is refused\n"
      "  --scale fit     the largest scale whose window fits on the screen\n"
      "  --help          show this text\n"
      "  --version       show the version\n"
      "\n"
      "Controls:\n";
  // Column 18 lines these entries up with the options above: two spaces, the 14 characters of
  // "--pictures DIR", two more spaces.
  for (const ViewerControl& control : ViewerControls()) usage += UsageEntry(control.input, control.effect, 18);
  usage += "\n" + WrapWords("The viewer draws at most about " + Number("%.1f", kFramesPerSecond) +
                            " frames a second (a frame begins at least " + std::to_string(kPassMs + 1) +
                            " ms after the one before) and counts speeds and turns per frame. The keys act while "
                            "the window has the keyboard focus.");
  usage += "\nPictures (JPEG files):\n";
  for (const WorldPicture& picture : kWorldPictures) usage += UsageEntry(picture.name, PictureInWords(picture), 18);
  return usage;
}

}  // namespace

// Built on the first call, so the list is ready even for kViewerUsage, whose initialiser asks for
// it before main begins.
const std::vector<ViewerControl>& ViewerControls() {
  static const std::vector<ViewerControl> controls = MakeControls();
  return controls;
}

// Must stay below kFramesPerSecond, which it reads: variables of one file are initialised in the
// order they stand.
const std::string kViewerUsage = MakeUsage();

ViewerCommandLine ParseViewerCommandLine(const std::vector<std::string>& args) {
  ViewerCommandLine line;
  // A flag takes no value; the option library would take "--low-cpu=VALUE" as a flag's
  // value to convert, and refuse it in its own words.
  const std::string lowCpuWithValue = "--low-cpu=";
  // Looks for the flag at the start of a word only: "--low-cpu=yes" is refused with "yes" quoted,
  // while in "--pictures --low-cpu=yes" the second word is skipped as the folder's name.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") break;
    if (word == "--pictures" || word == "--scale") ++i;  // its value, whatever it is
    else if (word.rfind(lowCpuWithValue, 0) == 0) {
      line.outcome = {CommandLineOutcome::Kind::Refused,
                      "--low-cpu takes no value, not " + Quoted(word.substr(lowCpuWithValue.size()))};
      return line;
    }
  }
  CLI::App app;
  std::string pictures, scale;
  CLI::Option* picturesOption = AddValueOption(app, "--pictures", pictures);
  CLI::Option* scaleOption = AddValueOption(app, "--scale", scale);
  app.add_flag("--low-cpu", line.options.lowCpu);
  line.outcome = ParseCommandLineWith(app, args);
  // Unless the outcome is Run, the values are left unchecked and the caller has only the outcome
  // to answer.
  if (line.outcome.kind != CommandLineOutcome::Kind::Run) return line;

  auto refuse = [&line](const std::string& fault) {
    line.outcome = {CommandLineOutcome::Kind::Refused, fault};
    return line;
  };
  // The count tells an option that is absent from one given an empty value, which is refused
  // below. "worlds//" becomes "worlds", and "///" becomes "/".
  if (picturesOption->count() > 0) {
    // The folder as given, less trailing separators: the pictures' paths add their own.
    std::size_t end = pictures.find_last_not_of("/\\");
    if (pictures.empty()) return refuse("--pictures needs a folder");
    if (end == std::string::npos) end = 0;  // the root folder stays itself
    line.options.pictures = pictures.substr(0, end + 1);
  }
  if (scaleOption->count() > 0) {
    // Set before the value is looked at, so that "--scale 1" still differs from no --scale, though
    // both leave the scale at 1.
    line.options.scaleGiven = true;
    if (scale == "fit") {
      line.options.scaleFit = true;
      return line;
    }
    const auto n = WholeNumber(scale, 1, kMaxScale);
    // The 4 is written out here and in the usage text, so both must change along with kMaxScale.
    if (!n) return refuse("--scale takes a number from 1 to 4 or fit, not " + Quoted(scale));
    line.options.scale = static_cast<int>(*n);
  }
  return line;
}

}  // namespace dunmarrow
