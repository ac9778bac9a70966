// A PNG file made by the platform's own well-kept encoder: libpng (with zlib) on Linux,
// the Windows Imaging Component's PNG encoder on Windows, node's zlib in the WebAssembly
// builds. They write different bytes for the same picture; the pixels they decode to are
// the same.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace dunmarrow {

// Fills row y (counted from the top) with 4 * width bytes: red, green, blue and alpha.
using RgbaRows = std::function<void(std::uint32_t y, std::uint8_t* row)>;

// An 8-bit RGBA PNG of `width` x `height` pixels, its rows asked for top to bottom, one
// at a time. Empty when the encoder fails.
std::vector<std::uint8_t> EncodeRgbaPng(std::uint32_t width, std::uint32_t height, const RgbaRows& rows);

}  // namespace dunmarrow
