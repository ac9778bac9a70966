// How outside text (a path, a name, a value the user gave) is shown in a message, the
// same in every program and on every output: the line on standard error, the fault box,
// the page.
//
//   Printable(text)  every byte that would break the line or is no UTF-8 (a control
//                    character, DEL, a byte of no valid or of an overlong sequence, a C1
//                    control) written as "\xHH", each byte of it; valid UTF-8 and
//                    printable ASCII as they are. What it gives is printable already, so
//                    that showing a message twice changes nothing.
//   Quoted(value)    a value in single quotes, cut to its first kQuotedCharacters
//                    characters with "..." after them, then Printable: 'abc', 'x\x0Ay',
//                    'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dunmarrow {

// The length of a sequence that `bytes[i]` begins in text of `size` bytes when it is a
// valid UTF-8 character that a line may show (no C1 control, no surrogate, not overlong);
// 0 otherwise. Printable ASCII is a sequence of 1.
inline std::size_t ShownCharacterLength(const unsigned char* bytes, std::size_t i, std::size_t size) {
  const unsigned char lead = bytes[i];
  if (lead < 0x80) return lead < 0x20 || lead == 0x7F ? 0 : 1;
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || i + length > size) return 0;
  std::uint32_t code = length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
  for (std::size_t k = 1; k < length; ++k) {
    if ((bytes[i + k] & 0xC0) != 0x80) return 0;
    code = code << 6 | (bytes[i + k] & 0x3Fu);
  }
  // The smallest code point a sequence of this length may carry (a smaller one is
  // overlong).
  const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  const bool valid =
      code >= smallest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && !(code >= 0x80 && code <= 0x9F);
  return valid ? length : 0;
}

inline std::string Printable(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = ShownCharacterLength(bytes, i, text.size());
    if (length == 0) {
      shown += "\\x";
      shown += kHex[bytes[i] >> 4];
      shown += kHex[bytes[i] & 0x0F];
      ++i;
      continue;
    }
    shown.append(text, i, length);
    i += length;
  }
  return shown;
}

// How many characters of a value a message quotes.
inline constexpr std::size_t kQuotedCharacters = 32;

inline std::string Quoted(const std::string& value) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
  std::size_t end = 0;  // past the last byte shown
  for (std::size_t characters = 0; end < value.size() && characters < kQuotedCharacters; ++characters) {
    const std::size_t length = ShownCharacterLength(bytes, end, value.size());
    end += length == 0 ? 1 : length;  // a byte that is no character counts as one
  }
  return "'" + Printable(value.substr(0, end)) + (end < value.size() ? "..." : "") + "'";
}

}  // namespace dunmarrow
