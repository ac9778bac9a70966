// Reading a picture file for the decoders of the native builds: the file is read whole,
// within the size no picture the viewer accepts exceeds, and each fault of the file
// system is named for what it is. (The web build reads the files of a page its own way,
// in jpeg_browser.cpp, and those of its own in-memory file system this way.)
#include "platform/host/host_files.h"
#include "platform/pictures/picture_decoder.h"

namespace dunmarrow {

DecodeResult DecodeJpegHostFile(const std::string& path, const PictureLimits& limits) {
  const FileContents file = ReadWholeFile(path, kMaxPictureFileBytes);
  if (file.fault == FileContents::Fault::TooLarge) return DecodeFault("file too large for a picture");
  if (file.fault != FileContents::Fault::None) return DecodeFault(FileFaultText(file));
  if (file.bytes.empty()) return DecodeFault("file is empty");
  return DecodeJpegBytes(file.bytes.data(), file.bytes.size(), limits);
}

#if !defined(__EMSCRIPTEN__)
DecodeResult DecodeJpegFile(const std::string& path, const PictureLimits& limits) {
  return DecodeJpegHostFile(path, limits);
}
#endif

}  // namespace dunmarrow
