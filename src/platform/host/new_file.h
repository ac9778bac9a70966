// Making a new file whole: never through a symbolic link, never over anything already at
// its name. Called by the replay tool for its dumps, by the viewer's backends for the
// pictures kept on F12, and by the world generator for a world's pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

namespace dunmarrow {

// The bytes handed to the system in one write: between two pieces a writer may be told
// to stop (the replay tool's dumps, when a signal ends the run).
inline constexpr std::size_t kWritePieceBytes = 256 * 1024;

// Asked before each piece of a write and once more before the close; true abandons the
// file.
using WriteStop = std::function<bool()>;

// What WriteNewFile returns for a file abandoned by its stop check (no system error
// number is negative).
inline constexpr int kWriteStopped = -1;

// Whether the file is flushed to the disk before it is closed (a world's pictures are,
// before they are renamed into place: a crash then leaves whole files or none).
enum class WriteFlush : std::uint8_t { No, ToDisk };

// Makes a new file at `path` holding `bytes`, every write, the flush and the close
// checked, `stop` (when given) asked before each piece. Returns 0, or the system's error
// number (EEXIST when anything, a link included, is at the name) or kWriteStopped once a
// file begun is removed again.
int WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                 const WriteStop& stop = nullptr, WriteFlush flush = WriteFlush::No);

}  // namespace dunmarrow
