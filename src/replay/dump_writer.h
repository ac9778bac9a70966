// The replay tool's dumps on their way to disk: written at once, or (with --threads N,
// N >= 2) by threads of their own while the next passes draw: one encodes the window
// images, one writes the files, each taking the passes in order, so that the writer
// writes the files of a pass while the window image of the next one is encoded and the
// pass after that draws.
//
// Either way the files are the same, written in the order of their passes, each whole or
// not at all (replay/dump_files.h), with the same messages: the first dump that cannot
// be written stops the run, and nothing after it is written. The buffers of a pass are
// kept and filled again by the passes after it, so that a dump does not make the heap
// grow and fault its pages in again on every pass.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/software/window_image.h"
#include "replay/dump_files.h"

namespace dunmarrow::replay {

// What a dumped pass writes, as the pass left it.
struct PassDumps {
  std::uint64_t pass = 0;
  std::vector<std::uint8_t> frame;  // the BMP file
  std::string state;                // the JSON record
  const WindowImage* window = nullptr;  // also the window image of this one, when set
  WindowImage copy;                     // the window as the pass left it, for the threads
  std::vector<std::uint8_t> png;        // the window image's file, encoded from `window`
};

class DumpWriter {
 public:
  // Writes into `folder`, the passes' names in `digits` digits, asking `stop` before each
  // piece of every file. With `background`, on a thread of its own (where the build has
  // threads).
  DumpWriter(std::filesystem::path folder, int digits, bool background, DumpStop stop);
  ~DumpWriter();  // waits for the thread
  DumpWriter(const DumpWriter&) = delete;
  DumpWriter& operator=(const DumpWriter&) = delete;

  // The dumps to fill for the next pass: the buffers of an earlier pass, once they are
  // written. Waits while the writer is three passes behind.
  PassDumps& Next();
  // Sets the window image of `dumps`: the window itself when the dumps are written at
  // once, else a copy of it.
  void SetWindow(PassDumps& dumps, const WindowImage& window) const;
  // Hands over what Next gave, filled: written now, or queued for the threads. False when
  // a dump could not be written or was stopped (this one, or an earlier one on the
  // threads): the run ends.
  bool Hand();

  struct Outcome {
    bool failed = false;               // a dump could not be written
    std::string error;                 // why, for the message
    std::uint64_t firstUnwritten = 0;  // the first pass whose dumps are not all there, or 0
  };
  // Waits until every dump handed over is written or abandoned.
  Outcome Finish();

 private:
  static void Encode(PassDumps& dumps);  // the window image's file, empty if it fails
  void Write(PassDumps& dumps);          // under no lock; sets the outcome when it fails or stops
  void EncodeInTurn();                   // the encoding thread
  void WriteInTurn();                    // the writing thread

  const std::filesystem::path folder_;
  const int digits_;
  const DumpStop stop_;
  std::array<PassDumps, 3> slots_;  // pass P in slots_[P's turn % 3]
  std::mutex mutex_;
  std::condition_variable changed_;
  // Counts of dumps, in the order of their passes:
  std::uint64_t handed_ = 0;    // handed over
  std::uint64_t encoded_ = 0;   // of them, with their window images encoded
  std::uint64_t finished_ = 0;  // of them, written or abandoned
  bool closing_ = false;
  Outcome outcome_;
  bool ended_ = false;  // failed or stopped: nothing more is written
  std::thread encoder_;
  std::thread writer_;
};

}  // namespace dunmarrow::replay
