// dunmarrow-replay: runs the viewer's own start-up and frame loop without a window and
// writes frames, states and window images to files. See replay/replay_options.h for the
// command line and the script, replay/replay_run.h for how a pass runs.
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/command_line.h"
#include "platform/host/host_paths.h"
#include "replay/replay_options.h"
#include "replay/replay_run.h"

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
    std::ifstream file(*options.script, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
      std::cerr << "dunmarrow-replay: cannot read the script " << *options.script << "\n" << Usage();
      return 2;
    }
    const ScriptResult script = ParseScript(text.str(), *options.script);
    if (!script.events) {
      std::cerr << "dunmarrow-replay: " << script.error.message << "\n";
      return 2;
    }
    events = *script.events;
  }
  return RunReplay(options, events, ExecutableFolder(argv[0]), std::cout, std::cerr);
}
