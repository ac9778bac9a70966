// dunmarrow-bench: the cost of one frame on the default world, along a fixed flight,
// for each lighting mode with half columns on and off, and the cost of the whole start
// (Load). Run from the build's bin/ folder, where the pictures are.
//
//   ./dunmarrow-bench                 every case
//   ./dunmarrow-bench --benchmark_filter=Render/Night
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/headless/headless_platform.h"
#include "platform/host/host_paths.h"
#include "render/render_frame.h"
#include "render/terrain_caster.h"
#include "shell/frame_loop.h"
#include "shell/lifecycle.h"

namespace dunmarrow {
namespace {

struct Loaded {
  HeadlessPlatform platform{ExecutableFolder().folder};
  Viewer viewer{platform};
  bool ok = !Form_Load(viewer).has_value();
};

constexpr int kDay = static_cast<int>(Lighting::Day);
constexpr int kNight = static_cast<int>(Lighting::Night);
constexpr int kSpotlight = static_cast<int>(Lighting::Spotlight);

// The flight: the start position, turning slowly right, 600 frames (past the banners).
void Render(benchmark::State& state) {
  Loaded world;
  if (!world.ok) {
    state.SkipWithError("the default pictures are not beside the benchmark");
    return;
  }
  frmTerrain& f = world.viewer.form;
  f.blnNight = state.range(0) != kDay;
  f.blnSpotlight = state.range(0) == kSpotlight;
  f.blnHalfColumns = state.range(1) != 0;
  f.lngFrame = 360;  // the banner's cost is measured on its own
  const frmTerrain start = f;
  int frame = 0;
  for (auto _ : state) {
    if (++frame == 600) {
      f.sngCamX = start.sngCamX;
      f.sngCamY = start.sngCamY;
      f.lngHeading = start.lngHeading;
      frame = 0;
    }
    f.lngHeading += 1;
    AdvanceCamera(f);
    RenderFrame(f, world.platform, world.viewer.bytColumnTop);
    benchmark::DoNotOptimize(f.lngBufferBits[1000]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Render)
    ->ArgNames({"lighting", "half"})
    ->Args({kDay, 1})
    ->Args({kDay, 0})
    ->Args({kNight, 1})
    ->Args({kNight, 0})
    ->Args({kSpotlight, 1})
    ->Args({kSpotlight, 0})
    ->Unit(benchmark::kMicrosecond);

// The terrain stage alone, day, half columns off: the part that dominates a frame.
void CasterOnly(benchmark::State& state) {
  Loaded world;
  if (!world.ok) {
    state.SkipWithError("the default pictures are not beside the benchmark");
    return;
  }
  frmTerrain& f = world.viewer.form;
  f.blnHalfColumns = false;
  for (auto _ : state) {
    std::fill(world.viewer.bytColumnTop.begin(), world.viewer.bytColumnTop.end(), Byte{0});
    CastTerrain(f, BufferBytes(f), world.viewer.bytColumnTop);
    f.lngHeading += 1;
    benchmark::DoNotOptimize(f.lngBufferBits[1000]);
  }
}
BENCHMARK(CasterOnly)->Unit(benchmark::kMicrosecond);

// A frame during the banners: the cross-fade added to a day frame with half columns.
void RenderWithBanner(benchmark::State& state) {
  Loaded world;
  if (!world.ok) {
    state.SkipWithError("the default pictures are not beside the benchmark");
    return;
  }
  frmTerrain& f = world.viewer.form;
  f.lngFrame = 90;
  for (auto _ : state) {
    RenderFrame(f, world.platform, world.viewer.bytColumnTop);
    benchmark::DoNotOptimize(f.lngBufferBits[1000]);
  }
}
BENCHMARK(RenderWithBanner)->Unit(benchmark::kMicrosecond);

// The whole start: seven pictures decoded and checked, the tables built.
void Load(benchmark::State& state) {
  for (auto _ : state) {
    Loaded world;
    if (!world.ok) {
      state.SkipWithError("the default pictures are not beside the benchmark");
      return;
    }
    benchmark::DoNotOptimize(world.viewer.form.bytHeight.data());
  }
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dunmarrow

BENCHMARK_MAIN();
