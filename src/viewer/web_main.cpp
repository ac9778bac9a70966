// dunmarrow on the web: the viewer built to WebAssembly, on its page. The same start-up
// and frame loop as the viewer's main: Load, show the window centred, Activate. A page
// has no process to end, so each flight that ends (by Esc or a close request) or cannot
// start (a picture fault, shown on the page in one line) hands back to the page, which
// offers another: the same pictures again, or the user's own dropped on it. The pictures
// are read from the folder the page names: its own address at first.
//
// A flight that cannot start hands the page every fault of its pictures: one text,
// whose first line is "Dunmarrow cannot start: " followed by the first fault's line
// ("altitude.jpg (in your files): file not found") and each further fault's line on a
// line of its own, in the order Load reads them. A world dropped on the window (the page
// writes the files into the program's own file system) is taken as on the desktop
// (shell/world_drop.h), and its faults are told as there (viewer/messages.h), on the
// page beside the window.
#include <cstdio>
#include <vector>

#include "assets/pictures.h"

#include "base/window_layout.h"
#include "platform/web/web_platform.h"
#include "platform/window_platform.h"
#include "shell/frame_loop.h"
#include "shell/lifecycle.h"
#include "viewer/messages.h"

int main() {
  using namespace dunmarrow;
  for (;;) {
    const std::string folder = web::WaitForFlight();
    WindowPlatformOpen open = OpenWindowPlatform(WindowRequest{kWindowWidth, kWindowHeight, folder});
    if (!open.platform) {
      std::fprintf(stderr, "dunmarrow: %s\n", open.fault.c_str());
      return 1;
    }
    Platform& platform = *open.platform;
    Viewer viewer(platform);
    TellTheUser(viewer);
    if (const std::vector<StartupFault> faults = Form_LoadTellingAll(viewer, PictureFolder::Standard(folder));
        !faults.empty()) {
      std::string text = "Dunmarrow cannot start: ";
      for (std::size_t i = 0; i < faults.size(); ++i) text += (i > 0 ? "\n" : "") + faults[i].Line();
      platform.ShowStartupFault(text);
      continue;
    }
    platform.ShowWindowCentred();
    const ViewerEnd end = Activate(viewer);
    web::FlightEnded(end == ViewerEnd::Escape);
  }
}
