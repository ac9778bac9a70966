#include "replay/dumps.h"

#include <cstdio>

#include "render/back_buffer.h"

namespace dunmarrow::replay {
namespace {

void Put16(std::vector<std::uint8_t>& v, std::uint32_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
void Put32BigEndian(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<std::uint8_t>(x >> shift));
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PngChunk(std::vector<std::uint8_t>& png, const char type[4], const std::vector<std::uint8_t>& body) {
  Put32BigEndian(png, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  Put32BigEndian(png, Crc32(png.data() + start, png.size() - start));
}

}  // namespace

std::vector<std::uint8_t> BackBufferBmp(const frmTerrain& form) {
  const std::span<const Byte> pixels = BufferBytes(form);
  const auto& h = form.bmiBuffer.bmiHeader;
  std::vector<std::uint8_t> bmp;
  bmp.reserve(54 + pixels.size());
  bmp.push_back('B');
  bmp.push_back('M');
  Put32(bmp, static_cast<std::uint32_t>(54 + pixels.size()));  // bfSize
  Put32(bmp, 0);                                                // reserved
  Put32(bmp, 54);                                               // bfOffBits
  Put32(bmp, 40);
  Put32(bmp, static_cast<std::uint32_t>(h.biWidth));
  Put32(bmp, static_cast<std::uint32_t>(h.biHeight));
  Put16(bmp, 1);
  Put16(bmp, 24);
  for (int i = 0; i < 6; ++i) Put32(bmp, 0);  // no compression, sizes and colours 0
  bmp.insert(bmp.end(), pixels.begin(), pixels.end());
  return bmp;
}

std::string StateJson(std::uint64_t pass, const frmTerrain& form, const std::array<Byte, 480>& columnTop,
                      std::span<const Rgb> lamps) {
  std::string json;
  char buf[64];
  auto add = [&](const char* text) { json += text; };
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

std::vector<std::uint8_t> WindowPng(const WindowImage& window) {
  const std::uint32_t w = static_cast<std::uint32_t>(window.Width());
  const std::uint32_t h = static_cast<std::uint32_t>(window.Height());
  // Filter byte 0 and RGBA pixels per row, stored in uncompressed deflate blocks.
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(h) * (1 + 4 * w));
  const std::vector<std::uint8_t>& rgb = window.Rgb24();
  for (std::uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * w + x) * 3;
      raw.insert(raw.end(), {p[0], p[1], p[2]});
      raw.push_back(window.RegionContains(static_cast<Long>(x), static_cast<Long>(y)) ? 255 : 0);
    }
  }
  std::vector<std::uint8_t> z{0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  for (std::size_t at = 0; at < raw.size() || at == 0;) {
    const std::size_t len = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + len >= raw.size();
    z.push_back(last ? 1 : 0);
    Put16(z, static_cast<std::uint32_t>(len));
    Put16(z, static_cast<std::uint32_t>(~len & 0xFFFF));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
             raw.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
    if (last) break;
  }
  Put32BigEndian(z, (b << 16) | a);

  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  Put32BigEndian(ihdr, w);
  Put32BigEndian(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  PngChunk(png, "IHDR", ihdr);
  PngChunk(png, "IDAT", z);
  PngChunk(png, "IEND", {});
  return png;
}

std::string DumpName(const char* stem, std::uint64_t pass, const char* extension, int digits) {
  char name[96];
  std::snprintf(name, sizeof name, "%s-%0*llu.%s", stem, digits, static_cast<unsigned long long>(pass), extension);
  return name;
}

int DumpDigits(std::uint64_t passes) {
  int digits = 1;
  for (std::uint64_t p = passes; p >= 10; p /= 10) ++digits;
  return digits < 6 ? 6 : digits;
}

}  // namespace dunmarrow::replay
