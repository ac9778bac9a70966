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

extern const char* const kViewerUsage;

}  // namespace dunmarrow
