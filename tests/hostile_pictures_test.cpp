// Pictures made to hurt: headers that claim more pixels than memory holds, and files that
// are broken in the ways a decoder meets. Each is refused before anything is decoded or
// allocated for it, with one line naming the file, and the replay tool ends with status 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "assets/pictures.h"
#include "fixtures/picture_fixtures.h"
#include "platform/headless/headless_platform.h"
#include "platform/pictures/picture_decoder.h"
#include "replay/replay_run.h"
#include "shell/lifecycle.h"
#include "fixtures/baseline_jpeg.h"

namespace dunmarrow {
namespace {

using testing::ReadBytes;
using testing::RgbPicture;
using testing::WorldFolder;
using testing::WriteBytes;
using testing::WriteJpeg;

// A JPEG that is all header: start of image, a frame header (SOF0, or the marker given)
// claiming width x height, a start of scan, two bytes of data and the end of image.
std::vector<std::uint8_t> ClaimingJpeg(int width, int height, int components = 3, std::uint8_t frameMarker = 0xC0,
                                       int precision = 8) {
  auto byte = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
  std::vector<std::uint8_t> b = {0xFF, 0xD8, 0xFF, frameMarker};
  const int frameLength = 8 + 3 * components;
  b.insert(b.end(), {byte(frameLength >> 8), byte(frameLength), byte(precision), byte(height >> 8), byte(height),
                     byte(width >> 8), byte(width), byte(components)});
  for (int c = 1; c <= components; ++c) b.insert(b.end(), {byte(c), 0x11, 0x00});
  const int scanLength = 6 + 2 * components;
  b.insert(b.end(), {0xFF, 0xDA, byte(scanLength >> 8), byte(scanLength), byte(components)});
  for (int c = 1; c <= components; ++c) b.insert(b.end(), {byte(c), 0x00});
  b.insert(b.end(), {0x00, 0x3F, 0x00, 0x12, 0x34, 0xFF, 0xD9});
  return b;
}

// A progressive greyscale JPEG of `scans` scans, all header and next to no data: a frame
// header (SOF2) claiming width x height, then each scan's header and two data bytes.
// `inFirstScan` goes into the first scan's data.
std::vector<std::uint8_t> ManyScans(int width, int height, int scans,
                                    const std::vector<std::uint8_t>& inFirstScan = {}) {
  auto byte = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
  std::vector<std::uint8_t> b = {
      0xFF,        0xD8, 0xFF, 0xC2, 0x00, 0x0B, 0x08, byte(height >> 8), byte(height), byte(width >> 8),
      byte(width), 0x01, 0x01, 0x11, 0x00};
  for (int s = 0; s < scans; ++s) {
    b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x12, 0x34});
    if (s == 0) b.insert(b.end(), inFirstScan.begin(), inFirstScan.end());
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// A frame header of `frameMarker` claiming width x height in three components sampled
// 1x1, then a scan for each of `script` (the components it names, its first and last
// coefficient) with two data bytes, `bulk` bytes of data in the last one, and the end of
// image. The scans of the successive-approximation picture of 44 scans that took 4 s to
// decode arithmetic-coded, as cjpeg's script writes them:
//   0,1,2: 0 0 0 10;  0,1,2: 0 0 k+1 k; (k = 9 ... 0)
//   for each component c: c: 1 63 0 10;  c: 1 63 k+1 k; (k = 9 ... 0)
struct ScanOf {
  std::vector<int> components;
  int first, last;
};
std::vector<ScanOf> SuccessiveApproximation44() {
  std::vector<ScanOf> script(11, ScanOf{{1, 2, 3}, 0, 0});
  for (int c = 1; c <= 3; ++c) script.insert(script.end(), 11, ScanOf{{c}, 1, 63});
  return script;
}
std::vector<std::uint8_t> Scripted(std::uint8_t frameMarker, int width, int height, const std::vector<ScanOf>& script,
                                   std::size_t bulk) {
  auto byte = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
  std::vector<std::uint8_t> b = {0xFF, 0xD8, 0xFF, frameMarker, 0x00, 17, 0x08, byte(height >> 8), byte(height),
                                 byte(width >> 8), byte(width), 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0};
  for (const ScanOf& scan : script) {
    const int n = static_cast<int>(scan.components.size());
    b.insert(b.end(), {0xFF, 0xDA, 0x00, byte(6 + 2 * n), byte(n)});
    for (int c : scan.components) b.insert(b.end(), {byte(c), 0x00});
    b.insert(b.end(), {byte(scan.first), byte(scan.last), 0x00, 0x12, 0x34});
  }
  b.insert(b.end(), bulk, 0x55);
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// The bytes with `inserted` put in at `at`.
std::vector<std::uint8_t> Inserted(std::vector<std::uint8_t> bytes, std::size_t at,
                                   const std::vector<std::uint8_t>& inserted) {
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
  return bytes;
}

// An Adobe APP14 segment with colour transform `transform` (0: RGB or CMYK, 1: YCbCr,
// 2: YCCK).
std::vector<std::uint8_t> AdobeSegment(std::uint8_t transform) {
  return {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0x00, 0x00, 0x00, 0x00, transform};
}

// Where the first marker `code` begins (its 0xFF).
std::size_t MarkerAt(const std::vector<std::uint8_t>& bytes, std::uint8_t code) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == code) return i;
  }
  return bytes.size();
}

