// What both JPEG decoders refuse, and how they say it.
#include <cstdio>

#include "platform/jpeg_decoder.h"

namespace dunmarrow {

DecodeResult DecodeFault(std::string text) {
  DecodeResult r;
  r.fault = std::move(text);
  return r;
}

bool PictureTooLarge(std::uint64_t width, std::uint64_t height) {
  // The sides are tested first, so the product is formed only from bounded sides and cannot
  // overflow; 16384 x 16384 passes them but needs 768 MiB, and is refused here.
  return width > static_cast<std::uint64_t>(kMaxPictureSide) || height > static_cast<std::uint64_t>(kMaxPictureSide) ||
         3 * width * height > kMaxDecodedBytes;
}

DecodeResult PictureSizeFault(std::uint64_t width, std::uint64_t height) {
  char text[160];
  // The limits are spelled out in the text, so it must change along with kMaxPictureSide and
  // kMaxDecodedBytes.
  std::snprintf(text, sizeof text,
                "picture is %llu x %llu, larger than the viewer accepts (16384 on a side, 256 MiB decoded)",
                static_cast<unsigned long long>(width), static_cast<unsigned long long>(height));
  return DecodeFault(text);
}

}  // namespace dunmarrow
