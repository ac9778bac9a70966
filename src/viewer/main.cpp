// dunmarrow: the viewer. Without arguments it reads its seven pictures from the folder
// that holds it and starts with the bundled defaults; its options (viewer/viewer_options.h) name
// another folder, a wait that sleeps, a larger window. Start: Load, show the window
// centred, Activate (the frame loop). It ends by Esc or a close request, with status 0;
// a picture fault or a missing display keeps it from starting, with one clear line and
// status 1; a world dropped on the window replaces the one it flies once it has loaded
// beside the flight, or, unfit, is refused in a box while the flight goes on
// (shell/world_drop.h); a bad command line, with one line and the usage, status 2, and
// so does a --scale whose window the screen has no room for, with one line naming the
// largest that fits.
#include <array>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>

#include "platform/host/wide_text.h"
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "base/window_layout.h"
#include "platform/host/host_paths.h"
#include "platform/window_platform.h"
#include "shell/frame_loop.h"
#include "shell/lifecycle.h"
#include "viewer/fault_text.h"
#include "viewer/messages.h"
#include "viewer/viewer_options.h"

namespace {

// The words after the program's name, in UTF-8: on Windows read from the wide command
// line, since the narrow one loses whatever the system's code page cannot spell.
std::vector<std::string> Arguments(int argc, char** argv) {
#if defined(_WIN32)
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    std::vector<std::string> words;
    for (int i = 1; i < count; ++i) words.push_back(dunmarrow::win32::Utf8(wide[i]));
    LocalFree(wide);
    return words;
  }
#endif
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

// A windowed program started from a console has no standard output or error of its own:
// it writes to the console it was started from, so that --help, a refusal and a fault's
// line are seen there. (Output sent to a file or a pipe is left as it is.)
void UseTheStartingConsole() {
#if defined(_WIN32)
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  const bool none = (out == nullptr || out == INVALID_HANDLE_VALUE) && (err == nullptr || err == INVALID_HANDLE_VALUE);
  if (none && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
  }
#endif
}

#if !defined(_WIN32)
// While the viewer starts, a signal that asks it to end (SIGTERM, SIGINT, SIGHUP) ends it
// at once with status 1: the start holds nothing that must be saved or given back, and
// decoding the pictures may take seconds in which no event is read. Once the start is
// over the signals go back to whoever had them before (SDL, which turns SIGTERM and
// SIGINT into a close request).
extern "C" void EndTheStart(int) { _exit(1); }

class EndOnSignalWhileStarting {
 public:
  EndOnSignalWhileStarting() {
    struct sigaction end {};
    end.sa_handler = EndTheStart;
    sigemptyset(&end.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &end, &saved_[i]);
  }
  ~EndOnSignalWhileStarting() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }
  EndOnSignalWhileStarting(const EndOnSignalWhileStarting&) = delete;
  EndOnSignalWhileStarting& operator=(const EndOnSignalWhileStarting&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
  std::array<struct sigaction, 3> saved_{};
};
#else
struct EndOnSignalWhileStarting {};  // Windows ends a console program its own way
#endif

}  // namespace

int main(int argc, char** argv) {
  using namespace dunmarrow;
  UseTheStartingConsole();
  const ViewerCommandLine line = ParseViewerCommandLine(Arguments(argc, argv));
  if (const auto status = AnswerCommandLine(line.outcome, "dunmarrow", kViewerUsage, std::cout, std::cerr)) {
    return *status;
  }
  const ViewerOptions& options = line.options;

  // The pictures lie beside the executable, and nowhere else, unless --pictures names
  // another folder.
  std::string folder;
  if (options.pictures) {
    folder = *options.pictures;
  } else {
    const FolderLookup lookup = ExecutableFolder();
    if (!lookup.fault.empty()) {
      std::fprintf(stderr, "Dunmarrow cannot start: cannot find the folder of its pictures: %s\n",
                   lookup.fault.c_str());
      return 1;
    }
    folder = lookup.folder;
  }
  WindowRequest request{kWindowWidth, kWindowHeight, folder};
  request.scale = options.scale;
  request.scaleFit = options.scaleFit;
  request.scaleGiven = options.scaleGiven;
  WindowPlatformOpen open = OpenWindowPlatform(request);
  if (!open.platform) {
    std::fprintf(stderr, "dunmarrow: %s\n", open.fault.c_str());
    return open.status;
  }
  Platform& platform = *open.platform;
  Viewer viewer(platform);
  viewer.lowCpu = options.lowCpu;
  TellTheUser(viewer);
  std::optional<StartupFault> fault;
  {
    [[maybe_unused]] const EndOnSignalWhileStarting ending;
    fault = Form_Load(viewer);
  }
  if (fault) {
    std::fprintf(stderr, "Dunmarrow cannot start: %s\n", fault->Line().c_str());
    platform.ShowStartupFault(FaultBoxText(*fault));
    return 1;
  }
  platform.ShowWindowCentred();
  Activate(viewer);
  return 0;
}
