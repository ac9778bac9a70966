// Pictures of the window that the user keeps (F12 in the viewer): a PNG file in the
// user's pictures folder, named by the date and time (Platform::KeepPictureOfWindow).
// Nothing is printed here: the viewer tells the user where the picture went, or why it
// could not be kept, and the flight goes on.
//
//   - The folder: $XDG_PICTURES_DIR when set, else ~/Pictures when it is a folder, else
//     the home folder; on Windows the Pictures known folder.
//   - The name: "dunmarrow-YYYY-MM-DD-HH-MM-SS.png" in local time; when that name is
//     taken, "-2", "-3" ... before ".png". A file is always new: nothing at the name (a
//     file, a symbolic link, anything) is opened, followed or replaced.
//
// Called by the backends' KeepPictureOfWindow, between two passes.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include "platform/host/host_paths.h"
#include "platform/platform.h"

namespace dunmarrow {

// The folder pictures are kept in, as above.
FolderLookup PicturesFolder();

// The file name for `attempt` (1 for the first) at the local time `when`.
std::string KeptPictureName(const std::tm& when, int attempt);

// Writes `png` as a new file in `folder` under the first free name for `when`.
KeptPicture KeepPicture(const std::string& folder, const std::tm& when, std::span<const std::uint8_t> png);

// The local time now, as the names of kept pictures give it.
std::tm LocalTimeNow();

// The whole key press: `png` (empty when the encoder failed) kept in `folder` (the
// backends pass PicturesFolder()) under the local time now.
KeptPicture KeepPictureNow(std::span<const std::uint8_t> png, const FolderLookup& folder);

}  // namespace dunmarrow
