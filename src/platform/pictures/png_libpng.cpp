// PNG files with libpng (Linux builds).
//
// Speed over size: the dumps are written for tools and tests to read back, often one per
// pass. The deflate stream is stored without compression (zlib level 0) and the rows are
// not filtered: the encoder's work is then libpng's checksums and copies, about 1.7 ms
// for the 500 x 420 window here, where zlib's fastest compressing level takes 8 ms for a
// file of a quarter the size.
#include <png.h>
#include <zlib.h>

#include <csetjmp>

#include "platform/pictures/png_file.h"

namespace dunmarrow {
namespace {

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

// libpng reports a failure by a long jump back to the setjmp of the call it happens in;
// nothing that needs destroying lives between the two.
bool Write(png_structp png, png_infop info, std::vector<std::uint8_t>* out, std::uint32_t width, std::uint32_t height,
           const RgbaRows& rows, png_bytep row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, Append, nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, Z_NO_COMPRESSION);
  png_set_compression_buffer_size(png, 1 << 20);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y) {
    rows(y, row);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeRgbaPng(std::uint32_t width, std::uint32_t height, const RgbaRows& rows) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(width) * height * 4 + height + 4096);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = info && Write(png, info, &out, width, height, rows, row.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) out.clear();
  return out;
}

}  // namespace dunmarrow
