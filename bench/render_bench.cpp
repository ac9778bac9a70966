// dunmarrow-bench: the cost of the viewer's work, each fast path beside its plain twin in
// the same run. Run from the build's bin/ folder, where the pictures are.
//
//   Frame      one frame (RenderFrame: sky, terrain, half columns, present) along a fixed
//              flight, by lighting, half columns, map (512: the default world; 8192: the
//              default world tiled 16 x 16) and caster (0 plain twin, 1 fast path, 2 the
//              fast path's baseline kind, which runs where AVX2 does not, 3 its eight-lane
//              kind, which runs where AVX-512 does not);
//              threads: the cast split over that many threads
//   Terrain    the cast and the fill alone, day, full columns (threads as for Frame)
//   Pass       a whole pass of the frame loop (meter, water, camera, frame) on the default
//              world, on the tiled 8192 map and on an 8192 map that is all water
//   Load       the whole start (seven pictures decoded and checked, tables built) beside
//   DecodeOnly the seven JPEGs decoded and nothing else
//   WindowPng  one window image encoded as the replay tool writes it
//   FrameFloor the bytes of one frame's back buffer set (memset, op 0) and copied
//              (memcpy, op 1): the memory floor to set a day frame beside
//   PresentSky the sky stage and the present (red/blue swap into the window image), op 0,
//              beside memcpy of the same bytes (the sky's 300 rows and the whole buffer),
//              op 1
//
//   ./dunmarrow-bench                          every case
//   ./dunmarrow-bench --benchmark_filter=Frame/lighting:1
//   ./dunmarrow-bench --threads 4              the Frame cases with 4 threads as well
//   ./dunmarrow-bench --pictures DIR           Load and DecodeOnly on the world in DIR
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "assets/water.h"
#include "platform/headless/headless_platform.h"
#include "platform/host/host_paths.h"
#include "platform/pictures/picture_decoder.h"
#include "render/render_frame.h"
#include "render/sky.h"
#include "replay/dumps.h"
#include "shell/frame_loop.h"
#include "shell/lifecycle.h"

namespace dunmarrow {
namespace {

int gExtraThreads = 0;  // --threads N: Frame cases with N threads besides one
std::string gPictures;  // --pictures DIR: the world of Load and DecodeOnly (default: the bundled one)

std::string LoadFolder() { return gPictures.empty() ? ExecutableFolder().folder : gPictures; }

enum class MapKind { Default, Tiled8192, AllWater8192 };

struct Loaded {
  explicit Loaded(const std::string& folder = ExecutableFolder().folder) : platform(folder) {}
  HeadlessPlatform platform;
  Viewer viewer{platform};
  bool ok = !Form_Load(viewer).has_value();
};

// The default world, or an 8192 map made of it: its heights and colours tiled 16 x 16
// (about 14 % water, like the default), or all water with its colours.
std::unique_ptr<Loaded> MakeWorld(MapKind kind) {
  auto world = std::make_unique<Loaded>();
  if (!world->ok || kind == MapKind::Default) return world;
  frmTerrain& f = world->viewer.form;
  const std::size_t from = static_cast<std::size_t>(f.lngMapSize);
  const std::size_t side = 8192;
  std::vector<Byte> height(side * side + 1, 0), colour(side * side * 3 + 1, 0);
  for (std::size_t y = 0; y < side; ++y) {
    for (std::size_t x = 0; x < side; ++x) {
      const std::size_t at = (y % from) * from + x % from;
      height[y * side + x] = kind == MapKind::AllWater8192 ? 0 : f.bytHeight[at];
      std::memcpy(&colour[3 * (y * side + x)], &f.bytColour[3 * at], 3);
    }
  }
  f.bytHeight = std::move(height);
  f.bytColour = std::move(colour);
  f.lngMapSize = static_cast<Long>(side);
  CollectWaterCells(f);
  SetInitialValues(f);
  return world;
}

Loaded* World(MapKind kind) {
  static std::unique_ptr<Loaded> worlds[3];
  auto& w = worlds[static_cast<int>(kind)];
  if (!w) w = MakeWorld(kind);
  return w->ok ? w.get() : nullptr;
}

constexpr int kDay = static_cast<int>(Lighting::Day);
constexpr int kNight = static_cast<int>(Lighting::Night);
constexpr int kSpotlight = static_cast<int>(Lighting::Spotlight);

// The caster a case's argument names: 0 the plain twin, 1 the fast path (Best), 2 its
// baseline kind, 3 its eight-lane kind (beside the sixteen-lane one that Best is where
// the processor has AVX-512).
CastKind KindOf(std::int64_t fast) {
  switch (fast) {
    case 0:
      return CastKind::Plain;
    case 2:
      return CastKind::Baseline;
    case 3:
      return CastKind::Avx2;
    default:
      return CastKind::Best;
  }
}

// The flight: the start position, turning slowly right, 600 frames (past the banners).
void Frame(benchmark::State& state) {
  Loaded* world = World(state.range(2) == 8192 ? MapKind::Tiled8192 : MapKind::Default);
  if (!world) {
    state.SkipWithError("the default pictures are not beside the benchmark");
    return;
  }
  frmTerrain& f = world->viewer.form;
  SetInitialValues(f);
  f.blnNight = state.range(0) != kDay;
  f.blnSpotlight = state.range(0) == kSpotlight;
  f.blnHalfColumns = state.range(1) != 0;
  f.lngFrame = 360;  // the banner's cost is measured on its own
  TerrainStage terrain;
  terrain.SetKind(KindOf(state.range(3)));
  terrain.SetThreads(static_cast<int>(state.range(4)));
  // The flight restarts from here every 600 frames: only the camera moves.
  const Single startX = f.sngCamX;
  const Single startY = f.sngCamY;
  const Long startHeading = f.lngHeading;
  int frame = 0;
  for (auto _ : state) {
    if (++frame == 600) {
      f.sngCamX = startX;
      f.sngCamY = startY;
      f.lngHeading = startHeading;
      frame = 0;
    }
    f.lngHeading += 1;
    AdvanceCamera(f);
    RenderFrame(f, world->platform, world->viewer.bytColumnTop, terrain);
    benchmark::DoNotOptimize(f.lngBufferBits[1000]);
  }
  state.SetItemsProcessed(state.iterations());
}

void FrameCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"lighting", "half", "map", "fast", "threads"});
  for (int map : {512, 8192}) {
    for (int lighting : {kDay, kNight, kSpotlight}) {
      for (int half : {0, 1}) {
        for (int fast : {0, 1, 2, 3}) b->Args({lighting, half, map, fast, 1});
      }
    }
  }
}
BENCHMARK(Frame)->Apply(FrameCases)->Unit(benchmark::kMicrosecond);

