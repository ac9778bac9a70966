// Decoding a JPEG file into the picture layout the program works in.
//
// Called by the platform backends' picture loaders at start-up (the Load event), once
// per picture, and by the tests and tools. The result is always laid out like a 24-bit
// bottom-up device-independent bitmap without row padding:
//   - rows run bottom-up: the first row in memory is the picture's bottom row;
//   - each row holds 3 x width bytes, pixels left to right, bytes blue, green, red;
//   - a greyscale JPEG is expanded so that the three bytes of a pixel are equal.
// It never calls back into the program. Linux builds use libjpeg-turbo, Windows builds
// the Windows Imaging Component; both give the same layout and the same faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dunmarrow {

struct DecodedPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> bgr;  // height rows of 3 x width bytes, bottom row first

  // Byte offset of pixel (x, r), r counted from the bottom row.
  std::size_t Offset(std::int32_t x, std::int32_t r) const {
    return (static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  }
};

// What a decoder refuses before it decodes: a picture whose header claims more than
// this is no picture the viewer can use, and decoding it could exhaust memory.
inline constexpr std::int32_t kMaxPictureSide = 16384;
inline constexpr std::uint64_t kMaxDecodedBytes = 256ull * 1024 * 1024;

struct DecodeResult {
  bool ok = false;
  DecodedPicture picture;
  std::string fault;  // when !ok: what is wrong, in words for the user ("not a JPEG file")
};

// Shared by the decoders, so both refuse the same pictures with the same words.
DecodeResult DecodeFault(std::string text);
// Whether a picture of this size is more than the viewer accepts (kMaxPictureSide,
// kMaxDecodedBytes), and the fault that says so.
bool PictureTooLarge(std::uint64_t width, std::uint64_t height);
DecodeResult PictureSizeFault(std::uint64_t width, std::uint64_t height);

// What the markers of a JPEG file say before anything is decoded: the first frame header
// and, past the first scan, whether the data reaches its end marker and how many scans
// it holds. The decoders hand a library only pictures whose claims the program accepts:
// a library may allocate the whole picture as soon as it reads the header.
struct MarkerReading {
  enum class Frame { None, Found, Cut, AfterScan } frame = Frame::None;
  int width = 0, height = 0, components = 0, precision = 0;
  int scans = 0;
  bool endMarker = false;
};

MarkerReading ReadMarkers(const std::uint8_t* data, std::size_t size);

// Decodes JPEG bytes held in memory.
DecodeResult DecodeJpegBytes(const std::uint8_t* data, std::size_t size);

// Reads and decodes a JPEG file; a missing or unreadable file is a fault like any other.
DecodeResult DecodeJpegFile(const std::string& path);

}  // namespace dunmarrow
