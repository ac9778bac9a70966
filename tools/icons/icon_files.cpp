/*
 * Encodes the program's drawing, taken as packed ARGB pixels, into icon formats held in memory.
 * IconIco encodes every image first, large ones through IconPng and the rest through BitmapEntry,
 * because the directory it writes next needs each image's byte length. An encoder failure leaves
 * as std::runtime_error, so callers get either a whole file or an exception.
 */
#include "icon_files.h"

#include <png.h>

#include <stdexcept>

#include "support/little_endian.h"
#include "support/program_icon.h"

namespace dunmarrow::icons {
namespace {

// The icon's image as a bitmap entry of an icon file: a 40-byte header whose height
// counts the colour rows and the mask rows, the 32-bit blue-green-red-alpha pixels bottom
// row first, then the transparency mask (one bit a pixel, rows padded to 32 bits, 1 where
// the pixel is transparent).
std::vector<std::uint8_t> BitmapEntry(int size) {
  const std::vector<std::uint32_t> pixels = ProgramIcon(size);
  const auto n = static_cast<std::uint32_t>(size);
  // Rounds up to whole 32-bit words: 24 pixels give 55 / 32 * 4 = 4 bytes, 48 pixels give 79 / 32
  // * 4 = 8.
  const std::uint32_t maskRow = (n + 31) / 32 * 4;
  std::vector<std::uint8_t> entry;
  AppendLittle32(entry, 40);
  AppendLittle32(entry, n);
  AppendLittle32(entry, 2 * n);
  AppendLittle16(entry, 1);
  AppendLittle16(entry, 32);
  AppendLittle32(entry, 0);                        // uncompressed
  AppendLittle32(entry, n * n * 4 + maskRow * n);  // image bytes
  // These 16 zero bytes bring the header to the 40 announced in its first field.
  for (int i = 0; i < 4; ++i) AppendLittle32(entry, 0);
  for (std::uint32_t row = 0; row < n; ++row) {
    const std::uint32_t y = n - 1 - row;
    for (std::uint32_t x = 0; x < n; ++x) {
      const std::uint32_t argb = pixels[y * n + x];
      entry.insert(entry.end(), {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                                 static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 24)});
    }
  }
  for (std::uint32_t row = 0; row < n; ++row) {
    const std::uint32_t y = n - 1 - row;
    std::vector<std::uint8_t> bits(maskRow, 0);
    for (std::uint32_t x = 0; x < n; ++x) {
      // The leftmost pixel takes the highest bit: x = 10 sets 0x20 in byte 1. Only alpha 0 is
      // masked; a faint pixel keeps its colour and alpha.
      if ((pixels[y * n + x] >> 24) == 0) bits[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    entry.insert(entry.end(), bits.begin(), bits.end());
  }
  return entry;
}

}  // namespace

std::vector<std::uint8_t> IconPng(int size, bool maskable) {
  const std::vector<std::uint32_t> pixels = maskable ? MaskableProgramIcon(size) : ProgramIcon(size);
  std::vector<std::uint8_t> rgba;
  rgba.reserve(pixels.size() * 4);
  for (std::uint32_t argb : pixels) {
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                             static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)});
  }
  // libpng requires the struct zeroed before its version is set.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t bytes = 0;
  // With no buffer this call only reports the size needed. The row stride of 0 means tightly
  // packed rows, which is how rgba is filled.
  if (!png_image_write_to_memory(&image, nullptr, &bytes, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("cannot encode the icon: ") + image.message);
  }
  std::vector<std::uint8_t> png(bytes);
  if (!png_image_write_to_memory(&image, png.data(), &bytes, 0, rgba.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("cannot encode the icon: ") + image.message);
  }
  // The second call sets bytes to the length actually written, so any surplus is cut off.
  png.resize(bytes);
  return png;
}

std::vector<std::uint8_t> IconIco() {
  std::vector<std::vector<std::uint8_t>> images;
  for (int size : kWindowsSizes) images.push_back(size >= 256 ? IconPng(size) : BitmapEntry(size));
  std::vector<std::uint8_t> ico;
  AppendLittle16(ico, 0);
  AppendLittle16(ico, 1);  // an icon
  AppendLittle16(ico, static_cast<std::uint32_t>(images.size()));
  // Image data starts after the 6-byte header and a 16-byte record per image: 86 for five images.
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = kWindowsSizes[i];
    ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));  // 0 stands for 256
    ico.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
    ico.push_back(0);  // no palette
    ico.push_back(0);
    AppendLittle16(ico, 1);   // planes
    AppendLittle16(ico, 32);  // bits a pixel
    AppendLittle32(ico, static_cast<std::uint32_t>(images[i].size()));
    AppendLittle32(ico, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  // Must keep the directory's order, since the offsets were summed in it.
  for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
  return ico;
}

}  // namespace dunmarrow::icons