// Stages 3 and 4 alone (the cast and the fill), day, full columns, by caster and threads.
void Terrain(benchmark::State& state) {
  Loaded* world = World(MapKind::Default);
  if (!world) {
    state.SkipWithError("the default pictures are not beside the benchmark");
    return;
  }
  frmTerrain& f = world->viewer.form;
  SetInitialValues(f);
  f.blnHalfColumns = false;
  TerrainStage terrain;
  terrain.SetKind(KindOf(state.range(0)));
  terrain.SetThreads(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    f.lngHeading += 1;
    terrain.Draw(f, BufferBytes(f), world->viewer.bytColumnTop);
    benchmark::DoNotOptimize(f.lngBufferBits[1000]);
  }
}
BENCHMARK(Terrain)->ArgNames({"fast", "threads"})->Args({0, 1})->Args({1, 1})->Args({3, 1})->Unit(benchmark::kMicrosecond);

// A whole pass up to and including its frame (BeginPass) on the start settings with full columns,
// the waves moving.
void Pass(benchmark::State& state) {
  Loaded* world = World(static_cast<MapKind>(state.range(0)));
  if (!world) {
    state.SkipWithError("the default pictures are not beside the benchmark");
    return;
  }
  Viewer& viewer = world->viewer;
  SetInitialValues(viewer.form);
  viewer.form.blnHalfColumns = state.range(1) == 0;
  viewer.form.lngFrame = 360;
  for (auto _ : state) {
    BeginPass(viewer);
    benchmark::DoNotOptimize(viewer.form.lngBufferBits[1000]);
  }
}
BENCHMARK(Pass)
    ->ArgNames({"map", "full"})
    ->Args({static_cast<int>(MapKind::Default), 1})
    ->Args({static_cast<int>(MapKind::Tiled8192), 1})
    ->Args({static_cast<int>(MapKind::AllWater8192), 1})
    ->Unit(benchmark::kMicrosecond);

// A frame during the banners: the cross-fade added to a day frame with half columns.
void RenderWithBanner(benchmark::State& state) {
  Loaded* world = World(MapKind::Default);
  if (!world) {
    state.SkipWithError("the default pictures are not beside the benchmark");
    return;
  }
  frmTerrain& f = world->viewer.form;
  SetInitialValues(f);
  f.lngFrame = 90;
  for (auto _ : state) {
    RenderFrame(f, world->platform, world->viewer.bytColumnTop, world->viewer.terrain);
    benchmark::DoNotOptimize(f.lngBufferBits[1000]);
  }
}
BENCHMARK(RenderWithBanner)->Unit(benchmark::kMicrosecond);

// The whole start: seven pictures decoded and checked, the tables built.
void Load(benchmark::State& state) {
  const std::string folder = LoadFolder();
  for (auto _ : state) {
    Loaded world(folder);
    if (!world.ok) {
      state.SkipWithError("the default pictures are not beside the benchmark");
      return;
    }
    benchmark::DoNotOptimize(world.viewer.form.bytHeight.data());
  }
}
BENCHMARK(Load)->Unit(benchmark::kMillisecond);

