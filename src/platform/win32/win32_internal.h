// What the files of the Windows backend share among themselves (win32_platform.h): the
// program's handles as the system's, rectangles scaled, and the pictures as DIB sections.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace dunmarrow::win32 {

inline HDC AsDc(Hdc h) { return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(h)); }
inline Hdc FromDc(HDC h) { return static_cast<Hdc>(reinterpret_cast<std::uintptr_t>(h)); }
inline HBITMAP AsBitmap(Hbitmap h) { return reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(h)); }
inline Hbitmap FromBitmap(HBITMAP h) { return static_cast<Hbitmap>(reinterpret_cast<std::uintptr_t>(h)); }

inline RECT ScaledRect(const RECT& r, int scale) {
  return RECT{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
}

// A JPEG file decoded into a new 24-bit bottom-up DIB section, rows padded to four
// bytes; a GDI object of the process, so any thread may make one (a job's, with COM).
PictureLoad LoadDibPicture(const std::string& path, const PictureLimits& limits);
BitmapDescription DescribeDib(HBITMAP bitmap);

}  // namespace dunmarrow::win32
