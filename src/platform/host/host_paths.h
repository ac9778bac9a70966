// What the program needs to know of the host's file system: where its own executable
// lies. (How a folder and a picture's name are joined is part of the platform interface,
// PathInFolder in platform/platform.h, and is defined beside this.)
//
// Called once at start by the programs' main functions, before any backend is opened.
#pragma once

#include <string>

namespace dunmarrow {

// The folder that holds the running executable, without a trailing separator: read from
// the system where it tells (/proc/self/exe on Linux, the module's file name on
// Windows), else made absolute from `argv0`.
std::string ExecutableFolder(const char* argv0);

}  // namespace dunmarrow
