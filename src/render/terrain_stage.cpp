#include "render/terrain_stage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "render/half_columns.h"

namespace dunmarrow {

// Threads that wait for a job, run their share and wait again. Run hands the job to every
// thread, runs share 0 itself and returns when all shares are done.
//
// Frames follow each other closely in the replay tool and the benchmark, so a thread
// that has run its share first waits by spinning (yielding) for up to a millisecond, and
// only then sleeps on the condition variable: a sleeping thread takes tens of
// microseconds to wake, a good part of a frame.
class ColumnPool {
 public:
  explicit ColumnPool(int threads) {
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { Work(i); });
  }
  ~ColumnPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  void Run(const std::function<void(int share)>& job) {
    job_ = &job;
    pending_.store(static_cast<int>(workers_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    {
      std::lock_guard<std::mutex> lock(mutex_);  // a thread about to sleep sees the new job
    }
    wake_.notify_all();
    job(0);
    while (pending_.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  }

 private:
  void Work(int share) {
    std::uint64_t seen = 0;
    for (;;) {
      std::uint64_t now = generation_.load(std::memory_order_acquire);
      const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
      while (now == seen && !stop_.load() && std::chrono::steady_clock::now() < spinUntil) {
        std::this_thread::yield();
        now = generation_.load(std::memory_order_acquire);
      }
      if (now == seen) {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_.load() || generation_.load(std::memory_order_acquire) != seen; });
        now = generation_.load(std::memory_order_acquire);
      }
      if (stop_.load()) return;
      seen = now;
      (*job_)(share);
      pending_.fetch_sub(1, std::memory_order_acq_rel);
    }
  }

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void(int)>* job_ = nullptr;  // published by the release of generation_
  std::atomic<int> pending_{0};
  std::atomic<std::uint64_t> generation_{0};
  std::atomic<bool> stop_{false};
};

TerrainStage::TerrainStage() : cache_(kCacheSize) {}
TerrainStage::~TerrainStage() = default;

void TerrainStage::SetThreads(int threads) {
  threads = std::clamp(threads, 1, kMaxThreads);
  if (threads == Threads()) return;
  pool_.reset();
  if (threads > 1) pool_ = std::make_unique<ColumnPool>(threads);
}

int TerrainStage::Threads() const { return pool_ ? pool_->Threads() : 1; }

const ColumnSteps& TerrainStage::Steps(Long heading, Long width) {
  const Long columns = std::min<Long>(width, kViewWidth);
  for (Long g = 0; g < columns; ++g) {
    const std::int64_t angle = static_cast<std::int64_t>(heading) + g;
    Direction& d = cache_[static_cast<std::size_t>(static_cast<std::uint64_t>(angle) % kCacheSize)];
    if (d.angle != angle) d = Direction{angle, ColumnDirection(heading, g)};
    steps_[static_cast<std::size_t>(g)] = d.step;
  }
  return steps_;
}

void TerrainStage::Draw(const frmTerrain& form, std::span<Byte> buffer, ColumnTops columnTop) {
  std::fill(columnTop.begin(), columnTop.end(), Byte{0});
  // Plain for the plain twins, and on a processor without a fast path: then the directions
  // are not needed.
  const CastKind kind = ChooseCastKind(form, buffer, kind_);
  if (kind == CastKind::Plain) {
    CastTerrain(form, buffer, columnTop);
    if (form.blnHalfColumns) FillHalfColumns(form, buffer, columnTop);
    return;
  }
  const ColumnSteps& steps = Steps(form.lngHeading, form.bmiBuffer.bmiHeader.biWidth);
  if (!pool_) {
    CastTerrainFast(form, buffer, columnTop, steps, 0, 1, kind);
  } else {
    const int shares = pool_->Threads();
    pool_->Run([&](int share) { CastTerrainFast(form, buffer, columnTop, steps, share, shares, kind); });
  }
  if (form.blnHalfColumns) FillHalfColumnsFast(form, buffer, columnTop, kind);
}

}  // namespace dunmarrow
