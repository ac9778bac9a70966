// JPEG decoding in the WebAssembly builds.
//
// In a browser the picture is decoded by the browser's own JPEG decoder: its bytes go
// to createImageBitmap (no colour management, no premultiplied alpha) and the bitmap's
// pixels are read back from an OffscreenCanvas. A browser turns a picture by the
// orientation in its Exif metadata (Chromium even when told not to by the old,
// deprecated imageOrientation "none"), so the browser is given the bytes with every Exif
// segment made a comment segment of the same length: it decodes the pixels the file
// holds, as the other builds do. Under node, which has no image decoder, the programs
// built to WebAssembly (the replay tool, the checks) decode with libjpeg-turbo compiled
// to WebAssembly, the npm package @cwasm/jpeg-turbo: the library the Linux build decodes
// with, so that both builds read the same pixels from the same files.
//
// Either way the program checks the file and its markers first, with the same checks
// and the same words as the other decoders (RefuseBeforeDecoding), and hands the decoder
// only pictures it accepts; the decoder's red-green-blue-alpha rows come back top-down and are turned
// into the bottom-up blue-green-red layout of picture_decoder.h as they are copied into
// the program's memory.
//
// Files: a page may read them itself (Module.dunmarrowReadPicture: the files a user
// dropped on it); otherwise a browser fetches the path as an address relative to the
// page, and node reads it from the file system. The files a page writes into the
// program's in-memory file system, under kPageDrops (a world dropped on the window), are
// read from there as the native builds read a file (DecodeJpegHostFile).
#include <emscripten.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pictures/picture_decoder.h"

namespace dunmarrow {
namespace {

// What the JavaScript half hands over: a length (or a negative code), then the bytes
// or pixels it holds, copied into memory of the program's own. In a browser the calls
// wait for its promises (the programs for a page are built with Asyncify); under node
// they answer at once, and the programs for node are built without it, so that their
// main returns as any program's does.

// The bodies of EM_JS are JavaScript, which the formatter would take for C++.
// clang-format off
EM_JS(int, UnderNode, (), { return ENVIRONMENT_IS_NODE ? 1 : 0; });

// Reads the file: its length, with the bytes kept for TakeBytes; or -1 not found, -2 not
// a file, -3 unreadable, -4 empty, -5 larger than `limit` bytes, -6 its folder not found,
// -7 its folder not a folder.
EM_JS(int, ReadPictureFileNow, (const char* pathText, int limit), {
  const path = UTF8ToString(pathText);
  const fs = require("fs");
  let stat;
  try { stat = fs.statSync(path); } catch (e) {
    if (e.code !== "ENOENT" && e.code !== "ENOTDIR") return -3;
    const folder = require("path").dirname(path);
    if (folder === path || folder === ".") return -1;
    try { return fs.statSync(folder).isDirectory() ? -1 : -7; } catch (e2) { return -6; }
  }
  if (!stat.isFile()) return -2;
  if (stat.size === 0) return -4;
  if (stat.size > limit) return -5;
  try { Module.dunmarrowPending = new Uint8Array(fs.readFileSync(path)); } catch (e) { return -3; }
  return Module.dunmarrowPending.length;
});
EM_ASYNC_JS(int, ReadPictureFileInBrowser, (const char* pathText, int limit), {
  const path = UTF8ToString(pathText);
  const keep = (bytes) => {
    if (bytes.length === 0) return -4;
    if (bytes.length > limit) return -5;
    Module.dunmarrowPending = bytes;
    return bytes.length;
  };
  if (Module.dunmarrowReadPicture) {
    const own = await Module.dunmarrowReadPicture(path, limit);
    if (typeof own === "number") return own;
    if (own) return keep(own);
  }
  let response;
  try { response = await fetch(path); } catch (e) { return -3; }
  if (response.status === 404) return -1;
  if (!response.ok) return -3;
  if (Number(response.headers.get("Content-Length")) > limit) return -5;
  try { return keep(new Uint8Array(await response.arrayBuffer())); } catch (e) { return -3; }
});

// Decodes the JPEG bytes at data: the width, with the height and the top-down RGBA rows
// kept for TakeRowsAsBgr; or -1, with the decoder's words for the fault kept for TakeFault.
EM_JS(int, DecodeNow, (const std::uint8_t* data, int size, int* height), {
  let decoder;
  try { decoder = require("@cwasm/jpeg-turbo"); } catch (e) {
    Module.dunmarrowFault = "no JPEG decoder here (under node, the npm package @cwasm/jpeg-turbo decodes)";
    return -1;
  }
  let image;
  try { image = decoder.decode(HEAPU8.slice(data, data + size)); } catch (e) {
    Module.dunmarrowFault = "libjpeg-turbo cannot decode it";
    return -1;
  }
  Module.dunmarrowPending = image.data;
  HEAP32[height >> 2] = image.height;
  return image.width;
});
EM_ASYNC_JS(int, DecodeInBrowser, (const std::uint8_t* data, int size, int* height), {
  const bytes = HEAPU8.slice(data, data + size);
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes], {type: "image/jpeg"}),
        {colorSpaceConversion: "none", premultiplyAlpha: "none"});
  } catch (e) {
    Module.dunmarrowFault = "the browser cannot decode it";
    return -1;
  }
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext("2d", {willReadFrequently: true});
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  Module.dunmarrowPending = context.getImageData(0, 0, canvas.width, canvas.height).data;
  HEAP32[height >> 2] = canvas.height;
  return canvas.width;
});

