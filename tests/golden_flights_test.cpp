// Whole frames pinned: replay flights over the default world compared with the golden
// results kept in tests/golden/flights.txt. Beside it, tests/golden/frames/ keeps the
// expected back buffer of every golden pass as a PNG; the window image is compared by its
// decoded pixels, whatever encoder wrote the file. When a frame's hash differs, the
// test writes the expected and the actual frame as pictures next to the dumps and names
// the pass and the first pixel that differs.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "fixtures/files.h"
#include "fixtures/png_reader.h"
#include "replay/dumps.h"
#include "replay/replay_run.h"

namespace dunmarrow::replay {
namespace {

struct Flight {
  const char* name;
  const char* args;  // besides --pictures, --out and --window
  const char* script;
};

// Each flight covers other paths of the renderer: banners, turning both ways through
// several sky copies, the three lighting modes, full columns, frozen water, speeds.
const Flight kFlights[] = {
    {"start", "--passes 360 --dump 1,2,90,180,270,359,360", ""},
    {"turns", "--passes 400 --dump every:100", "1-150 hold left\n151-400 hold right up\n200-210 hold down\n"},
    {"lighting", "--passes 300 --dump 60,120,180,240,300",
     "50 click 1\n110 click 2\n170 click 3\n230 click 2\n231 click 4\n290 click 0\n"},
    {"night-full", "--passes 500 --dump 500 --pass-ms 25", "10 click 3\n20 click 1\n1-500 hold up\n"},
};

std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (std::uint8_t c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::filesystem::path GoldenFile() { return std::filesystem::path(DUNMARROW_SOURCE_DIR) / "tests/golden/flights.txt"; }
std::filesystem::path GoldenFrame(const std::string& flight, std::uint64_t pass) {
  return std::filesystem::path(DUNMARROW_SOURCE_DIR) / "tests/golden/frames" / (flight + DumpName("", pass, "png"));
}

// A picture: top-down rows of red, green, blue (a frame) or of red, green, blue, alpha (a
// window image).
using Picture = testing::PngPicture;

// A frame dump: a 54-byte header, then the back buffer as bottom-up rows of blue, green, red.
constexpr std::uint32_t kFrameWidth = 480, kFrameHeight = 360;
constexpr std::size_t kFrameDumpSize = 54 + std::size_t{kFrameWidth} * kFrameHeight * 3;

// The frame of a frame dump of kFrameDumpSize bytes.
Picture FromBmp(const std::vector<std::uint8_t>& bmp) {
  Picture p{kFrameWidth, kFrameHeight, std::vector<std::uint8_t>(std::size_t{kFrameWidth} * kFrameHeight * 3)};
  for (std::uint32_t y = 0; y < p.height; ++y) {
    const std::uint8_t* row = bmp.data() + 54 + (p.height - 1 - y) * p.width * 3;
    for (std::uint32_t x = 0; x < p.width * 3; x += 3) {
      for (int k = 0; k < 3; ++k) p.pixels[y * p.width * 3 + x + static_cast<std::uint32_t>(k)] = row[x + 2 - k];
    }
  }
  return p;
}

bool WritePng(const std::filesystem::path& path, const Picture& p) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = p.width;
  image.height = p.height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.string().c_str(), 0, p.pixels.data(), 0, nullptr) != 0;
}

// What differs between the expected frame of a pass and the frame drawn: the pictures
// written beside the dumps, and the first differing pixel in words.
std::string ExplainFrame(const std::string& flight, std::uint64_t pass, const Picture& actual,
                         const std::filesystem::path& out) {
  const std::filesystem::path actualPath = out / DumpName("actual-frame", pass, "png");
  const std::filesystem::path expectedPath = out / DumpName("expected-frame", pass, "png");
  WritePng(actualPath, actual);
  const std::optional<Picture> expected = testing::ReadPng(GoldenFrame(flight, pass), testing::PngLayout::Rgb);
  if (!expected)
    return "no expected frame " + GoldenFrame(flight, pass).string() + "; the frame drawn is " + actualPath.string();
  WritePng(expectedPath, *expected);
  if (expected->width != actual.width || expected->height != actual.height) {
    return "the expected frame " + GoldenFrame(flight, pass).string() + " is " + std::to_string(expected->width) +
           " x " + std::to_string(expected->height) + "; the frame drawn is " + actualPath.string();
  }
  for (std::uint32_t y = 0; y < actual.height; ++y) {
    for (std::uint32_t x = 0; x < actual.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * actual.width + x) * 3;
      if (std::equal(actual.pixels.begin() + static_cast<std::ptrdiff_t>(i),
                     actual.pixels.begin() + static_cast<std::ptrdiff_t>(i + 3),
                     expected->pixels.begin() + static_cast<std::ptrdiff_t>(i))) {
        continue;
      }
      char text[256];
      std::snprintf(text, sizeof text,
                    "pass %llu: first differing pixel at column %u, row %u from the top (back-buffer row %u): "
                    "expected red %u green %u blue %u, drawn %u %u %u",
                    static_cast<unsigned long long>(pass), x, y, actual.height - 1 - y, expected->pixels[i],
                    expected->pixels[i + 1], expected->pixels[i + 2], actual.pixels[i], actual.pixels[i + 1],
                    actual.pixels[i + 2]);
      return std::string(text) + "; pictures: " + expectedPath.string() + ", " + actualPath.string();
    }
  }
  return "pass " + std::to_string(pass) + ": the frame's pixels are as expected (the hash in the golden file is stale)";
}