const PictureRole kRoles[] = {PictureRole::Skin,     PictureRole::HeightMap, PictureRole::ColourMap,
                              PictureRole::NightSky, PictureRole::DaySky,    PictureRole::Banner1,
                              PictureRole::Banner2};

TEST(HostilePictures, AHeaderClaiming65535By65535IsRefusedInEveryRole) {
  for (const PictureRole role : kRoles) {
    WorldFolder world(16);
    const std::string file = PictureFileName(role);
    WriteBytes(world.File(file), ClaimingJpeg(65535, 65535));
    HeadlessPlatform platform(world.Path());
    Viewer viewer(platform);
    const auto fault = Form_Load(viewer);
    ASSERT_TRUE(fault.has_value()) << file;
    EXPECT_EQ(fault->Line(),
              file + " (in " + world.Path() +
                  "): picture is 65535 x 65535, larger than the viewer accepts (16384 on a side, 256 MiB decoded)");
  }
}

TEST(HostilePictures, TheReplayToolSaysWhyInOneLineAndEndsWithStatus1) {
  WorldFolder world(16);
  WriteBytes(world.File("altitude.jpg"), ClaimingJpeg(65535, 65535));
  replay::Options options;
  options.passes = 10;
  options.dump.none = true;
  std::ostringstream out, err;
  EXPECT_EQ(replay::RunReplay(options, {}, world.Path(), out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "dunmarrow-replay: cannot start: altitude.jpg (in " + world.Path() +
                "): picture is 65535 x 65535, larger than the viewer accepts (16384 on a side, 256 MiB decoded)\n");
}

TEST(HostilePictures, TheDecoderRefusesFromTheHeaderAlone) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* fault;  // the whole fault, or its start when it ends in "..."
  };
  const std::string tooLarge = ", larger than the viewer accepts (16384 on a side, 256 MiB decoded)";
  const Case cases[] = {
      {ClaimingJpeg(65535, 65535, 1, 0xC2), "picture is 65535 x 65535"},  // progressive greyscale
      {ClaimingJpeg(65501, 16), "picture is 65501 x 16"},                 // beyond even the decoder's own limit
      {ClaimingJpeg(16385, 8), "picture is 16385 x 8"},                   // one pixel over a side
      {ClaimingJpeg(8, 16385), "picture is 8 x 16385"},
      {ClaimingJpeg(16384, 5462), "picture is 16384 x 5462"},             // one row over 256 MiB
      {ClaimingJpeg(12000, 12000, 3, 0xC9), "picture is 12000 x 12000"},  // arithmetic coding
      {ClaimingJpeg(64, 64, 4), "neither a greyscale nor a colour JPEG (CMYK pictures are not supported)"},
      {Inserted(ClaimingJpeg(64, 64, 4), 2, AdobeSegment(0)),
       "neither a greyscale nor a colour JPEG (CMYK pictures are not supported)"},
      {Inserted(ClaimingJpeg(64, 64, 4), 2, AdobeSegment(2)),
       "neither a greyscale nor a colour JPEG (YCCK pictures are not supported)"},
      {Inserted(Inserted(ClaimingJpeg(64, 64, 4), 2, AdobeSegment(0)), 2, AdobeSegment(2)),
       "neither a greyscale nor a colour JPEG (CMYK pictures are not supported)"},  // the last one counts
      {ClaimingJpeg(0, 64), "damaged JPEG data: ..."},
      // Valid JPEGs of kinds the viewer does not take, told as what they are.
      {ClaimingJpeg(64, 64, 3, 0xC0, 12), "a 12-bit JPEG, a kind of picture the viewer does not take"},
      {ClaimingJpeg(64, 64, 3, 0xC1, 12), "a 12-bit JPEG, a kind of picture the viewer does not take"},
      {ClaimingJpeg(64, 64, 1, 0xC2, 12), "a 12-bit JPEG, a kind of picture the viewer does not take"},
      {ClaimingJpeg(64, 64, 3, 0xC9, 12), "a 12-bit JPEG, a kind of picture the viewer does not take"},
      {ClaimingJpeg(64, 64, 3, 0xC3, 8), "a lossless JPEG, a kind of picture the viewer does not take"},
      {ClaimingJpeg(64, 64, 1, 0xC3, 16), "a lossless JPEG, a kind of picture the viewer does not take"},
      {ClaimingJpeg(64, 64, 3, 0xCB, 12), "a lossless JPEG, a kind of picture the viewer does not take"},
      {ClaimingJpeg(64, 64, 3, 0xC5, 8), "a hierarchical JPEG, a kind of picture the viewer does not take"},
      {ClaimingJpeg(64, 64, 3, 0xC1, 16), "damaged JPEG data: 16-bit samples are not supported"},
      {ClaimingJpeg(64, 64), "damaged JPEG data: ..."},  // no quantisation tables
      {{0xFF, 0xD8, 0xFF}, "picture has no pixels"},
      {{0xFF, 0xD8, 0xFF, 0xD9}, "picture has no pixels"},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF}, "picture has no pixels"},  // a segment running past the end
      {{0xFF, 0xD8, 0xFF, 0xC0, 0x00}, "damaged JPEG data: ..."},
      {{0x89, 'P', 'N', 'G'}, "not a JPEG file"},
  };
  for (const Case& c : cases) {
    const DecodeResult r = DecodeJpegBytes(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.picture.bgr.empty()) << "nothing was allocated for " << c.fault;
    EXPECT_EQ(r.fault.find('\n'), std::string::npos) << r.fault;
    std::string want = c.fault;
    if (want.rfind("picture is ", 0) == 0) want += tooLarge;
    if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0) {
      want.resize(want.size() - 3);
      EXPECT_EQ(r.fault.substr(0, want.size()), want) << r.fault;
      EXPECT_GT(r.fault.size(), want.size()) << "the decoder's reason follows";
    } else {
      EXPECT_EQ(r.fault, want);
    }
  }
}

