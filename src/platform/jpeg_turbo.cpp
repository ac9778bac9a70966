// JPEG decoding with libjpeg-turbo's TurboJPEG interface (Linux and other POSIX builds).
#include "platform/jpeg_decoder.h"

#include <turbojpeg.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace dunmarrow {
namespace {

DecodeResult Fault(std::string text) {
  DecodeResult r;
  r.fault = std::move(text);
  return r;
}

struct HandleCloser {
  void operator()(void* h) const { tjDestroy(h); }
};

}  // namespace

DecodeResult DecodeJpegBytes(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) {
    return Fault("not a JPEG file");
  }
  if (size > static_cast<std::size_t>(0x7FFFFFFF)) return Fault("file too large for a picture");
  std::unique_ptr<void, HandleCloser> handle(tjInitDecompress());
  if (!handle) return Fault("the JPEG decoder could not be started");

  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                          &subsampling, &colourspace) != 0) {
    return Fault(std::string("damaged JPEG data: ") + tjGetErrorStr2(handle.get()));
  }
  if (colourspace != TJCS_GRAY && colourspace != TJCS_YCbCr && colourspace != TJCS_RGB) {
    return Fault("neither a greyscale nor a colour JPEG (CMYK pictures are not supported)");
  }
  if (width <= 0 || height <= 0) return Fault("picture has no pixels");
  const std::uint64_t bytes = 3ull * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (width > kMaxPictureSide || height > kMaxPictureSide || bytes > kMaxDecodedBytes) {
    char text[160];
    std::snprintf(text, sizeof text, "picture is %d x %d, larger than the viewer accepts (16384 on a side, 256 MiB decoded)", width,
                  height);
    return Fault(text);
  }

  DecodeResult result;
  result.picture.width = width;
  result.picture.height = height;
  result.picture.bgr.assign(static_cast<std::size_t>(bytes), 0);
  // Bottom-up BGR rows of 3 x width bytes: the layout the program reads, with greyscale
  // expanded to three equal bytes by the decoder itself.
  if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), result.picture.bgr.data(), width,
                    3 * width, height, TJPF_BGR, TJFLAG_BOTTOMUP) != 0) {
    return Fault(std::string("damaged JPEG data: ") + tjGetErrorStr2(handle.get()));
  }
  result.ok = true;
  return result;
}

DecodeResult DecodeJpegFile(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return Fault("file not found");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fault("file cannot be read");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return Fault("file could not be read");
  if (bytes.empty()) return Fault("file is empty");
  return DecodeJpegBytes(bytes.data(), bytes.size());
}

}  // namespace dunmarrow
