// PNG files with node's zlib (the WebAssembly builds, which run under node): the rows are
// gathered unfiltered, deflated by zlib at its stored level like the Linux build's, and
// framed as PNG chunks, each with its CRC-32. Another zlib lays out the stored blocks its
// own way, so the bytes differ from the Linux build's files; the pixels they decode to are
// the same.
#include <emscripten.h>

#include "platform/pictures/png_file.h"

namespace dunmarrow {
namespace {

// The bodies of EM_JS are JavaScript, which the formatter would take for C++.
// clang-format off
// Encodes `height` rows of 4 * width bytes at `rgba` (each row after a filter byte of 0);
// the PNG's length, with its bytes kept for TakePng; 0 when node cannot.
EM_JS(int, EncodeWithNode, (const std::uint8_t* rgba, int width, int height), {
  let zlib;
  try { zlib = require("zlib"); } catch (e) { return 0; }
  // zlib.crc32 came in node 20; Debian 12's node is 18, so the table is ours.
  if (!Module.dunmarrowCrcTable) {
    Module.dunmarrowCrcTable = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = (c & 1) ? (0xedb88320 ^ (c >>> 1)) : (c >>> 1);
      Module.dunmarrowCrcTable[n] = c >>> 0;
    }
  }
  const crc32 = (bytes) => {
    const table = Module.dunmarrowCrcTable;
    let c = 0xffffffff;
    for (let i = 0; i < bytes.length; ++i) c = table[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const rowBytes = 4 * width;
  const raw = Buffer.alloc((rowBytes + 1) * height);
  for (let y = 0; y < height; ++y) {
    raw.set(HEAPU8.subarray(rgba + y * rowBytes, rgba + (y + 1) * rowBytes), y * (rowBytes + 1) + 1);
  }
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, "latin1");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);  // 8 bits, RGBA, deflate, no filter, no interlace
  Module.dunmarrowPng = Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                                       chunk("IHDR", header), chunk("IDAT", zlib.deflateSync(raw, {level: 0})),
                                       chunk("IEND", Buffer.alloc(0))]);
  return Module.dunmarrowPng.length;
});

EM_JS(void, TakePng, (std::uint8_t* into), {
  HEAPU8.set(Module.dunmarrowPng, into);
  Module.dunmarrowPng = null;
});
// clang-format on

}  // namespace

std::vector<std::uint8_t> EncodeRgbaPng(std::uint32_t width, std::uint32_t height, const RgbaRows& rows) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) rows(y, rgba.data() + static_cast<std::size_t>(y) * width * 4);
  const int length = EncodeWithNode(rgba.data(), static_cast<int>(width), static_cast<int>(height));
  if (length <= 0) return {};
  std::vector<std::uint8_t> png(static_cast<std::size_t>(length));
  TakePng(png.data());
  return png;
}

}  // namespace dunmarrow
