// Stages 3 and 4 of RenderFrame as the program runs them: the terrain cast and the fill of
// the half columns, by the fast path of render/terrain_caster_fast.h unless asked for the
// plain twins, on the calling thread or split by columns over a small pool of threads.
//
// What it keeps from frame to frame: the ray directions of the integer angles seen lately
// (heading + column; a turn by 9 needs 9 new cosines and sines, not 480), and the pool.
// Neither changes a byte of any frame: the directions are those ColumnDirection gives, and
// the columns that the threads cast are disjoint, each cast exactly as alone.
//
// The viewer keeps one thread (the default). The replay tool and the benchmark may ask for
// more (--threads N).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/frm_terrain.h"
#include "render/back_buffer.h"
#include "render/terrain_caster_fast.h"

namespace dunmarrow {

class ColumnPool;

class TerrainStage {
 public:
  TerrainStage();
  ~TerrainStage();
  TerrainStage(const TerrainStage&) = delete;
  TerrainStage& operator=(const TerrainStage&) = delete;

  // Plain: CastTerrain and FillHalfColumns themselves. Best (the default) or a named kind
  // of the fast path.
  void SetKind(CastKind kind) { kind_ = kind; }
  CastKind Kind() const { return kind_; }
  // 1 to kMaxThreads threads for the cast; 1 (the default) starts none.
  static constexpr int kMaxThreads = 64;  // replay::kMaxThreads says the same
  void SetThreads(int threads);
  int Threads() const;

  // Casts the terrain into `buffer` and records the row counts in `columnTop` (zeroed
  // first), then fills the half columns when blnHalfColumns is on.
  void Draw(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop);

  // The directions of this frame's columns, from the cache.
  const ColumnSteps& Steps(Long heading, Long width);

 private:
  struct Direction {
    std::int64_t angle = INT64_MIN;  // heading + column; INT64_MIN: empty
    ColumnStep step;
  };
  static constexpr std::size_t kCacheSize = 1024;
  std::vector<Direction> cache_;
  ColumnSteps steps_{};
  CastKind kind_ = CastKind::Best;
  std::unique_ptr<ColumnPool> pool_;
};

}  // namespace dunmarrow
