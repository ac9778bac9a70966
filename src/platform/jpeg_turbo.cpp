// JPEG decoding with libjpeg-turbo's TurboJPEG interface (Linux and other POSIX builds).
#include "platform/jpeg_decoder.h"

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

// The size the first frame header claims, read from the markers themselves: the decoder
// refuses sides above 65500 with a message of its own, and a claim that large must read
// like any other oversized picture. False when no frame header comes before the scan.
bool ClaimedSize(const std::uint8_t* data, std::size_t size, int& width, int& height) {
  std::size_t i = 2;  // after the start-of-image marker
  while (i + 4 <= size) {
    if (data[i] != 0xFF) return false;
    const std::uint8_t marker = data[i + 1];
    if (marker == 0xFF) {  // a fill byte before the marker
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a length
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // end of image, start of scan
    const std::size_t length = static_cast<std::size_t>(data[i + 2]) << 8 | data[i + 3];
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || i + 9 > size) return false;
      height = data[i + 5] << 8 | data[i + 6];
      width = data[i + 7] << 8 | data[i + 8];
      return true;
    }
    if (length < 2) return false;
    i += 2 + length;
  }
  return false;
}

}  // namespace

DecodeResult DecodeJpegBytes(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) {
    return DecodeFault("not a JPEG file");
  }
  if (size > static_cast<std::size_t>(0x7FFFFFFF)) return DecodeFault("file too large for a picture");
  if (int claimedWidth = 0, claimedHeight = 0; ClaimedSize(data, size, claimedWidth, claimedHeight) &&
                                               PictureTooLarge(claimedWidth, claimedHeight)) {
    return PictureSizeFault(claimedWidth, claimedHeight);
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
