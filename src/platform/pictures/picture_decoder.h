// Decoding a JPEG file into the picture layout the program works in.
//
// Called by the platform backends' picture loaders at start-up (the Load event), once
// per picture, and by the tests and tools. The result is always laid out like a 24-bit
// bottom-up device-independent bitmap without row padding:
//   - rows run bottom-up: the first row in memory is the picture's bottom row;
//   - each row holds 3 x width bytes, pixels left to right, bytes blue, green, red;
//   - a greyscale JPEG is expanded so that the three bytes of a pixel are equal.
// It never calls back into the program. Linux builds use libjpeg-turbo, Windows builds
// the Windows Imaging Component; both give the same layout and the same faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dunmarrow {

struct DecodedPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> bgr;  // height rows of 3 x width bytes, bottom row first

  // Byte offset of pixel (x, r), r counted from the bottom row.
  std::size_t Offset(std::int32_t x, std::int32_t r) const {
    return (static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  }
};

// What a decoder refuses before it decodes: a picture whose header claims more than
// this is no picture the viewer can use, and decoding it could exhaust memory.
inline constexpr std::int32_t kMaxPictureSide = 16384;
inline constexpr std::uint64_t kMaxDecodedBytes = 256ull * 1024 * 1024;
// A file larger than this is not read at all.
inline constexpr std::uint64_t kMaxPictureFileBytes = 256ull * 1024 * 1024;
// More scans than this are refused whatever the picture's size (each scan has a cost of
// its own, and no picture needs this many).
inline constexpr int kMaxScans = 500;

// The work of decoding a picture, as the header and the file's size tell it before
// anything is decoded, in units that cost about the same in every kind of picture:
//   sequential Huffman (baseline) pictures:  pixels x (12 + scans) + bytes x 28
//   progressive Huffman ones:                pixels x (30 + scans) + bytes x 72
//   arithmetic-coded ones (sequential or     pixels x (30 + scans) + bytes x 400
//   progressive):                              + coefficient slots x 10
// and in every kind, for its markers:        markers x 300 + metadata bytes x 3
// Every pixel is transformed and converted once (at a higher cost when the coefficients
// of a progressive picture are kept whole) and visited again by every scan; every byte
// of entropy-coded data is decoded. An arithmetic decoder takes a decision for each
// coefficient of a scan's band up to the band's end of block, at a cost that the data's
// size does not show (a decision it can predict costs next to no data), so it is charged
// for every coefficient slot its scans cover (each component's blocks, padded to whole
// units of the frame, times the coefficients of the band) as well as for its data,
// which decodes several times slower a byte than Huffman-coded data. Each marker costs
// the decoders 15 to 65 ns whatever its length (the JFIF and Adobe headers, which each
// decoder examines, the most), and the bytes of metadata segments (APPn and COM), which
// the decoders skip, are still read from the file, at about 1 ns a byte. A marker is
// charged many times its cost (no picture has more than a few thousand, and a flood of
// them at the bound starts in a fifth of a second), a metadata byte about its cost.
// With libjpeg-turbo on one core of an AMD EPYC machine a unit took 0.17 to 0.43 ns in
// every kind of picture measured, so the bound is about a second (docs/reliability.md
// gives the figures).
inline constexpr std::uint64_t kWorkPerMarker = 1000;
inline constexpr std::uint64_t kWorkPerMetadataByte = 3;
inline constexpr std::uint64_t kMaxDecodeWork = 2'500'000'000ull;

struct DecodeResult {
  bool ok = false;
  DecodedPicture picture;
  std::string fault;  // when !ok: what is wrong, in words for the user ("not a JPEG file")
  // When the header's size lies outside the limits asked for (nothing was decoded): the
  // size it claims.
  bool outsideLimits = false;
  std::int32_t claimedWidth = 0;
  std::int32_t claimedHeight = 0;
};

