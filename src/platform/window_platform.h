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

// Connects to the display and makes the (still hidden) window. Never falls back to an
// off-screen driver: without a display it fails and says so.
WindowPlatformOpen OpenWindowPlatform();

}  // namespace dunmarrow
