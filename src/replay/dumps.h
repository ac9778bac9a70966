// What the replay tool writes for a dumped pass: the back buffer as a BMP, the state as
// JSON, and the whole window as a PNG.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/software/window_image.h"
#include "shell/viewer.h"

namespace dunmarrow::replay {

// A 24-bit bottom-up BMP: 14-byte file header, 40-byte info header, the pixel array at
// offset 54, byte for byte the back buffer's memory. 518,454 bytes for the 480 x 360 view.
// Into `bmp`, whose memory is kept when it is large enough.
void BackBufferBmp(const frmTerrain& form, std::vector<std::uint8_t>& bmp);

// The state record after RenderFrame, as one JSON object. Singles with 9 significant
// digits, which identify a single-precision value exactly.
std::string StateJson(std::uint64_t pass, const frmTerrain& form, const std::array<Byte, 480>& columnTop,
                      std::span<const Rgb> lamps);

// The window as an 8-bit RGBA PNG (WindowImagePng, the viewer's kept pictures); pixels outside the window's region
// have alpha 0. Empty if the encoder fails.
std::vector<std::uint8_t> WindowPng(const WindowImage& window);

// "frame-000042.bmp" and the like: the pass in `digits` digits, with leading zeros.
std::string DumpName(const char* stem, std::uint64_t pass, const char* extension, int digits = 6);

// The digits of a run's dump names: 6, or as many as the run's last pass needs (7 from
// 1,000,000 passes on, 10 for 1,000,000,000), so that the names of one run always sort in
// the order of their passes, and a run of fewer than 1,000,000 passes keeps 6-digit names.
int DumpDigits(std::uint64_t passes);

}  // namespace dunmarrow::replay
