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
//     it was; so it is when the writer is told to stop (a signal, platform/host/
//     stop_signals.h) before the pictures take their places.
//   - The temporary folder holds a lock file naming the world's folder, held while its
//     writer lives (platform/host/lock_file.h). A writer that ended without clearing
//     its folder (SIGKILL, a power cut) leaves it; the next writer of the same world
//     removes it, and only it: a folder of the generator's own name and shape (holding
//     regular files of the pictures' names and its lock file, nothing else) whose lock
//     file names that world and is held by no living process.
//   - Something at a picture's name that is not a regular file (a symbolic link, a
//     FIFO, a folder, a device) is neither followed nor replaced: the world is refused
//     before anything is written, in the replay tool's words ("cannot write
//     DIR/altitude.jpg: a symbolic link is in the way").
//   - Every failure says its cause: "cannot write DIR/skyn.jpg: no space left on device".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/new_file.h"
#include "world.h"

namespace dunmarrow::worldgen {

// Whether a world of pictures with these names can go into `folder`: the folder is
// missing or is a folder (a link to one counts), and nothing but a regular file is at
// any of the names. False, with `fault` saying why. Checked again by WriteWorldFolder;
// the program asks first so that a refusal comes before the slow painting.
bool CheckWorldFolder(const std::filesystem::path& folder, const std::vector<std::string>& names, std::string& fault);

// Writes the pictures into `folder` (made, with its parents, when missing), whole or
// not at all, `stop` (when given) asked between the pieces of every picture: once it
// says true, the world is abandoned. False, with `fault` naming the file and the cause
// ("stopped before the world in DIR was complete" for a stop).
bool WriteWorldFolder(const std::filesystem::path& folder, const std::vector<Picture>& pictures, std::string& fault,
                      const WriteStop& stop = nullptr);

}  // namespace dunmarrow::worldgen
