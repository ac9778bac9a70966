// A replay: the viewer's own start-up and frame loop on the headless backend, with a
// simulated clock and scripted input, writing dumps of chosen passes.
//
// Each pass P: the clock reads clockStart + (P - 1) * passMs (modulo 2^32) at its top;
// steps 1 to 7 run; the dumps of P are written; the keys the script holds for P are held
// for the key test; then the messages are processed exactly once (the script's clicks in
// line order, then a close request). The wait is not run as a loop: the clock simply
// moves on to the next pass.
#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

#include "replay/replay_options.h"
#include "shell/viewer.h"

namespace dunmarrow::replay {

// Called after RenderFrame of every pass, before its key test, for checks of the state
// (the soak run uses it). Returns false to stop the run with a failure.
using PassObserver = std::function<bool(std::uint64_t pass, const Viewer& viewer)>;

// The folder that holds the running executable, where its pictures lie by default.
std::string ExecutableFolder(const char* argv0);

// Runs the replay. Prints the closing line to `out` and messages to `err`; returns the
// exit status: 0 done, 1 a picture fault or a dump that could not be written.
int RunReplay(const Options& options, const std::vector<ScriptEvent>& events, const std::string& appFolder,
              std::ostream& out, std::ostream& err, const PassObserver& observer = nullptr);

}  // namespace dunmarrow::replay
