// JPEG decoding with libjpeg-turbo's libjpeg interface (Linux and other POSIX builds).
//
// The file is read whole (within the size limit) and its markers checked before any
// decoding (RefuseBeforeDecoding, shared with the Windows decoder); then libjpeg decodes
// it with its defaults (accurate integer transform, smooth upsampling of subsampled
// colour, every sampling that baseline and progressive JPEG allow) straight into the
// bottom-up blue-green-red rows of picture_decoder.h, greyscale expanded by the library.
// Any warning of the library's (data cut short, bytes out of place) is a fault: the
// picture is not taken as whole.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/pictures/picture_decoder.h"

namespace dunmarrow {
namespace {

// libjpeg reports a fault by calling its error manager, which must not return. The way
// back it offers a C caller is a long jump, taken here to the one function that runs the
// library (Decompress), which holds nothing that a jump could leave undestroyed.
struct ErrorManager {
  jpeg_error_mgr library;  // first, so that the library's pointer to it is ours too
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void Fail(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->back, 1);
}

// Level -1 is a warning (damaged data the library would go on past); the others trace.
void Message(j_common_ptr cinfo, int level) {
  if (level < 0) Fail(cinfo);
}

// The scans were counted from the markers before decoding; the library must not meet
// more of them than that.
struct ScanGuard {
  jpeg_progress_mgr library;  // first, as above
  int scans;
};

void WatchScans(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  const auto* guard = reinterpret_cast<const ScanGuard*>(cinfo->progress);
  if (d->input_scan_number > guard->scans) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(errors->message, sizeof errors->message, "more scans than its markers show");
    std::longjmp(errors->back, 1);
  }
}

enum class Outcome { Decoded, NotColour, Damaged };

// Decodes into `bgr` (width x height pixels, allocated by the caller from the frame
// header the markers showed); on a fault `errors.message` says what the library found.
Outcome Decompress(const std::uint8_t* data, std::size_t size, const MarkerReading& markers, std::uint8_t* bgr,
                   ErrorManager& errors) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&errors.library);
  errors.library.error_exit = Fail;
  errors.library.emit_message = Message;
  ScanGuard guard{};
  guard.library.progress_monitor = WatchScans;
  guard.scans = markers.scans;
  if (setjmp(errors.back) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return Outcome::Damaged;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &guard.library;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.jpeg_color_space != JCS_GRAYSCALE && cinfo.jpeg_color_space != JCS_YCbCr &&
      cinfo.jpeg_color_space != JCS_RGB) {
    jpeg_destroy_decompress(&cinfo);
    return Outcome::NotColour;
  }
  if (cinfo.image_width != static_cast<JDIMENSION>(markers.width) ||
      cinfo.image_height != static_cast<JDIMENSION>(markers.height)) {
    std::snprintf(errors.message, sizeof errors.message, "%s", kOtherSizeThanHeader);
    jpeg_destroy_decompress(&cinfo);
    return Outcome::Damaged;
  }
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(cinfo.output_width);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = bgr + static_cast<std::size_t>(cinfo.output_height - 1 - cinfo.output_scanline) * rowBytes;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return Outcome::Decoded;
}

}  // namespace

DecodeResult DecodeJpegBytes(const std::uint8_t* data, std::size_t size, const PictureLimits& limits) {
  MarkerReading markers;
  if (auto refused = RefuseBeforeDecoding(data, size, limits, markers)) return std::move(*refused);

  DecodeResult result;
  result.picture.width = markers.width;
  result.picture.height = markers.height;
  result.picture.bgr.assign(3 * static_cast<std::size_t>(markers.width) * static_cast<std::size_t>(markers.height), 0);
  ErrorManager errors{};
  switch (Decompress(data, size, markers, result.picture.bgr.data(), errors)) {
    case Outcome::Decoded:
      result.ok = true;
      return result;
    case Outcome::NotColour:
      return DecodeFault(FourComponentsFault(markers));
    case Outcome::Damaged:
      break;
  }
  return DecodeFault(std::string("damaged JPEG data: ") + errors.message);
}

}  // namespace dunmarrow
