/*
 * Makes a file under a name nothing holds yet, writes it in bounded pieces, and puts into words
 * what occupies a name. Thin wrappers give the Windows C runtime and POSIX calls one shape, with
 * faults left in errno, so WriteNewFile has a single body for both. WhatIsInTheWayOfFolder climbs
 * to the nearest existing ancestor and hands the less common kinds to WhatIsInTheWay.
 */
#include "platform/host/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace dunmarrow {
namespace {

#if defined(_WIN32)
int OpenNew(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int WriteSome(int fd, const std::uint8_t* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int Close(int fd) { return ::_close(fd); }
int FlushToDisk(int fd) { return ::_commit(fd); }
#else
// O_EXCL: a file, a symbolic link or anything else already at the name is never opened.
int OpenNew(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644);
}
ssize_t WriteSome(int fd, const std::uint8_t* data, std::size_t size) { return ::write(fd, data, size); }
int Close(int fd) { return ::close(fd); }
int FlushToDisk(int fd) { return ::fsync(fd); }
#endif

}  // namespace

std::string WhatIsInTheWay(const std::filesystem::file_status& there) {
  namespace fs = std::filesystem;
  if (fs::is_symlink(there)) return "a symbolic link";
  if (fs::is_directory(there)) return "a folder";
  if (fs::is_fifo(there)) return "a FIFO";
  if (fs::is_block_file(there) || fs::is_character_file(there)) return "a device";
  if (fs::is_socket(there)) return "a socket";
  return "something that is not a regular file";
}

std::optional<std::string> WhatIsInTheWayOfFolder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The folder itself, or the nearest of its parents that is there: a missing one can be
  // made, and a missing parent with it.
  fs::path own = folder;
  // Without this, a file named w asked for as "w/" would be found only as a parent, and the
  // message would add its path.
  if (!own.has_filename() && own.has_parent_path() && own != own.root_path()) own = own.parent_path();  // "w/" is w
  fs::path at = own;
  // The link itself is looked at, so a dangling link ends the climb instead of passing for a
  // missing folder that can be made.
  while (!fs::exists(fs::symlink_status(at, ec))) {
    const fs::path up = at.parent_path();
    if (up.empty() || up == at) return std::nullopt;
    at = up;
  }
  // Now links are followed: one that leads to a folder is accepted.
  const fs::file_status followed = fs::status(at, ec);
  if (fs::is_directory(followed)) return std::nullopt;
  const std::string what = !fs::exists(followed)           ? "a symbolic link that leads nowhere"
                           : fs::is_regular_file(followed) ? "a file"
                                                           : WhatIsInTheWay(followed);
  return what + " is in the way" + (at == own ? "" : " (" + at.string() + ")");
}

int WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, const WriteStop& stop,
                 WriteFlush flush) {
  const int fd = OpenNew(path);
  if (fd < 0) return errno;
  std::size_t done = 0;
  int fault = 0;
  for (;;) {
    // Asked ahead of the size check, so even empty `bytes` gets one call; 600 KiB written in full
    // pieces (256, 256, 88) gets four.
    if (stop && stop()) {
      fault = kWriteStopped;
      break;
    }
    if (done == bytes.size()) break;
    const auto n = WriteSome(fd, bytes.data() + done, std::min(bytes.size() - done, kWritePieceBytes));
    // Nothing was taken, so the same piece is tried again, after `stop` has been asked anew.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fault = n < 0 ? errno : ENOSPC;  // a write that takes nothing: the disk is full
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (fault == 0 && flush == WriteFlush::ToDisk && FlushToDisk(fd) != 0) fault = errno;
  // Closes after a fault too, but keeps the first fault's number.
  if (Close(fd) != 0 && fault == 0) fault = errno;
  // Only a file made by this call gets here; a failed open returned earlier, leaving what was
  // there alone.
  if (fault != 0) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return fault;
}

}  // namespace dunmarrow
