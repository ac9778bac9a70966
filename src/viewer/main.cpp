// dunmarrow: the viewer. It takes no command line and reads its seven pictures from the
// folder that holds it. Start: Load, show the window centred, Activate (the frame loop).
// It ends by Esc or a close request, with status 0; a picture fault or a missing display
// keeps it from starting, with one clear line and status 1.
#include <cstdio>

#include "base/window_layout.h"
#include "platform/host/host_paths.h"
#include "platform/window_platform.h"
#include "shell/frame_loop.h"
#include "shell/lifecycle.h"

int main() {
  using namespace dunmarrow;
  // The pictures lie beside the executable, and nowhere else.
  const FolderLookup folder = ExecutableFolder();
  if (!folder.fault.empty()) {
    std::fprintf(stderr, "Dunmarrow cannot start: cannot find the folder of its pictures: %s\n", folder.fault.c_str());
    return 1;
  }
  WindowPlatformOpen open = OpenWindowPlatform(WindowRequest{kWindowWidth, kWindowHeight, folder.folder});
  if (!open.platform) {
    std::fprintf(stderr, "dunmarrow: %s\n", open.fault.c_str());
    return 1;
  }
  Platform& platform = *open.platform;
  Viewer viewer(platform);
  if (const auto fault = Form_Load(viewer)) {
    const std::string line = "Dunmarrow cannot start: " + fault->Line();
    std::fprintf(stderr, "%s\n", line.c_str());
    platform.ShowStartupFault(line);
    return 1;
  }
  platform.ShowWindowCentred();
  Activate(viewer);
  return 0;
}
