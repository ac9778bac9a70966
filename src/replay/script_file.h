// Reading the replay tool's --script file, before any picture is read.
//
// The script must be a regular file (a symbolic link to one will do) of at most
// kMaxScriptBytes; a folder, a FIFO or a device (/dev/zero) is refused without being read,
// and reading stops at the bound however large the file is. Its lines are then parsed
// (ParseScript, replay/replay_options.h), each of at most kMaxScriptLineBytes.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay_options.h"

namespace dunmarrow::replay {

inline constexpr std::uint64_t kMaxScriptBytes = 16ull * 1024 * 1024;

// The events of the script at `path`, or the one-line message that says what is wrong.
ScriptResult LoadScript(const std::string& path);

}  // namespace dunmarrow::replay
