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

#include "platform/pictures/picture_decoder.h"
#include "wine/baseline_jpeg.h"

namespace dunmarrow {
namespace {

using testing::EncodeBaselineJpeg;

// A picture of uniform 8 x 8 blocks, whose decode is exact: sample c of pixel (x, y),
// y from the top.
std::uint8_t BlockSample(int x, int y, int c) { return static_cast<std::uint8_t>((x / 8) * 53 + (y / 8) * 97 + c * 71); }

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
      for (int c = 0; c < 3; ++c) samples[(static_cast<std::size_t>(y) * width + x) * 3 + c] = static_cast<std::uint8_t>(x * 5 + y * 3 + c * 40);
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
  const std::string missing = good.Path() + ".absent";
  struct Case {
    std::string path;
    bool ok;
    const char* fault;
  };
  for (const Case& c : {Case{missing, false, "file not found"}, Case{good.Path(), true, ""}}) {
    const DecodeResult r = DecodeJpegFile(c.path);
    EXPECT_EQ(r.ok, c.ok) << c.path;
    EXPECT_EQ(r.fault, c.fault) << c.path;
  }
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
