// The running viewer: the state record, the values of its frame loop and of its mouse
// areas, the per-frame column record, and the platform it runs on. The event routines of
// shell/lifecycle.h, shell/frame_loop.h and shell/mouse_areas.h act on it.
#pragma once

#include <array>

#include "platform/platform.h"
#include "render/back_buffer.h"
#include "shell/frm_terrain.h"

namespace dunmarrow {

// The transparent mouse areas' own state: which area holds the mouse capture while any
// button is held, and whether a left press on an option button may still become a click.
struct MouseAreas {
  static constexpr int kNone = -1;
  static constexpr int kMove = 5;  // lblMove; 0 to 4 are the option buttons
  int captured = kNone;            // the area that went down first while no button was held
  bool capturing = false;
  bool clickArmed = false;         // the left button went down on the captured button
};

// How the program ended (or that it has not).
enum class ViewerEnd { Running, Escape, Close };

struct Viewer {
  explicit Viewer(Platform& p) : platform(p) {}
  Platform& platform;
  frmTerrain form;
  FrameLoop loop;
  MouseAreas mouse;
  std::array<Byte, kViewWidth> bytColumnTop{};  // of the last frame drawn
  bool unloaded = false;
};

}  // namespace dunmarrow
