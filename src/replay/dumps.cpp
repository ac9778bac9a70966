/*
 * Turns the form's state after a pass into the bytes of its dump files and makes the names of
 * those files. BackBufferBmp and StateJson build their output in memory and touch no disk;
 * DumpName formats a pass number to the width that DumpDigits works out once from the length of
 * the run.
 */
#include "replay/dumps.h"

#include <cstdio>

#include "support/little_endian.h"
#include "render/back_buffer.h"

namespace dunmarrow::replay {

void BackBufferBmp(const frmTerrain& form, std::vector<std::uint8_t>& bmp) {
  const std::span<const Byte> pixels = BufferBytes(form);
  const auto& h = form.bmiBuffer.bmiHeader;
  bmp.clear();
  bmp.reserve(54 + pixels.size());
  bmp.push_back('B');
  bmp.push_back('M');
  // The file size counts the headers too: for 480 x 360 pixels of 3 bytes, 54 + 518,400 = 518,454.
  AppendLittle32(bmp, static_cast<std::uint32_t>(54 + pixels.size()));  // bfSize
  AppendLittle32(bmp, 0);                                               // reserved
  AppendLittle32(bmp, 54);                                              // bfOffBits
  AppendLittle32(bmp, 40);
  AppendLittle32(bmp, static_cast<std::uint32_t>(h.biWidth));
  // The height is copied with its sign, because in a BMP a positive height means that the bottom
  // row comes first, and the pixels are appended in memory order without being turned over.
  AppendLittle32(bmp, static_cast<std::uint32_t>(h.biHeight));
  AppendLittle16(bmp, 1);
  AppendLittle16(bmp, 24);
  // Six fields of 4 bytes bring the header from 30 bytes to the 54 announced above as the pixel
  // offset.
  for (int i = 0; i < 6; ++i) AppendLittle32(bmp, 0);  // no compression, sizes and colours 0
  bmp.insert(bmp.end(), pixels.begin(), pixels.end());
}

std::string StateJson(std::uint64_t pass, const frmTerrain& form, const std::array<Byte, 480>& columnTop,
                      std::span<const Rgb> lamps) {
  std::string json;
  char buf[64];
  auto add = [&](const char* text) { json += text; };
  // Bytes pass through here as well, so a Byte of 65 is written as 65 and not as the letter A.
  auto number = [&](long long v) {
    std::snprintf(buf, sizeof buf, "%lld", v);
    json += buf;
  };
  auto single = [&](Single v) {
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    json += buf;
  };
  auto flag = [&](bool v) { json += v ? "true" : "false"; };
  add("{\"pass\":");
  number(static_cast<long long>(pass));
  add(",\"lngFrame\":");
  number(form.lngFrame);
  add(",\"lngHeading\":");
  number(form.lngHeading);
  add(",\"sngSpeed\":");
  single(form.sngSpeed);
  add(",\"sngCamX\":");
  single(form.sngCamX);
  add(",\"sngCamY\":");
  single(form.sngCamY);
  add(",\"lngMapSize\":");
  number(form.lngMapSize);
  add(",\"lngFps\":");
  number(form.lngFps);
  add(",\"bytFpsHistory\":[");
  for (std::size_t i = 0; i < form.bytFpsHistory.size(); ++i) {
    if (i) add(",");
    number(form.bytFpsHistory[i]);
  }
  add("],\"blnNight\":");
  flag(form.blnNight);
  add(",\"blnSpotlight\":");
  flag(form.blnSpotlight);
  add(",\"blnWaves\":");
  flag(form.blnWaves);
  add(",\"blnHalfColumns\":");
  flag(form.blnHalfColumns);
  add(",\"bytColumnTop\":[");
  for (std::size_t i = 0; i < columnTop.size(); ++i) {
    if (i) add(",");
    number(columnTop[i]);
  }
  add("],\"lamps\":[");
  for (std::size_t i = 0; i < lamps.size(); ++i) {
    if (i) add(",");
    add("[");
    number(lamps[i].red);
    add(",");
    number(lamps[i].green);
    add(",");
    number(lamps[i].blue);
    add("]");
  }
  add("]}\n");
  return json;
}

std::vector<std::uint8_t> WindowPng(const WindowImage& window) { return WindowImagePng(window); }

std::string DumpName(const char* stem, std::uint64_t pass, const char* extension, int digits) {
  char name[96];
  // The width is a minimum: pass 42 in 6 digits gives 000042, while a pass with more digits than
  // that is written in full.
  std::snprintf(name, sizeof name, "%s-%0*llu.%s", stem, digits, static_cast<unsigned long long>(pass), extension);
  return name;
}

int DumpDigits(std::uint64_t passes) {
  int digits = 1;
  // Each division by ten that is still possible adds a digit: 12,345,678 takes seven divisions and
  // gives 8, while 42 gives 2 and is raised to 6 below.
  for (std::uint64_t p = passes; p >= 10; p /= 10) ++digits;
  return digits < 6 ? 6 : digits;
}

}  // namespace dunmarrow::replay
