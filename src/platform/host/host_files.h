// Reading a whole file that outside input names (a picture, the replay tool's script),
// within a bound, with every fault named for what it is.
//
// Called by the picture decoders' file readers and by the replay tool before it runs.
#pragma once

#include <cstdint>
#include <memory>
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

// A regular file opened for reading its parts, one after another (an elevation model
// read row by row). Opening never waits: a FIFO, a device or a socket is refused as not
// a file without being opened for reading.
class FileParts {
 public:
  // The file, or null with `fault` saying why (FileFaultText words).
  static std::unique_ptr<FileParts> Open(const std::string& path, FileContents& fault);
  ~FileParts();
  FileParts(const FileParts&) = delete;
  FileParts& operator=(const FileParts&) = delete;

  std::uint64_t Size() const { return size_; }
  // `bytes` bytes from `offset` on; false when the file ends before or cannot be read.
  bool ReadAt(std::uint64_t offset, void* out, std::size_t bytes) const;

 private:
  FileParts() = default;
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::uint64_t size_ = 0;
};

}  // namespace dunmarrow
