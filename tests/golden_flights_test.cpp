// Whole frames pinned: replay flights over the default world compared with the golden
// results kept in tests/golden/flights.txt.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "replay/dumps.h"
#include "replay/replay_run.h"

namespace dunmarrow::replay {
namespace {

struct Flight {
  const char* name;
  const char* args;    // besides --pictures, --out and --window
  const char* script;
};

// Each flight covers other paths of the renderer: banners, turning both ways through
// several sky copies, the three lighting modes, full columns, frozen water, speeds.
const Flight kFlights[] = {
    {"start", "--passes 360 --dump 1,2,90,180,270,359,360", ""},
    {"turns", "--passes 400 --dump every:100",
     "1-150 hold left\n151-400 hold right up\n200-210 hold down\n"},
    {"lighting", "--passes 300 --dump 60,120,180,240,300",
     "50 click 1\n110 click 2\n170 click 3\n230 click 2\n231 click 4\n290 click 0\n"},
    {"night-full", "--passes 500 --dump 500 --pass-ms 25", "10 click 3\n20 click 1\n1-500 hold up\n"},
};

std::uint64_t Fnv1a(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::filesystem::path GoldenFile() { return std::filesystem::path(DUNMARROW_SOURCE_DIR) / "tests/golden/flights.txt"; }

// The lines of the golden file, by "flight pass".
std::map<std::string, std::string> ReadGolden(std::string& header) {
  std::map<std::string, std::string> lines;
  std::ifstream f(GoldenFile());
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') {
      header += line + "\n";
      continue;
    }
    const auto words = Split(line);
    if (words.size() == 5) lines[words[0] + " " + words[1]] = line;
  }
  return lines;
}

TEST(GoldenFlights, FramesStatesAndWindowsMatchTheGoldenResults) {
  std::string header;
  const std::map<std::string, std::string> golden = ReadGolden(header);
  const bool update = std::getenv("DUNMARROW_UPDATE_GOLDEN") != nullptr;
  const std::filesystem::path work = std::filesystem::temp_directory_path() / "dunmarrow-golden";
  std::filesystem::remove_all(work);
  std::string fresh = header;
  for (const Flight& flight : kFlights) {
    const std::filesystem::path out = work / flight.name;
    std::vector<std::string> args = Split(flight.args);
    args.insert(args.end(), {"--window", "--pictures", ".", "--out", out.string()});
    const OptionsResult options = ParseCommandLine(args);
    ASSERT_TRUE(options.options) << options.error.message;
    const ScriptResult script = ParseScript(flight.script, flight.name);
    ASSERT_TRUE(script.events) << script.error.message;
    std::ostringstream sink;
    ASSERT_EQ(RunReplay(*options.options, *script.events, ".", sink, sink), 0) << sink.str();
    for (std::uint64_t pass = 1; pass <= options.options->passes; ++pass) {
      if (!options.options->dump.Wants(pass)) continue;
      char line[160];
      std::snprintf(line, sizeof line, "%s %llu %016llx %016llx %016llx", flight.name,
                    static_cast<unsigned long long>(pass),
                    static_cast<unsigned long long>(Fnv1a(Slurp(out / DumpName("frame", pass, "bmp")))),
                    static_cast<unsigned long long>(Fnv1a(Slurp(out / DumpName("state", pass, "json")))),
                    static_cast<unsigned long long>(Fnv1a(Slurp(out / DumpName("window", pass, "png")))));
      fresh += std::string(line) + "\n";
      const std::string key = std::string(flight.name) + " " + std::to_string(pass);
      const auto it = golden.find(key);
      if (update) continue;
      ASSERT_NE(it, golden.end()) << "no golden result for " << key;
      EXPECT_EQ(line, it->second) << "the dumps of this pass are kept in " << out.string()
                                  << " (frame, state, window) for a look";
    }
  }
  if (update) {
    std::ofstream(GoldenFile()) << fresh;
    GTEST_SKIP() << "wrote " << GoldenFile().string();
  }
  if (!HasFailure()) std::filesystem::remove_all(work);
}

}  // namespace
}  // namespace dunmarrow::replay
