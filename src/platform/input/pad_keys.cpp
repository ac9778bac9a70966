/*
 * Answers from the states passed in alone, keeping nothing between calls; d-pad and stick together
 * can hold two opposite arrows at once.
 */
#include "platform/input/pad_keys.h"

namespace dunmarrow {

bool PadHoldsKey(const PadState& pad, Key key) {
  switch (key) {
    case Key::Escape:
      return pad.back;
    case Key::Left:
      // The comparison is strict: at -16384 the stick holds nothing, at -16385 it holds Left.
      return pad.dpadLeft || pad.stickX < -kPadStickDeadZone;
    case Key::Right:
      return pad.dpadRight || pad.stickX > kPadStickDeadZone;
    case Key::Up:
      return pad.dpadUp || pad.stickY > kPadStickDeadZone;
    case Key::Down:
      return pad.dpadDown || pad.stickY < -kPadStickDeadZone;
  }
  return false;
}

bool PadsHoldKey(std::span<const PadState> pads, Key key) {
  for (const PadState& pad : pads) {
    if (PadHoldsKey(pad, key)) return true;
  }
  return false;
}

}  // namespace dunmarrow