// What the markers of a JPEG file say before anything is decoded, walked as the JPEG
// standard lays them out:
//   - a marker is 0xFF, any number of 0xFF fill bytes, and a code other than 0 and 0xFF;
//   - TEM (0x01), RST0 to RST7 (0xD0 to 0xD7), SOI (0xD8) and EOI (0xD9) stand alone; every
//     other marker begins a segment whose two-byte length (at least 2) counts itself;
//   - after a start-of-scan segment comes entropy-coded data, in which 0xFF is followed by
//     a stuffed 0 or by a restart marker, up to the next marker.
// Bytes that are neither a marker nor entropy-coded data (where a marker must be) are
// skipped as libjpeg skips them, so that the walk sees the frame header and the scans the
// library will see, and are noted as damage.
struct MarkerReading {
  enum class Frame { None, Found, Cut, AfterScan } frame = Frame::None;
  int width = 0, height = 0, components = 0, precision = 0;
  bool sequentialHuffman = false;  // a baseline or extended sequential Huffman frame (SOF0, SOF1)
  bool arithmetic = false;         // an arithmetic-coded frame (SOF9 to SOF11, SOF13 to SOF15)
  int scans = 0;                   // start-of-scan markers
  // The coefficient slots of all scans: for each component a scan names, the frame's
  // units (rounded up) times that component's blocks in a unit, times the coefficients
  // from the scan's first to its last (a scan naming a component the frame lacks counts
  // the frame's largest unit).
  std::uint64_t coefficientSlots = 0;
  std::uint64_t metadataBytes = 0;  // the APPn and COM segments, markers included
  // The markers the decoders read one by one: every segment and standalone marker but the
  // restart markers within a scan's data.
  std::uint64_t markers = 0;
  std::uint8_t frameMarker = 0;  // SOF0 to SOF15 (0xC0 to 0xCF): the kind of coding
  int adobeTransform = -1;       // the colour transform of the last Adobe APP14 segment; -1 none
  bool endMarker = false;
  std::string damage;  // what breaks the layout above, in words; empty when nothing
  // The APP1 segments that begin "Exif": the metadata that may ask a viewer to turn the
  // picture.
  std::uint64_t exifSegments = 0;
};

MarkerReading ReadMarkers(const std::uint8_t* data, std::size_t size);

// Makes every Exif segment of the JPEG bytes a comment segment of the same length (its
// marker code 0xE1 becomes 0xFE), walking the markers as ReadMarkers does: for a decoder
// that would turn the picture by its Exif metadata.
void ExifAsComments(std::uint8_t* data, std::size_t size);

// The work of decoding (see kMaxDecodeWork) a file of `fileBytes` whose markers read so.
std::uint64_t DecodeWork(const MarkerReading& markers, std::uint64_t fileBytes);

// What both decoders refuse before handing the bytes to a library: not a JPEG, no frame or
// a broken one, a size beyond the viewer's limits or the role's `limits`, a kind of picture
// the viewer does not take, damaged markers, a missing end marker, too many scans, too much
// work. Fills `markers` and returns a fault, or nothing when the picture may be decoded.
std::optional<DecodeResult> RefuseBeforeDecoding(const std::uint8_t* data, std::size_t size,
                                                 const PictureLimits& limits, MarkerReading& markers);

// Shared by the decoders, so both refuse the same pictures with the same words.
DecodeResult DecodeFault(std::string text);

// A valid JPEG of a kind the viewer does not take, in words: "a 12-bit JPEG, a kind of
// picture the viewer does not take", or a lossless or a hierarchical one; nothing for a
// frame of 8-bit baseline, extended, progressive or arithmetic coding.
std::optional<std::string> KindNotTaken(const MarkerReading& markers);

// The words for a picture of four components, CMYK or YCCK as its Adobe segment says:
// "neither a greyscale nor a colour JPEG (YCCK pictures are not supported)".
std::string FourComponentsFault(const MarkerReading& markers);

// The words of every decoder, after "damaged JPEG data: ", when its library reads another
// size than the frame header the markers showed.
inline constexpr const char* kOtherSizeThanHeader = "the decoder reads another size than the frame header's";

// What a picture loader hands back for a picture that was not decoded.
PictureLoad RefusedPicture(const DecodeResult& refused);

// Decodes JPEG bytes held in memory. A picture whose header claims a size outside
// `limits` is refused with outsideLimits set.
DecodeResult DecodeJpegBytes(const std::uint8_t* data, std::size_t size, const PictureLimits& limits = {});

// Reads and decodes a JPEG file; a missing or unreadable file is a fault like any other,
// named for what it is (not found, not a file, permission denied, ...).
DecodeResult DecodeJpegFile(const std::string& path, const PictureLimits& limits = {});

// The same for a file of the program's own file system, read through the C library: the
// native builds' DecodeJpegFile, and in the web build the files the page wrote into the
// program's in-memory file system.
DecodeResult DecodeJpegHostFile(const std::string& path, const PictureLimits& limits = {});

}  // namespace dunmarrow
