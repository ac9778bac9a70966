/*
 * Samples the script's input at the passes where it can change and prints it as JSON spans.
 * ScriptJson gathers those passes, gets each one's input through ScriptCursor and InputOf, the
 * same path the replay takes, and has Json turn it into text. That text also serves as the
 * comparison key when neighbouring stretches are joined.
 */
#include "replay/script_json.h"

#include <algorithm>
#include <cstdint>

#include "replay/pass_input.h"

namespace dunmarrow::replay {
namespace {

const char* KindName(WindowEvent::Kind kind) {
  switch (kind) {
    case WindowEvent::Kind::MouseDown:
      return "down";
    case WindowEvent::Kind::MouseUp:
      return "up";
    case WindowEvent::Kind::MouseMove:
      return "move";
    case WindowEvent::Kind::CloseRequest:
      return "close";
    case WindowEvent::Kind::Drop:
      return "drop";
    case WindowEvent::Kind::KeepPicture:
      return "keep-picture";
  }
  return "";
}

std::string Json(const PassInput& input) {
  std::string keys, events;
  for (Key k : input.keys) keys += std::string(keys.empty() ? "" : ", ") + "\"" + ScriptKeyName(k) + "\"";
  for (const WindowEvent& e : input.events) {
    events += std::string(events.empty() ? "" : ", ") + "[\"" + KindName(e.kind) + "\", " + std::to_string(e.button) +
              ", " + std::to_string(e.buttonsHeld) + ", " + std::to_string(e.x) + ", " + std::to_string(e.y) + "]";
  }
  return "\"keys\": [" + keys + "], \"events\": [" + events + "]";
}

}  // namespace

std::string ScriptJson(const Options& options, const std::vector<ScriptEvent>& events) {
  // The input changes only where an event starts or the pass after one ends: the spans
  // run between those passes.
  std::vector<std::uint64_t> starts{1};
  for (const ScriptEvent& e : events) {
    // Only passes within the run are kept. In a run of 10, an event for 3-5 adds 3 and 6, one for
    // 8-10 adds 8 alone, and one for 12-15 adds nothing.
    if (e.from <= options.passes) starts.push_back(e.from);
    if (e.to < options.passes) starts.push_back(e.to + 1);
  }
  std::sort(starts.begin(), starts.end());
  // A start listed twice would make a stretch that ends before it begins.
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  // A closing bound, so that stretch i runs from starts[i] to starts[i + 1] - 1, the last one up
  // to the final pass.
  starts.push_back(options.passes + 1);

  // Runs that follow each other with the same input are one span.
  struct Span {
    std::uint64_t from, to;
    std::string input;
  };
  std::vector<Span> runs;
  ScriptCursor cursor(events);
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    const PassInput input = InputOf(cursor.At(starts[i]));
    if (input.Empty()) continue;
    std::string json = Json(input);
    // Left held in 1-3 and again in 4-6 gives one span 1-6. Stretches without input were skipped
    // above, so equal runs on either side of a gap fail the adjacency test and stay apart.
    if (!runs.empty() && runs.back().to + 1 == starts[i] && runs.back().input == json) {
      runs.back().to = starts[i + 1] - 1;
    } else {
      runs.push_back(Span{starts[i], starts[i + 1] - 1, std::move(json)});
    }
  }
  std::string spans;
  for (const Span& run : runs) {
    spans += std::string(spans.empty() ? "\n" : ",\n") + "  {\"from\": " + std::to_string(run.from) +
             ", \"to\": " + std::to_string(run.to) + ", " + run.input + "}";
  }
  return "{\"passes\": " + std::to_string(options.passes) + ", \"clockStart\": " + std::to_string(options.clockStart) +
         ", \"passMs\": " + std::to_string(options.passMs) + ", \"spans\": [" + spans + (spans.empty() ? "" : "\n") +
         "]}\n";
}

}  // namespace dunmarrow::replay
