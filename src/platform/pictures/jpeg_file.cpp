// Reading a picture file for the decoders of the native builds: the file is read whole,
// within the size no picture the viewer accepts exceeds, and each fault of the file
// system is named for what it is. (The web build reads its files its own way, in
// jpeg_browser.cpp.)
#include "platform/host/host_files.h"
#include "platform/pictures/picture_decoder.h"

namespace dunmarrow {

DecodeResult DecodeJpegFile(const std::string& path, const PictureLimits& limits) {
  const FileContents file = ReadWholeFile(path, kMaxPictureFileBytes);
  if (file.fault == FileContents::Fault::TooLarge) return DecodeFault("file too large for a picture");
  if (file.fault != FileContents::Fault::None) return DecodeFault(FileFaultText(file));
  if (file.bytes.empty()) return DecodeFault("file is empty");
  return DecodeJpegBytes(file.bytes.data(), file.bytes.size(), limits);
}

}  // namespace dunmarrow
