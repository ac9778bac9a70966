// The world's facts (base/world.h) as the three texts the build writes for everything
// that is not C++ (cmake/WorldFacts.cmake):
//
//   dunmarrow-facts.json   for the Python and JavaScript tests and the scripts
//   dunmarrow-facts.js     an ES module with one named export per fact, for the page and
//                          its worker
//   dunmarrow-facts.cmake  CMake variables, for the build itself
//
// The texts are made by the compiler from the header's own constants, so they cannot say
// anything else; the tests compare the files the build wrote with them (tests/facts/).
//
// The facts, by their names in the JSON file and the module (the CMake names are in
// WorldFactsCMake below):
//
//   pictures          the seven pictures in the order the viewer reads them: role, name
//                     (the file's), description (the word of the messages), size (any,
//                     squareMap, sameAsMap, atLeast or widthAtLeast; width and height for
//                     the last two)
//   pictureNames      the seven file names, in the same order
//   mapSide           {min, max}: the height maps the viewer flies
//   generatorMapSide  {min, max, default}: the maps the generator makes
//   pageMapSide       {min, max, default, choices}: the sides the page's New world offers
//   sky               {width, height}: a sky's least size, and the generator's sky
//   banner            {width, height, shownWidth}: a banner's width and least height, and
//                     the columns the view shows
//   seed              {min, max}: the generator's seeds
//
// No text holds a semicolon: the build reads them back from the compiler's object file as
// CMake strings, in which a semicolon would split the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/world.h"

namespace dunmarrow {

// A text made at compile time. A text longer than the buffer does not compile.
struct FactsText {
  static constexpr std::size_t kCapacity = 4096;
  char chars[kCapacity]{};  // always ends in at least one 0
  std::size_t size = 0;

