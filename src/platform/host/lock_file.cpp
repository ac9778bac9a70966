#include "platform/host/lock_file.h"

#include <cerrno>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dunmarrow {
namespace {

// More than any owner's name a lock file holds.
constexpr std::size_t kMaxOwnerBytes = 64 * 1024;

}  // namespace

#if defined(_WIN32)

namespace {

// The system's error as the error number the callers name (strerror).
int ErrorNumber(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

}  // namespace

HeldLockFile::~HeldLockFile() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

int HeldLockFile::Make(const std::filesystem::path& path, const std::string& owner) {
  // CREATE_NEW never opens what is there; sharing nothing, the handle is the lock.
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrorNumber(GetLastError());
  handle_ = file;
  path_ = path;
  DWORD written = 0;
  if (!WriteFile(file, owner.data(), static_cast<DWORD>(owner.size()), &written, nullptr) || written != owner.size() ||
      !FlushFileBuffers(file)) {
    return ErrorNumber(GetLastError());
  }
  return 0;
}

void HeldLockFile::Remove() {
  if (handle_ == nullptr) return;
  // Marked for deletion through the handle that holds it: gone once the handle closes.
  FILE_DISPOSITION_INFO disposition{TRUE};
  SetFileInformationByHandle(handle_, FileDispositionInfo, &disposition, sizeof disposition);
  CloseHandle(handle_);
  handle_ = nullptr;
}

std::optional<std::string> AbandonedLockOwner(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return std::nullopt;
  // Fails while the living writer's handle, which shares nothing, is open.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string owner(kMaxOwnerBytes, '\0');
  DWORD read = 0;
  const bool ok = ReadFile(file, owner.data(), static_cast<DWORD>(owner.size()), &read, nullptr);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  owner.resize(read);
  return owner;
}

#else

HeldLockFile::~HeldLockFile() {
  if (fd_ >= 0) ::close(fd_);  // lets go of the lock
}

int HeldLockFile::Make(const std::filesystem::path& path, const std::string& owner) {
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  fd_ = fd;
  path_ = path;
  // Held before anything is written: a process that looks at the file meanwhile finds it
  // empty (a file it does not take for abandoned), or held. It waits for one that looks
  // while holding it.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  std::size_t done = 0;
  while (done < owner.size()) {
    const ssize_t n = ::write(fd, owner.data() + done, owner.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

void HeldLockFile::Remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
  path_.clear();
}

std::optional<std::string> AbandonedLockOwner(const std::filesystem::path& path) {
  // Non-blocking, never through a link: only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return std::nullopt;  // held: its writer lives
  std::string owner(kMaxOwnerBytes, '\0');
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, owner.data() + got, owner.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0 || (got += static_cast<std::size_t>(n)) == owner.size()) break;
  }
  owner.resize(got);
  return owner;
}

#endif

}  // namespace dunmarrow