// What the start cannot do without: the seven JPEGs decoded, nothing else.
void DecodeOnly(benchmark::State& state) {
  const std::string folder = LoadFolder();
  for (auto _ : state) {
    for (int role = 0; role < 7; ++role) {
      std::string literal = "\\";
      literal += PictureFileName(static_cast<PictureRole>(role));
      const DecodeResult r = DecodeJpegFile(HostPathInFolder(folder, literal.c_str()));
      if (!r.ok) {
        state.SkipWithError("the default pictures are not beside the benchmark");
        return;
      }
      benchmark::DoNotOptimize(r.picture.bgr.data());
    }
  }
}
BENCHMARK(DecodeOnly)->Unit(benchmark::kMillisecond);

// One window image as the replay tool writes it with --window.
void WindowPng(benchmark::State& state) {
  Loaded* world = World(MapKind::Default);
  if (!world) {
    state.SkipWithError("the default pictures are not beside the benchmark");
    return;
  }
  world->platform.ShowWindowCentred();
  RenderFrame(world->viewer.form, world->platform, world->viewer.bytColumnTop, world->viewer.terrain);
  for (auto _ : state) {
    const std::vector<std::uint8_t> png = replay::WindowPng(world->platform.Window());
    benchmark::DoNotOptimize(png.data());
  }
}
BENCHMARK(WindowPng)->Unit(benchmark::kMillisecond);

// The floor of a frame: its back buffer's bytes set, or copied from another buffer.
void FrameFloor(benchmark::State& state) {
  const std::size_t bytes = BufferSize(kViewWidth, kViewHeight);
  std::vector<Byte> from(bytes, 0x5A), to(bytes, 0);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      std::memset(to.data(), static_cast<int>(state.iterations() & 0xFF), bytes);
    } else {
      std::memcpy(to.data(), from.data(), bytes);
    }
    benchmark::ClobberMemory();
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(FrameFloor)->ArgName("op")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The sky stage and the present of a day frame (stages 2 and 6), or memcpy of what they
// move: the sky's rows into the buffer and the buffer into the window image.
void PresentSky(benchmark::State& state) {
  Loaded* world = World(MapKind::Default);
  if (!world) {
    state.SkipWithError("the default pictures are not beside the benchmark");
    return;
  }
  frmTerrain& f = world->viewer.form;
  SetInitialValues(f);
  f.lngFrame = 360;
  const std::size_t skyBytes = BufferSize(kViewWidth, kSkyRows);
  const std::size_t frameBytes = BufferSize(f);
  std::vector<Byte> sky(skyBytes, 0x33), buffer(frameBytes, 0), window(frameBytes, 0);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      f.lngHeading += 1;  // the sky's strip moves on, and now and then crosses its seam
      DrawSky(f, world->platform);
      const auto& h = f.bmiBuffer.bmiHeader;
      world->platform.BitBlt(world->platform.WindowDc(), kView.left, kView.top, h.biWidth, h.biHeight, f.hdcBuffer, 0,
                             0);
      benchmark::DoNotOptimize(f.lngBufferBits[1000]);
    } else {
      std::memcpy(buffer.data(), sky.data(), skyBytes);
      std::memcpy(window.data(), buffer.data(), frameBytes);
      benchmark::ClobberMemory();
      benchmark::DoNotOptimize(window.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(skyBytes + frameBytes));
}
BENCHMARK(PresentSky)->ArgName("op")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dunmarrow

int main(int argc, char** argv) {
  // --threads N (1 to 64): the full-column fast frames again with N threads.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      dunmarrow::gExtraThreads = std::atoi(argv[++i]);
      if (dunmarrow::gExtraThreads < 1 || dunmarrow::gExtraThreads > dunmarrow::TerrainStage::kMaxThreads) {
        std::fprintf(stderr, "dunmarrow-bench: --threads takes a number from 1 to 64\n");
        return 2;
      }
      continue;
    }
    if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
      dunmarrow::gPictures = argv[++i];
      continue;
    }
    args.push_back(argv[i]);
  }
  if (dunmarrow::gExtraThreads > 1) {
    benchmark::RegisterBenchmark("Terrain", dunmarrow::Terrain)
        ->ArgNames({"fast", "threads"})
        ->Args({1, dunmarrow::gExtraThreads})
        ->Unit(benchmark::kMicrosecond);
    auto* b = benchmark::RegisterBenchmark("Frame", dunmarrow::Frame);
    b->ArgNames({"lighting", "half", "map", "fast", "threads"})->Unit(benchmark::kMicrosecond);
    for (int map : {512, 8192}) {
      for (int lighting : {dunmarrow::kDay, dunmarrow::kNight, dunmarrow::kSpotlight}) {
        b->Args({lighting, 0, map, 1, dunmarrow::gExtraThreads});
      }
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
