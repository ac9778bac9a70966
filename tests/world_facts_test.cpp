// The world's facts (base/world.h): the files the build wrote for everything that is not
// C++ say what the header says, and the viewer's checks and messages follow the facts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "assets/pictures.h"
#include "base/world_facts.h"
#include "fixtures/files.h"
#include "platform/host/host_paths.h"

namespace dunmarrow {
namespace {

// A file of the build, by its path from the folder of the programs (and of this test).
std::string ReadText(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> bytes = testing::ReadBytes(std::filesystem::path(ExecutableFolder().folder) / path);
  return std::string(bytes.begin(), bytes.end());
}

// The build writes the files when it is configured (cmake/WorldFacts.cmake): the JSON
// file and the module beside the programs, the CMake file in the build's generated/
// folder. A file that is out of date, or was cut or garbled on its way
// out of the compiler, differs from the texts compiled here.
TEST(WorldFacts, TheBuildsFilesSayWhatTheHeaderSays) {
  static constexpr FactsText kJson = WorldFactsJson();
  static constexpr FactsText kModule = WorldFactsModule();
  static constexpr FactsText kCMake = WorldFactsCMake();
  EXPECT_EQ(ReadText("dunmarrow-facts.json"), kJson.View());
  EXPECT_EQ(ReadText("dunmarrow-facts.js"), kModule.View());
  EXPECT_EQ(ReadText(std::filesystem::path("..") / "generated" / "dunmarrow-facts.cmake"), kCMake.View());
}

// The viewer's checks take their sizes and their words from the facts: at each edge the
// one side passes, the other fails with the fact's number in the message.
TEST(WorldFacts, TheChecksFollowTheFacts) {
  const auto n = [](std::int64_t v) { return std::to_string(v); };
  const auto size = [&n](std::int64_t w, std::int64_t h) { return n(w) + " x " + n(h); };
  struct Case {
    PictureRole role;
    std::int32_t width, height, mapSize;
    std::string fault;  // empty when the size serves
  };
  const std::int32_t side = kMaxMapSide;
  for (const Case& c : {
           Case{PictureRole::HeightMap, side, side, 0, ""},
           Case{PictureRole::HeightMap, 2 * side, 2 * side, 0,
                "height map is " + size(2 * side, 2 * side) + "; its side may be at most " + n(side)},
           Case{PictureRole::HeightMap, kMinMapSide, kMinMapSide, 0, ""},
           Case{PictureRole::HeightMap, kMinMapSide / 2, kMinMapSide / 2, 0,
                "height map is " + size(kMinMapSide / 2, kMinMapSide / 2) +
                    "; it must be square with a power-of-two side of at least " + n(kMinMapSide)},
           Case{PictureRole::ColourMap, 64, 64, 64, ""},
           Case{PictureRole::ColourMap, 64, 32, 64,
                "colour map is 64 x 32; it must be the same size as the height map, 64 x 64"},
           Case{PictureRole::NightSky, kSkyWidth, kSkyHeight, 0, ""},
           Case{PictureRole::DaySky, kSkyWidth - 1, kSkyHeight, 0,
                "day sky is " + size(kSkyWidth - 1, kSkyHeight) + "; it must be at least " +
                    size(kSkyWidth, kSkyHeight)},
           Case{PictureRole::Banner1, kBannerWidth, kBannerHeight, 0, ""},
           Case{PictureRole::Banner2, kBannerWidth, kBannerHeight - 1, 0,
                "second banner is " + size(kBannerWidth, kBannerHeight - 1) + "; it must be " + n(kBannerWidth) +
                    " pixels wide and at least " + n(kBannerHeight) + " rows high"},
           Case{PictureRole::Skin, 1, 1, 0, ""},
       }) {
    const std::string where = PictureFileName(c.role) + " " + size(c.width, c.height);
    EXPECT_EQ(CheckPictureSize(c.role, c.width, c.height, c.mapSize).value_or(""), c.fault) << where;
    // The loader's limits let through what the check takes.
    if (c.fault.empty()) {
      EXPECT_TRUE(PictureLimitsFor(c.role, c.mapSize).Allow(c.width, c.height)) << where;
    }
  }
}

}  // namespace
}  // namespace dunmarrow
