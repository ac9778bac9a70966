// The text of the box that tells why the viewer cannot start. The line on standard error
// holds the same in one line ("Dunmarrow cannot start: FILE (in FOLDER): FAULT"); the box
// lays it out for reading:
//
//   Dunmarrow cannot start.
//
//   File: altitude.jpg
//   Folder: /home/someone/worlds/
//   seven
//
//   height map is 500 x 512; it must be square with a power-of-two side of
//   at least 4
//
// Each part is wrapped to at most `width` characters a line: at spaces, and in a folder
// also after its separators; a word longer than a line is cut.
#pragma once

#include <cstddef>
#include <string>

#include "assets/pictures.h"
#include "shell/viewer.h"

namespace dunmarrow {

inline constexpr std::size_t kFaultBoxWidth = 64;

std::string FaultBoxText(const StartupFault& fault, std::size_t width = kFaultBoxWidth);

// The text of the box that tells why a world dropped on the window cannot be flown,
// laid out as the start-up fault's box, with every fault:
//
//   Dunmarrow cannot fly the dropped world.
//
//   Folder: /home/someone/worlds/
//   seven
//
//   altitude.jpg: height map is 500 x 512; it must be square with a
//   power-of-two side of at least 4
//   skyd.jpg: file not found
//
//   The flight goes on over the world it had.
//
// A drop that names no one folder has its one fault in place of the folder and files.
std::string DropFaultBoxText(const UnfitDrop& drop, std::size_t width = kFaultBoxWidth);

// `text` in lines of at most `width` characters, broken after the last of `breakAfter`
// (or a space, which is dropped) that fits; joined by '\n'.
std::string Wrap(const std::string& text, std::size_t width, const std::string& breakAfter = "");

}  // namespace dunmarrow