TEST(HostilePictures, TheMarkersAreWalkedAsTheStandardLaysThemOut) {
  // A good picture, then the same with markers a walk must read right: standalone ones
  // (TEM, a restart marker, fill bytes), segments whose length is below 2, bytes out of
  // place, a second start of image. A walk that takes TEM for a marker with a length skips
  // the next 0x1234 bytes of scans and counts too few; one that stops at a short segment
  // or a stray byte lets the library read a header the checks never saw.
  const std::vector<std::uint8_t> good =
      testing::EncodeBaselineJpeg(16, 16, 3, std::vector<std::uint8_t>(16 * 16 * 3, 90));
  const std::size_t tables = MarkerAt(good, 0xDB);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* fault;  // empty: the picture decodes
  };
  const Case cases[] = {
      {"the picture as written", good, ""},
      {"TEM, RST3 and fill bytes between segments", Inserted(good, tables, {0xFF, 0x01, 0xFF, 0xD3, 0xFF, 0xFF}), ""},
      {"an APP5 segment of length 0", Inserted(good, 2, {0xFF, 0xE5, 0x00, 0x00}),
       "damaged JPEG data: a marker segment shorter than its own length field"},
      {"an APP5 segment of length 1", Inserted(good, 2, {0xFF, 0xE5, 0x00, 0x01}),
       "damaged JPEG data: a marker segment shorter than its own length field"},
      {"a stray byte before the tables", Inserted(good, tables, {0x00}),
       "damaged JPEG data: bytes out of place between two markers"},
      {"a stuffed zero where a marker belongs", Inserted(good, tables, {0xFF, 0x00}),
       "damaged JPEG data: bytes out of place between two markers"},
      {"a second start of image", Inserted(good, tables, {0xFF, 0xD8}),
       "damaged JPEG data: a second start-of-image marker"},
      {"a stray byte before a frame header claiming 65535 x 65535",
       Inserted(ClaimingJpeg(65535, 65535), 2, {0xFF, 0x01, 0x42}),
       "picture is 65535 x 65535, larger than the viewer accepts (16384 on a side, 256 MiB decoded)"},
      {"568 scans, TEM in the first one's data", ManyScans(64, 64, 568, {0xFF, 0x01, 0x12, 0x34}),
       "picture has 568 scans, more than the viewer accepts (500)"},
      {"568 scans, a restart marker in the first one's data", ManyScans(64, 64, 568, {0xFF, 0xD0, 0xFF, 0xFF}),
       "picture has 568 scans, more than the viewer accepts (500)"},
  };
  for (const Case& c : cases) {
    const DecodeResult r = DecodeJpegBytes(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(r.ok, c.fault[0] == '\0') << c.what << ": " << r.fault;
    EXPECT_EQ(r.fault, c.fault) << c.what;
  }
}

