// The generator itself: same seed, same bytes; the committed pictures are what it makes
// with the default seed; the height map's water survives JPEG exactly, for any seed;
// and its command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "banners.h"
#include "fixtures/files.h"
#include "height_field.h"
#include "jpeg_writer.h"
#include "picture_checks.h"
#include "text.h"
#include "world.h"

namespace dunmarrow::worldgen_test {
namespace {

using testing::ReadBytes;
using testing::TemporaryFolder;
using worldgen::CommandLine;
using worldgen::World;

const worldgen::Fonts& TestFonts() {
  static const worldgen::Fonts fonts = worldgen::FindFonts();
  return fonts;
}

// The default world and one other, each made once for all the tests that read it.
constexpr std::uint32_t kOtherSeed = 20240601u;

const World& DefaultWorld() {
  static const World world = worldgen::GenerateWorld(worldgen::kDefaultSeed, TestFonts());
  return world;
}

const World& OtherWorld() {
  static const World world = worldgen::GenerateWorld(kOtherSeed, TestFonts());
  return world;
}

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(TestFonts().regular.empty() || TestFonts().bold.empty())
        << "DejaVu Sans and DejaVu Sans Bold must be installed (Debian: fonts-dejavu-core)";
  }
};

TEST_F(GeneratorTest, SameSeedWritesTheSameBytes) {
  TemporaryFolder first("worldgen-first"), second("worldgen-second");
  std::string fault;
  const World& a = OtherWorld();
  ASSERT_TRUE(a.ok) << a.fault;
  ASSERT_TRUE(worldgen::WritePictures(a, first.path().string(), fault)) << fault;
  const World b = worldgen::GenerateWorld(kOtherSeed, TestFonts());
  ASSERT_TRUE(b.ok) << b.fault;
  ASSERT_TRUE(worldgen::WritePictures(b, second.path().string(), fault)) << fault;
  for (const WorldPicture& picture : kWorldPictures) {
    const std::string name = picture.name;
    const std::vector<std::uint8_t> x = ReadBytes(first.path() / name);
    ASSERT_FALSE(x.empty()) << name;
    EXPECT_EQ(x, ReadBytes(second.path() / name)) << name;
  }
}

TEST_F(GeneratorTest, AnotherSeedMakesAnotherWorld) {
  const World& standard = DefaultWorld();
  const World& other = OtherWorld();
  ASSERT_TRUE(standard.ok) << standard.fault;
  ASSERT_TRUE(other.ok) << other.fault;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < other.field.height.size(); ++i) {
    differing += other.field.height[i] != standard.field.height[i];
  }
  EXPECT_GT(differing, other.field.height.size() / 2);
  // The maps and skies change with the seed.
  for (std::size_t i = 1; i <= 4; ++i) {
    EXPECT_NE(other.pictures[i].jpeg, standard.pictures[i].jpeg) << other.pictures[i].name;
  }
}

// Decided pixel for pixel after decoding, not byte for byte: the pixels are what the
// viewer sees, and a libjpeg-turbo release that writes its headers differently must
// not count as a different world.
TEST_F(GeneratorTest, CommittedPicturesAreTheDefaultSeedsPixelForPixel) {
  const World& world = DefaultWorld();
  ASSERT_TRUE(world.ok) << world.fault;
  ASSERT_EQ(world.pictures.size(), kWorldPictures.size());
  for (std::size_t i = 0; i < world.pictures.size(); ++i) {
    const char* const name = kWorldPictures[i].name;
    ASSERT_EQ(world.pictures[i].name, name);
    const DecodedPicture committed = LoadPicture(name);
    const DecodedPicture fresh = DecodeBytes(world.pictures[i].jpeg);
    ASSERT_EQ(committed.width, fresh.width) << name;
    ASSERT_EQ(committed.height, fresh.height) << name;
    std::size_t first = committed.bgr.size();
    for (std::size_t k = 0; k < committed.bgr.size() && first == committed.bgr.size(); ++k) {
      if (committed.bgr[k] != fresh.bgr[k]) first = k;
    }
    EXPECT_EQ(first, committed.bgr.size())
        << name << " differs from a fresh default world first at pixel " << first / 3 % committed.width << ", row "
        << first / 3 / committed.width << " from the bottom: regenerate the pictures with "
        << "dunmarrow-worldgen --out pictures";
  }
}

