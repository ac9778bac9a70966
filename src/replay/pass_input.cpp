/*
 * Works out which script events cover a pass and turns them into held keys and window events.
 * ScriptCursor::At moves forward through its own sorted copy of the events and keeps the active
 * ones between calls; InputOf builds the input from that list, and Ends tells whether it finishes
 * the run.
 */
#include "replay/pass_input.h"

#include <algorithm>

#include "base/window_layout.h"

namespace dunmarrow::replay {

ScriptCursor::ScriptCursor(const std::vector<ScriptEvent>& events) : events_(events) {
  std::stable_sort(events_.begin(), events_.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.from < b.from; });
}

const std::vector<const ScriptEvent*>& ScriptCursor::At(std::uint64_t pass) {
  bool changed = false;
  // Events that start at or before the pass join even if passes were skipped; one that is already
  // over, such as 3-4 when the pass jumps from 2 to 6, is taken out again just below.
  while (next_ < events_.size() && events_[next_].from <= pass) {
    active_.push_back(&events_[next_++]);
    changed = true;
  }
  const auto ended = std::remove_if(active_.begin(), active_.end(), [&](const ScriptEvent* e) { return e->to < pass; });
  changed = changed || ended != active_.end();
  active_.erase(ended, active_.end());
  if (changed) {
    // Events join in order of first pass, so the line order has to be restored, but only when the
    // list has changed.
    std::sort(active_.begin(), active_.end(),
              [](const ScriptEvent* a, const ScriptEvent* b) { return a->line < b->line; });
  }
  return active_;
}

bool PassInput::Ends() const {
  return std::find(keys.begin(), keys.end(), Key::Escape) != keys.end() ||
         std::any_of(events.begin(), events.end(),
                     [](const WindowEvent& e) { return e.kind == WindowEvent::Kind::CloseRequest; });
}

PassInput InputOf(const std::vector<const ScriptEvent*>& active) {
  PassInput input;
  bool close = false;
  for (const ScriptEvent* e : active) {
    switch (e->action) {
      case ScriptEvent::Action::Hold:
        for (Key k : e->keys) {
          if (std::find(input.keys.begin(), input.keys.end(), k) == input.keys.end()) input.keys.push_back(k);
        }
        break;
      case ScriptEvent::Action::Click: {
        const AreaRect& r = lblButton[static_cast<std::size_t>(e->button)];
        // The middle in whole pixels: a left edge of 10 and a width of 25 give 10 + 12 = 22.
        const Long x = r.left + r.width / 2;
        const Long y = r.top + r.height / 2;
        input.events.push_back(WindowEvent{WindowEvent::Kind::MouseDown, kLeftButton, kLeftButton, x, y});
        input.events.push_back(WindowEvent{WindowEvent::Kind::MouseUp, kLeftButton, 0, x, y});
        break;
      }
      case ScriptEvent::Action::Close:
        close = true;
        break;
    }
  }
  // Several close lines for one pass still give one request, placed after the clicks so that they
  // are processed first.
  if (close) input.events.push_back(WindowEvent{WindowEvent::Kind::CloseRequest, 0, 0, 0, 0});
  return input;
}

}  // namespace dunmarrow::replay
