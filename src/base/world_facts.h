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
// The facts, by their names in the JSON file and the module (the CMake file spells the
// numbers DUNMARROW_MAP_SIDE_MAX and so on):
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

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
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

// A fact that is a few numbers under names: {"min": 4, "max": 8192}.
struct Number {
  std::string_view name;
  std::int64_t value;
};
struct Numbers {
  std::string_view name;
  std::array<Number, 3> numbers;
  std::size_t count;
};

inline constexpr Numbers kNumbers[] = {
    {"mapSide", {{{"min", kMinMapSide}, {"max", kMaxMapSide}}}, 2},
    {"generatorMapSide", {{{"min", kMinGeneratedMapSide}, {"max", kMaxMapSide}, {"default", kDefaultMapSide}}}, 3},
    {"pageMapSide", {{{"min", kMinGeneratedMapSide}, {"max", kPageMaxMapSide}, {"default", kPageDefaultMapSide}}}, 3},
    {"sky", {{{"width", kSkyWidth}, {"height", kSkyHeight}}}, 2},
    {"banner", {{{"width", kBannerWidth}, {"height", kBannerHeight}, {"shownWidth", kBannerShownWidth}}}, 3},
    {"seed", {{{"min", kMinSeed}, {"max", kMaxSeed}}}, 2},
};
inline constexpr std::size_t kCount = 2 + std::size(kNumbers);  // the pictures, their names and the numbers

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

// `"name": n`, after a comma when it is not the first.
constexpr void Member(FactsText& t, std::string_view name, std::int64_t n, bool first = false) {
  (t << (first ? "" : ", ") << "\"" << name << "\": ").Number(n);
}

// The name of fact `index`: the pictures, their names, then kNumbers in order.
constexpr std::string_view Name(std::size_t index) {
  return index == 0 ? "pictures" : index == 1 ? "pictureNames" : kNumbers[index - 2].name;
}

// The value of fact `index` as JSON text, which is JavaScript text too. Nested lines are
// indented to stand under a member of the JSON file's top-level object.
constexpr void WriteValue(FactsText& t, std::size_t index) {
  if (index == 0) {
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
    return;
  }
  if (index == 1) {
    t << "[";
    for (std::size_t i = 0; i < kPictureCount; ++i) t << (i > 0 ? ", \"" : "\"") << kWorldPictures[i].name << "\"";
    t << "]";
    return;
  }
  const Numbers& group = kNumbers[index - 2];
  t << "{";
  for (std::size_t i = 0; i < group.count; ++i) Member(t, group.numbers[i].name, group.numbers[i].value, i == 0);
  if (group.name == "pageMapSide") {  // and every side it offers
    t << ", \"choices\": [";
    for (std::int64_t side = kMinGeneratedMapSide; side <= kPageMaxMapSide; side *= 2) {
      if (side > kMinGeneratedMapSide) t << ", ";
      t.Number(side);
    }
    t << "]";
  }
  t << "}";
}

// A name as the CMake variables spell it: "generatorMapSide" -> "GENERATOR_MAP_SIDE".
constexpr void Shouted(FactsText& t, std::string_view name) {
  for (const char c : name) {
    if (c >= 'A' && c <= 'Z') t << "_";
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    t << std::string_view(&upper, 1);
  }
}

inline constexpr std::string_view kMadeFrom = "made by the build from src/base/world.h (cmake/WorldFacts.cmake)";

}  // namespace world_facts

// dunmarrow-facts.json: one object, a member per fact.
constexpr FactsText WorldFactsJson() {
  FactsText t;
  t << "{\n";
  for (std::size_t i = 0; i < world_facts::kCount; ++i) {
    t << "  \"" << world_facts::Name(i) << "\": ";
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
    t << "export const " << world_facts::Name(i) << " = ";
    world_facts::WriteValue(t, i);
    t << "\n";
  }
  return t;
}

// dunmarrow-facts.cmake: DUNMARROW_PICTURE_NAMES, the pictures' names in their order, and
// each number as DUNMARROW_FACT_NAME (DUNMARROW_MAP_SIDE_MAX, DUNMARROW_SEED_MIN, ...).
constexpr FactsText WorldFactsCMake() {
  FactsText t;
  t << "# The world's facts, " << world_facts::kMadeFrom << ".\n";
  t << "set(DUNMARROW_PICTURE_NAMES";
  for (const WorldPicture& p : kWorldPictures) t << " " << p.name;
  t << ")\n";
  for (const world_facts::Numbers& group : world_facts::kNumbers) {
    for (std::size_t i = 0; i < group.count; ++i) {
      t << "set(DUNMARROW_";
      world_facts::Shouted(t, group.name);
      t << "_";
      world_facts::Shouted(t, group.numbers[i].name);
      (t << " ").Number(group.numbers[i].value) << ")\n";
    }
  }
  return t;
}

}  // namespace dunmarrow
