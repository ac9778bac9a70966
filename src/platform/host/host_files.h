// Reading a whole file that outside input names (a picture, the replay tool's script),
// within a bound, with every fault named for what it is.
//
// Called by the picture decoders' file readers and by the replay tool before it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dunmarrow {

struct FileContents {
  enum class Fault : std::uint8_t {
    None,
    NotFound,   // nothing by that name in its folder
    FolderNotFound,  // the folder it would lie in is missing
    NotAFolder,      // the folder it would lie in is a file, a pipe or a device
    NotAFile,   // a folder, a device, a pipe: anything but a regular file
    TooLarge,   // larger than the bound; nothing was read
    CannotRead  // there, but the system would not open or read it: `reason` says why
  };
  Fault fault = Fault::None;
  std::string reason;  // CannotRead: "permission denied", "too many levels of symbolic links", ...
  std::vector<std::uint8_t> bytes;
};

// The whole file, if it is a regular file of at most `maxBytes` bytes. Opening never
// waits (a FIFO is refused as not a file, not waited on) and reading stops past the
// bound even when the file grows meanwhile.
FileContents ReadWholeFile(const std::string& path, std::uint64_t maxBytes);

// The fault in words for a message: "file not found", "folder not found", "its folder is
// not a folder", "not a file", "file too large", "file cannot be read: permission denied".
std::string FileFaultText(const FileContents& file);

}  // namespace dunmarrow
