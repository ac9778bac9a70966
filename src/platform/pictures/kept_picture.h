// Pictures of the window that the user keeps (F12 in the viewer): a PNG file in the
// user's pictures folder, named by the date and time, its path on standard output; a
// failure is one line on standard error and nothing more (the flight goes on).
//
//   - The folder: $XDG_PICTURES_DIR when set, else ~/Pictures when it is a folder, else
//     the home folder; on Windows the Pictures known folder.
//   - The name: "dunmarrow-YYYY-MM-DD-HH-MM-SS.png" in local time; when that name is
//     taken, "-2", "-3" ... before ".png". A file is always new: nothing at the name (a
//     file, a symbolic link, anything) is opened, followed or replaced.
//
// Called by the backends as they handle the key, between two passes.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include "platform/host/host_paths.h"

namespace dunmarrow {

struct KeptPicture {
  std::string path;   // the file written; empty on a fault
  std::string fault;  // why nothing was written
};

// The folder pictures are kept in, as above.
FolderLookup PicturesFolder();

// The file name for `attempt` (1 for the first) at the local time `when`.
std::string KeptPictureName(const std::tm& when, int attempt);

// Writes `png` as a new file in `folder` under the first free name for `when`.
KeptPicture KeepPicture(const std::string& folder, const std::tm& when, std::span<const std::uint8_t> png);

// The whole key press: `png` (empty when the encoder failed) kept in `folder` (the
// backends pass PicturesFolder()) under the local time now, its path printed on
// standard output or the fault as one line on standard error.
void KeepPictureOfWindow(std::span<const std::uint8_t> png, const FolderLookup& folder);

}  // namespace dunmarrow
