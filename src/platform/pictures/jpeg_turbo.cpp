// JPEG decoding with libjpeg-turbo's TurboJPEG interface (Linux and other POSIX builds).
#include "platform/pictures/picture_decoder.h"

#include <turbojpeg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace dunmarrow {
namespace {

struct HandleCloser {
  void operator()(void* h) const { tjDestroy(h); }
};

}  // namespace

DecodeResult DecodeJpegBytes(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) {
    return DecodeFault("not a JPEG file");
  }
  if (size > static_cast<std::size_t>(0x7FFFFFFF)) return DecodeFault("file too large for a picture");
  // The size the frame header claims, read from the markers themselves: the decoder
  // refuses sides above 65500 with a message of its own, and a claim that large must read
  // like any other oversized picture.
  if (const MarkerReading claims = ReadMarkers(data, size);
      claims.frame == MarkerReading::Frame::Found && PictureTooLarge(static_cast<std::uint64_t>(claims.width),
                                                                      static_cast<std::uint64_t>(claims.height))) {
    return PictureSizeFault(static_cast<std::uint64_t>(claims.width), static_cast<std::uint64_t>(claims.height));
  }
  std::unique_ptr<void, HandleCloser> handle(tjInitDecompress());
  if (!handle) return DecodeFault("the JPEG decoder could not be started");

  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                          &subsampling, &colourspace) != 0) {
    return DecodeFault(std::string("damaged JPEG data: ") + tjGetErrorStr2(handle.get()));
  }
  if (colourspace != TJCS_GRAY && colourspace != TJCS_YCbCr && colourspace != TJCS_RGB) {
    return DecodeFault("neither a greyscale nor a colour JPEG (CMYK pictures are not supported)");
  }
  if (width <= 0 || height <= 0) return DecodeFault("picture has no pixels");
  if (PictureTooLarge(width, height)) return PictureSizeFault(width, height);
  const std::uint64_t bytes = 3ull * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);

  DecodeResult result;
  result.picture.width = width;
  result.picture.height = height;
  result.picture.bgr.assign(static_cast<std::size_t>(bytes), 0);
  // Bottom-up BGR rows of 3 x width bytes: the layout the program reads, with greyscale
  // expanded to three equal bytes by the decoder itself. A progressive picture of more
  // than 500 scans is refused: each scan passes over the whole picture again, so a small
  // file of many scans could keep the start busy for minutes.
  if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), result.picture.bgr.data(), width,
                    3 * width, height, TJPF_BGR, TJFLAG_BOTTOMUP | TJFLAG_LIMITSCANS) != 0) {
    return DecodeFault(std::string("damaged JPEG data: ") + tjGetErrorStr2(handle.get()));
  }
  result.ok = true;
  return result;
}

DecodeResult DecodeJpegFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return DecodeFault("file not found");
  if (!std::filesystem::is_regular_file(path, ec)) return DecodeFault("not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return DecodeFault("file cannot be read");
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  if (length < 0 || !in) return DecodeFault("file cannot be read");
  if (length == 0) return DecodeFault("file is empty");
  // No picture the viewer accepts takes a file larger than its decoded size; reading a
  // larger file whole could exhaust memory before its header is even looked at.
  if (static_cast<std::uint64_t>(length) > kMaxDecodedBytes) return DecodeFault("file too large for a picture");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  in.read(reinterpret_cast<char*>(bytes.data()), length);
  if (in.gcount() != length) return DecodeFault("file could not be read");
  return DecodeJpegBytes(bytes.data(), bytes.size());
}

}  // namespace dunmarrow
