// The on-screen backend of this build: SDL2 on Linux (platform/sdl/), the Win32 services
// on Windows (platform/win32/). Called once by the viewer's main, before the Load event.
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
  Long width = 0;       // the window's size, pixels
  Long height = 0;
  std::string appPath;  // what AppPath() answers: the folder the pictures are read from
};

// Connects to the display and makes the (still hidden) window of the requested size.
// Never falls back to an off-screen driver: without a display it fails and says so.
WindowPlatformOpen OpenWindowPlatform(const WindowRequest& request);

}  // namespace dunmarrow
