// --script-json: the input a replay's script gives its passes, as JSON on standard
// output, for another player of the same flight (the page's test mode, through
// tests/web/flight.js) to hand the viewer exactly what the replay hands it:
//
//   {"passes": N, "clockStart": MS, "passMs": MS,
//    "spans": [{"from": P, "to": Q, "keys": ["left", ...],
//               "events": [["down", 1, 1, X, Y], ["up", 1, 0, X, Y], ["close", 0, 0, 0, 0]]}, ...]}
//
// Each span is a run of passes FROM to TO (1-based, inclusive, within the run's N passes)
// whose input is the same and not empty: the keys held for each pass's key test (the
// script's names: esc, left, right, up, down) and the window events of its message
// processing, in order, each [kind, button, buttons held, x, y] in window pixels, kind
// one of down, up, move, close. Passes that no span names have no input.
#pragma once

#include <string>
#include <vector>

#include "replay/replay_options.h"

namespace dunmarrow::replay {

std::string ScriptJson(const Options& options, const std::vector<ScriptEvent>& events);

}  // namespace dunmarrow::replay
