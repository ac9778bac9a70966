// dunmarrow on the web: the viewer built to WebAssembly, on its page. The same start-up
// and frame loop as the viewer's main: Load, show the window centred, Activate. A page
// has no process to end, so each flight that ends (by Esc or a close request) or cannot
// start (a picture fault, shown on the page in one line) hands back to the page, which
// offers another: the same pictures again, or the user's own dropped on it. The pictures
// are read from the folder the page names: its own address at first.
//
// A flight that cannot start hands the page every fault of its pictures, not only the
// one that stopped the Load: one text, whose first line is "Dunmarrow cannot start: "
// followed by the first fault's line ("altitude.jpg (in your files): file not found")
// and each further fault's line on a line of its own, in the order Load reads them.
#include <cstdio>
#include <vector>

#include "assets/pictures.h"

#include "base/window_layout.h"
#include "platform/web/web_platform.h"
#include "platform/window_platform.h"
#include "shell/frame_loop.h"
#include "shell/lifecycle.h"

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
    if (const auto fault = Form_Load(viewer)) {
      std::vector<StartupFault> faults = CheckAllPictures(platform, PictureFolder::Standard(folder));
      if (faults.empty()) faults.push_back(*fault);  // not a picture's (the back buffer), or changed since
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
