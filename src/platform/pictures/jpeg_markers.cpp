// What both JPEG decoders refuse, how they say it, and what they read of the markers
// before a library decodes anything.
#include <cstdio>

#include "platform/pictures/picture_decoder.h"

namespace dunmarrow {

DecodeResult DecodeFault(std::string text) {
  DecodeResult r;
  r.fault = std::move(text);
  return r;
}

bool PictureTooLarge(std::uint64_t width, std::uint64_t height) {
  return width > static_cast<std::uint64_t>(kMaxPictureSide) || height > static_cast<std::uint64_t>(kMaxPictureSide) ||
         3 * width * height > kMaxDecodedBytes;
}

DecodeResult PictureSizeFault(std::uint64_t width, std::uint64_t height) {
  char text[160];
  std::snprintf(text, sizeof text,
                "picture is %llu x %llu, larger than the viewer accepts (16384 on a side, 256 MiB decoded)",
                static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
  return DecodeFault(text);
}

namespace {

std::size_t SegmentLength(const std::uint8_t* data, std::size_t size, std::size_t i) {
  return i + 4 <= size ? (static_cast<std::size_t>(data[i + 2]) << 8 | data[i + 3]) : 0;
}

}  // namespace

MarkerReading ReadMarkers(const std::uint8_t* data, std::size_t size) {
  MarkerReading m;
  std::size_t i = 2;  // after the start-of-image marker
  // The header: segments up to the first scan.
  while (i + 2 <= size && data[i] == 0xFF) {
    const std::uint8_t marker = data[i + 1];
    if (marker == 0xFF) {  // a fill byte before the marker
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      i += 2;
      continue;
    }
    if (marker == 0xD9) return m;  // the end of the image, and no frame
    const std::size_t length = SegmentLength(data, size, i);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && m.frame == MarkerReading::Frame::None) {
      if (length < 8 || i + 10 > size) {
        m.frame = MarkerReading::Frame::Cut;
        return m;
      }
      m.frame = MarkerReading::Frame::Found;
      m.precision = data[i + 4];
      m.height = data[i + 5] << 8 | data[i + 6];
      m.width = data[i + 7] << 8 | data[i + 8];
      m.components = data[i + 9];
    }
    if (marker == 0xDA) {
      if (m.frame == MarkerReading::Frame::None) m.frame = MarkerReading::Frame::AfterScan;
      break;
    }
    if (length < 2) return m;
    i += 2 + length;
  }
  if (i + 2 > size || data[i] != 0xFF || data[i + 1] != 0xDA) return m;
  // The scans: entropy-coded data, in which a 0xFF byte is followed by 0 (a stuffed byte),
  // by a restart marker or by another 0xFF; anything else is a marker.
  while (i + 1 < size) {
    if (data[i] != 0xFF || data[i + 1] == 0x00 || data[i + 1] == 0xFF || (data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7)) {
      ++i;
      continue;
    }
    if (data[i + 1] == 0xD9) {
      m.endMarker = true;
      return m;
    }
    if (data[i + 1] == 0xDA) ++m.scans;
    const std::size_t length = SegmentLength(data, size, i);
    if (length < 2) return m;
    i += 2 + length;
  }
  return m;
}

}  // namespace dunmarrow
