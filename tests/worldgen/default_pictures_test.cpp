// The seven committed pictures, as the viewer's own decoder reads them: what each must
// be for the viewer to show the world as intended.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "base/window_layout.h"
#include "picture_checks.h"

namespace dunmarrow::worldgen_test {
namespace {

double Luminance(const DecodedPicture& p, std::int32_t x, std::int32_t r) {
  return 0.114 * Channel(p, x, r, 0) + 0.587 * Channel(p, x, r, 1) + 0.299 * Channel(p, x, r, 2);
}

// Pixel (x, y) with y counted from the top, as window and sky positions are given.
std::int32_t FromTop(const DecodedPicture& p, std::int32_t y) { return p.height - 1 - y; }

struct PictureFormat {
  const char* name;
  std::int32_t width;
  std::int32_t height;
  bool greyscale;
};

// Parameters print as the picture or area they name, so test names stay short and
// the same from run to run.
void PrintTo(const PictureFormat& f, std::ostream* out) { *out << f.name; }

class PictureFormatTest : public ::testing::TestWithParam<PictureFormat> {};

TEST_P(PictureFormatTest, HasTheSizeAndKindTheViewerReads) {
  const PictureFormat& f = GetParam();
  const DecodedPicture p = LoadPicture(f.name);
  ASSERT_EQ(p.width, f.width);
  ASSERT_EQ(p.height, f.height);
  std::size_t coloured = 0;
  for (std::size_t i = 0; i < p.bgr.size(); i += 3) {
    if (p.bgr[i] != p.bgr[i + 1] || p.bgr[i] != p.bgr[i + 2]) ++coloured;
  }
  if (f.greyscale) {
    EXPECT_EQ(coloured, 0u) << "a greyscale picture decodes to three equal bytes per pixel";
  } else {
    EXPECT_GT(coloured, p.bgr.size() / 3 / 2) << "most pixels of a colour picture carry colour";
  }
}

INSTANTIATE_TEST_SUITE_P(
    DefaultWorld, PictureFormatTest,
    ::testing::Values(PictureFormat{"interface.jpg", 500, 420, false}, PictureFormat{"altitude.jpg", 512, 512, true},
                      PictureFormat{"texture.jpg", 512, 512, false}, PictureFormat{"skyn.jpg", 960, 300, false},
                      PictureFormat{"skyd.jpg", 960, 300, false}, PictureFormat{"banner1.jpg", 360, 58, false},
                      PictureFormat{"banner2.jpg", 360, 58, false}),
    [](const auto& info) {
      std::string n = info.param.name;
      return n.substr(0, n.find('.'));
    });

// Seams: the step across the wrap must look like the steps beside it (ExpectNoSeam).
struct Seam {
  const char* name;
  bool wrapsVertically;
};

void PrintTo(const Seam& s, std::ostream* out) { *out << s.name; }

class SeamTest : public ::testing::TestWithParam<Seam> {};

TEST_P(SeamTest, TheWrapIsNoStepAboveTheStepsBesideIt) {
  const DecodedPicture p = LoadPicture(GetParam().name);
  ExpectNoSeam(ColumnSteps(p), "last column to column 0");
  if (GetParam().wrapsVertically) ExpectNoSeam(RowSteps(p), "top row to bottom row");
}

INSTANTIATE_TEST_SUITE_P(DefaultWorld, SeamTest,
                         ::testing::Values(Seam{"altitude.jpg", true}, Seam{"texture.jpg", true},
                                           Seam{"skyd.jpg", false}, Seam{"skyn.jpg", false}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           return n.substr(0, n.find('.'));
                         });

TEST(DefaultHeightMap, WaterIsExactlyZeroAndLandKeepsClearOfIt) {
  const DecodedPicture p = LoadPicture("altitude.jpg");
  ASSERT_EQ(p.width, 512);
  std::size_t water = 0;
  std::size_t nearZero = 0;
  for (std::size_t i = 0; i < p.bgr.size(); i += 3) {
    if (p.bgr[i] == 0) ++water;
    // The generator keeps land at least 10 high; a decoded value of 1 to 6 can only be
    // JPEG ringing at a shore, which the viewer would take for land or miss as water.
    if (p.bgr[i] > 0 && p.bgr[i] < 7) ++nearZero;
  }
  const double share = static_cast<double>(water) / static_cast<double>(p.bgr.size() / 3);
  EXPECT_GE(share, 0.10);
  EXPECT_LE(share, 0.25);
  EXPECT_EQ(nearZero, 0u);
}

TEST(DefaultHeightMap, PeaksReachNearTheTop) {
  const DecodedPicture p = LoadPicture("altitude.jpg");
  std::size_t high = 0;
  std::uint8_t top = 0;
  for (std::size_t i = 0; i < p.bgr.size(); i += 3) {
    top = std::max(top, p.bgr[i]);
    if (p.bgr[i] >= 160) ++high;
  }
  EXPECT_GE(top, 240);
  // Mountains, not a lone spike: at least a few thousand cells stand above 160.
  EXPECT_GE(high, 2000u);
}

// The first frame: of the cells it can show water in, a good share must be water so that
// the waves are seen at once, and the line of flight must reach water within 150 cells.
TEST(DefaultHeightMap, WaterLiesAheadOfTheStart) {
  const DecodedPicture p = LoadPicture("altitude.jpg");
  ASSERT_EQ(p.width, 512);
  const WaterAhead ahead = WaterAheadOfTheStart(p);
  EXPECT_GE(ahead.share, 0.10);
  EXPECT_GE(ahead.firstOnFlightLine, 0) << "no water within 150 cells along the line of flight";
}

TEST(DefaultSkies, DaySkyIsBlueOverheadAndPaleAtTheHorizon) {
  const DecodedPicture p = LoadPicture("skyd.jpg");
  ASSERT_EQ(p.height, 300);
  auto rowMean = [&](std::int32_t y, int k) {
    double sum = 0.0;
    for (std::int32_t x = 0; x < p.width; ++x) sum += Channel(p, x, FromTop(p, y), k);
    return sum / p.width;
  };
  // Blue well above red overhead, and brighter toward the horizon row the terrain meets.
  EXPECT_GT(rowMean(5, 0) - rowMean(5, 2), 60.0);
  EXPECT_GT(rowMean(175, 2), rowMean(5, 2) + 60.0);
  // Clouds: white pixels, in the rows that stay above the terrain.
  std::size_t white = 0;
  for (std::int32_t y = 0; y < 150; ++y) {
    for (std::int32_t x = 0; x < p.width; ++x) {
      if (Channel(p, x, FromTop(p, y), 2) >= 215) ++white;
    }
  }
  EXPECT_GE(white, static_cast<std::size_t>(p.width * 150 / 50));
}

TEST(DefaultSkies, NightSkyHasItsLightsAboveTheTerrain) {
  const DecodedPicture p = LoadPicture("skyn.jpg");
  ASSERT_EQ(p.height, 300);
  std::size_t above = 0;
  std::size_t below = 0;
  double darkest = 255.0;
  for (std::int32_t y = 0; y < p.height; ++y) {
    double rowSum = 0.0;
    for (std::int32_t x = 0; x < p.width; ++x) {
      const double l = Luminance(p, x, FromTop(p, y));
      rowSum += l;
      if (l >= 110.0) (y < 180 ? above : below) += 1;
    }
    darkest = std::min(darkest, rowSum / p.width);
  }
  EXPECT_GE(above, 800u) << "stars and the moon";
  EXPECT_LE(below, above / 50) << "lights hidden behind the terrain are wasted";
  EXPECT_LE(darkest, 20.0) << "near black overhead";
}

// The skin: what lies under the viewer's own controls, at the places the viewer's layout
// gives them. Positions are window pixels, y downward from the top.
struct Area {
  std::string what;
  AreaRect rect;
};

void PrintTo(const Area& a, std::ostream* out) { *out << a.what; }

std::vector<Area> DarkAreas() {
  std::vector<Area> areas;
  for (const OptionButton& button : kOptionButtons)
    areas.push_back({std::string(button.caption) + " lamp", button.lamp});
  areas.push_back({"frame-rate graph", kMeterBox});
  areas.push_back({"top-left corner", {0, 0, 2, 2}});
  areas.push_back({"top-right corner", {kWindowWidth - 2, 0, 2, 2}});
  areas.push_back({"bottom-left corner", {0, kWindowHeight - 2, 2, 2}});
  areas.push_back({"bottom-right corner", {kWindowWidth - 2, kWindowHeight - 2, 2, 2}});
  return areas;
}

class SkinDarkAreaTest : public ::testing::TestWithParam<Area> {};

TEST_P(SkinDarkAreaTest, IsDarkUnderTheViewersOwnDrawing) {
  const DecodedPicture p = LoadPicture("interface.jpg");
  const AreaRect& a = GetParam().rect;
  int brightest = 0;
  for (std::int32_t y = a.top; y < a.Bottom(); ++y) {
    for (std::int32_t x = a.left; x < a.Right(); ++x) {
      for (int k = 0; k < 3; ++k) brightest = std::max<int>(brightest, Channel(p, x, FromTop(p, y), k));
    }
  }
  EXPECT_LE(brightest, 40) << GetParam().what;
}

std::string TestName(std::string n) {
  std::replace(n.begin(), n.end(), ' ', '_');
  std::replace(n.begin(), n.end(), '-', '_');
  return n;
}

INSTANTIATE_TEST_SUITE_P(DefaultSkin, SkinDarkAreaTest, ::testing::ValuesIn(DarkAreas()),
                         [](const auto& info) { return TestName(info.param.what); });

// Each caption is painted in its button's area, right of the lamp: bright text pixels
// there, none over the lamp, and ink at least four pixels wide per letter.
struct Caption {
  OptionButton button;
};

void PrintTo(const Caption& c, std::ostream* out) { *out << c.button.caption; }

std::vector<Caption> Captions() {
  std::vector<Caption> captions;
  for (const OptionButton& button : kOptionButtons) captions.push_back({button});
  return captions;
}

class SkinCaptionTest : public ::testing::TestWithParam<Caption> {};

TEST_P(SkinCaptionTest, IsPaintedRightOfTheLampInsideTheArea) {
  const DecodedPicture p = LoadPicture("interface.jpg");
  const OptionButton& button = GetParam().button;
  const AreaRect& a = button.area;
  std::int32_t inkLeft = 1 << 20, inkRight = -1;
  std::size_t ink = 0;
  for (std::int32_t y = a.top; y < a.Bottom(); ++y) {
    for (std::int32_t x = a.left; x < a.Right(); ++x) {
      if (Luminance(p, x, FromTop(p, y)) < 150.0) continue;
      ++ink;
      inkLeft = std::min(inkLeft, x);
      inkRight = std::max(inkRight, x);
    }
  }
  const auto minInkWidth = static_cast<std::int32_t>(4 * std::string(button.caption).size());
  EXPECT_GE(ink, 12u) << button.caption;
  EXPECT_GE(inkLeft, button.lamp.Right()) << button.caption << " starts over its lamp";
  EXPECT_GE(inkRight - inkLeft + 1, minInkWidth) << button.caption;
  EXPECT_LT(inkRight, a.Right()) << button.caption;
}

INSTANTIATE_TEST_SUITE_P(DefaultSkin, SkinCaptionTest, ::testing::ValuesIn(Captions()),
                         [](const auto& info) { return TestName(info.param.button.caption); });

// The banners are blended over the view at full weight, so each brings a dark band of
// its own; its text is bright and centred on the 359 columns the viewer shows.
class BannerTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BannerTest, CarriesBrightCentredTextOnADarkBand) {
  const DecodedPicture p = LoadPicture(GetParam());
  ASSERT_EQ(p.width, 360);
  ASSERT_EQ(p.height, 58);
  std::vector<double> all;
  std::int32_t left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
  std::size_t bright = 0;
  for (std::int32_t y = 0; y < p.height; ++y) {
    for (std::int32_t x = 0; x < 359; ++x) {
      const double l = Luminance(p, x, FromTop(p, y));
      all.push_back(l);
      if (l < 200.0) continue;
      ++bright;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2), all.end());
  EXPECT_LE(all[all.size() / 2], 60.0) << "the band is dark";
  EXPECT_GE(bright, 150u) << "the text is bright";
  EXPECT_NEAR(0.5 * (left + right), 179.0, 6.0) << "centred across the shown columns";
  EXPECT_NEAR(0.5 * (top + bottom), 28.5, 6.0) << "centred between the band's edges";
}

INSTANTIATE_TEST_SUITE_P(DefaultWorld, BannerTest, ::testing::Values("banner1.jpg", "banner2.jpg"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace dunmarrow::worldgen_test
