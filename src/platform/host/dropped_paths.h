// A path dropped on a window, looked up on the host's disk: a folder and the regular
// files it holds, or a file and the folder that holds it (DroppedPath, platform.h).
//
// Called by the window backends (SDL, Win32) as a drop arrives, once per path, before
// the drop's event is handed to the program.
#pragma once

#include <string>

#include "platform/platform.h"

namespace dunmarrow {

// `path` in UTF-8 as the system gave it. A path that is no folder (a file, or nothing at
// all) is taken as a file; trailing separators are dropped first.
DroppedPath DescribeDroppedPath(const std::string& path);

}  // namespace dunmarrow
