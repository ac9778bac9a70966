/*
 * Makes the off-screen picture and exposes its pixels as a span. CreateBackBuffer must succeed
 * first, because BufferBytes only wraps the pointer and sizes it left in the form.
 */
#include "render/back_buffer.h"

namespace dunmarrow {

bool CreateBackBuffer(frmTerrain& form, Platform& platform) {
  BitmapInfo info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = kViewWidth;
  // A positive height makes the bitmap bottom-up, which puts the picture's bottom row first in
  // memory.
  info.bmiHeader.biHeight = kViewHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  form.bmiBuffer = info;
  form.hdcBuffer = platform.CreateCompatibleDc(platform.WindowDc());
  platform.SaveDc(form.hdcBuffer);
  form.hbmBuffer = platform.CreateDibSection(form.hdcBuffer, form.bmiBuffer, &form.lngBufferBits);
  platform.SelectBitmap(form.hdcBuffer, form.hbmBuffer);
  return form.hbmBuffer != Hbitmap::null && form.lngBufferBits != nullptr;
}

std::span<Byte> BufferBytes(const frmTerrain& form) {
  return {form.lngBufferBits, BufferSize(form)};
}

}  // namespace dunmarrow
