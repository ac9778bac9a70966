// Long runs and long flights: the heading turning past the Long limits, the frame counter
// past its largest value, the water's phase sum, the clock's wrap, and the camera flying
// far from the origin. Each is tested by setting the state near its limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "assets/water.h"
#include "fixtures/memory_world.h"
#include "fixtures/picture_fixtures.h"
#include "fixtures/test_support.h"
#include "render/render_frame.h"
#include "replay/replay_run.h"
#include "shell/frame_loop.h"

namespace dunmarrow {
namespace {

using testing::MemoryWorld;
using testing::RenderFrame;
using testing::WaterHeight;

constexpr double kPi = 3.14159265358979323846;

// A world whose cells differ from their neighbours, so that a frame shows where every ray
// went: heights 1 to 255 (no water) and colours from a fixed pseudo-random sequence.
void Roughen(MemoryWorld& w, std::uint32_t seed) {
  frmTerrain& f = w.form();
  std::uint32_t s = seed;
  auto next = [&s] {
    s = s * 1664525u + 1013904223u;
    return s >> 24;
  };
  const std::size_t cells = f.bytHeight.size() - 1;
  for (std::size_t i = 0; i < cells; ++i) {
    f.bytHeight[i] = static_cast<Byte>(1 + next() % 255);
    for (std::size_t k = 0; k < 3; ++k) f.bytColour[3 * i + k] = static_cast<Byte>(next());
  }
  f.udtWater.clear();
}

std::vector<Byte> Frame(MemoryWorld& w) {
  const std::span<Byte> b = w.buffer();
  return {b.begin(), b.end()};
}

// The panorama column the sky shows at the view's left edge, read from the frame: the
// memory world's sky pixels carry their own column number.
Long SkyColumnShown(MemoryWorld& w) {
  const Byte* p = w.Pixel(0, kViewHeight - 1);
  return p[0] + 256 * p[1];
}

// The angle from one direction to the next, in (-pi, pi].
double Turned(double fromX, double fromY, double toX, double toY) {
  return std::atan2(fromX * toY - fromY * toX, fromX * toX + fromY * toY);
}

TEST(LongRun, TheSkyAndTheTerrainKeepTurningPastBothLongLimits) {
  struct Case {
    Long start;
    Key key;
    int sign;
  };
  for (const Case c : {Case{INT32_MAX - 40, Key::Right, +1}, Case{INT32_MIN + 40, Key::Left, -1}}) {
    MemoryWorld w;
    w.form().lngFrame = 1000;  // past the banners
    w.form().lngHeading = c.start;
    w.platform.SetKeyHeld(c.key, true);
    bool crossed = false;
    Long heading = c.start;
    Long sky = -1;
    double moveX = 0, moveY = 0;
    for (int pass = 0; pass < 12; ++pass) {
      const Single x0 = w.form().sngCamX, y0 = w.form().sngCamY;
      RunPass(w.viewer);
      const Long next = w.form().lngHeading;
      const double dx = w.form().sngCamX - x0, dy = w.form().sngCamY - y0;
      if (sky >= 0) {
        // One heading unit is one sky column and one view column: every pass turns both by 9.
        EXPECT_EQ(((SkyColumnShown(w) - sky) % 960 + 960) % 960, c.sign > 0 ? 9 : 951) << "pass " << pass;
        EXPECT_NEAR(Turned(moveX, moveY, dx, dy), c.sign * 9 / 360.0, 2e-5) << "the flight turns with the view";
      }
      // The middle column turns by 9 units, also where the heading was moved back (to within
      // the 1.2e-6 radian that a move back may cost).
      const double before = (heading + 240.0) / 360, after = (next + 240.0) / 360;
      EXPECT_NEAR(Turned(std::cos(before), std::sin(before), std::cos(after), std::sin(after)), c.sign * 9 / 360.0,
                  1.5e-6)
          << "at heading " << heading;
      crossed = crossed || std::abs(static_cast<std::int64_t>(next) - heading) != 9;
      heading = next;
      sky = SkyColumnShown(w);
      moveX = dx;
      moveY = dy;
    }
    EXPECT_TRUE(crossed) << "the run passed the limit";
  }
}

TEST(LongRun, AHeadingMovedBackShowsTheSameView) {
  // The amount the heading is moved back by at the limit, as the viewer does it.
  MemoryWorld probe;
  probe.form().lngHeading = INT32_MAX - 4;
  probe.platform.SetKeyHeld(Key::Right, true);
  RunPass(probe.viewer);
  const std::int64_t moved = static_cast<std::int64_t>(INT32_MAX) - 4 + 9 - probe.form().lngHeading;
  ASSERT_GT(moved, 1000000);

  MemoryWorld w(64);
  Roughen(w, 7);
  w.form().sngCamX = 20.25f;
  w.form().sngCamY = 41.5f;
  // The columns of the terrain (rows 0 to 179) in which two frames differ.
  auto columnsApart = [](const std::vector<Byte>& a, const std::vector<Byte>& b) {
    int columns = 0;
    for (Long col = 0; col < kViewWidth; ++col) {
      for (Long row = 0; row < 180; ++row) {
        const std::size_t i = PixelIndex(kViewWidth, col, row);
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) {
          ++columns;
          break;
        }
      }
    }
    return columns;
  };
  auto frameAt = [&](Long heading) {
    w.form().lngHeading = heading;
    RenderFrame(w.form(), w.platform, w.viewer.bytColumnTop);
    return Frame(w);
  };
  const std::size_t skyStart = PixelIndex(kViewWidth, 0, 180);  // rows 180 and up: sky only
  for (Long heading = INT32_MAX; heading > INT32_MAX - 1000000; heading -= 39989) {
    for (const bool night : {false, true}) {
      w.form().blnNight = night;
      w.form().blnSpotlight = night;
      const std::vector<Byte> at = frameAt(heading);
      const std::vector<Byte> back = frameAt(static_cast<Long>(heading - moved));
      // Exactly the same sky columns.
      EXPECT_TRUE(std::equal(at.begin() + static_cast<std::ptrdiff_t>(skyStart), at.end(),
                             back.begin() + static_cast<std::ptrdiff_t>(skyStart)))
          << heading;
      // The terrain looks along the same directions to within a two-thousandth of a column:
      // only where a ray's sample lies right on a cell's edge may it fall the other way, in a
      // few of the 480 columns. A turn by one unit, one column, changes nearly all of them.
      EXPECT_LE(columnsApart(at, back), 12) << heading << (night ? " night" : " day");
      EXPECT_GT(columnsApart(at, frameAt(static_cast<Long>(heading - moved + 1))), 400) << heading;
    }
  }
}

TEST(LongRun, PastTheLargestFrameNumberTheBannersStayAwayAndTheWaterKeepsItsRhythm) {
  MemoryWorld w(16, 0);
  // Water cells with the smallest and the largest phases any map can give: an 8192 map's
  // last cell has phase 5759.
  ASSERT_EQ(WaterPhase(8192 * 8192 - 1, 8192), 5759);
  const std::vector<Long> phases = {0, 1, 19, 255, 359, 360, 5759};
  struct Case {
    Long start;
    int passes;
  };
  for (const Case c : {Case{2147483392 - 5, 20}, Case{INT32_MAX - 30, 800}}) {
    w.form().lngFrame = c.start;
    std::int64_t count = c.start;  // the true number of passes, which a Long cannot hold
    for (int pass = 0; pass < c.passes; ++pass) {
      RunPass(w.viewer);
      ++count;
      const Long frame = w.form().lngFrame;
      ASSERT_GE(frame, 360) << "no banner frame comes back, pass " << count;
      EXPECT_EQ(frame % 360, count % 360) << "the counter keeps the true count's place in the water's cycle";
      for (std::size_t i = 0; i < phases.size(); ++i) {
        EXPECT_EQ(WaterHeight(w.form(), phases[i]),
                  w.form().bytWave[static_cast<std::size_t>((phases[i] + count) % 360)])
            << "phase " << phases[i] << " at pass " << count;
      }
    }
  }
}

TEST(LongRun, TheMeterCountsTheSameAcrossTheClocksWrap) {
  testing::WorldFolder world(16, 40);
  // The passes at which the meter took a sample, with the sample.
  auto samples = [&](std::uint32_t clockStart) {
    replay::Options options;
    options.passes = 200;
    options.clockStart = clockStart;
    options.dump.none = true;
    std::vector<std::pair<std::uint64_t, Long>> seen;
    std::ostringstream out, err;
    const int status = replay::RunReplay(options, {}, world.Path(), out, err, [&](std::uint64_t pass, const Viewer& v) {
      if (v.loop.lngFramesThisSecond == 0) seen.emplace_back(pass, v.form.lngFps);
      return true;
    });
    EXPECT_EQ(status, 0) << err.str();
    return seen;
  };
  const auto plain = samples(0);
  // Passes 21 ms apart: a sample on the first pass, then one every 48 passes (1008 ms).
  ASSERT_EQ(plain.size(), 5u);
  EXPECT_EQ(plain[0], (std::pair<std::uint64_t, Long>{1, 1}));
  EXPECT_EQ(plain[1], (std::pair<std::uint64_t, Long>{49, 48}));
  const std::uint32_t wrapsAt = 0;  // the reading that follows 4294967295
  for (const std::uint32_t start : {wrapsAt - 1, wrapsAt - 21 * 100, wrapsAt - 1000, wrapsAt - 1001, wrapsAt - 1008}) {
    EXPECT_EQ(samples(start), plain) << "clock starting at " << start;
  }
}

// ---- Long flights --------------------------------------------------------------------

// Where one pass up to its frame (BeginPass) takes a camera, without the rest of the viewer.
struct Moved {
  Single x, y;
};
Moved OnePass(MemoryWorld& w, Single x, Single y) {
  w.form().sngCamX = x;
  w.form().sngCamY = y;
  BeginPass(w.viewer);
  return {w.form().sngCamX, w.form().sngCamY};
}

TEST(LongFlight, WithinTheBoundEveryStepIsTheUsualSum) {
  // The camera's advance, in its own arithmetic: both sums taken in double from the Single operands, then
  // rounded to Single. Cameras on and inside the bound (8192 cells from the origin) keep it.
  MemoryWorld w(16);
  w.form().lngHeading = 172800 + 500;
  w.form().sngSpeed = 1.10000002f;
  const double theta = (240.0 + w.form().lngHeading) / 360;
  const std::vector<Single> inside = {0, 465.454559f, 8191.99902f, 8192, -8192, -8191.5f, 4097.25f};
  for (const Single x : inside) {
    for (const Single y : inside) {
      const Moved m = OnePass(w, x, y);
      EXPECT_EQ(m.x, static_cast<Single>(x + w.form().sngSpeed * std::cos(theta))) << x << ", " << y;
      EXPECT_EQ(m.y, static_cast<Single>(y + w.form().sngSpeed * std::sin(theta))) << x << ", " << y;
    }
  }
}

TEST(LongFlight, PastTheBoundTheCameraDrawsWhatACameraThatNeverStrayedDraws) {
  struct Case {
    Long mapSize;
    Single x, y;
  };
  const Case cases[] = {
      {64, 8192.5f, 20},            // just past the bound in x only
      {64, 30, -8193.25f},          // just past in y, below zero
      {16, 70000.125f, 70000.75f},  // both, on a small map
      {64, 1048576.5f, -3145728.0f},
      {1024, 16777216.0f, 25165824.0f},  // where a Single's steps are whole cells or more
      {64, -1.0e9f, 2.5e9f},
  };
  for (const Case& c : cases) {
    for (const Long heading : {172800, 170000 + 87, -5000}) {
      MemoryWorld far(c.mapSize);
      Roughen(far, 3);
      MemoryWorld near(c.mapSize);
      Roughen(near, 3);
      far.form().lngFrame = near.form().lngFrame = 1000;
      far.form().lngHeading = near.form().lngHeading = heading;
      // The same place on the repeating map, within one map side of the origin.
      const auto home = [&](Single v) { return static_cast<Single>(std::fmod(static_cast<double>(v), c.mapSize)); };
      const Moved a = OnePass(far, c.x, c.y);
      const Moved b = OnePass(near, home(c.x), home(c.y));
      EXPECT_EQ(a.x, b.x) << c.x << ", " << c.y;
      EXPECT_EQ(a.y, b.y) << c.x << ", " << c.y;
      EXPECT_TRUE(Frame(far) == Frame(near)) << "the frame at " << c.x << ", " << c.y << " heading " << heading;
    }
  }
  // The same far camera drawn where it stands, without being moved back: its frame differs,
  // which is what the move back spares the viewer.
  MemoryWorld w(64);
  Roughen(w, 3);
  w.form().lngFrame = 1000;
  w.form().sngCamX = 1048576.5f;
  w.form().sngCamY = -3145728.0f;
  RenderFrame(w.form(), w.platform, w.viewer.bytColumnTop);
  const std::vector<Byte> coarse = Frame(w);
  w.form().sngCamX = static_cast<Single>(std::fmod(1048576.5, 64));
  w.form().sngCamY = static_cast<Single>(std::fmod(-3145728.0, 64));
  RenderFrame(w.form(), w.platform, w.viewer.bytColumnTop);
  EXPECT_FALSE(coarse == Frame(w));
}

TEST(LongFlight, AFarFlightKeepsItsHeadingAndItsSidewaysDrift) {
  // Headings close to an axis, so that one component of each step is small, flown from far
  // out at the lowest, the middle and the top speed. The distance covered is summed from
  // each pass's step (a move back by whole map sides taken out), and must point where the
  // middle column looks.
  struct Case {
    Single startX, startY;
    Long heading;
    Single speed;
  };
  const Case cases[] = {
      {2097152.5f, 2097152.5f, 172800, 0.199999928f},  // toward -x, drifting -y by 0.0006 a pass
      {-6291456, 3145728, 172800, 1},
      {2097152.5f, -2097152.5f, 172800 + 1, 2.00000024f},
      {12000, 9000.5f, 362, 0.199999928f},  // toward +y, drifting -x
      {-16777216, 8193, 1060, 1},           // toward -y, drifting +x
  };
  constexpr int kPasses = 3000;
  for (const Case& c : cases) {
    MemoryWorld w(16);
    w.form().lngFrame = 1000;
    w.form().lngHeading = c.heading;
    w.form().sngSpeed = c.speed;
    w.form().sngCamX = c.startX;
    w.form().sngCamY = c.startY;
    double sumX = 0, sumY = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
      const double x0 = w.form().sngCamX, y0 = w.form().sngCamY;
      AdvanceCamera(w.form());
      // A step is at most 2.00000024 cells; the rest of a change is a whole number of map sides.
      auto step = [](double d) { return d - 16 * std::round(d / 16); };
      sumX += step(w.form().sngCamX - x0);
      sumY += step(w.form().sngCamY - y0);
      ASSERT_LE(std::fabs(w.form().sngCamX), 8192 + 2.00000024f);
      ASSERT_LE(std::fabs(w.form().sngCamY), 8192 + 2.00000024f);
    }
    const double theta = (240.0 + c.heading) / 360;
    const double wantX = kPasses * c.speed * std::cos(theta), wantY = kPasses * c.speed * std::sin(theta);
    EXPECT_NEAR(sumX, wantX, 0.01 * std::fabs(wantX) + 1e-3) << "from " << c.startX << ", " << c.startY;
    EXPECT_NEAR(sumY, wantY, 0.01 * std::fabs(wantY) + 1e-3) << "from " << c.startX << ", " << c.startY;
    EXPECT_NEAR(Turned(std::cos(theta), std::sin(theta), sumX, sumY), 0, 1e-4) << "flies where it is heading";
  }
}

}  // namespace
}  // namespace dunmarrow