// The lines of the golden file, by "flight pass", whether they hold all their fields or not.
std::map<std::string, std::string> ReadGolden(std::string& header) {
  std::map<std::string, std::string> lines;
  std::ifstream f(GoldenFile());
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') {
      header += line + "\n";
      continue;
    }
    const auto words = Split(line);
    if (words.size() >= 2) lines[words[0] + " " + words[1]] = line;
  }
  return lines;
}

TEST(GoldenFlights, FramesStatesAndWindowsMatchTheGoldenResults) {
  std::string header;
  const std::map<std::string, std::string> golden = ReadGolden(header);
  const bool update = std::getenv("DUNMARROW_UPDATE_GOLDEN") != nullptr;
  // A folder of this run's own, so that runs side by side keep apart; kept for a look
  // unless every check passed (an ASSERT leaves before the end).
  testing::TemporaryFolder work("golden");
  work.Keep(true);
  std::string fresh = header;
  // Each flight on one thread, then with its frames' columns shared by three: the same
  // results.
  for (const std::string threads : {"1", "3"}) {
    if (update && threads != "1") break;
    for (const Flight& flight : kFlights) {
      const std::filesystem::path out = work.path() / (flight.name + std::string("-") + threads);
      std::vector<std::string> args = Split(flight.args);
      args.insert(args.end(), {"--window", "--pictures", ".", "--out", out.string(), "--threads", threads});
      const OptionsResult options = ParseCommandLine(args);
      ASSERT_TRUE(options.options) << options.error.message;
      const ScriptResult script = ParseScript(flight.script, flight.name);
      ASSERT_TRUE(script.events) << script.error.message;
      std::ostringstream sink;
      ASSERT_EQ(RunReplay(*options.options, *script.events, ".", sink, sink), 0) << sink.str();
      for (std::uint64_t pass = 1; pass <= options.options->passes; ++pass) {
        if (!options.options->dump.Wants(pass)) continue;
        const std::string key = std::string(flight.name) + " " + std::to_string(pass);
        const std::vector<std::uint8_t> frame = testing::ReadBytes(out / DumpName("frame", pass, "bmp"));
        ASSERT_EQ(frame.size(), kFrameDumpSize)
            << key << ": the frame dump is missing or not a whole " << kFrameWidth << " x " << kFrameHeight << " frame";
        // The window image's pixels, not its file's bytes, which depend on the encoder.
        const std::optional<Picture> window =
            testing::ReadPng(out / DumpName("window", pass, "png"), testing::PngLayout::Rgba);
        ASSERT_TRUE(window) << key << ": the window image cannot be read";
        char line[160];
        std::snprintf(line, sizeof line, "%s %llu %016llx %016llx %016llx", flight.name,
                      static_cast<unsigned long long>(pass), static_cast<unsigned long long>(Fnv1a(frame)),
                      static_cast<unsigned long long>(Fnv1a(testing::ReadBytes(out / DumpName("state", pass, "json")))),
                      static_cast<unsigned long long>(Fnv1a(window->pixels)));
        fresh += std::string(line) + "\n";
        if (update) {
          ASSERT_TRUE(WritePng(GoldenFrame(flight.name, pass), FromBmp(frame)));
          continue;
        }
        const auto it = golden.find(key);
        ASSERT_NE(it, golden.end()) << "no golden result for " << key;
        const std::vector<std::string> want = Split(it->second);
        ASSERT_EQ(want.size(), 5u) << "the golden line of " << key
                                   << " is not \"flight pass frame state window\": " << it->second;
        const std::vector<std::string> got = Split(line);
        if (got[2] != want[2]) ADD_FAILURE() << key << ": " << ExplainFrame(flight.name, pass, FromBmp(frame), out);
        EXPECT_EQ(line, it->second) << "the dumps of this pass (" << threads << " threads) are kept in " << out.string()
                                    << " (frame, state, window) for a look";
      }
    }
  }
  work.Keep(HasFailure());
  if (update) {
    std::ofstream(GoldenFile()) << fresh;
    GTEST_SKIP() << "wrote " << GoldenFile().string();
  }
}

}  // namespace
}  // namespace dunmarrow::replay
