// The fast terrain cast and fill beside their plain twins (CastTerrain, FillHalfColumns),
// byte for byte: a long varied flight over small and large maps in every mode, a table of
// extreme cases for the rows of a hit, the fill over random buffers, and the threads.
// A difference names the frame, the kind, the pixel and both values in hex.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "assets/water.h"
#include "base/arithmetic.h"
#include "fixtures/memory_world.h"
#include "fixtures/test_support.h"
#include "render/half_columns.h"
#include "render/terrain_caster.h"
#include "render/terrain_caster_fast.h"
#include "render/terrain_stage.h"

namespace dunmarrow {
namespace {

using testing::kViewBytes;
using testing::MemoryWorld;

std::vector<CastKind> FastKinds() {
  std::vector<CastKind> kinds;
  for (CastKind k : {CastKind::Baseline, CastKind::Avx2, CastKind::Simd128, CastKind::Avx512}) {
    if (CastKindAvailable(k)) kinds.push_back(k);
  }
  return kinds;
}

// A Single's bits (the web build's library has no std::bit_cast).
std::uint32_t Bits(Single v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

const char* KindName(CastKind k) {
  switch (k) {
    case CastKind::Plain:
      return "plain";
    case CastKind::Baseline:
      return "baseline";
    case CastKind::Avx2:
      return "avx2";
    case CastKind::Simd128:
      return "simd128";
    case CastKind::Avx512:
      return "avx512";
    case CastKind::Best:
      return "best";
  }
  return "?";
}

// A rough world: heights 0 to 255 with patches of water (height 0) and random colours.
void Roughen(MemoryWorld& w, std::uint32_t seed, int waterPercent) {
  frmTerrain& f = w.form();
  std::mt19937 next(seed);
  const std::size_t cells = f.bytHeight.size() - 1;
  for (std::size_t i = 0; i < cells; ++i) {
    const bool water = static_cast<int>(next() % 100) < waterPercent;
    f.bytHeight[i] = water ? 0 : static_cast<Byte>(1 + next() % 255);
    for (std::size_t k = 0; k < 3; ++k) f.bytColour[3 * i + k] = static_cast<Byte>(next());
  }
  CollectWaterCells(f);
}

// The first byte where two frames or their row counts differ, in words; empty if none.
std::string Difference(const std::vector<Byte>& plain, const std::vector<Byte>& fast, const ColumnTops plainTops,
                       const ColumnTops fastTops) {
  constexpr std::size_t kRowBytes = 3 * static_cast<std::size_t>(kViewWidth);
  char text[200];
  for (std::size_t g = 0; g < plainTops.size(); ++g) {
    if (plainTops[g] != fastTops[g]) {
      std::snprintf(text, sizeof text, "column %zu: rows 0x%02x plain, 0x%02x fast", g, plainTops[g], fastTops[g]);
      return text;
    }
  }
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (plain[i] != fast[i]) {
      std::snprintf(text, sizeof text, "column %zu, row %zu, byte %zu: 0x%02x plain, 0x%02x fast", (i % kRowBytes) / 3,
                    i / kRowBytes, i % 3, plain[i], fast[i]);
      return text;
    }
  }
  return {};
}

// Draws the frame of `w`'s state with the plain twins and with every fast kind from the
// same background, and reports the first difference.
void ExpectSameFrame(MemoryWorld& w, const std::vector<Byte>& background, const std::string& what) {
  frmTerrain& f = w.form();
  const std::span<Byte> buffer = w.buffer();
  std::array<Byte, kViewWidth> plainTops{};
  std::copy(background.begin(), background.end(), buffer.begin());
  CastTerrain(f, buffer, plainTops);
  if (f.blnHalfColumns) FillHalfColumns(f, buffer, plainTops);
  const std::vector<Byte> plain(buffer.begin(), buffer.end());
  ColumnSteps steps{};
  for (Long g = 0; g < kViewWidth; ++g) steps[static_cast<std::size_t>(g)] = ColumnDirection(f.lngHeading, g);
  for (CastKind kind : FastKinds()) {
    std::array<Byte, kViewWidth> fastTops{};
    std::copy(background.begin(), background.end(), buffer.begin());
    CastTerrainFast(f, buffer, fastTops, steps, 0, 1, kind);
    if (f.blnHalfColumns) FillHalfColumnsFast(f, buffer, fastTops, kind);
    const std::string diff = Difference(plain, std::vector<Byte>(buffer.begin(), buffer.end()), plainTops, fastTops);
    ASSERT_TRUE(diff.empty()) << what << ", " << KindName(kind) << ": " << diff;
  }
}

struct World {
  Long mapSize;
  int waterPercent;
  int frames;
};

TEST(FastPaths, ALongVariedFlightDrawsThePlainTwinsBytes) {
  // Small maps wrap many times within a frame; the large one does not wrap at all.
  for (const World world : {World{16, 30, 400}, World{64, 10, 400}, World{256, 3, 300}, World{4096, 5, 60}}) {
    MemoryWorld w(world.mapSize);
    Roughen(w, static_cast<std::uint32_t>(world.mapSize), world.waterPercent);
    frmTerrain& f = w.form();
    std::mt19937 next(99);
    std::vector<Byte> background(w.buffer().size());
    for (Byte& b : background) b = static_cast<Byte>(next());
    const Single side = static_cast<Single>(world.mapSize);
    for (int frame = 0; frame < world.frames; ++frame) {
      // Every mode, the waves moving or frozen, turning both ways at several speeds, and
      // now and then a jump: headings near the Long limits and below zero, cameras on
      // exact halves of a cell, far out near 2^30 and beyond it (where the fast path
      // hands the frame to the plain rules).
      const int mode = static_cast<int>(next() % 3);
      f.blnNight = mode != 0;
      f.blnSpotlight = mode == 2;
      f.blnHalfColumns = next() % 2 == 0;
      f.blnWaves = next() % 4 != 0;
      f.lngFrame += 1;
      WaterStep(f);
      const int turn = static_cast<int>(next() % 3) - 1;
      f.lngHeading = WrappingAdd(f.lngHeading, 9 * turn);  // past a Long limit: the other end
      const double speed = 0.2 + 0.1 * static_cast<double>(next() % 19);
      const double theta = (240.0 + f.lngHeading) / 360;
      f.sngCamX = static_cast<Single>(f.sngCamX + speed * std::cos(theta));
      f.sngCamY = static_cast<Single>(f.sngCamY + speed * std::sin(theta));
      switch (next() % 16) {
        case 0:
          f.lngHeading = INT32_MAX - static_cast<Long>(next() % 480);
          break;
        case 1:
          f.lngHeading = INT32_MIN + static_cast<Long>(next() % 480);
          break;
        case 2:
          f.lngHeading = -static_cast<Long>(next() % 100000);
          break;
        case 3:
          f.sngCamX = static_cast<Single>(next() % 64) + 0.5f;
          f.sngCamY = -static_cast<Single>(next() % 64) - 0.5f;
          break;
        case 4:
          f.sngCamX = 1073741824.0f - 128 * static_cast<Single>(next() % 4);
          break;  // 2^30 and just below
        case 5:
          f.sngCamY = -1073741824.0f;
          break;
        case 6:
          f.sngCamX = 1073741952.0f;
          break;  // past 2^30: plain
        case 7:
          f.sngCamX = side * 0.5f;
          f.sngCamY = side / 1.1f;
          break;
        default:
          break;
      }
      if (std::fabs(f.sngCamX) > 2e9f || std::fabs(f.sngCamY) > 2e9f) f.sngCamX = f.sngCamY = 0;
      char what[160];
      std::snprintf(what, sizeof what, "map %d, frame %d, heading %d, camera (%a, %a), mode %d, half %d, waves %d",
                    world.mapSize, frame, f.lngHeading, static_cast<double>(f.sngCamX), static_cast<double>(f.sngCamY),
                    mode, f.blnHalfColumns, f.blnWaves);
      ExpectSameFrame(w, background, what);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(FastPaths, FlatMapsWallsAndTheWrapAsThePlainRulesDrawThem) {
  // Flat maps of every height (the tie at 0 included), and single walls at the distances
  // where a line of sight meets a cell exactly.
  std::vector<Byte> background(kViewBytes, 0x5A);
  for (int height = 0; height <= 255; height += 15) {
    MemoryWorld w(16, static_cast<Byte>(height));
    for (const bool half : {false, true}) {
      w.form().blnHalfColumns = half;
      ExpectSameFrame(w, background, "flat " + std::to_string(height) + (half ? " half" : " full"));
    }
  }
  MemoryWorld w(64, 0);
  w.form().blnHalfColumns = false;
  w.form().sngCamX = 0;
  w.form().sngCamY = 0;
  w.form().lngHeading = -240;  // column 240 looks along +x
  for (Long distance : {13L, 14L, 24L, 39L, 63L}) {
    for (int height : {1, 20, 254, 255}) {
      for (Long y = 0; y < 64; ++y) w.SetCell(distance, y, static_cast<Byte>(height));
      ExpectSameFrame(w, background, "wall " + std::to_string(height) + " at " + std::to_string(distance));
      for (Long y = 0; y < 64; ++y) w.SetCell(distance, y, 0);
    }
  }
  // The last two cells of the map, which the eight-lane reads reach through the last whole
  // word: a camera in the map's top-right corner looking back over them.
  MemoryWorld corner(16, 40);
  for (Long x = 12; x < 16; ++x) corner.SetCell(x, 15, static_cast<Byte>(200 + x));
  corner.form().sngCamX = 15;
  corner.form().sngCamY = 15;
  for (Long heading = 0; heading < 2300; heading += 97) {
    corner.form().lngHeading = heading;
    ExpectSameFrame(corner, background, "corner, heading " + std::to_string(heading));
  }
}

TEST(FastPaths, AnX8664BuildCastsWithAFastKind) {
#if defined(__x86_64__) || defined(_M_X64)
  EXPECT_TRUE(CastKindAvailable(CastKind::Baseline));
  EXPECT_FALSE(CastKindAvailable(CastKind::Simd128));
  EXPECT_NE(BestCastKind(), CastKind::Plain);
  std::printf("the fast path's kind here: %s\n", KindName(BestCastKind()));
#elif defined(__wasm_simd128__)
  EXPECT_TRUE(CastKindAvailable(CastKind::Simd128));
  EXPECT_EQ(BestCastKind(), CastKind::Simd128);
#else
  EXPECT_EQ(BestCastKind(), CastKind::Plain);
#endif
}

TEST(FastPaths, TheRowsOfAHitInClosedFormAreThoseOfThePlainLoop) {
  if (BestCastKind() == CastKind::Plain) GTEST_SKIP() << "no fast path on this processor";
  // For every step that can hit, the rows each height covers when the line of sight lies
  // exactly j row gaps below it (a tie: the plain loop draws that row), one unit in the
  // last place above or below that, and far below.
  Single gap = 0;
  int cases = 0;
  for (Integer k = 0; k <= kLastStep; ++k, gap = gap + kRowStep) {
    if (k < 13) continue;
    for (int h : {1, 2, 19, 20, 100, 254, 255}) {
      for (int j = 1; j <= 181; ++j) {
        const Single tie = static_cast<Single>(h - j * static_cast<double>(gap));
        for (const Single sight : {tie, std::nextafter(tie, -1e9f), std::nextafter(tie, 1e9f), -896.0f}) {
          if (!(static_cast<Single>(h) > sight)) continue;
          Long plain = 0;
          double height = sight;
          do {
            ++plain;
            height += gap;
          } while (!(height > h));
          for (CastKind kind : FastKinds()) {
            const HitRows fast = FastHitRows(static_cast<Byte>(h), sight, k, kind);
            ASSERT_EQ(fast.rows, plain) << KindName(kind) << ": step " << k << ", height " << h << ", sight "
                                        << std::hexfloat << sight << " (0x" << std::hex
                                        << Bits(sight) << ")";
            ASSERT_EQ(Bits(fast.sight),
                      Bits(static_cast<Single>(height)))
                << KindName(kind) << ": step " << k << ", height " << h << ", the line of sight after the rows, in hex";
            ++cases;
          }
        }
      }
    }
  }
  EXPECT_GT(cases, 100000);
}

TEST(FastPaths, TheFillOfTheHalfColumnsIsThePlainFill) {
  // Random buffers and row counts (0, the highest 180, and in between) reach every pair
  // of neighbour bytes many times over.
  MemoryWorld w;
  std::mt19937 next(5);
  const std::span<Byte> buffer = w.buffer();
  for (int round = 0; round < 40; ++round) {
    std::vector<Byte> start(buffer.size());
    for (Byte& b : start) b = static_cast<Byte>(next());
    std::array<Byte, kViewWidth> tops{};
    for (std::size_t g = 0; g < tops.size(); g += 2) {
      const std::uint32_t pick = next() % 8;
      tops[g] = static_cast<Byte>(pick == 0 ? 0 : pick == 1 ? 180 : 140 + next() % 41);
    }
    std::copy(start.begin(), start.end(), buffer.begin());
    FillHalfColumns(w.form(), buffer, tops);
    const std::vector<Byte> plain(buffer.begin(), buffer.end());
    for (CastKind kind : FastKinds()) {
      ASSERT_NE(ChooseCastKind(w.form(), buffer, kind), CastKind::Plain) << "the fast fill runs for this world";
      std::copy(start.begin(), start.end(), buffer.begin());
      FillHalfColumnsFast(w.form(), buffer, tops, kind);
      const std::string diff = Difference(plain, std::vector<Byte>(buffer.begin(), buffer.end()), tops, tops);
      ASSERT_TRUE(diff.empty()) << "round " << round << ", " << KindName(kind) << ": " << diff;
    }
  }
}

TEST(FastPaths, EveryNumberOfThreadsDrawsTheSameFrame) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  GTEST_SKIP() << "a WebAssembly build without threads draws on one";
#endif
  MemoryWorld w(256);
  Roughen(w, 3, 8);
  frmTerrain& f = w.form();
  f.lngFrame = 7;
  WaterStep(f);
  const std::span<Byte> buffer = w.buffer();
  for (const bool half : {false, true}) {
    f.blnHalfColumns = half;
    f.blnNight = true;
    f.blnSpotlight = half;
    std::array<Byte, kViewWidth> plainTops{};
    std::fill(buffer.begin(), buffer.end(), Byte{0x33});
    TerrainStage reference;
    reference.SetKind(CastKind::Plain);
    reference.Draw(f, buffer, plainTops);
    const std::vector<Byte> plain(buffer.begin(), buffer.end());
    for (int threads : {1, 2, 3, 4, 7, 8}) {
      TerrainStage stage;
      stage.SetThreads(threads);
      ASSERT_EQ(stage.Threads(), threads);
      for (int frame = 0; frame < 3; ++frame) {
        std::array<Byte, kViewWidth> tops{};
        std::fill(buffer.begin(), buffer.end(), Byte{0x33});
        stage.Draw(f, buffer, tops);
        const std::string diff = Difference(plain, std::vector<Byte>(buffer.begin(), buffer.end()), plainTops, tops);
        ASSERT_TRUE(diff.empty()) << threads << " threads, half " << half << ": " << diff;
      }
    }
  }
}

}  // namespace
}  // namespace dunmarrow