TEST(HostilePictures, TooMuchWorkToDecodeIsRefusedFromTheHeader) {
  // Valid headers within every size limit, whose decoding would take seconds: the pixels
  // times the scans (three such pictures of 379 scans once took 19 s to start), or the
  // picture data.
  std::vector<std::uint8_t> bulky = ManyScans(4096, 4096, 1);
  bulky.insert(bulky.end() - 2, 40u << 20, 0x55);  // 40 MiB of data in its one scan
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* fault;
  };
  const Case cases[] = {
      {"16384 x 5461 in 379 scans", ManyScans(16384, 5461, 379),
       "picture is 16384 x 5461 in 379 scans of 4565 bytes, more work to decode than the viewer accepts (about a second)"},
      {"8192 x 8192 in 30 scans", ManyScans(8192, 8192, 30),
       "picture is 8192 x 8192 in 30 scans of 377 bytes, more work to decode than the viewer accepts (about a second)"},
      {"4096 x 4096 with 40 MiB of progressive data", bulky,
       "picture is 4096 x 4096 in 1 scan of 41943069 bytes, more work to decode than the viewer accepts (about a "
       "second)"},
      // Arithmetic-coded data costs several times what Huffman-coded data does, and its
      // decisions for every coefficient of a band more than the data shows.
      {"8192 x 2760 arithmetic-coded in 44 scans of successive approximation",
       Scripted(0xCA, 8192, 2760, SuccessiveApproximation44(), 11'350'000),
       "picture is 8192 x 2760 in 44 scans of 11350595 bytes, more work to decode than the viewer accepts (about a "
       "second)"},
      {"4096 x 4096 sequential arithmetic-coded, 13 MB", Scripted(0xC9, 4096, 4096, {{{1, 2, 3}, 0, 63}}, 13'000'000),
       "picture is 4096 x 4096 in 1 scan of 13000039 bytes, more work to decode than the viewer accepts (about a "
       "second)"},
  };
  for (const Case& c : cases) {
    const DecodeResult r = DecodeJpegBytes(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_TRUE(r.picture.bgr.empty()) << c.what;
    EXPECT_EQ(r.fault, c.fault) << c.what;
  }
}

