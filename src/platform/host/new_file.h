// Making a new file whole: never through a symbolic link, never over anything already at
// its name. Called by the replay tool for its dumps and by the viewer's backends for the
// pictures kept on F12.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace dunmarrow {

// Makes a new file at `path` holding `bytes`, every write and the close checked. Returns
// 0, or the system's error number (EEXIST when anything, a link included, is at the
// name) once a file begun is removed again.
int WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace dunmarrow
