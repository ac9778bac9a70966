// The viewer's command line:
//
//   dunmarrow [--pictures DIR] [--low-cpu] [--scale N|fit] [--help] [--version]
//
// With no arguments the viewer starts with the bundled defaults: its pictures from its own
// folder, the busy wait between passes, the window at its own size. How --help, --version
// and a refusal behave is common to the programs (support/command_line.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/window_platform.h"
#include "support/command_line.h"

namespace dunmarrow {

struct ViewerOptions {
  std::optional<std::string> pictures;  // the folder of the seven pictures, without a trailing separator
  bool lowCpu = false;                  // the wait sleeps on the window's events
  int scale = 1;                        // each window pixel shown as scale x scale, 1 to 4
  bool scaleFit = false;                // --scale fit: the largest scale the screen has room for
  bool scaleGiven = false;              // --scale was given (even as 1, or as fit)
};

struct ViewerCommandLine {
  CommandLineOutcome outcome;
  ViewerOptions options;  // for CommandLineOutcome::Kind::Run
};

inline constexpr int kMaxScale = kMaxWindowScale;

// Parses the words after the program's name.
ViewerCommandLine ParseViewerCommandLine(const std::vector<std::string>& args);

// A control of the viewer as --help lists it: what the user does, and what that does.
struct ViewerControl {
  std::string input;   // "Esc"
  std::string effect;  // "end the flight"
};

// The controls, in the order --help lists them. The README's table of controls says the
// same words (tests/viewer_options_test.cpp holds it to them).
const std::vector<ViewerControl>& ViewerControls();

// --help's text: the options, the controls, the pace and the pictures with their sizes;
// the man page is made from it (packaging/man/dunmarrow.h2m adds what it lacks).
extern const std::string kViewerUsage;

}  // namespace dunmarrow
