// Pictures made to hurt: headers that claim more pixels than memory holds, and files that
// are broken in the ways a decoder meets. Each is refused before anything is decoded or
// allocated for it, with one line naming the file, and the replay tool ends with status 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "assets/pictures.h"
#include "fixtures/picture_fixtures.h"
#include "platform/headless/headless_platform.h"
#include "platform/pictures/picture_decoder.h"
#include "replay/replay_run.h"
#include "shell/lifecycle.h"

namespace dunmarrow {
namespace {

using testing::WorldFolder;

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

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

const PictureRole kRoles[] = {PictureRole::Skin,   PictureRole::HeightMap, PictureRole::ColourMap, PictureRole::NightSky,
                              PictureRole::DaySky, PictureRole::Banner1,   PictureRole::Banner2};

TEST(HostilePictures, AHeaderClaiming65535By65535IsRefusedInEveryRole) {
  for (const PictureRole role : kRoles) {
    WorldFolder world(16);
    const std::string file = PictureFileName(role);
    WriteBytes(world.File(file), ClaimingJpeg(65535, 65535));
    HeadlessPlatform platform(world.Path());
    Viewer viewer(platform);
    const auto fault = Form_Load(viewer);
    ASSERT_TRUE(fault.has_value()) << file;
    EXPECT_EQ(fault->Line(), file + " (in " + world.Path() +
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
  EXPECT_EQ(err.str(), "dunmarrow-replay: cannot start: altitude.jpg (in " + world.Path() +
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
      {ClaimingJpeg(65501, 16), "picture is 65501 x 16"},                  // beyond even the decoder's own limit
      {ClaimingJpeg(16385, 8), "picture is 16385 x 8"},                    // one pixel over a side
      {ClaimingJpeg(8, 16385), "picture is 8 x 16385"},
      {ClaimingJpeg(16384, 5462), "picture is 16384 x 5462"},              // one row over 256 MiB
      {ClaimingJpeg(12000, 12000, 3, 0xC9), "picture is 12000 x 12000"},   // arithmetic coding
      {ClaimingJpeg(64, 64, 4), "neither a greyscale nor a colour JPEG (CMYK pictures are not supported)"},
      {ClaimingJpeg(0, 64), "damaged JPEG data: ..."},
      {ClaimingJpeg(64, 64, 3, 0xC0, 12), "damaged JPEG data: ..."},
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
