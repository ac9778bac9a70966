// dunmarrow-replay: runs the viewer's own start-up and frame loop without a window and
// writes frames, states and window images to files. See replay/replay_options.h for the
// command line and the script, replay/replay_run.h for how a pass runs.
#include <iostream>

#include "base/command_line.h"
#include "platform/host/host_paths.h"
#include "replay/replay_options.h"
#include "replay/replay_run.h"
#include "replay/script_file.h"

int main(int argc, char** argv) {
  using namespace dunmarrow;
  using namespace dunmarrow::replay;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const OptionsResult parsed = ParseCommandLine(args);
  if (parsed.help) {
    std::cout << Usage();
    return 0;
  }
  if (parsed.version) {
    std::cout << VersionLine("dunmarrow-replay") << "\n";
    return 0;
  }
  if (!parsed.options) {
    std::cerr << "dunmarrow-replay: " << parsed.error.message << "\n" << Usage();
    return 2;
  }
  const Options& options = *parsed.options;
  std::vector<ScriptEvent> events;
  if (options.script) {
    const ScriptResult script = LoadScript(*options.script);
    if (!script.events) {
      std::cerr << "dunmarrow-replay: " << script.error.message << "\n";
      return 2;
    }
    events = *script.events;
  }
  // The pictures of --pictures, or those beside the executable; never another folder's.
  std::string folder;
  if (!options.pictures) {
    const FolderLookup program = ExecutableFolder();
    if (!program.fault.empty()) {
      std::cerr << "dunmarrow-replay: cannot find the folder of the pictures: " << program.fault << "\n";
      return 1;
    }
    folder = program.folder;
  }
  return RunReplay(options, events, folder, std::cout, std::cerr);
}
