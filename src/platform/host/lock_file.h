// A file that tells other processes that a folder is being written by a living one, and
// for what. Called by the world generator for its temporary folder: while it writes, its
// lock file there is held; a folder whose lock file no living process holds was left by
// a process that ended without clearing it (SIGKILL, a power cut), and may be removed.
//
// A lock is held by an open file: by flock on POSIX systems, by a handle that shares
// nothing on Windows. The system lets go of it when the process ends, however it ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace dunmarrow {

class HeldLockFile {
 public:
  HeldLockFile() = default;
  ~HeldLockFile();
  HeldLockFile(const HeldLockFile&) = delete;
  HeldLockFile& operator=(const HeldLockFile&) = delete;

  // Makes the file at `path` (never over anything already there, never through a link),
  // holds it, and writes `owner` into it, flushed to the disk. 0, or an error number of
  // errno's kind.
  int Make(const std::filesystem::path& path, const std::string& owner);
  // Removes the file; the lock is held on until this object ends.
  void Remove();

 private:
  std::filesystem::path path_;
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// What the lock file at `path` names, when it is a regular file (not a link) that no
// living process holds; nothing when it is held, missing or anything else.
std::optional<std::string> AbandonedLockOwner(const std::filesystem::path& path);

}  // namespace dunmarrow
