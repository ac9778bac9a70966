// How the replay tool puts its dumps on disk: whole files or none.
//
//   - The output folder is made (when missing) and checked before the first pass: a file
//     can be made in it, or the run does not start.
//   - Each dump is written to a temporary name in the output folder (its own name followed
//     by ".partial"), every write and the close checked, and only then renamed to its own
//     name, which it replaces if a regular file has it. A file by that name is therefore
//     always whole: the last complete dump, or none.
//   - A run that is ended from outside (platform/host/stop_signals.h) abandons the file it is
//     writing between two of its pieces and removes it.
//   - Something in the way of a dump's name that is not a regular file (a symbolic link,
//     a FIFO, a folder, a device) is neither followed, nor opened, nor replaced: the
//     write fails and says so.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "platform/host/new_file.h"

namespace dunmarrow::replay {

// Makes `folder` (and its parents) when missing and checks that a file can be made in
// it. False, with `error` saying why ("... is not a folder", "... Permission denied").
bool PrepareOutputFolder(const std::filesystem::path& folder, std::string& error);

// A file is written in pieces of at most this many bytes.
inline constexpr std::size_t kDumpPieceBytes = kWritePieceBytes;

// Asked before the file is made, before each piece of it is written and once more before
// it is closed and renamed: true abandons the file.
using DumpStop = WriteStop;

enum class DumpWrite : std::uint8_t {
  Written,  // the file is there, whole
  Failed,   // `error` says why; nothing was left under either name
  Stopped,  // `stop` said so; nothing was left under either name
};

// Writes `bytes` as the file `name` in `folder`, whole or not at all. Failed, with `error`
// saying why ("cannot write out/frame-000002.bmp: No space left on device").
DumpWrite WriteDumpFile(const std::filesystem::path& folder, const std::string& name,
                        std::span<const std::uint8_t> bytes, std::string& error, const DumpStop& stop = nullptr);

}  // namespace dunmarrow::replay
