// The frame pass: its order, the steering arithmetic, the pacing and the end by Esc or
// by a close request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>

#include "assets/water.h"
#include "fixtures/memory_world.h"
#include "shell/frame_loop.h"

namespace dunmarrow {
namespace {

using testing::MemoryWorld;

std::string Text(Single v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

const std::vector<std::string> kSpeeds = {"0.199999928", "0.299999923", "0.399999917", "0.499999911", "0.599999905",
                                          "0.699999928", "0.799999952", "0.899999976", "1",           "1.10000002",
                                          "1.20000005",  "1.30000007",  "1.4000001",   "1.50000012",  "1.60000014",
                                          "1.70000017",  "1.80000019",  "1.90000021",  "2.00000024"};

TEST(Steering, TheSpeedTakesExactlyNineteenValues) {
  MemoryWorld w;
  w.platform.SetKeyHeld(Key::Up, true);
  std::vector<std::string> up;
  for (int pass = 0; pass < 12; ++pass) {
    RunPass(w.viewer);
    up.push_back(Text(w.form().sngSpeed));
  }
  EXPECT_EQ(up[9], "2.00000024") << "ten passes of Up reach the top";
  EXPECT_EQ(up[11], "2.00000024") << "and stay there";
  w.platform.SetKeyHeld(Key::Up, false);
  w.platform.SetKeyHeld(Key::Down, true);
  std::vector<std::string> seen;
  for (int pass = 0; pass < 21; ++pass) {
    seen.push_back(Text(w.form().sngSpeed));
    RunPass(w.viewer);
  }
  EXPECT_EQ(Text(w.form().sngSpeed), "0.199999928");
  std::vector<std::string> distinct;
  for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
    if (distinct.empty() || distinct.back() != *it) distinct.push_back(*it);
  }
  EXPECT_EQ(distinct, kSpeeds);

  MemoryWorld fresh;
  fresh.platform.SetKeyHeld(Key::Down, true);
  for (int pass = 0; pass < 8; ++pass) RunPass(fresh.viewer);
  EXPECT_EQ(Text(fresh.form().sngSpeed), "0.199999928") << "eight passes of Down reach the bottom";
}

TEST(Steering, OppositeKeysTogether) {
  // Up then Down on every speed value: unchanged, except at the top where Up does nothing.
  Single speed = 0.199999928f;
  for (int i = 0; i < 19; ++i) {
    const Single after = SpeedDown(SpeedUp(speed));
    if (i == 18) {
      EXPECT_EQ(Text(after), "1.90000021");
    } else {
      EXPECT_EQ(after, speed) << Text(speed);
    }
    speed = SpeedUp(speed);
  }
  MemoryWorld w;
  for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down}) w.platform.SetKeyHeld(k, true);
  for (int pass = 0; pass < 3; ++pass) RunPass(w.viewer);
  EXPECT_EQ(w.form().lngHeading, 172800);
  EXPECT_EQ(w.form().sngSpeed, 1.0f);
}

TEST(Steering, TurnsByNinePerPassAndTheCameraFollowsTheMiddleColumn) {
  MemoryWorld w(512);
  w.form().sngCamX = static_cast<Single>(512 / 1.1);
  const Single x0 = w.form().sngCamX, y0 = w.form().sngCamY;
  w.platform.SetKeyHeld(Key::Left, true);
  RunPass(w.viewer);
  // The first pass moved the camera with the start heading, toward decreasing x.
  EXPECT_NEAR(w.form().sngCamX - x0, -0.999996, 1e-5);
  EXPECT_NEAR(w.form().sngCamY - y0, -0.0029, 1e-3);
  EXPECT_EQ(w.form().lngHeading, 172800 - 9) << "the key seen in a pass turns the next pass";
  w.platform.SetKeyHeld(Key::Left, false);
  w.platform.SetKeyHeld(Key::Right, true);
  RunPass(w.viewer);
  RunPass(w.viewer);
  EXPECT_EQ(w.form().lngHeading, 172800 + 9);
}

