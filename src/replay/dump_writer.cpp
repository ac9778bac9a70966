/*
 * Passes dumps through a ring of three slots: Next lends the slot at handed_ modulo 3, SetWindow
 * gives it a window image, and Hand either encodes and writes it on the spot or counts it as
 * handed to the two threads. The counts, guarded by mutex_ when threads run, keep finished_ <=
 * encoded_ <= handed_, so a slot belongs to one stage at a time and is filled, encoded and written
 * without the lock. The caller repeats Next, fill, Hand, and calls Finish last.
 */
#include "replay/dump_writer.h"

#include <utility>

#include "replay/dumps.h"

namespace dunmarrow::replay {
namespace {

// WebAssembly built without threads writes at once.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kHasThreads = false;
#else
constexpr bool kHasThreads = true;
#endif

}  // namespace

DumpWriter::DumpWriter(std::filesystem::path folder, int digits, bool background, DumpStop stop)
    : folder_(std::move(folder)), digits_(digits), stop_(std::move(stop)) {
  if (background && kHasThreads) {
    encoder_ = std::thread([this] { EncodeInTurn(); });
    writer_ = std::thread([this] { WriteInTurn(); });
  }
}

DumpWriter::~DumpWriter() {
  if (!writer_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  encoder_.join();
  writer_.join();
}

PassDumps& DumpWriter::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  // With 5 handed and 2 finished, passes 3 to 5 fill the three slots, so this waits; at 3
  // finished, slot 5 % 3 = 2 is free again.
  changed_.wait(lock, [&] { return handed_ - finished_ < slots_.size(); });
  return slots_[handed_ % slots_.size()];
}

void DumpWriter::SetWindow(PassDumps& dumps, const WindowImage& window) const {
  if (!writer_.joinable()) {
    dumps.window = &window;
    return;
  }
  window.Rgb24();  // a pending paint is made here, not on the encoder's thread
  dumps.copy = window;
  dumps.window = &dumps.copy;
}

bool DumpWriter::Hand() {
  if (!writer_.joinable()) {
    if (ended_) return false;
    PassDumps& dumps = slots_[handed_ % slots_.size()];
    Encode(dumps);
    Write(dumps);
    ++handed_, ++encoded_, ++finished_;
    return !ended_;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ended_) return false;
    ++handed_;
  }
  changed_.notify_all();
  return true;
}

DumpWriter::Outcome DumpWriter::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return finished_ == handed_; });
  return outcome_;
}

void DumpWriter::Encode(PassDumps& dumps) {
  if (dumps.window) {
    dumps.png = WindowPng(*dumps.window);
  } else {
    dumps.png.clear();
  }
}

void DumpWriter::Write(PassDumps& dumps) {
  std::string error;
  const auto write = [&](const char* stem, const char* extension, std::span<const std::uint8_t> bytes) {
    return WriteDumpFile(folder_, DumpName(stem, dumps.pass, extension, digits_), bytes, error, stop_);
  };
  // The first file that fails ends the pass, but the ones before it stay: if the state of pass 7
  // fails, its frame remains and firstUnwritten is 7.
  DumpWrite result = write("frame", "bmp", dumps.frame);
  if (result == DumpWrite::Written) {
    result = write("state", "json",
                   std::span(reinterpret_cast<const std::uint8_t*>(dumps.state.data()), dumps.state.size()));
  }
  if (result == DumpWrite::Written && dumps.window) {
    if (dumps.png.empty()) {
      error = "cannot encode the window image of pass " + std::to_string(dumps.pass);
      result = DumpWrite::Failed;
    } else {
      result = write("window", "png", dumps.png);
    }
  }
  if (result == DumpWrite::Written) return;
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  outcome_.failed = result == DumpWrite::Failed;
  outcome_.error = error;
  outcome_.firstUnwritten = dumps.pass;
}

void DumpWriter::EncodeInTurn() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return closing_ || encoded_ < handed_; });
    if (encoded_ == handed_) return;  // closing, and nothing is left
    PassDumps& dumps = slots_[encoded_ % slots_.size()];
    // After a failure the passes are still counted, though not encoded, since Next and Finish wait
    // on the counts and would otherwise hang.
    if (!ended_) {
      lock.unlock();
      Encode(dumps);
      lock.lock();
    }
    ++encoded_;
    changed_.notify_all();
  }
}

void DumpWriter::WriteInTurn() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Closing alone is not enough to leave: with 5 handed and 4 encoded and finished, the encoder
    // still owes pass 5, which must be written first.
    changed_.wait(lock, [&] { return (closing_ && encoded_ == handed_) || finished_ < encoded_; });
    if (finished_ == encoded_) return;  // closing, and nothing is left
    PassDumps& dumps = slots_[finished_ % slots_.size()];
    if (!ended_) {
      lock.unlock();
      Write(dumps);
      lock.lock();
    }
    ++finished_;
    changed_.notify_all();
  }
}

}  // namespace dunmarrow::replay
