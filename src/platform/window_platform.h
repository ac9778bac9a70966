// The on-screen backend of this build: SDL2 on Linux (platform/sdl/), the Win32 services
// on Windows (platform/win32/), a canvas on a page in the browser built to WebAssembly
// (platform/web/). Called once by the viewer's main, before the Load event.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace dunmarrow {

struct WindowPlatformOpen {
  std::unique_ptr<Platform> platform;  // null when no window can be opened
  std::string fault;                   // then: one line saying why ("no display ...")
};

// What the caller asks of the window backend.
struct WindowRequest {
  Long width = 0;  // the window's size, pixels
  Long height = 0;
  std::string appPath;  // what AppPath() answers: the folder the pictures are read from
  // Each window pixel is shown as a block of scale x scale screen pixels (1 to 4): the
  // window, its shape and its mouse areas, scaled by nearest neighbour when they reach
  // the screen. Everything the program draws and every event it receives stays in window
  // pixels: the window image is width x height, and mouse events carry
  // floor(screen offset / scale). Cursor and window positions stay in screen pixels, so
  // a drag moves the window by the cursor's offset at any scale.
  Long scale = 1;
  // Whether the user chose the scale. On Windows the program then declares itself
  // DPI-aware, so the system stretches nothing itself; otherwise it leaves the system's
  // own handling as it is.
  bool scaleGiven = false;
};

// Window pixel of a screen offset from the window's top-left corner at `scale`: rounds
// down, so an offset left of or above the window stays outside it.
inline Long UnscaledOffset(Long offset, Long scale) {
  return offset >= 0 ? offset / scale : -((-offset + scale - 1) / scale);
}

// Connects to the display and makes the (still hidden) window of the requested size.
// Never falls back to an off-screen driver: without a display it fails and says so.
WindowPlatformOpen OpenWindowPlatform(const WindowRequest& request);

}  // namespace dunmarrow
