// What the program needs to know of the host's file system: where its own executable
// lies, and how a folder and a picture's name are joined on this host.
//
// ExecutableFolder is called once at start by the programs' main functions, before any
// backend is opened. HostPathInFolder is the backends' PathInFolder (platform/platform.h),
// and serves the tools that name the pictures without a backend (the benchmarks).
#pragma once

#include <string>

namespace dunmarrow {

struct FolderLookup {
  std::string folder;  // without a trailing separator; empty on a fault
  std::string fault;   // why the folder is not known ("the executable's path is too long"); empty when it is
};

// The folder that holds the running executable, as the system tells it (/proc/self/exe
// on Linux, the module's file name on Windows). When the system cannot tell, the fault
// says why: there is no other folder to fall back on, since the pictures of another
// folder are not the program's.
FolderLookup ExecutableFolder();

// The folder followed directly by the literal, which begins with a backslash
// ("\\altitude.jpg"); on a host whose separator is another, the backslash becomes that
// separator. Nothing else is added or removed.
std::string HostPathInFolder(const std::string& folder, const char* literal);

}  // namespace dunmarrow
