// Painting a map's rows on every processor.
//
// The painters whose rows depend only on their inputs (not on rows painted before them)
// share the rows among threads. Each row is painted by exactly the same arithmetic
// whichever thread takes it, so the pictures are the same bytes on any number of
// processors.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace dunmarrow::worldgen {

// Calls row(y) once for every y from 0 to count - 1, on up to 16 threads (one in a
// WebAssembly build without threads, as the page's), and returns when all are done.
// `row` must write only what belongs to its row.
template <typename Row>
void ForEachRow(std::int32_t count, const Row& row) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  const unsigned threads = 1;
#else
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
#endif
  std::atomic<std::int32_t> next{0};
  auto work = [&] {
    for (std::int32_t y = next.fetch_add(1); y < count; y = next.fetch_add(1)) row(y);
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace dunmarrow::worldgen
