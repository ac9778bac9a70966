// Whole numbers appended to a byte array in little-endian order, lowest byte first, as
// the file formats of the bitmaps the programs write (BMP, ICO) lay them out.
#pragma once

#include <cstdint>
#include <vector>

namespace dunmarrow {

inline void AppendLittle16(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void AppendLittle32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  AppendLittle16(bytes, value & 0xFFFF);
  AppendLittle16(bytes, value >> 16);
}

}  // namespace dunmarrow
