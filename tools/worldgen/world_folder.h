// How a world goes on disk: the whole world or none of it.
//
//   - The pictures are written into a temporary folder of the generator's own: beside
//     the world's folder when that folder is still to be made, inside it (a hidden
//     folder) when it exists, so that the temporary files always lie on the world's own
//     file system. Every write, the flush to disk and the close are checked.
//   - Only when all seven are complete do they take their places: a new folder is
//     renamed into place as a whole; in an existing folder each picture replaces the
//     old one by a rename, so a file by a picture's name is always a whole picture.
//   - On any failure the temporary folder is removed and an existing world is left as
//     it was.
//   - Something at a picture's name that is not a regular file (a symbolic link, a
//     FIFO, a folder, a device) is neither followed nor replaced: the world is refused
//     before anything is written, in the replay tool's words ("cannot write
//     DIR/altitude.jpg: a symbolic link is in the way").
//   - Every failure says its cause: "cannot write DIR/skyn.jpg: no space left on device".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "world.h"

namespace dunmarrow::worldgen {

// Whether a world of pictures with these names can go into `folder`: the folder is
// missing or is a folder (a link to one counts), and nothing but a regular file is at
// any of the names. False, with `fault` saying why. Checked again by WriteWorldFolder;
// the program asks first so that a refusal comes before the slow painting.
bool CheckWorldFolder(const std::filesystem::path& folder, const std::vector<std::string>& names, std::string& fault);

// Writes the pictures into `folder` (made, with its parents, when missing), whole or
// not at all. False, with `fault` naming the file and the cause.
bool WriteWorldFolder(const std::filesystem::path& folder, const std::vector<Picture>& pictures, std::string& fault);

}  // namespace dunmarrow::worldgen