TEST(FramePass, CountsTheFrameBeforeTheWaterAndTheDrawing) {
  MemoryWorld w(16, 0);  // all water, phase 0
  ASSERT_FALSE(w.form().udtWater.empty());
  EXPECT_EQ(RunPass(w.viewer), ViewerEnd::Running);
  EXPECT_EQ(w.form().lngFrame, 1);
  EXPECT_EQ(SeenHeight(w.form(), 0), 13) << "the water step saw frame 1";
  EXPECT_EQ(w.form().bytFpsHistory[27], 1) << "the first pass updates the meter with a count of 1";
  EXPECT_EQ(w.form().lngFps, 1);
}

TEST(FramePass, EscEndsThePassAfterItsFrameAndLooksAtNoOtherKey) {
  MemoryWorld w;
  for (Key k : {Key::Escape, Key::Left, Key::Up}) w.platform.SetKeyHeld(k, true);
  bool hookRan = false;
  w.platform.SetMessageHook([&](HeadlessPlatform&) { hookRan = true; });
  EXPECT_EQ(RunPass(w.viewer), ViewerEnd::Escape);
  EXPECT_EQ(w.form().lngFrame, 1);
  EXPECT_TRUE(w.viewer.unloaded);
  EXPECT_EQ(w.form().lngHeading, 172800);
  EXPECT_EQ(w.form().sngSpeed, 1.0f);
  EXPECT_FALSE(hookRan) << "no message processing after the unload";
  EXPECT_EQ(w.platform.LiveDcs(), 0u);
}

TEST(FramePass, ACloseRequestDuringTheWaitUnloadsAndEndsAtOnce) {
  MemoryWorld w;
  w.platform.PushEvent(WindowEvent{WindowEvent::Kind::CloseRequest});
  w.platform.PushEvent(WindowEvent{WindowEvent::Kind::MouseDown, kLeftButton, kLeftButton, 170, 24});
  w.platform.PushEvent(WindowEvent{WindowEvent::Kind::MouseUp, kLeftButton, 0, 170, 24});
  EXPECT_EQ(RunPass(w.viewer), ViewerEnd::Close);
  EXPECT_TRUE(w.viewer.unloaded);
  EXPECT_FALSE(w.form().blnNight) << "events after the close are not handled";
}

TEST(Pacing, APassLastsMoreThan20MillisecondsAndMessagesRunAtLeastOnce) {
  struct Case {
    std::uint32_t start;
    std::uint32_t perReading;  // clock advance per reading after the pass's first
    std::uint32_t firstGap;    // the render's cost: advance at the first reading in the wait
    std::uint64_t rounds;      // message rounds in the wait
  };
  for (const Case c : {Case{1000, 1, 1, 21},         // 21 rounds until 21 ms have passed
                       Case{4294967290u, 1, 1, 21},  // the same across the clock's wrap
                       Case{1000, 1, 50, 1}}) {      // a 50 ms render: one round, no more
    MemoryWorld w;
    w.platform.SetClockSource([c](std::uint64_t i) {
      return i == 0 ? c.start : static_cast<std::uint32_t>(c.start + c.firstGap + (i - 1) * c.perReading);
    });
    RunPass(w.viewer);
    EXPECT_EQ(w.platform.MessageRounds(), c.rounds) << c.start << " " << c.firstGap;
    const std::uint32_t next = w.platform.Clock();
    EXPECT_GT(static_cast<std::uint32_t>(next - c.start), 20u);
  }
}

// The low-cpu wait against the busy one, on a clock kept in microseconds: each reading
// costs 50 us, a frame `renderUs`, and a sleep lasts its timeout plus `overshootUs`.
struct TimedRun {
  std::uint64_t us = 5'000'000;
  std::uint64_t renderUs = 3000;
  std::uint64_t overshootUs = 0;
  std::uint64_t sleptUs = 0;
  std::vector<std::uint32_t> passStarts;
  MemoryWorld w;

