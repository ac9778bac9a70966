// The input the script gives each pass of a replay: the keys held for the pass's key
// test and the window events of its message processing, as the replay hands them to the
// headless backend (replay/replay_run.h) and as --script-json writes them for others to
// play back (the page's test mode).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "replay/replay_options.h"

namespace dunmarrow::replay {

// The script's events that apply to a pass, found by a sweep over the events sorted by
// their first pass, so that long runs with long scripts stay cheap.
class ScriptCursor {
 public:
  explicit ScriptCursor(const std::vector<ScriptEvent>& events);
  // The events active in `pass`, in the script's line order. Passes must not go back.
  const std::vector<const ScriptEvent*>& At(std::uint64_t pass);

 private:
  std::vector<ScriptEvent> events_;
  std::size_t next_ = 0;
  std::vector<const ScriptEvent*> active_;
};

struct PassInput {
  std::vector<Key> keys;            // held during the key test, each once, in line order
  std::vector<WindowEvent> events;  // the clicks in line order, then a close request
  bool Ends() const;                // Esc held, or a close request: the run's last pass
  bool Empty() const { return keys.empty() && events.empty(); }
};

// The input of a pass whose active events are `active` (ScriptCursor::At). A click on
// option button i is a left press and release in the middle of its area (lblButton).
PassInput InputOf(const std::vector<const ScriptEvent*>& active);

}  // namespace dunmarrow::replay
