// A replay: the viewer's own start-up and frame loop on the headless backend, with a
// simulated clock and scripted input, writing dumps of chosen passes.
//
// Each pass P is the viewer's own pass (RunPass, shell/frame_loop.h): the clock reads
// clockStart + (P - 1) * passMs (modulo 2^32) at its top; the pass runs up to and
// including its frame (BeginPass); then, the dumps of P are written and the script's input for P is set up: the keys
// it holds for the key test, its clicks (in line order) and a close request for the
// messages. The wait reads the clock 21 ms after the top of the pass, so it processes
// the messages exactly once; then the clock moves on to the next pass.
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

// Runs the replay. Prints the closing line to `out` and messages to `err`; returns the
// exit status: 0 done, 1 a picture fault, a dump that could not be written, or a signal
// (platform/host/stop_signals.h: "ended by SIGTERM: N passes completed", N the passes drawn
// whose dumps are all on disk). `onPiece` is called before each piece of every dump is
// written, on the thread that writes it (tests send a signal from there).
int RunReplay(const Options& options, const std::vector<ScriptEvent>& events, const std::string& appFolder,
              std::ostream& out, std::ostream& err, const PassObserver& observer = nullptr,
              const std::function<void()>& onPiece = nullptr);

}  // namespace dunmarrow::replay
