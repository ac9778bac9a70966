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
  int status = 1;                      // then: the program's exit status; 2 when the request itself cannot be met
};

// The largest scale a window may be asked for.
inline constexpr Long kMaxWindowScale = 4;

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
  // --scale fit: the largest whole scale (1 to 4) whose window fits in the screen's work
  // area, 1 when none does; `scale` is not looked at.
  bool scaleFit = false;
  // Whether the user chose the scale (a number or fit). Only then is the scale checked
  // against the screen's work area (the screen less its panels and task bar): a scale
  // above 1 whose window does not fit there is refused, and the window is centred in the
  // work area. On Windows the program then also declares itself DPI-aware, so the system
  // stretches nothing itself; otherwise it leaves the system's own handling as it is.
  bool scaleGiven = false;
};

// Window pixel of a screen offset from the window's top-left corner at `scale`: rounds
// down, so an offset left of or above the window stays outside it.
inline Long UnscaledOffset(Long offset, Long scale) {
  return offset >= 0 ? offset / scale : -((-offset + scale - 1) / scale);
}

// The scale a request gets on a screen whose work area is `areaWidth` x `areaHeight`
// pixels (as above), or the one line that refuses it.
struct ScaleChoice {
  Long scale = 1;
  std::string fault;  // refused: "--scale 4 makes a window of ...: the largest scale that fits is 2"
};
inline ScaleChoice ChooseScale(const WindowRequest& request, Long areaWidth, Long areaHeight) {
  Long largest = 1;
  for (Long k = 2; k <= kMaxWindowScale; ++k) {
    if (request.width * k <= areaWidth && request.height * k <= areaHeight) largest = k;
  }
  if (request.scaleFit) return ScaleChoice{largest, {}};
  if (request.scale <= largest) return ScaleChoice{request.scale, {}};
  return ScaleChoice{1, "--scale " + std::to_string(request.scale) + " makes a window of " +
                            std::to_string(request.width * request.scale) + " x " +
                            std::to_string(request.height * request.scale) +
                            ", larger than the screen's work area of " + std::to_string(areaWidth) + " x " +
                            std::to_string(areaHeight) + ": the largest scale that fits is " + std::to_string(largest)};
}

// Connects to the display and makes the (still hidden) window of the requested size.
// Never falls back to an off-screen driver: without a display it fails and says so.
WindowPlatformOpen OpenWindowPlatform(const WindowRequest& request);

}  // namespace dunmarrow
