// The back buffer: the one off-screen picture every frame is composed in, then copied to
// the window in one block.
//
// Layout (the only place that owns it): 480 x 360 pixels, 24 bits, three bytes per pixel
// in the order blue, green, red; rows of 1440 bytes with no padding; memory row 0 is the
// bottom row of the picture, memory row 359 the top. Pixel (column c, row r from the
// bottom) starts at byte r * 1440 + 3c. The platform's drawing operations address the
// same picture top-down: their row y is memory row 359 - y.
#pragma once

#include <cstddef>
#include <span>

#include "base/frm_terrain.h"
#include "base/window_layout.h"
#include "platform/platform.h"

namespace dunmarrow {

// The buffer is the view the window shows (base/window_layout.h).
inline constexpr Long kViewWidth = kView.width;    // 480
inline constexpr Long kViewHeight = kView.height;  // 360

// The bytes of one row of a buffer `width` pixels wide, and of a whole buffer.
constexpr Long RowBytes(Long width) { return width * 3; }
constexpr std::size_t BufferSize(Long width, Long height) {
  return static_cast<std::size_t>(RowBytes(width)) * static_cast<std::size_t>(height);
}
// The same for the buffer the state describes (bmiBuffer).
inline Long RowBytes(const frmTerrain& form) { return RowBytes(form.bmiBuffer.bmiHeader.biWidth); }
inline std::size_t BufferSize(const frmTerrain& form) {
  return BufferSize(form.bmiBuffer.bmiHeader.biWidth, form.bmiBuffer.bmiHeader.biHeight);
}
// Whether `buffer` holds every byte of the buffer the state describes.
inline bool BufferFits(const frmTerrain& form, std::span<const Byte> buffer) {
  return buffer.size() >= BufferSize(form);
}

// Byte index of pixel (column c, row r from the bottom) in a buffer `width` pixels wide.
constexpr std::size_t PixelIndex(Long width, Long c, Long r) {
  return static_cast<std::size_t>(r) * static_cast<std::size_t>(RowBytes(width)) + static_cast<std::size_t>(c) * 3;
}

// The per-frame record of how many rows the caster drew in each column.
using ColumnTops = std::span<Byte, static_cast<std::size_t>(kViewWidth)>;

// In Load, after the window's skin: fills bmiBuffer, creates hdcBuffer and saves its state, creates hbmBuffer
// (which sets lngBufferBits) and selects it into hdcBuffer. False when the platform could
// not make it.
bool CreateBackBuffer(frmTerrain& form, Platform& platform);

// The back buffer's pixel memory as one array of bytes (bytBuffer); it owns nothing.
std::span<Byte> BufferBytes(const frmTerrain& form);

}  // namespace dunmarrow
