// Compiled, never linked or run, by cmake/WorldFacts.cmake with the build's own compiler:
// the object file it makes holds the world's facts as three texts, each behind a mark of
// its own, which the build reads back and writes out as dunmarrow-facts.json,
// dunmarrow-facts.js and dunmarrow-facts.cmake (base/world_facts.h).
#include <string_view>

#include "base/world_facts.h"

namespace {

// `mark` followed by `text`, so that the build finds the text among the object's bytes;
// a 0 before the mark ends whatever printable bytes the object holds before it.
constexpr dunmarrow::FactsText Marked(std::string_view mark, const dunmarrow::FactsText& text) {
  dunmarrow::FactsText marked;
  marked << std::string_view("\0", 1) << mark << text.View();
  return marked;
}

constexpr bool HasNoSemicolon(const dunmarrow::FactsText& text) {
  return text.View().find(';') == std::string_view::npos;
}

static_assert(HasNoSemicolon(dunmarrow::WorldFactsJson()) && HasNoSemicolon(dunmarrow::WorldFactsModule()) &&
              HasNoSemicolon(dunmarrow::WorldFactsCMake()));

}  // namespace

extern constexpr dunmarrow::FactsText kDunmarrowFactsJson =
    Marked("@dunmarrow-facts.json@", dunmarrow::WorldFactsJson());
extern constexpr dunmarrow::FactsText kDunmarrowFactsModule =
    Marked("@dunmarrow-facts.js@", dunmarrow::WorldFactsModule());
extern constexpr dunmarrow::FactsText kDunmarrowFactsCMake =
    Marked("@dunmarrow-facts.cmake@", dunmarrow::WorldFactsCMake());