TEST(HostilePictures, WorkWithinTheBoundIsNotRefusedForIt) {
  // The same sizes and data Huffman-coded are within the bound: the decoder gets them (and
  // finds their made-up data damaged). A small picture carrying 100 MB of colour profile
  // in APP2 segments, which every decoder skips, decodes.
  const std::vector<std::uint8_t> huffman = Scripted(0xC2, 8192, 2760, SuccessiveApproximation44(), 11'350'000);
  const DecodeResult r = DecodeJpegBytes(huffman.data(), huffman.size());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.fault.rfind("damaged JPEG data: ", 0), 0u) << r.fault;

  const std::vector<std::uint8_t> good =
      testing::EncodeBaselineJpeg(16, 16, 3, std::vector<std::uint8_t>(16 * 16 * 3, 90));
  std::vector<std::uint8_t> profile;
  for (int segment = 0; segment < 1600; ++segment) {
    profile.insert(profile.end(), {0xFF, 0xE2, 0xFF, 0xFF});
    profile.insert(profile.end(), 0xFFFD, 0x20);
  }
  const std::vector<std::uint8_t> profiled = Inserted(good, 2, profile);
  ASSERT_GT(profiled.size(), 100'000'000u);
  const DecodeResult p = DecodeJpegBytes(profiled.data(), profiled.size());
  EXPECT_TRUE(p.ok) << p.fault;
  EXPECT_EQ(p.picture.width, 16);
}

