// The icon's files, made from the program's own drawing (support/program_icon.h):
//
//   - PNG files of the desktop's icon theme (hicolor), one per size;
//   - the Windows icon file, holding 16, 24, 32 and 48 pixel images as 32-bit bitmaps
//     with their transparency masks, and the 256 pixel image as a PNG;
//   - the web page's icons (its app manifest's): the tile at 192 and 512 pixels, and the
//     whole-square icon for launchers that cut their own shape, at 512.
#pragma once

#include <cstdint>
#include <vector>

namespace dunmarrow::icons {

// The sizes of the icon theme's PNG files, and of the Windows icon's images.
inline constexpr int kThemeSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
inline constexpr int kWindowsSizes[] = {16, 24, 32, 48, 256};
inline constexpr int kWebSizes[] = {192, 512};
inline constexpr int kWebMaskableSize = 512;

// The icon at `size` as an 8-bit RGBA PNG (straight alpha); `maskable`: the whole-square
// icon (support/program_icon.h, MaskableProgramIcon).
std::vector<std::uint8_t> IconPng(int size, bool maskable = false);

// The Windows icon file (.ico) with the images of kWindowsSizes.
std::vector<std::uint8_t> IconIco();

}  // namespace dunmarrow::icons
