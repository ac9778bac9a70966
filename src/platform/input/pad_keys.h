// Gamepads as keys: what a pad's d-pad, left stick and Back button mean to the viewer,
// which knows only the keys of the frame pass's key test. The d-pad and the left stick
// count as the arrow keys (left and right turn, up is faster, down slower), Back (View on
// newer pads) as Esc. Every other control of a pad means nothing.
//
// Plain code, shared by the backends that read pads (platform/sdl/, platform/win32/,
// and platform/headless/ for the tests): each fills a PadState from its own pad service
// and asks PadHoldsKey at each key test, so a pad means the same on every build.
#pragma once

#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace dunmarrow {

// One pad at one moment.
struct PadState {
  bool dpadLeft = false;
  bool dpadRight = false;
  bool dpadUp = false;
  bool dpadDown = false;
  bool back = false;  // Back, Select or View: the button left of the pad's centre
  // The left stick, each axis from -32768 to 32767: x to the right, y upward (pushed
  // away from the player is positive), as XInput reports it; a backend whose y runs
  // downward turns it over first (PadAxisUpward).
  std::int32_t stickX = 0;
  std::int32_t stickY = 0;
};

// How far the stick must lean along an axis before it counts as an arrow held: past half
// its travel, as on the page (which reads the Gamepad API's axes against 0.5). Below it
// a stick at rest, which seldom reads exactly 0, holds nothing, and a lean toward one
// axis does not hold the other arrow too.
inline constexpr std::int32_t kPadStickDeadZone = 16384;

// Whether the pad holds `key`: its d-pad or its stick beyond the dead zone for the
// arrows, Back for Esc.
bool PadHoldsKey(const PadState& pad, Key key);

// Whether any of the pads holds `key` (none: false).
bool PadsHoldKey(std::span<const PadState> pads, Key key);

// A y axis that runs downward (SDL: pushed toward the player is positive) turned upward,
// without overflowing at -32768.
inline std::int32_t PadAxisUpward(std::int32_t downward) { return downward == -32768 ? 32767 : -downward; }

}  // namespace dunmarrow
