// dunmarrow-replay: runs the viewer's own start-up and frame loop without a window and
// writes frames, states and window images to files. See replay/replay_options.h for the
// command line and the script, replay/replay_run.h for how a pass runs.
#include <iostream>

#include "support/command_line.h"
#include "platform/host/host_paths.h"
#include "replay/replay_options.h"
#include "replay/replay_run.h"
#include "replay/script_file.h"
#include "replay/script_json.h"

namespace {

// The parsed command line as the outcome every program answers alike (help, version,
// a refusal) or runs.
dunmarrow::CommandLineOutcome Outcome(const dunmarrow::replay::OptionsResult& parsed) {
  using Kind = dunmarrow::CommandLineOutcome::Kind;
  if (parsed.help) return {Kind::Help, {}};
  if (parsed.version) return {Kind::Version, {}};
  if (!parsed.options) return {Kind::Refused, parsed.error.message};
  return {Kind::Run, {}};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dunmarrow;
  using namespace dunmarrow::replay;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const OptionsResult parsed = ParseCommandLine(args);
  if (const auto status = AnswerCommandLine(Outcome(parsed), "dunmarrow-replay", Usage(), std::cout, std::cerr)) {
    return *status;
  }
  const Options& options = *parsed.options;
  std::vector<ScriptEvent> events;
  if (options.script) {
    const ScriptResult script = LoadScript(*options.script);
    if (!script.events) {
      std::cerr << "dunmarrow-replay: " << Printable(script.error.message) << "\n";
      return 2;
    }
    events = *script.events;
  }
  if (options.scriptJson) {
    std::cout << ScriptJson(options, events);
    return 0;
  }
  // The pictures of --pictures, or those beside the executable; never another folder's.
  std::string folder;
  if (!options.pictures) {
    const FolderLookup program = ExecutableFolder();
    if (!program.fault.empty()) {
      std::cerr << "dunmarrow-replay: cannot find the folder of the pictures: " << Printable(program.fault) << "\n";
      return 1;
    }
    folder = program.folder;
  }
  return RunReplay(options, events, folder, std::cout, std::cerr);
}
