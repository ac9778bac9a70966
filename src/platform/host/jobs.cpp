#include "platform/host/jobs.h"

#include <atomic>
#include <utility>

#if !defined(__EMSCRIPTEN__)
#include <thread>
#endif

namespace dunmarrow {
namespace {

class SteppedJob final : public Job {
 public:
  SteppedJob(JobStep step, std::shared_ptr<PictureLoader> pictures)
      : pictures_(std::move(pictures)), step_(std::move(step)) {}
  bool Done() override {
    if (step_ && !step_(*pictures_)) step_ = nullptr;  // the work is let go of as it ends
    return !step_;
  }

 private:
  std::shared_ptr<PictureLoader> pictures_;  // before the work, which goes first
  JobStep step_;
};

#if !defined(__EMSCRIPTEN__)
class ThreadJob final : public Job {
 public:
  ThreadJob(JobStep step, std::shared_ptr<PictureLoader> pictures, std::function<void()> onThread,
            std::function<void()> offThread)
      : flags_(std::make_shared<Flags>()) {
    thread_ = std::thread([flags = flags_, step = std::move(step), pictures = std::move(pictures),
                           onThread = std::move(onThread), offThread = std::move(offThread)]() mutable {
      if (onThread) onThread();
      while (!flags->stop.load(std::memory_order_acquire) && step(*pictures)) {}
      // The work goes here, with the picture services still there for what it gives back.
      step = nullptr;
      if (offThread) offThread();
      flags->done.store(true, std::memory_order_release);
    });
  }
  ~ThreadJob() override {
    flags_->stop.store(true, std::memory_order_release);
    if (flags_->done.load(std::memory_order_acquire)) {
      thread_.join();  // over already: the join is at once
    } else {
      thread_.detach();
    }
  }
  ThreadJob(const ThreadJob&) = delete;
  ThreadJob& operator=(const ThreadJob&) = delete;
  bool Done() override { return flags_->done.load(std::memory_order_acquire); }

 private:
  // Shared with the thread, which may outlive the job.
  struct Flags {
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
  };
  std::shared_ptr<Flags> flags_;
  std::thread thread_;
};
#endif

}  // namespace

std::unique_ptr<Job> StartThreadJob(JobStep step, std::shared_ptr<PictureLoader> pictures,
                                    std::function<void()> onThread, std::function<void()> offThread) {
#if defined(__EMSCRIPTEN__)
  (void)onThread;
  (void)offThread;
  return std::make_unique<SteppedJob>(std::move(step), std::move(pictures));
#else
  return std::make_unique<ThreadJob>(std::move(step), std::move(pictures), std::move(onThread), std::move(offThread));
#endif
}

std::unique_ptr<Job> StartSteppedJob(JobStep step, std::shared_ptr<PictureLoader> pictures) {
  return std::make_unique<SteppedJob>(std::move(step), std::move(pictures));
}

}  // namespace dunmarrow
