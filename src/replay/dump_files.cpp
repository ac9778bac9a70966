#include "replay/dump_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace dunmarrow::replay {
namespace {

#if defined(_WIN32)
int OpenNew(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int WriteSome(int fd, const std::uint8_t* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}
int Close(int fd) { return ::_close(fd); }
#else
// O_EXCL: a file, a symbolic link or anything else already at the name is never opened.
int OpenNew(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644);
}
ssize_t WriteSome(int fd, const std::uint8_t* data, std::size_t size) { return ::write(fd, data, size); }
int Close(int fd) { return ::close(fd); }
#endif

// Marks a write abandoned by its stop check (no system error number is negative).
constexpr int kStopped = -1;

// Makes a new file at `path` holding `bytes`, every write and the close checked, `stop`
// asked before each piece and once more before the close. Returns 0, or the system's error number or kStopped once the
// file is removed again.
int WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                 const DumpStop& stop = nullptr) {
  const int fd = OpenNew(path);
  if (fd < 0) return errno;
  std::size_t done = 0;
  int fault = 0;
  for (;;) {
    if (stop && stop()) {
      fault = kStopped;
      break;
    }
    if (done == bytes.size()) break;
    const auto n = WriteSome(fd, bytes.data() + done, std::min(bytes.size() - done, kDumpPieceBytes));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fault = n < 0 ? errno : ENOSPC;  // a write that takes nothing: the disk is full
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (Close(fd) != 0 && fault == 0) fault = errno;
  if (fault != 0) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return fault;
}

}  // namespace

bool PrepareOutputFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the output folder " + folder.string() + ": " + ec.message();
    return false;
  }
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "the output folder " + folder.string() + " is not a folder";
    return false;
  }
  // A file that can be made and removed again: the dumps can be written.
  const std::filesystem::path probe = folder / ".dunmarrow-replay-probe";
  std::filesystem::remove(probe, ec);
  if (const int fault = WriteNewFile(probe, {})) {
    error = "cannot write in the output folder " + folder.string() + ": " + std::strerror(fault);
    return false;
  }
  std::filesystem::remove(probe, ec);
  return true;
}

DumpWrite WriteDumpFile(const std::filesystem::path& folder, const std::string& name,
                        std::span<const std::uint8_t> bytes, std::string& error, const DumpStop& stop) {
  if (stop && stop()) return DumpWrite::Stopped;
  const std::filesystem::path path = folder / name;
  std::error_code ec;
  const std::filesystem::file_status there = std::filesystem::symlink_status(path, ec);
  if (std::filesystem::exists(there) && !std::filesystem::is_regular_file(there)) {
    const char* what = std::filesystem::is_symlink(there)     ? "a symbolic link"
                       : std::filesystem::is_directory(there) ? "a folder"
                       : std::filesystem::is_fifo(there)      ? "a FIFO"
                                                              : "not a regular file";
    error = "cannot write " + path.string() + ": " + what + " is in the way";
    return DumpWrite::Failed;
  }
  // The temporary name: whatever an earlier run left there is removed (a symbolic link
  // as a link, never what it points to).
  const std::filesystem::path partial = folder / (name + ".partial");
  std::filesystem::remove(partial, ec);
  if (const int fault = WriteNewFile(partial, bytes, stop)) {
    if (fault == kStopped) return DumpWrite::Stopped;
    error = "cannot write " + path.string() + ": " + std::strerror(fault);
    return DumpWrite::Failed;
  }
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    error = "cannot write " + path.string() + ": " + ec.message();
    std::filesystem::remove(partial, ec);
    return DumpWrite::Failed;
  }
  return DumpWrite::Written;
}

}  // namespace dunmarrow::replay