TEST(HostilePictures, EveryMarkerIsChargedAsWorkWhateverItsKind) {
  // A small good picture with a flood of markers after its start of image: segments that
  // every decoder skips or examines, and standalone markers. Each costs the decoders a
  // fixed time whatever its length (67 million empty comments, within every size limit,
  // once kept the start busy for 1.4 s); a flood of more than about 2.5 million is
  // refused from the markers, with words that name them.
  const std::vector<std::uint8_t> good =
      testing::EncodeBaselineJpeg(16, 16, 3, std::vector<std::uint8_t>(16 * 16 * 3, 90));
  struct Flood {
    const char* what;
    std::vector<std::uint8_t> marker;
  };
  const Flood floods[] = {
      {"empty comments", {0xFF, 0xFE, 0x00, 0x02}},
      {"JFIF headers", {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}},
      {"Adobe headers", AdobeSegment(0)},
      {"Exif headers", {0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0}},
      {"restart intervals", {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x00}},
      {"TEM markers", {0xFF, 0x01}},
  };
  constexpr std::size_t kRefused = 2'600'000;
  for (const Flood& flood : floods) {
    std::vector<std::uint8_t> flooded(good.begin(), good.begin() + 2);
    flooded.reserve(good.size() + kRefused * flood.marker.size());
    for (std::size_t k = 0; k < kRefused; ++k) flooded.insert(flooded.end(), flood.marker.begin(), flood.marker.end());
    flooded.insert(flooded.end(), good.begin() + 2, good.end());
    const MarkerReading markers = ReadMarkers(flooded.data(), flooded.size());
    const DecodeResult r = DecodeJpegBytes(flooded.data(), flooded.size());
    EXPECT_FALSE(r.ok) << flood.what;
    EXPECT_EQ(r.fault, "picture is 16 x 16 with " + std::to_string(markers.markers) + " markers in " +
                           std::to_string(flooded.size()) +
                           " bytes, more work to decode than the viewer accepts (about a second)")
        << flood.what;
    EXPECT_GT(markers.markers, kRefused) << flood.what;
  }
  // A picture with as many markers as any picture has, and more, decodes.
  std::vector<std::uint8_t> comments;
  for (int k = 0; k < 100'000; ++k) comments.insert(comments.end(), {0xFF, 0xFE, 0x00, 0x03, 'x'});
  const std::vector<std::uint8_t> commented = Inserted(good, 2, comments);
  const DecodeResult c = DecodeJpegBytes(commented.data(), commented.size());
  EXPECT_TRUE(c.ok) << c.fault;
}

TEST(HostilePictures, ExifSegmentsAreCountedAndMadeCommentsWithoutAListOfThem) {
  // Two Exif segments, an APP1 segment of other metadata, and bytes "Exif" in a comment:
  // the browser's decoder is handed the picture with the Exif segments alone made
  // comments, the rest as it was.
  const std::vector<std::uint8_t> good =
      testing::EncodeBaselineJpeg(16, 16, 3, std::vector<std::uint8_t>(16 * 16 * 3, 90));
  const std::vector<std::uint8_t> exif = {0xFF, 0xE1, 0x00, 0x0A, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M'};
  const std::vector<std::uint8_t> xmp = {0xFF, 0xE1, 0x00, 0x06, 'h', 't', 't', 'p'};
  const std::vector<std::uint8_t> comment = {0xFF, 0xFE, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0};
  std::vector<std::uint8_t> bytes = Inserted(Inserted(Inserted(Inserted(good, 2, exif), 2, xmp), 2, comment), 2, exif);
  const MarkerReading before = ReadMarkers(bytes.data(), bytes.size());
  EXPECT_EQ(before.exifSegments, 2u);
  std::vector<std::uint8_t> expected = bytes;
  const std::size_t first = 2, second = 2 + exif.size() + comment.size() + xmp.size();
  ASSERT_EQ(expected[first + 1], 0xE1);
  ASSERT_EQ(expected[second + 1], 0xE1);
  expected[first + 1] = expected[second + 1] = 0xFE;
  ExifAsComments(bytes.data(), bytes.size());
  EXPECT_EQ(bytes, expected);
  const MarkerReading after = ReadMarkers(bytes.data(), bytes.size());
  EXPECT_EQ(after.exifSegments, 0u);
  EXPECT_EQ(after.markers, before.markers);
  EXPECT_EQ(after.metadataBytes, before.metadataBytes);
  EXPECT_TRUE(DecodeJpegBytes(bytes.data(), bytes.size()).ok);
}

#if !defined(_WIN32)
TEST(HostilePictures, TheArithmeticCodedPictureOf44ScansIsRefusedFromItsHeaders) {
  // The picture itself, as cjpeg writes it: one random 8 x 8 block tiled over 8192 x 2720,
  // arithmetic-coded at quality 100 in 44 scans of successive approximation. It takes 4 s
  // to decode, and a bound that charged it as a Huffman-coded picture let it through.
  testing::TemporaryFolder folder("arithmetic");
  const std::filesystem::path tiles = folder.path() / "tiles.ppm", script = folder.path() / "scans.txt";
  const std::filesystem::path jpeg = folder.path() / "skyd.jpg";
  {
    std::uint8_t block[8][24];
    std::uint32_t seed = 12345;
    for (auto& row : block) {
      for (auto& v : row) v = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    }
    std::vector<std::uint8_t> ppm;
    const std::string header = "P6\n8192 2720\n255\n";
    ppm.assign(header.begin(), header.end());
    for (int y = 0; y < 2720; ++y) {
      for (int x = 0; x < 8192 / 8; ++x) ppm.insert(ppm.end(), block[y % 8], block[y % 8] + 24);
    }
    testing::WriteBytes(tiles, ppm);
    std::string scans = "0,1,2: 0 0 0 10;\n";
    for (int k = 9; k >= 0; --k) scans += "0,1,2: 0 0 " + std::to_string(k + 1) + " " + std::to_string(k) + ";\n";
    for (int c = 0; c < 3; ++c) {
      scans += std::to_string(c) + ": 1 63 0 10;\n";
      for (int k = 9; k >= 0; --k) {
        scans += std::to_string(c) + ": 1 63 " + std::to_string(k + 1) + " " + std::to_string(k) + ";\n";
      }
    }
    testing::WriteBytes(script, std::vector<std::uint8_t>(scans.begin(), scans.end()));
  }
  const std::string command = "cjpeg -arithmetic -quality 100 -sample 1x1 -scans '" + script.string() + "' -outfile '" +
                              jpeg.string() + "' '" + tiles.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command << " (cjpeg is in Debian's libjpeg-turbo-progs)";
  const std::vector<std::uint8_t> bytes = testing::ReadBytes(jpeg);
  ASSERT_GT(bytes.size(), 10'000'000u);
  const DecodeResult r = DecodeJpegBytes(bytes.data(), bytes.size());
  EXPECT_EQ(r.fault, "picture is 8192 x 2720 in 44 scans of " + std::to_string(bytes.size()) +
                         " bytes, more work to decode than the viewer accepts (about a second)");
}
#endif

TEST(HostilePictures, EachRoleRefusesASizeItCannotUse) {
  // Each size is written as a whole picture, or as a header alone with no picture data
  // to decode, or both. A header alone is refused before decoding: had the loader decoded
  // it, it would have said it is damaged. Either way the fault is the same one line.
  enum Written { kWhole = 1, kHeader = 2, kBoth = kWhole | kHeader };
  struct Case {
    const char* file;
    int width, height;
    Written written;  // a header alone only where the size lies outside all the role allows
    const char* fault;
  };
  const Case cases[] = {
      {"altitude.jpg", 24, 16, kWhole,
       "height map is 24 x 16; it must be square with a power-of-two side of at least 4"},
      {"altitude.jpg", 24, 24, kWhole,
       "height map is 24 x 24; it must be square with a power-of-two side of at least 4"},
      {"altitude.jpg", 2, 2, kBoth, "height map is 2 x 2; it must be square with a power-of-two side of at least 4"},
      {"altitude.jpg", 9000, 9000, kHeader,
       "height map is 9000 x 9000; it must be square with a power-of-two side of at least 4"},
      {"altitude.jpg", 16384, 2048, kHeader,
       "height map is 16384 x 2048; it must be square with a power-of-two side of at least 4"},
      {"texture.jpg", 32, 32, kBoth, "colour map is 32 x 32; it must be the same size as the height map, 16 x 16"},
      {"texture.jpg", 1024, 1024, kHeader,
       "colour map is 1024 x 1024; it must be the same size as the height map, 16 x 16"},
      {"skyn.jpg", 959, 300, kBoth, "night sky is 959 x 300; it must be at least 960 x 300"},
      {"skyd.jpg", 960, 299, kBoth, "day sky is 960 x 299; it must be at least 960 x 300"},
      {"skyd.jpg", 16384, 299, kHeader, "day sky is 16384 x 299; it must be at least 960 x 300"},
      {"banner1.jpg", 364, 58, kBoth, "first banner is 364 x 58; it must be 360 pixels wide and at least 58 rows high"},
      {"banner2.jpg", 360, 57, kBoth,
       "second banner is 360 x 57; it must be 360 pixels wide and at least 58 rows high"},
  };
  for (const Case& c : cases) {
    for (const Written way : {kWhole, kHeader}) {
      if (!(c.written & way)) continue;
      const char* how = way == kWhole ? "whole picture" : "header alone";
      WorldFolder world(16);
      if (way == kWhole) {
        WriteJpeg(world.File(c.file), RgbPicture(c.width, c.height, 50, 50, 50));
      } else {
        WriteBytes(world.File(c.file), ClaimingJpeg(c.width, c.height));
      }
      HeadlessPlatform platform(world.Path());
      Viewer viewer(platform);
      const auto fault = Form_Load(viewer);
      ASSERT_TRUE(fault.has_value()) << c.file << ", " << how;
      EXPECT_EQ(fault->Line(), std::string(c.file) + " (in " + world.Path() + "): " + c.fault) << how;
    }
  }
}

TEST(HostilePictures, FilesThatAreNoPictureAreRefusedWithoutReadingThem) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    const char* fault;
  };
  const Case cases[] = {
    {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, "not a file"},
    {"an empty file", [](const std::filesystem::path& p) { WriteBytes(p, {}); }, "file is empty"},
    // 300 MiB that start like a JPEG (sparse, so nothing is written): read whole, it alone
    // would take more memory than any picture the viewer accepts.
    {"a huge file",
     [](const std::filesystem::path& p) {
       WriteBytes(p, ClaimingJpeg(64, 64));
       std::filesystem::resize_file(p, 300ull << 20);
     },
     "file too large for a picture"},
#if !defined(_WIN32)
    {"a symbolic link to itself",
     [](const std::filesystem::path& p) { std::filesystem::create_symlink(p.filename(), p); },
     "file cannot be read: too many levels of symbolic links"},
    {"a dangling symbolic link",
     [](const std::filesystem::path& p) { std::filesystem::create_symlink("nowhere.jpg", p); }, "file not found"},
    {"a FIFO", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); }, "not a file"},
    {"a device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }, "not a file"},
    {"a socket", [](const std::filesystem::path& p) { testing::MakeSocket(p); }, "not a file"},
#endif
  };
  for (const Case& c : cases) {
    WorldFolder world(16);
    std::filesystem::remove(world.File("skyd.jpg"));
    c.make(world.File("skyd.jpg"));
    HeadlessPlatform platform(world.Path());
    Viewer viewer(platform);
    const auto fault = Form_Load(viewer);
    ASSERT_TRUE(fault.has_value()) << c.what;
    EXPECT_EQ(fault->Line(), "skyd.jpg (in " + world.Path() + "): " + c.fault) << c.what;
  }
}

