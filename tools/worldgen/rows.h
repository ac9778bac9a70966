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

// The bands a long painting of rows is told in, for a progress bar.
inline constexpr std::int32_t kProgressBands = 16;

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

// As ForEachRow, in `bands` bands of rows one after another; after the k-th band (k from
// 1 to `bands`) the calling thread calls band(k), to tell how far the painting has come.
template <typename Row, typename Band>
void ForEachRowInBands(std::int32_t count, std::int32_t bands, const Row& row, const Band& band) {
  for (std::int32_t k = 0; k < bands; ++k) {
    const std::int32_t begin = count * k / bands;
    const std::int32_t end = count * (k + 1) / bands;
    ForEachRow(end - begin, [&](std::int32_t y) { row(begin + y); });
    band(k + 1);
  }
}

}  // namespace dunmarrow::worldgen