  explicit TimedRun(bool lowCpu) {
    w.viewer.lowCpu = lowCpu;
    w.platform.SetClockSource([this](std::uint64_t) {
      us += 50;
      return static_cast<std::uint32_t>(us / 1000);
    });
    w.platform.SetWaitHook([this](HeadlessPlatform&, std::uint32_t timeoutMs) {
      const std::uint64_t sleep = timeoutMs * 1000ull + overshootUs;
      us += sleep;
      sleptUs += sleep;
    });
  }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) {
      passStarts.push_back(static_cast<std::uint32_t>((us + 50) / 1000));  // the pass's first reading
      BeginPass(w.viewer);
      us += renderUs;
      ASSERT_EQ(TestKeys(w.viewer), ViewerEnd::Running);
      ASSERT_EQ(Wait(w.viewer), ViewerEnd::Running);
    }
  }
};

TEST(Pacing, TheLowCpuWaitSleepsAndBeginsEveryPassWhenTheBusyWaitWould) {
  for (const std::uint64_t overshootUs : {0ull, 400ull, 900ull}) {
    TimedRun busy(false), low(true);
    low.overshootUs = overshootUs;
    low.w.platform.RecordCalls(true);
    busy.Passes(48);
    low.Passes(48);
    EXPECT_EQ(low.passStarts, busy.passStarts) << "overshoot " << overshootUs << " us";
    for (std::size_t i = 1; i < low.passStarts.size(); ++i) EXPECT_GE(low.passStarts[i] - low.passStarts[i - 1], 21u);
    EXPECT_EQ(busy.sleptUs, 0u) << "the default wait never sleeps";
    // Of the 21 ms of a pass, 3 ms draw the frame; the wait sleeps through all but about one.
    EXPECT_GT(low.sleptUs, 48 * 16000ull) << "overshoot " << overshootUs << " us";
    for (const std::uint32_t timeout : low.w.platform.Waits()) EXPECT_LE(timeout, kPassMs);
  }
}

TEST(Pacing, TheLowCpuWaitHandlesAMessageAtOnceAndSleepsOn) {
  TimedRun low(true);
  low.w.platform.RecordCalls(true);
  // The first sleep of the pass is woken after 4 ms by a click on Night.
  bool clicked = false;
  low.w.platform.SetWaitHook([&](HeadlessPlatform& platform, std::uint32_t timeoutMs) {
    if (!clicked) {
      clicked = true;
      low.us += 4000;
      platform.PushEvent(WindowEvent{WindowEvent::Kind::MouseDown, kLeftButton, kLeftButton, 170, 24});
      platform.PushEvent(WindowEvent{WindowEvent::Kind::MouseUp, kLeftButton, 0, 170, 24});
      return;
    }
    low.us += timeoutMs * 1000ull;
  });
  low.Passes(1);
  EXPECT_TRUE(low.w.form().blnNight) << "the click is handled within the pass's wait";
  const std::vector<std::uint32_t>& waits = low.w.platform.Waits();
  ASSERT_GE(waits.size(), 2u);
  EXPECT_EQ(waits[0], 17u) << "21 ms less 3 ms of drawing, less the last millisecond kept busy";
  EXPECT_EQ(waits[1], 13u) << "after the click the wait sleeps again, to the same end";
}

TEST(FramePass, TheFrameCounterNeverTurnsNegative) {
  MemoryWorld w(16, 0);
  w.form().lngFrame = INT32_MAX - 1;
  RunPass(w.viewer);
  EXPECT_EQ(w.form().lngFrame, INT32_MAX);
  const Byte atMax = SeenHeight(w.form(), 0);
  RunPass(w.viewer);
  // Past the limit the count goes on at 360 + 2^31 % 360 = 488: the same remainder
  // modulo 360 as the true count, so the water keeps its rhythm and the banners stay gone.
  EXPECT_EQ(w.form().lngFrame, 488);
  EXPECT_EQ(atMax, w.form().bytWave[(2147483647 % 360)]);
  EXPECT_EQ(SeenHeight(w.form(), 0), w.form().bytWave[488 % 360]);
}

}  // namespace
}  // namespace dunmarrow
