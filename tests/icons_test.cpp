// The committed icon files (icons/) are what the program's own drawing makes: the icon
// theme's PNG files and the Windows icon, pixel for pixel. To make them anew after a
// change of the drawing: build/bin/dunmarrow-icons icons
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "support/program_icon.h"
#include "fixtures/files.h"
#include "fixtures/png_reader.h"
#include "icon_files.h"

namespace dunmarrow {
namespace {

using testing::ReadBytes;

const std::filesystem::path kIcons = std::filesystem::path(DUNMARROW_SOURCE_DIR) / "icons";

// A PNG's pixels as 0xAARRGGBB values, rows top-down; empty when it cannot be read.
std::vector<std::uint32_t> DecodePng(const std::uint8_t* data, std::size_t size, int& side) {
  const auto picture = testing::ReadPng(data, size, testing::PngLayout::Bgra);
  if (!picture) return {};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(picture->width) * picture->height);
  // Blue, green, red, alpha bytes: 0xAARRGGBB on a little-endian machine.
  std::memcpy(pixels.data(), picture->pixels.data(), pixels.size() * sizeof pixels[0]);
  side = static_cast<int>(picture->width);
  return pixels;
}

TEST(Icons, TheThemesFilesAreTheDrawing) {
  for (int size : icons::kThemeSizes) {
    const std::string box = std::to_string(size) + "x" + std::to_string(size);
    const std::vector<std::uint8_t> png = ReadBytes(kIcons / "hicolor" / box / "apps" / "dunmarrow.png");
    int side = 0;
    const std::vector<std::uint32_t> pixels = DecodePng(png.data(), png.size(), side);
    ASSERT_EQ(side, size) << box;
    EXPECT_EQ(pixels, ProgramIcon(size)) << box << ": make the icons anew with dunmarrow-icons";
  }
}

TEST(Icons, TheWebPagesIconsAreTheDrawing) {
  struct Icon {
    std::string name;
    int size;
    std::vector<std::uint32_t> drawing;
  };
  std::vector<Icon> icons;
  for (int size : icons::kWebSizes)
    icons.push_back({"dunmarrow-icon-" + std::to_string(size) + ".png", size, ProgramIcon(size)});
  icons.push_back(
      {"dunmarrow-icon-maskable-512.png", icons::kWebMaskableSize, MaskableProgramIcon(icons::kWebMaskableSize)});
  for (const Icon& icon : icons) {
    const std::vector<std::uint8_t> png = ReadBytes(kIcons / "web" / icon.name);
    int side = 0;
    const std::vector<std::uint32_t> pixels = DecodePng(png.data(), png.size(), side);
    ASSERT_EQ(side, icon.size) << icon.name;
    EXPECT_EQ(pixels, icon.drawing) << icon.name << ": make the icons anew with dunmarrow-icons";
  }
  // The maskable icon covers the whole square: a launcher's shape shows no hole.
  const std::vector<std::uint32_t> maskable = MaskableProgramIcon(64);
  EXPECT_TRUE(std::all_of(maskable.begin(), maskable.end(), [](std::uint32_t argb) { return argb >> 24 == 255; }));
}

TEST(Icons, TheWindowsIconHoldsTheDrawingAtEachSize) {
  const std::vector<std::uint8_t> ico = ReadBytes(kIcons / "dunmarrow.ico");
  auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(ico.at(at) | ico.at(at + 1) << 8); };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  ASSERT_GE(ico.size(), 6u);
  ASSERT_EQ(u16(2), 1u) << "an icon, not a cursor";
  ASSERT_EQ(u16(4), std::size(icons::kWindowsSizes));
  for (std::size_t i = 0; i < std::size(icons::kWindowsSizes); ++i) {
    const int size = icons::kWindowsSizes[i];
    const std::size_t entry = 6 + 16 * i;
    EXPECT_EQ(ico.at(entry) == 0 ? 256 : ico.at(entry), size);
    const std::size_t bytes = u32(entry + 8);
    const std::size_t offset = u32(entry + 12);
    ASSERT_LE(offset + bytes, ico.size());
    std::vector<std::uint32_t> pixels;
    if (std::memcmp(ico.data() + offset, "\x89PNG", 4) == 0) {
      int side = 0;
      pixels = DecodePng(ico.data() + offset, bytes, side);
      ASSERT_EQ(side, size);
    } else {
      // A bitmap: 40-byte header, 32-bit pixels bottom row first, then the mask.
      ASSERT_EQ(u32(offset), 40u);
      ASSERT_EQ(u32(offset + 8), 2u * static_cast<std::uint32_t>(size));
      const std::size_t maskRow = (static_cast<std::size_t>(size) + 31) / 32 * 4;
      for (int y = 0; y < size; ++y) {
        const std::size_t row = offset + 40 + static_cast<std::size_t>(size - 1 - y) * size * 4;
        const std::size_t mask =
            offset + 40 + static_cast<std::size_t>(size) * size * 4 + static_cast<std::size_t>(size - 1 - y) * maskRow;
        for (int x = 0; x < size; ++x) {
          const std::uint32_t argb = u32(row + 4 * static_cast<std::size_t>(x));
          const bool clear = (ico.at(mask + static_cast<std::size_t>(x) / 8) >> (7 - x % 8)) & 1;
          EXPECT_EQ(clear, (argb >> 24) == 0) << size << ": mask at " << x << "," << y;
          pixels.push_back(argb);
        }
      }
    }
    EXPECT_EQ(pixels, ProgramIcon(size)) << size << ": make the icons anew with dunmarrow-icons";
  }
}

}  // namespace
}  // namespace dunmarrow
