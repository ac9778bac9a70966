// The program's type words and the handles it holds.
//
// Every name of the viewer state carries a prefix that says its type:
//
//   prefix  type word          C++ type
//   lng     Long               std::int32_t   (32-bit signed; also used for addresses: see lngBufferBits)
//   int     Integer            std::int16_t   (16-bit signed)
//   sng     Single             float          (IEEE single precision)
//   byt     Byte / Byte array  std::uint8_t   / std::vector<std::uint8_t>
//   bln     flag               bool
//   udt     array of records   std::vector<Record>
//   pt      point              Point          (x, y as Long)
//   bmi     bitmap description BitmapInfo
//   hdc     device context     Hdc            (opaque handle from the platform layer)
//   hbm     bitmap             Hbitmap        (opaque handle from the platform layer)
#pragma once

#include <cstdint>
#include <limits>

namespace dunmarrow {

using Long = std::int32_t;
using Integer = std::int16_t;
using Single = float;
using Byte = std::uint8_t;

static_assert(sizeof(Long) == 4 && sizeof(Integer) == 2 && sizeof(Byte) == 1);
static_assert(sizeof(Single) == 4 && std::numeric_limits<Single>::is_iec559);

struct Point {
  Long x = 0;
  Long y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Handles handed out by the platform layer. Zero is the null handle; every other value
// means whatever the backend that issued it says (a real HDC on Windows, a table key
// elsewhere). The program only stores them and passes them back.
enum class Hdc : std::uintptr_t { null = 0 };
enum class Hbitmap : std::uintptr_t { null = 0 };

// The description of a device-independent bitmap: a 40-byte header and one colour entry,
// laid out exactly like the platform's own so the Windows backend can hand it on as is.
struct BitmapInfoHeader {
  std::uint32_t biSize = 0;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // positive: bottom-up rows
  std::uint16_t biPlanes = 0;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;  // 0: uncompressed RGB
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
struct RgbQuad {
  std::uint8_t rgbBlue = 0;
  std::uint8_t rgbGreen = 0;
  std::uint8_t rgbRed = 0;
  std::uint8_t rgbReserved = 0;
};
struct BitmapInfo {
  BitmapInfoHeader bmiHeader;
  RgbQuad bmiColors[1];
};
static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(sizeof(BitmapInfo) == 44);

// A colour given to the window (lamps, meter lines): red, green, blue, 0 to 255 each.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace dunmarrow
