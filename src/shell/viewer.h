// The running viewer: the state record, the values of its frame loop and of its mouse
// areas, the per-frame column record, and the platform it runs on. The event routines of
// shell/lifecycle.h, shell/frame_loop.h and shell/mouse_areas.h act on it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "base/frm_terrain.h"
#include "platform/platform.h"
#include "render/back_buffer.h"
#include "render/terrain_stage.h"

namespace dunmarrow {

// One of the transparent mouse areas over the skin: none, the drag area lblMove, or an
// option button by its index into kOptionButtons.
struct MouseArea {
  enum class Kind : std::uint8_t { None, Move, Button };
  Kind kind = Kind::None;
  std::size_t button = 0;  // Kind::Button only

  static constexpr MouseArea None() { return {}; }
  static constexpr MouseArea Move() { return {Kind::Move, 0}; }
  static constexpr MouseArea Button(std::size_t index) { return {Kind::Button, index}; }
  friend bool operator==(const MouseArea&, const MouseArea&) = default;
};

// The mouse areas' own state: which area holds the mouse capture while any button is
// held, and whether a left press on an option button may still become a click.
struct MouseAreas {
  MouseArea captured;  // the area that went down first while no button was held
  bool capturing = false;
  bool clickArmed = false;  // the left button went down on the captured button
};

// How the program ended (or that it has not). Stopped: a driver of the frame loop
// stopped it after a frame (frame_loop.h); the viewer was not unloaded.
enum class ViewerEnd { Running, Escape, Close, Stopped };

// Why a world dropped on the window cannot be flown (shell/world_drop.h).
struct UnfitDrop {
  std::string folder;                // the folder the drop names; empty when it names none
  std::string fault;                 // the drop as a whole ("the files lie in 2 folders"); else empty
  std::vector<StartupFault> faults;  // else: each picture that cannot serve, in the order Load reads them
  // Every fault in one line each: the drop's own, or each picture's StartupFault::Line;
  // all Printable.
  std::vector<std::string> Lines() const;
};

// A world dropped on the window while it loads beside the flight (shell/world_drop.h):
// its pictures and the job that loads them.
struct WorldLoading {
  std::shared_ptr<WorldPictures> pictures;  // shared with the job's steps; read once the job is done
  std::unique_ptr<Job> job;
};

struct Viewer {
  explicit Viewer(Platform& p) : platform(p) {}
  Platform& platform;
  frmTerrain form;
  FrameLoop loop;
  MouseAreas mouse;
  std::array<Byte, kViewWidth> bytColumnTop{};  // of the last frame drawn
  TerrainStage terrain;                         // how stages 3 and 4 of RenderFrame run: one thread, the fast path
  bool unloaded = false;
  // How the wait at the end of a pass spends its time (shell/frame_loop.h): false, the
  // busy wait; true (--low-cpu), asleep on the window's events for most of it.
  bool lowCpu = false;
  // The sky pictures the skies' device contexts hold (night, day): let go of when a
  // dropped world takes this one's place. (At the program's end the program's end
  // releases them.)
  std::array<Hbitmap, 2> skyPictures{};
  // A world dropped on the window and still loading; none when empty.
  std::unique_ptr<WorldLoading> loading;
  // Shows the user why a world dropped on the window cannot be flown (the viewer's main
  // makes the text and hands it to Platform::ShowMessage); nothing is shown when unset.
  // Called inside the message processing; the flight goes on afterwards.
  std::function<void(const UnfitDrop&)> showUnfitDrop;
  // Tells the user where the picture of the window went (F12), or why none was kept;
  // nothing is said when unset. Called inside the message processing.
  std::function<void(const KeptPicture&)> tellKeptPicture;
};

}  // namespace dunmarrow
