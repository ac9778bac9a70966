// The JPEG decoder of this build (libjpeg-turbo on Linux, the Windows Imaging Component
// on Windows) against pictures written by the baseline writer: the layout it hands
// back and the faults it reports, word for word the same on both builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/pictures/picture_decoder.h"
#include "fixtures/baseline_jpeg.h"

namespace dunmarrow {
namespace {

using testing::EncodeBaselineJpeg;

// A picture of uniform 8 x 8 blocks, whose decode is exact: sample c of pixel (x, y),
// y from the top.
std::uint8_t BlockSample(int x, int y, int c) {
  return static_cast<std::uint8_t>((x / 8) * 53 + (y / 8) * 97 + c * 71);
}

std::vector<std::uint8_t> BlockPicture(int width, int height, int components) {
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        samples[(static_cast<std::size_t>(y) * width + x) * components + c] = BlockSample(x, y, c);
      }
    }
  }
  return samples;
}

class TempFile {
 public:
  explicit TempFile(const std::vector<std::uint8_t>& bytes) {
    static std::mt19937_64 names(std::random_device{}());
    path_ = std::filesystem::temp_directory_path() / ("dunmarrow-decoder-" + std::to_string(names()) + ".jpg");
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

TEST(Decoder, GivesBottomUpBlueGreenRedRowsWithoutPadding) {
  // 13 pixels wide: 39 bytes a row, which a DIB would pad to 40; the decoder does not.
  const int width = 13, height = 11;
  const auto jpeg = EncodeBaselineJpeg(width, height, 3, BlockPicture(width, height, 3));
  const DecodeResult r = DecodeJpegBytes(jpeg.data(), jpeg.size());
  ASSERT_TRUE(r.ok) << r.fault;
  EXPECT_EQ(r.picture.width, width);
  EXPECT_EQ(r.picture.height, height);
  ASSERT_EQ(r.picture.bgr.size(), static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = r.picture.bgr.data() + r.picture.Offset(x, height - 1 - y);
      ASSERT_EQ(p[0], BlockSample(x, y, 2)) << "blue of (" << x << ", " << y << ")";
      ASSERT_EQ(p[1], BlockSample(x, y, 1)) << "green of (" << x << ", " << y << ")";
      ASSERT_EQ(p[2], BlockSample(x, y, 0)) << "red of (" << x << ", " << y << ")";
    }
  }
}

TEST(Decoder, ExpandsGreyToThreeEqualBytes) {
  const int width = 16, height = 24;
  const auto jpeg = EncodeBaselineJpeg(width, height, 1, BlockPicture(width, height, 1));
  const DecodeResult r = DecodeJpegBytes(jpeg.data(), jpeg.size());
  ASSERT_TRUE(r.ok) << r.fault;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = r.picture.bgr.data() + r.picture.Offset(x, height - 1 - y);
      const std::uint8_t grey = BlockSample(x, y, 0);
      ASSERT_TRUE(p[0] == grey && p[1] == grey && p[2] == grey)
          << "(" << x << ", " << y << "): " << int{p[0]} << " " << int{p[1]} << " " << int{p[2]} << ", wanted "
          << int{grey};
    }
  }
}

TEST(Decoder, SmoothPicturesComeBackWithinALevel) {
  const int width = 40, height = 24;
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c)
        samples[(static_cast<std::size_t>(y) * width + x) * 3 + c] = static_cast<std::uint8_t>(x * 5 + y * 3 + c * 40);
    }
  }
  const auto jpeg = EncodeBaselineJpeg(width, height, 3, samples);
  const DecodeResult r = DecodeJpegBytes(jpeg.data(), jpeg.size());
  ASSERT_TRUE(r.ok) << r.fault;
  int worst = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int decoded = r.picture.bgr[r.picture.Offset(x, height - 1 - y) + static_cast<std::size_t>(2 - c)];
        worst = std::max(worst, std::abs(decoded - samples[(static_cast<std::size_t>(y) * width + x) * 3 + c]));
      }
    }
  }
  EXPECT_LE(worst, 1);
}