TEST(HostilePictures, AFolderThatIsMissingOrNoFolderIsNamedSo) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    const char* fault;
  };
  const Case cases[] = {
    {"a folder that does not exist", [](const std::filesystem::path&) {}, "folder not found"},
    {"a file", [](const std::filesystem::path& p) { WriteBytes(p, ClaimingJpeg(64, 64)); },
     "its folder is not a folder"},
#if !defined(_WIN32)
    {"a FIFO", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); }, "its folder is not a folder"},
#endif
  };
  for (const Case& c : cases) {
    testing::TemporaryFolder parent("folders");
    const std::filesystem::path folder = parent.path() / "world";
    c.make(folder);
    HeadlessPlatform platform(folder.string());
    Viewer viewer(platform);
    const auto fault = Form_Load(viewer);
    ASSERT_TRUE(fault.has_value()) << c.what;
    EXPECT_EQ(fault->Line(), "interface.jpg (in " + folder.string() + "): " + c.fault) << c.what;
  }
}

TEST(HostilePictures, ABrokenCopyOfAGoodPictureIsRefusedWithOneLine) {
  // Every cut of a good picture, and the picture with its bytes overwritten here and there,
  // either loads or is refused with one line that names the file; nothing in between.
  WorldFolder world(16);
  const std::vector<std::uint8_t> good = ReadBytes(world.File("texture.jpg"));
  ASSERT_GT(good.size(), 200u);
  struct Broken {
    std::vector<std::uint8_t> bytes;
    bool cut;
  };
  std::vector<Broken> broken;
  for (std::size_t cut = 0; cut < good.size(); cut += 7) broken.push_back({{good.begin(), good.begin() + cut}, true});
  for (std::size_t at = 2; at < good.size(); at += 11) {
    std::vector<std::uint8_t> b = good;
    b[at] ^= 0xA5;
    broken.push_back({std::move(b), false});
  }
  for (const Broken& b : broken) {
    WriteBytes(world.File("texture.jpg"), b.bytes);
    HeadlessPlatform platform(world.Path());
    Viewer viewer(platform);
    const auto fault = Form_Load(viewer);
    if (!fault) {
      EXPECT_FALSE(b.cut) << "a picture cut after " << b.bytes.size() << " bytes is never taken for whole";
      EXPECT_EQ(viewer.form.bytColour.size(), 3u * 16 * 16 + 1);
      continue;
    }
    const std::string line = fault->Line();
    EXPECT_EQ(line.rfind("texture.jpg (in " + world.Path() + "): ", 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace dunmarrow
