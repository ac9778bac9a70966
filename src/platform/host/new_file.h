// Making a new file whole: never through a symbolic link, never over anything already at
// its name. Called by the replay tool for its dumps, by the viewer's backends for the
// pictures kept on F12, and by the world generator for a world's pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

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

// What is at a name where a file is to be made and that is not a regular file, in the
// words of every refusal ("cannot write DIR/altitude.jpg: a FIFO is in the way"): "a
// symbolic link", "a folder", "a FIFO", "a device", "a socket", or "something that is not
// a regular file". `there` is the name's own status (symlink_status).
std::string WhatIsInTheWay(const std::filesystem::file_status& there);

// What keeps `folder` from being a folder that files can be made in, when it or the first
// of its parents that exists is there but is no folder (nor a symbolic link to one): "a
// file is in the way", "a symbolic link that leads nowhere is in the way", or what
// WhatIsInTheWay names; with " (PATH)" after it when it is a parent that is in the way.
// Nothing when the folder is one, or can be made.
std::optional<std::string> WhatIsInTheWayOfFolder(const std::filesystem::path& folder);

}  // namespace dunmarrow