// For several seeds: the decoded height map is 0 exactly where the generator put water,
// the water's share stays within 10 to 25 percent, and the line of flight from the start
// meets water within 150 cells.
class HeightMapSeedTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(HeightMapSeedTest, WaterSurvivesEncodingExactly) {
  const worldgen::HeightField built = worldgen::BuildHeightField(GetParam());
  worldgen::HeightField field = built;
  const worldgen::Encoded jpeg = worldgen::EncodeHeightMap(field, GetParam());
  ASSERT_TRUE(jpeg.ok) << jpeg.fault;
  const DecodedPicture p = DecodeBytes(jpeg.bytes);
  ASSERT_EQ(p.width, field.side);
  ASSERT_EQ(p.height, field.side);
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < field.height.size(); ++i) {
    const bool water = field.height[i] == 0;
    const bool decodedWater = p.bgr[3 * i] == 0;
    if (water != decodedWater) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0u);
  // Encoding may settle a stubborn block to all water or all land; the shore moves by a
  // cell or two there, never more than in a few blocks.
  std::size_t moved = 0;
  for (std::size_t i = 0; i < field.height.size(); ++i) moved += (built.height[i] == 0) != (field.height[i] == 0);
  EXPECT_LE(moved, 64u);
  EXPECT_GE(field.WaterShare(), 0.10);
  EXPECT_LE(field.WaterShare(), 0.25);

  int firstWater = -1;
  for (int step = 0; step <= 150 && firstWater < 0; ++step) {
    if (field.IsWater(
            static_cast<std::int32_t>(std::nearbyint(worldgen::StartX(field.side) - static_cast<float>(step))),
            static_cast<std::int32_t>(worldgen::StartY(field.side)))) {
      firstWater = step;
    }
  }
  EXPECT_GE(firstWater, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, HeightMapSeedTest, ::testing::Values(0u, 7u, 4294967295u));

