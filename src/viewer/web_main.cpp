// dunmarrow on the web: the viewer built to WebAssembly, on its page. The same start-up
// and frame loop as the viewer's main: Load, show the window centred, Activate. A page
// has no process to end, so each flight that ends (by Esc or a close request) or cannot
// start (a picture fault, shown on the page in one line) hands back to the page, which
// offers another: the same pictures again, or the user's own dropped on it. The pictures
// are read from the folder the page names: its own address at first.
#include <cstdio>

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
      platform.ShowStartupFault("Dunmarrow cannot start: " + fault->Line());
      continue;
    }
    platform.ShowWindowCentred();
    const ViewerEnd end = Activate(viewer);
    web::FlightEnded(end == ViewerEnd::Escape);
  }
}
