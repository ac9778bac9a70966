// The pieces the programs' usage texts (--help) are laid out with, where a part of the
// text is made from the program's facts (the pictures' names, the sizes): words wrapped
// to the usage's width, an entry of a list of options or controls, the pictures' names
// in a sentence.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/world.h"

namespace dunmarrow {

// The usage texts' lines are at most this wide.
inline constexpr std::size_t kUsageWidth = 80;

// `text`'s words in lines of at most `width` characters, each line after the first begun
// by `indent` (counted in the width); the first begins after `taken` characters the
// caller has already written on its line. Words are split at spaces only; a word longer
// than a line stands on a line of its own. Every line ends in a newline.
inline std::string WrapWords(std::string_view text, std::size_t taken = 0, std::string_view indent = {},
                             std::size_t width = kUsageWidth) {
  std::string out;
  std::size_t column = taken;
  bool lineEmpty = true;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    if (!lineEmpty && column + 1 + word.size() > width) {
      out += '\n';
      out += indent;
      column = indent.size();
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineEmpty = false;
    at = end;
  }
  out += '\n';
  return out;
}

// One entry of a list in a usage text: "  LABEL" padded to `column` characters (or one
// space after a longer label), then `text` wrapped under itself.
inline std::string UsageEntry(std::string_view label, std::string_view text, std::size_t column) {
  std::string line = "  ";
  line += label;
  line += line.size() < column ? std::string(column - line.size(), ' ') : std::string(" ");
  return line + WrapWords(text, line.size(), std::string(column, ' '));
}

// The seven pictures' names in a sentence: "interface.jpg, altitude.jpg, ... and
// banner2.jpg", in the order the viewer reads them.
inline std::string PictureNamesInWords() {
  std::string words;
  for (std::size_t i = 0; i < kPictureCount; ++i) {
    if (i > 0) words += i + 1 < kPictureCount ? ", " : " and ";
    words += kWorldPictures[i].name;
  }
  return words;
}

}  // namespace dunmarrow