// Worlds of other sizes keep the default world's properties: the pictures are of the
// size asked for, the map wraps without a seam, its water comes back from JPEG as
// exactly 0 where the field has it and nowhere else, and water lies ahead of the start.
class WorldSizeTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(WorldSizeTest, KeepsTheDefaultWorldsProperties) {
  ASSERT_FALSE(TestFonts().regular.empty() || TestFonts().bold.empty());
  const std::int32_t side = GetParam();
  const World world = worldgen::GenerateWorld(7, TestFonts(), side);
  ASSERT_TRUE(world.ok) << world.fault;
  ASSERT_EQ(world.field.side, side);
  const DecodedPicture heights = DecodeBytes(world.pictures[1].jpeg);
  const DecodedPicture colours = DecodeBytes(world.pictures[2].jpeg);
  for (const DecodedPicture* p : {&heights, &colours}) {
    ASSERT_EQ(p->width, side);
    ASSERT_EQ(p->height, side);
  }
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < world.field.height.size(); ++i) {
    mismatches += (world.field.height[i] == 0) != (heights.bgr[3 * i] == 0);
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GE(world.field.WaterShare(), 0.10);
  EXPECT_LE(world.field.WaterShare(), 0.25);
  const WaterAhead ahead = WaterAheadOfTheStart(heights);
  EXPECT_GT(ahead.share, 0.0) << "no water in the first frame";
  EXPECT_GE(ahead.firstOnFlightLine, 0) << "no water within 150 cells along the line of flight";
  for (const DecodedPicture* p : {&heights, &colours}) {
    ExpectNoSeam(ColumnSteps(*p), "last column to column 0");
    ExpectNoSeam(RowSteps(*p), "top row to bottom row");
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, WorldSizeTest, ::testing::Values(64, 1024));

// The making of a world is told as it goes: from near 0 to exactly 1, never back, often
// enough for a progress bar (a hundred reports and more), and the world made while it is
// told is the same bytes as one made without.
TEST_F(GeneratorTest, ProgressRisesToOneAndChangesNoByte) {
  std::vector<double> told;
  const World world =
      worldgen::GenerateWorld(kOtherSeed, TestFonts(), kDefaultMapSide, [&](double done) { told.push_back(done); });
  ASSERT_TRUE(world.ok) << world.fault;
  ASSERT_GE(told.size(), 100u);
  EXPECT_LT(told.front(), 0.1);
  EXPECT_EQ(told.back(), 1.0);
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << "the progress never goes back";
  const World& plain = OtherWorld();
  ASSERT_EQ(world.pictures.size(), plain.pictures.size());
  for (std::size_t i = 0; i < world.pictures.size(); ++i) {
    EXPECT_EQ(world.pictures[i].jpeg, plain.pictures[i].jpeg) << world.pictures[i].name;
  }
  EXPECT_TRUE(worldgen::ParseCommandLine({"--progress"}).progress);
  EXPECT_FALSE(worldgen::ParseCommandLine({}).progress);
}

// A title is fitted to its banner in one pass over it: Width is Measure's width, and
// FitWithTail keeps the start that dropping one character at a time from the end and
// measuring the rest with the ellipsis again finds (which took 35 s for a name of 5,000
// characters).
TEST_F(GeneratorTest, ATitleIsFittedInOnePassAsDroppingCharactersOneByOneWouldFitIt) {
  std::string fault;
  const std::unique_ptr<worldgen::Font> bold = worldgen::Font::Open(TestFonts().bold, fault);
  ASSERT_TRUE(bold) << fault;
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string texts[] = {
      "",
      "Dunmarrow Demo",
      "AVAWAY To Tj LT Yo. P.A.V. Wavy Lake",  // kerned pairs
      "\xC3\x85lesund og Sunnm\xC3\xB8rsalpane i M\xC3\xB8re og Romsdal fylke, Noreg, ved havet",
      "\xE4\xB8\xAD\xE6\x96\x87\xE5\x90\x8D\xE5\xAD\x97 and glyphs the font lacks \xE4\xB8\xAD\xE6\x96\x87 x",
      std::string(90, 'i'),
      std::string(40, 'W'),
  };
  for (const float room : {120.0f, 303.0f}) {
    for (const std::int32_t size : {14, 21, 28}) {
      const worldgen::TextStyle style{size, 0.5f};
      for (const std::string& text : texts) {
        EXPECT_EQ(bold->Width(text, style), bold->Measure(text, style).width) << text << " at " << size;
        std::string kept = text;
        while (!kept.empty() && static_cast<float>(bold->Measure(kept + ellipsis, style).width) > room) {
          while (!kept.empty() && (static_cast<unsigned char>(kept.back()) & 0xC0u) == 0x80u) kept.pop_back();
          if (!kept.empty()) kept.pop_back();
        }
        EXPECT_EQ(bold->FitWithTail(text, ellipsis, style, room), kept + ellipsis) << text << " at " << size;
      }
    }
  }
  // A name of 5,000 characters is cut as one of 200 is: to the start that fits.
  std::string name;
  while (name.size() < 5000) name += "Dunmarrow Heights ";
  const auto pixels = [&](const std::string& title) {
    return worldgen::PaintTitleBanner(*bold, 7, title).ToRgb(0.6f, 7);
  };
  EXPECT_EQ(pixels(name), pixels(name.substr(0, 200)));
}

struct Arguments {
  std::vector<std::string> words;
  bool ok;
  std::uint32_t seed;
  std::string out;
};

void PrintTo(const Arguments& a, std::ostream* out) {
  if (a.words.empty()) *out << "no arguments";
  for (std::size_t i = 0; i < a.words.size(); ++i) *out << (i ? " " : "") << '[' << a.words[i] << ']';
}

class CommandLineTest : public ::testing::TestWithParam<Arguments> {};

TEST_P(CommandLineTest, ParsesOrRefuses) {
  const Arguments& a = GetParam();
  const CommandLine line = worldgen::ParseCommandLine(a.words);
  EXPECT_EQ(line.ok, a.ok) << line.fault;
  if (a.ok) {
    EXPECT_EQ(line.seed, a.seed);
    EXPECT_EQ(line.outDirectory, a.out);
  } else {
    EXPECT_FALSE(line.fault.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(Arguments{{}, true, worldgen::kDefaultSeed, "."},
                      Arguments{{"--seed", "42", "--out", "world"}, true, 42u, "world"},
                      Arguments{{"--out", "a", "--seed", std::to_string(kMaxSeed)}, true, kMaxSeed, "a"},
                      Arguments{{"--seed", std::to_string(kMinSeed)}, true, kMinSeed, "."},
                      Arguments{{"--seed", std::to_string(kMaxSeed + 1ull)}, false, 0u, ""},
                      Arguments{{"--seed", "-1"}, false, 0u, ""}, Arguments{{"--seed", "12abc"}, false, 0u, ""},
                      Arguments{{"--seed", ""}, false, 0u, ""}, Arguments{{"--seed"}, false, 0u, ""},
                      Arguments{{"--out"}, false, 0u, ""}, Arguments{{"--colour", "red"}, false, 0u, ""},
                      Arguments{{"world"}, false, 0u, ""},
                      Arguments{{"--seed", "3", "--help"}, true, worldgen::kDefaultSeed, "."},
                      Arguments{{"--size", "1024", "--out", "w", "--size", "64"}, false, 0u, ""},
                      Arguments{{"--out", "--seed", "3"}, false, 0u, ""}, Arguments{{"--progress=1"}, false, 0u, ""},
                      Arguments{{"--out", "-w"}, true, worldgen::kDefaultSeed, "-w"},
                      Arguments{{"--out=--seed", "--seed=3"}, true, 3u, "--seed"},
                      Arguments{{"--size", std::to_string(kMaxMapSide)}, true, worldgen::kDefaultSeed, "."},
                      Arguments{{"--size", std::to_string(kMinGeneratedMapSide)}, true, worldgen::kDefaultSeed, "."},
                      Arguments{{"--size", std::to_string(kMinGeneratedMapSide / 2)}, false, 0u, ""},
                      Arguments{{"--size", "1000"}, false, 0u, ""},
                      Arguments{{"--size", std::to_string(2 * kMaxMapSide)}, false, 0u, ""},
                      Arguments{{"--out", ""}, false, 0u, ""}));

TEST(WorldgenCommandLine, TakesTheSizeAndAnswersHelpAndVersion) {
  EXPECT_EQ(worldgen::ParseCommandLine({"--size", "1024"}).side, 1024);
  EXPECT_EQ(worldgen::ParseCommandLine({}).side, kDefaultMapSide);
  EXPECT_TRUE(worldgen::ParseCommandLine({"--help"}).help);
  EXPECT_TRUE(worldgen::ParseCommandLine({"--version"}).version);
  EXPECT_EQ(worldgen::ParseCommandLine({"--size", "96"}).fault, "--size takes a power of two from " +
                                                                    std::to_string(kMinGeneratedMapSide) + " to " +
                                                                    std::to_string(kMaxMapSide) + ", not '96'");
}

TEST(WorldgenCommandLine, IsStrict) {
  // A repeated option, an option where its value belongs, a value given to a flag: each
  // refused in words, where CLI11 alone would take the last, make a folder named --seed,
  // or read "yes" as true. Values are quoted cut short and escaped.
  struct Case {
    std::vector<std::string> words;
    std::string fault;
  };
  const Case cases[] = {
      {{"--seed", "1", "--seed", "2"}, "--seed is given more than once"},
      {{"--seed=1", "--seed", "2"}, "--seed is given more than once"},
      {{"--font", "a.ttf", "--bold-font", "b.ttf", "--font", "c.ttf"}, "--font is given more than once"},
      {{"--out", "--seed", "2"}, "--out needs a value"},
      {{"--out", "-h"}, "--out needs a value"},
      {{"--size"}, "--size needs a value"},
      {{"--progress=yes"}, "--progress takes no value, not 'yes'"},
      {{"--progress="}, "--progress takes no value, not ''"},
      {{"--seed", std::string(100, '7')},
       "--seed takes a whole number from 0 to 4294967295, not '" + std::string(32, '7') + "...'"},
      {{"--seed", "1\n2"}, "--seed takes a whole number from 0 to 4294967295, not '1\\x0A2'"},
      {{"--seed", "caf\xC3\xA9"}, "--seed takes a whole number from 0 to 4294967295, not 'caf\xC3\xA9'"},
      {{"--" + std::string(40, 'z')}, "unknown option '--" + std::string(30, 'z') + "...'"},
  };
  for (const Case& c : cases) {
    const CommandLine line = worldgen::ParseCommandLine(c.words);
    EXPECT_FALSE(line.ok) << c.fault;
    EXPECT_EQ(line.fault, c.fault);
  }
  EXPECT_TRUE(worldgen::ParseCommandLine({"--help", "--help"}).help);
}

}  // namespace
}  // namespace dunmarrow::worldgen_test