TEST(Decoder, DecodesEverySamplingBaselineAllows) {
  // Four quadrants of 48 x 32 pixels, each of one colour: every block of every component
  // below lies within one quadrant (a block of a component sampled 3 or 2 times less
  // covers 24 or 16 columns), so that each quadrant's inside decodes exactly, however the
  // decoder upsamples the colour components. The unusual ones (3 x 1, 1 x 4, and the
  // first and last components sampled more than the middle one) are valid JPEG that
  // some decoders' header calls refuse.
  const int width = 96, height = 64;
  const std::uint8_t colours[4][3] = {{200, 30, 60}, {20, 180, 90}, {70, 60, 220}, {240, 230, 10}};
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height * 3);
  auto quadrant = [&](int x, int y) { return (y / 32) * 2 + x / 48; };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c)
        samples[(static_cast<std::size_t>(y) * width + x) * 3 + c] = colours[quadrant(x, y)][c];
    }
  }
  struct Case {
    const char* what;
    std::vector<std::uint8_t> sampling;
  };
  const Case cases[] = {
      {"4:4:4", {0x11, 0x11, 0x11}},
      {"4:2:2", {0x21, 0x11, 0x11}},
      {"4:2:0", {0x22, 0x11, 0x11}},
      {"3 x 1", {0x31, 0x11, 0x11}},
      {"1 x 4", {0x14, 0x11, 0x11}},
      {"2 x 2, 1 x 1, 2 x 2", {0x22, 0x11, 0x22}},
      {"1 x 1, 2 x 1, 1 x 2", {0x12, 0x21, 0x12}},
  };
  for (const Case& c : cases) {
    const auto jpeg = EncodeBaselineJpeg(width, height, 3, samples, c.sampling);
    const DecodeResult r = DecodeJpegBytes(jpeg.data(), jpeg.size());
    ASSERT_TRUE(r.ok) << c.what << ": " << r.fault;
    ASSERT_EQ(r.picture.width, width);
    ASSERT_EQ(r.picture.height, height);
    // Away from the quadrants' edges by more than a colour sample reaches.
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (x % 48 < 12 || x % 48 >= 36 || y % 32 < 8 || y % 32 >= 24) continue;
        const std::uint8_t* p = r.picture.bgr.data() + r.picture.Offset(x, height - 1 - y);
        const std::uint8_t* want = colours[quadrant(x, y)];
        ASSERT_TRUE(p[2] == want[0] && p[1] == want[1] && p[0] == want[2])
            << c.what << ", (" << x << ", " << y << "): " << int{p[2]} << " " << int{p[1]} << " " << int{p[0]};
      }
    }
  }
}

TEST(Decoder, RefusesOtherFormatsAndCmyk) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* fault;
  };
  const std::string gif = "GIF89a\x01\x00\x01\x00";
  const Case cases[] = {
      {"another format", std::vector<std::uint8_t>(gif.begin(), gif.end()), "not a JPEG file"},
      {"two bytes", {0xFF, 0xD8}, "not a JPEG file"},
      {"a CMYK picture", EncodeBaselineJpeg(16, 8, 4, BlockPicture(16, 8, 4)),
       "neither a greyscale nor a colour JPEG (CMYK pictures are not supported)"},
  };
  for (const Case& c : cases) {
    const DecodeResult r = DecodeJpegBytes(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.fault, c.fault) << c.what;
  }
}

TEST(Decoder, NamesWhatIsWrongWithTheFile) {
  const TempFile good(EncodeBaselineJpeg(8, 8, 1, BlockPicture(8, 8, 1)));
  const std::filesystem::path folder = std::filesystem::path(good.Path()).parent_path();
  struct Case {
    std::string path;
    bool ok;
    const char* fault;
  };
  std::vector<Case> cases = {{good.Path() + ".absent", false, "file not found"},
                             {good.Path() + "/inside.jpg", false, "its folder is not a folder"},
                             {good.Path() + ".absent/inside.jpg", false, "folder not found"},
                             {folder.string(), false, "not a file"},
                             {good.Path(), true, ""}};
#if !defined(_WIN32)
  // Faults that were all once reported as "file not found".
  const std::filesystem::path loop = folder / ("dunmarrow-loop-" + std::to_string(::getpid()) + ".jpg");
  std::filesystem::create_symlink(loop.filename(), loop);
  cases.push_back({loop.string(), false, "file cannot be read: too many levels of symbolic links"});
  cases.push_back({(folder / std::string(300, 'n')).string(), false, "file cannot be read: its name is too long"});
  const std::filesystem::path fifo = folder / ("dunmarrow-fifo-" + std::to_string(::getpid()) + ".jpg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({fifo.string(), false, "not a file"});  // refused at once, not waited on
  cases.push_back({"/dev/zero", false, "not a file"});
  const std::filesystem::path locked = folder / ("dunmarrow-locked-" + std::to_string(::getpid()) + ".jpg");
  std::filesystem::copy_file(good.Path(), locked);
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  if (::geteuid() != 0) cases.push_back({locked.string(), false, "file cannot be read: permission denied"});
#endif
  for (const Case& c : cases) {
    const DecodeResult r = DecodeJpegFile(c.path);
    EXPECT_EQ(r.ok, c.ok) << c.path;
    EXPECT_EQ(r.fault, c.fault) << c.path;
  }
#if !defined(_WIN32)
  std::filesystem::remove(loop);
  std::filesystem::remove(fifo);
  std::filesystem::remove(locked);
#endif
}

TEST(Decoder, ReportsDamagedDataAsDamaged) {
  // A frame header that names no colour component.
  auto jpeg = EncodeBaselineJpeg(64, 64, 3, BlockPicture(64, 64, 3));
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 9] = 0;
      break;
    }
  }
  const DecodeResult r = DecodeJpegBytes(jpeg.data(), jpeg.size());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.fault.rfind("damaged JPEG data: ", 0), 0u) << r.fault;
}

}  // namespace
}  // namespace dunmarrow