  constexpr FactsText& operator<<(std::string_view text) {
    for (const char c : text) {
      chars[size++] = c;
      [[maybe_unused]] const char room = chars[size];  // past the buffer: not a constant expression
    }
    return *this;
  }
  constexpr FactsText& Number(std::int64_t n) {
    char digits[24]{};
    std::size_t count = 0;
    const bool negative = n < 0;
    std::uint64_t rest = negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    do {
      digits[count++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (negative) *this << "-";
    while (count > 0) *this << std::string_view(&digits[--count], 1);
    return *this;
  }
  constexpr std::string_view View() const { return {chars, size}; }
};

namespace world_facts {

inline constexpr const char* kNames[] = {"pictures",    "pictureNames", "mapSide", "generatorMapSide",
                                         "pageMapSide", "sky",          "banner",  "seed"};
inline constexpr std::size_t kCount = sizeof kNames / sizeof kNames[0];

constexpr std::string_view SizeRuleName(SizeRule rule) {
  switch (rule) {
    case SizeRule::Any:
      return "any";
    case SizeRule::SquareMap:
      return "squareMap";
    case SizeRule::SameAsMap:
      return "sameAsMap";
    case SizeRule::AtLeast:
      return "atLeast";
    case SizeRule::WidthAtLeast:
      return "widthAtLeast";
  }
  return "";
}

// `"key": n`, after a comma when it is not the first.
constexpr void Member(FactsText& t, std::string_view key, std::int64_t n, bool first = false) {
  (t << (first ? "" : ", ") << "\"" << key << "\": ").Number(n);
}

// The value of fact `index` (kNames) as JSON text, which is JavaScript text too. Nested
// lines are indented to stand under a member of the JSON file's top-level object.
constexpr void WriteValue(FactsText& t, std::size_t index) {
  switch (index) {
    case 0:  // pictures
      t << "[\n";
      for (std::size_t i = 0; i < kPictureCount; ++i) {
        const WorldPicture& p = kWorldPictures[i];
        t << "    {\"role\": \"" << p.key << "\", \"name\": \"" << p.name << "\", \"description\": \"" << p.description
          << "\", \"size\": \"" << SizeRuleName(p.size) << "\"";
        if (p.size == SizeRule::AtLeast || p.size == SizeRule::WidthAtLeast) {
          Member(t, "width", p.width);
          Member(t, "height", p.height);
        }
        t << (i + 1 < kPictureCount ? "},\n" : "}\n");
      }
      t << "  ]";
      break;
    case 1:  // pictureNames
      t << "[";
      for (std::size_t i = 0; i < kPictureCount; ++i) t << (i > 0 ? ", \"" : "\"") << kWorldPictures[i].name << "\"";
      t << "]";
      break;
    case 2:  // mapSide
      t << "{";
      Member(t, "min", kMinMapSide, true);
      Member(t, "max", kMaxMapSide);
      t << "}";
      break;
    case 3:  // generatorMapSide
      t << "{";
      Member(t, "min", kMinGeneratedMapSide, true);
      Member(t, "max", kMaxMapSide);
      Member(t, "default", kDefaultMapSide);
      t << "}";
      break;
    case 4:  // pageMapSide
      t << "{";
      Member(t, "min", kMinGeneratedMapSide, true);
      Member(t, "max", kPageMaxMapSide);
      Member(t, "default", kPageDefaultMapSide);
      t << ", \"choices\": [";
      for (std::int64_t side = kMinGeneratedMapSide; side <= kPageMaxMapSide; side *= 2) {
        if (side > kMinGeneratedMapSide) t << ", ";
        t.Number(side);
      }
      t << "]}";
      break;
    case 5:  // sky
      t << "{";
      Member(t, "width", kSkyWidth, true);
      Member(t, "height", kSkyHeight);
      t << "}";
      break;
    case 6:  // banner
      t << "{";
      Member(t, "width", kBannerWidth, true);
      Member(t, "height", kBannerHeight);
      Member(t, "shownWidth", kBannerShownWidth);
      t << "}";
      break;
    case 7:  // seed
      t << "{";
      Member(t, "min", kMinSeed, true);
      Member(t, "max", kMaxSeed);
      t << "}";
      break;
  }
}

inline constexpr std::string_view kMadeFrom = "made by the build from src/base/world.h (cmake/WorldFacts.cmake)";

}  // namespace world_facts

// dunmarrow-facts.json: one object, a member per fact.
constexpr FactsText WorldFactsJson() {
  FactsText t;
  t << "{\n";
  for (std::size_t i = 0; i < world_facts::kCount; ++i) {
    t << "  \"" << world_facts::kNames[i] << "\": ";
    world_facts::WriteValue(t, i);
    t << (i + 1 < world_facts::kCount ? ",\n" : "\n");
  }
  t << "}\n";
  return t;
}

// dunmarrow-facts.js: `export const NAME = VALUE` for each fact, VALUE as in the JSON file.
constexpr FactsText WorldFactsModule() {
  FactsText t;
  t << "// The world's facts, " << world_facts::kMadeFrom << ".\n";
  for (std::size_t i = 0; i < world_facts::kCount; ++i) {
    t << "export const " << world_facts::kNames[i] << " = ";
    world_facts::WriteValue(t, i);
    t << "\n";
  }
  return t;
}

// dunmarrow-facts.cmake: the facts the build itself takes, as variables.
constexpr FactsText WorldFactsCMake() {
  FactsText t;
  t << "# The world's facts, " << world_facts::kMadeFrom << ".\n";
  t << "set(DUNMARROW_PICTURE_NAMES";
  for (const WorldPicture& p : kWorldPictures) t << " " << p.name;
  t << ")\n";
  const auto set = [&t](std::string_view name, std::int64_t n) {
    (t << "set(DUNMARROW_" << name << " ").Number(n) << ")\n";
  };
  set("MAP_SIDE_MIN", kMinMapSide);
  set("MAP_SIDE_MAX", kMaxMapSide);
  set("GENERATOR_MAP_SIDE_MIN", kMinGeneratedMapSide);
  set("GENERATOR_MAP_SIDE_DEFAULT", kDefaultMapSide);
  set("PAGE_MAP_SIDE_MAX", kPageMaxMapSide);
  set("PAGE_MAP_SIDE_DEFAULT", kPageDefaultMapSide);
  set("SKY_WIDTH", kSkyWidth);
  set("SKY_HEIGHT", kSkyHeight);
  set("BANNER_WIDTH", kBannerWidth);
  set("BANNER_HEIGHT", kBannerHeight);
  set("SEED_MIN", kMinSeed);
  set("SEED_MAX", kMaxSeed);
  return t;
}

}  // namespace dunmarrow
