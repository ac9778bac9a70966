// What the program needs to know of the host's file system: where its own executable
// lies. (How a folder and a picture's name are joined is part of the platform interface,
// PathInFolder in platform/platform.h, and is defined beside this.)
//
// Called once at start by the programs' main functions, before any backend is opened.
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

}  // namespace dunmarrow