// Copies what the last call kept to `into` and lets go of it; a null `into` only lets go.
EM_JS(void, TakeBytes, (std::uint8_t* into), {
  if (into) HEAPU8.set(Module.dunmarrowPending, into);
  Module.dunmarrowPending = null;
});

// Writes the top-down RGBA rows the last decode kept into `into` as bottom-up
// blue-green-red rows, the layout of picture_decoder.h, and lets go of them: the program's
// memory holds the picture once, in its final layout, never its RGBA rows beside it.
EM_JS(void, TakeRowsAsBgr, (std::uint8_t* into, int width, int height), {
  const rgba = Module.dunmarrowPending;
  Module.dunmarrowPending = null;
  const rowBytes = 3 * width;
  for (let r = 0; r < height; r++) {
    let from = (height - 1 - r) * 4 * width;
    let to = into + r * rowBytes;
    for (let x = 0; x < width; x++, from += 4, to += 3) {
      HEAPU8[to] = rgba[from + 2];
      HEAPU8[to + 1] = rgba[from + 1];
      HEAPU8[to + 2] = rgba[from];
    }
  }
});

EM_JS(void, TakeFault, (char* into, int capacity), {
  stringToUTF8(String(Module.dunmarrowFault), into, capacity);
  Module.dunmarrowFault = null;
});
// clang-format on

}  // namespace

DecodeResult DecodeJpegBytes(const std::uint8_t* data, std::size_t size, const PictureLimits& limits) {
  MarkerReading claims;
  if (auto refused = RefuseBeforeDecoding(data, size, limits, claims)) return std::move(*refused);
  const auto width = static_cast<std::uint64_t>(claims.width);
  const auto height = static_cast<std::uint64_t>(claims.height);

  int rows = 0;
  int columns = 0;
  if (UnderNode()) {
    columns = DecodeNow(data, static_cast<int>(size), &rows);
  } else if (claims.exifSegments == 0) {
    columns = DecodeInBrowser(data, static_cast<int>(size), &rows);
  } else {
    // The browser is given the bytes with their Exif segments made comments.
    std::vector<std::uint8_t> unturned(data, data + size);
    ExifAsComments(unturned.data(), unturned.size());
    columns = DecodeInBrowser(unturned.data(), static_cast<int>(size), &rows);
  }
  if (columns < 0) {
    char words[200];
    TakeFault(words, sizeof words);
    return DecodeFault(std::string("damaged JPEG data: ") + words);
  }
  // A decoder that turned the picture by its metadata, or read another frame size than
  // the header's, would hand back rows the checks above did not see.
  if (static_cast<std::uint64_t>(columns) != width || static_cast<std::uint64_t>(rows) != height) {
    TakeBytes(nullptr);
    return DecodeFault(std::string("damaged JPEG data: ") + kOtherSizeThanHeader);
  }
  DecodeResult result;
  result.picture.width = claims.width;
  result.picture.height = claims.height;
  result.picture.bgr.resize(static_cast<std::size_t>(3 * width * height));
  TakeRowsAsBgr(result.picture.bgr.data(), claims.width, claims.height);
  result.ok = true;
  return result;
}

DecodeResult DecodeJpegFile(const std::string& path, const PictureLimits& limits) {
  // The folder of the in-memory file system the page writes each drop into (/drops/N/).
  constexpr const char* kPageDrops = "/drops/";
  if (path.rfind(kPageDrops, 0) == 0) return DecodeJpegHostFile(path, limits);
  const int limit = static_cast<int>(kMaxPictureFileBytes);
  const int length =
      UnderNode() ? ReadPictureFileNow(path.c_str(), limit) : ReadPictureFileInBrowser(path.c_str(), limit);
  if (length < 0) {
    switch (length) {
      case -1:
        return DecodeFault("file not found");
      case -2:
        return DecodeFault("not a file");
      case -4:
        return DecodeFault("file is empty");
      case -5:
        // No picture the viewer accepts takes a file larger than its decoded size.
        return DecodeFault("file too large for a picture");
      case -6:
        return DecodeFault("folder not found");
      case -7:
        return DecodeFault("its folder is not a folder");
      default:
        return DecodeFault("file cannot be read");
    }
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  TakeBytes(bytes.data());
  return DecodeJpegBytes(bytes.data(), bytes.size(), limits);
}

}  // namespace dunmarrow
