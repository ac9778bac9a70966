// Gamepads as keys: the mapping every backend shares, and a pad steering the frame pass
// on the headless backend as the keyboard would.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "fixtures/memory_world.h"
#include "platform/input/pad_keys.h"
#include "shell/frame_loop.h"

namespace dunmarrow {
namespace {

using testing::MemoryWorld;

// Held walks this array front to back, so the order here fixes the order of its letters: expected
// strings below must keep E, L, R, U, D, as in "ELRUD".
constexpr std::array<Key, 5> kKeys = {Key::Escape, Key::Left, Key::Right, Key::Up, Key::Down};

// Asks about each key in kKeys, not just the expected one, so a control that holds a key too many
// fails a case as surely as one that holds none.
std::string Held(const PadState& pad) {
  std::string held;
  for (Key key : kKeys) {
    if (PadHoldsKey(pad, key)) {
      held += key == Key::Escape ? "E" : key == Key::Left ? "L" : key == Key::Right ? "R" : key == Key::Up ? "U" : "D";
    }
  }
  return held;
}

// Sets only the axes; the d-pad and Back keep their defaults, so any key held comes from the
// stick.
PadState Stick(std::int32_t x, std::int32_t y) {
  PadState pad;
  pad.stickX = x;
  pad.stickY = y;
  return pad;
}

TEST(PadKeys, WhatEachControlHolds) {
  PadState left, right, up, down, back, all;
  left.dpadLeft = true;
  right.dpadRight = true;
  up.dpadUp = true;
  down.dpadDown = true;
  back.back = true;
  // Opposite directions are both reported as held: the mapping cancels nothing, and that is left
  // to the frame pass.
  all.dpadLeft = all.dpadRight = all.dpadUp = all.dpadDown = all.back = true;
  const struct {
    PadState pad;
    const char* held;
  } cases[] = {
      {PadState{}, ""},
      {left, "L"},
      {right, "R"},
      {up, "U"},
      {down, "D"},
      {back, "E"},
      {all, "ELRUD"},
      // The stick: y upward is faster; the dead zone holds nothing up to its edge.
      {Stick(0, 0), ""},
      {Stick(-kPadStickDeadZone, kPadStickDeadZone), ""},
      {Stick(-kPadStickDeadZone - 1, 0), "L"},
      {Stick(kPadStickDeadZone + 1, 0), "R"},
      {Stick(0, kPadStickDeadZone + 1), "U"},
      {Stick(0, -kPadStickDeadZone - 1), "D"},
      {Stick(-32768, -32768), "LD"},
      {Stick(32767, 32767), "RU"},
      {Stick(3000, -3000), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Held(c.pad), c.held) << "stick " << c.pad.stickX << ", " << c.pad.stickY;
  }
}

TEST(PadKeys, AnyPadHoldsAndADownwardAxisTurnsOver) {
  PadState left, back;
  left.dpadLeft = true;
  back.back = true;
  // The two keys sit on different pads, so both checks pass only if the pads' keys are combined;
  // an empty list holds nothing.
  const std::array<PadState, 2> pads = {left, back};
  EXPECT_TRUE(PadsHoldKey(pads, Key::Left));
  EXPECT_TRUE(PadsHoldKey(pads, Key::Escape));
  EXPECT_FALSE(PadsHoldKey(pads, Key::Right));
  EXPECT_FALSE(PadsHoldKey({}, Key::Left));

  // Negating -32768 gives 32768, one more than 16 bits can hold, so the result stops at 32767; the
  // other end turns over exactly.
  EXPECT_EQ(PadAxisUpward(-32768), 32767);
  EXPECT_EQ(PadAxisUpward(32767), -32767);
  EXPECT_EQ(PadAxisUpward(0), 0);
  EXPECT_EQ(PadAxisUpward(100), -100);
}

TEST(PadKeys, APadSteersTheFlightAndIsPluggedInAndOutBetweenPasses) {
  MemoryWorld w;
  // Taken before the first pass: two passes at 9 each make the 18 below.
  const Long heading = w.form().lngHeading;
  PadState left;
  left.dpadLeft = true;
  w.platform.SetPads({left});
  RunPass(w.viewer);
  RunPass(w.viewer);
  EXPECT_EQ(w.form().lngHeading, heading - 18) << "the d-pad turns left as the arrow does";

  w.platform.SetPads({});  // unplugged
  RunPass(w.viewer);
  EXPECT_EQ(w.form().lngHeading, heading - 18);

  // The keyboard and the pad together: Right on the keys, left on the stick cancel out.
  w.platform.SetKeyHeld(Key::Right, true);
  // Replaces the empty pad list, while the key set above stays held through the pass.
  w.platform.SetPads({Stick(-32768, 0)});
  RunPass(w.viewer);
  EXPECT_EQ(w.form().lngHeading, heading - 18);
  w.platform.SetKeyHeld(Key::Right, false);

  const Single speed = w.form().sngSpeed;
  w.platform.SetPads({Stick(0, 32767)});
  RunPass(w.viewer);
  EXPECT_EQ(w.form().sngSpeed, SpeedUp(speed)) << "the stick pushed away is faster";
  // Exactly on the edge, so still at rest: a second step would give SpeedUp(SpeedUp(speed)).
  w.platform.SetPads({Stick(0, kPadStickDeadZone)});
  RunPass(w.viewer);
  EXPECT_EQ(w.form().sngSpeed, SpeedUp(speed)) << "a lean inside the dead zone is nothing";

  PadState back;
  back.back = true;
  // The idle first pad must not hide the second one's Back.
  w.platform.SetPads({PadState{}, back});
  EXPECT_EQ(RunPass(w.viewer), ViewerEnd::Escape) << "Back on the second pad ends the flight as Esc";
}

}  // namespace
}  // namespace dunmarrow
