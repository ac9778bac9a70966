// A path dropped on a window, looked up on the host's disk: a folder and the names of
// what it holds, a file and the folder that holds it, or nothing there at all
// (DroppedPath, platform.h). Nothing is opened but the folder: a pipe in it is not waited
// on; what each name is, the load of the picture of that name says.
//
// Called by the window backends (SDL, Win32, the page's, on the program's in-memory file
// system) as a drop arrives, once per path, before the drop's event is handed to the
// program.
#pragma once

#include <string>

#include "platform/platform.h"

namespace dunmarrow {

// `path` in UTF-8 as the system gave it. A path that is no folder (a file, or nothing at
// all) is taken as a file; trailing separators are dropped first.
DroppedPath DescribeDroppedPath(const std::string& path);

}  // namespace dunmarrow
