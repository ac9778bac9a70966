#include "viewer/viewer_options.h"

namespace dunmarrow {

const char* const kViewerUsage =
    "Usage: dunmarrow [--pictures DIR] [--low-cpu] [--scale N|fit]\n"
    "\n"
    "Flies over the landscape of seven pictures: interface.jpg, altitude.jpg,\n"
    "texture.jpg, skyn.jpg, skyd.jpg, banner1.jpg and banner2.jpg.\n"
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
    "Controls:\n"
    "  Left, Right     turn\n"
    "  Up, Down        fly faster, slower\n"
    "  Esc             end the flight\n"
    "  F12             keep a picture of the window (a PNG in your pictures folder;\n"
    "                  its path is printed)\n"
    "  buttons         click the words at the top: Day, Night, Spotlight (the\n"
    "                  lighting), Half columns (faster drawing), Waves\n"
    "  drag            drag the emblem at the top left to move the window\n"
    "  gamepad         the d-pad or the left stick steers as the arrows, Back (View)\n"
    "                  ends the flight; a pad may be plugged in at any time\n"
    "  drop a world    drop a folder of the seven pictures, or the pictures, on the\n"
    "                  window: the flight starts again on them\n";

ViewerCommandLine ParseViewerCommandLine(const std::vector<std::string>& args) {
  ViewerCommandLine line;
  // A flag takes no value; the option library would take "--low-cpu=VALUE" as a flag's
  // value to convert, and refuse it in its own words.
  const std::string lowCpuWithValue = "--low-cpu=";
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
  if (line.outcome.kind != CommandLineOutcome::Kind::Run) return line;

  auto refuse = [&line](const std::string& fault) {
    line.outcome = {CommandLineOutcome::Kind::Refused, fault};
    return line;
  };
  if (picturesOption->count() > 0) {
    // The folder as given, less trailing separators: the pictures' paths add their own.
    std::size_t end = pictures.find_last_not_of("/\\");
    if (pictures.empty()) return refuse("--pictures needs a folder");
    if (end == std::string::npos) end = 0;  // the root folder stays itself
    line.options.pictures = pictures.substr(0, end + 1);
  }
  if (scaleOption->count() > 0) {
    line.options.scaleGiven = true;
    if (scale == "fit") {
      line.options.scaleFit = true;
      return line;
    }
    const auto n = WholeNumber(scale, 1, kMaxScale);
    if (!n) return refuse("--scale takes a number from 1 to 4 or fit, not " + Quoted(scale));
    line.options.scale = static_cast<int>(*n);
  }
  return line;
}

}  // namespace dunmarrow
