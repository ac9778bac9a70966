/*
 * Reads files from the host's disk, with one implementation for Windows and one for POSIX systems,
 * and reports what the system refuses as a fault in FileContents. ReadWholeFile checks a file's
 * kind and size before it fills a buffer; FileParts::Open checks the kind, then keeps the file
 * open so that ReadAt can fetch pieces of it. When nothing is found at a path, Missing looks at
 * the folder to say which of the two is absent. FileFaultText puts a fault into words.
 */
#include "platform/host/host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>

#include "platform/host/wide_text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dunmarrow {
namespace {

// The reason is of use only with CannotRead, the one fault whose text includes it.
FileContents Fault(FileContents::Fault fault, std::string reason = {}) {
  FileContents f;
  f.fault = fault;
  f.reason = std::move(reason);
  return f;
}

}  // namespace

std::string FileFaultText(const FileContents& file) {
  switch (file.fault) {
    case FileContents::Fault::None:
      return {};
    case FileContents::Fault::NotFound:
      return "file not found";
    case FileContents::Fault::FolderNotFound:
      return "folder not found";
    case FileContents::Fault::NotAFolder:
      return "its folder is not a folder";
    case FileContents::Fault::NotAFile:
      return "not a file";
    case FileContents::Fault::TooLarge:
      return "file too large";
    case FileContents::Fault::CannotRead:
      return "file cannot be read: " + file.reason;
  }
  return {};
}

#if defined(_WIN32)

namespace {

// Goes by the error code alone. The codes for a path that leads nowhere all become NotFound, which
// SystemFaultAt then narrows down; an unlisted code keeps its number in the text.
FileContents SystemFault(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return Fault(FileContents::Fault::NotFound);
    case ERROR_ACCESS_DENIED:
      return Fault(FileContents::Fault::CannotRead, "permission denied");
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Fault(FileContents::Fault::CannotRead, "another program holds it");
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return Fault(FileContents::Fault::CannotRead, "its name is too long");
    case ERROR_CANT_RESOLVE_FILENAME:
      return Fault(FileContents::Fault::CannotRead, "too many levels of symbolic links");
    case ERROR_INVALID_NAME:
      return Fault(FileContents::Fault::CannotRead, "its name is not valid");
    default:
      return Fault(FileContents::Fault::CannotRead, "system error " + std::to_string(error));
  }
}

// A file that is not there: whether its folder is, and is a folder.
FileContents Missing(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  // A bare name has no folder part to look at, and a separator at 0 leaves an empty one, so both
  // stay NotFound.
  if (separator == std::string::npos || separator == 0) return Fault(FileContents::Fault::NotFound);
  // Only the nearest folder is looked at: for `a/b/c`, a missing `a` and a missing `a/b` both give
  // FolderNotFound.
  const DWORD folder = GetFileAttributesW(win32::Wide(path.substr(0, separator)).c_str());
  if (folder == INVALID_FILE_ATTRIBUTES) return Fault(FileContents::Fault::FolderNotFound);
  if (!(folder & FILE_ATTRIBUTE_DIRECTORY)) return Fault(FileContents::Fault::NotAFolder);
  return Fault(FileContents::Fault::NotFound);
}

// ERROR_DIRECTORY goes to Missing too, because SystemFault would make it a CannotRead with a bare
// number.
FileContents SystemFaultAt(const std::string& path, DWORD error) {
  FileContents f = SystemFault(error);
  return f.fault == FileContents::Fault::NotFound || error == ERROR_DIRECTORY ? Missing(path) : f;
}

}  // namespace

FileContents ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  const std::wstring wide = win32::Wide(path);
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &attributes)) {
    return SystemFaultAt(path, GetLastError());
  }
  // Must come before the open: CreateFileW called this way refuses a folder with "access denied",
  // which would be reported as a matter of permission.
  if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Fault(FileContents::Fault::NotAFile);
  // Others may read the file meanwhile but not write to it. If a program already has it open for
  // writing, the open fails with a sharing violation.
  const HANDLE file =
      CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemFaultAt(path, GetLastError());
  // Closes the handle on every return below.
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{file};
  if (GetFileType(file) != FILE_TYPE_DISK) return Fault(FileContents::Fault::NotAFile);
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file, &length) || length.QuadPart < 0) return SystemFault(GetLastError());
  // Tested before the buffer is sized, so a file over the limit costs no memory. A file of exactly
  // maxBytes passes.
  if (static_cast<std::uint64_t>(length.QuadPart) > maxBytes) return Fault(FileContents::Fault::TooLarge);
  FileContents f;
  f.bytes.resize(static_cast<std::size_t>(length.QuadPart));
  std::size_t got = 0;
  while (got < f.bytes.size()) {
    DWORD n = 0;
    // ReadFile takes a 32-bit count, so a request is at most 1 GiB; a file of 2.5 GiB needs at
    // least three.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(f.bytes.size() - got, 1u << 30));
    if (!ReadFile(file, f.bytes.data() + got, want, &n, nullptr)) return SystemFault(GetLastError());
    if (n == 0) break;  // shorter than it was a moment ago
    got += n;
  }
  f.bytes.resize(got);
  return f;
}

// On failure returns null with `fault` filled in; on success `fault` is left as it was. No size
// limit applies here.
std::unique_ptr<FileParts> FileParts::Open(const std::string& path, FileContents& fault) {
  const std::wstring wide = win32::Wide(path);
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &attributes)) {
    fault = SystemFaultAt(path, GetLastError());
    return nullptr;
  }
  if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    fault = Fault(FileContents::Fault::NotAFile);
    return nullptr;
  }
  const HANDLE file =
      CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    fault = SystemFaultAt(path, GetLastError());
    return nullptr;
  }
  // From here the object owns the handle, so the failing returns below close it through the
  // destructor.
  std::unique_ptr<FileParts> parts(new FileParts);
  parts->handle_ = file;
  LARGE_INTEGER length{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    fault = Fault(FileContents::Fault::NotAFile);
    return nullptr;
  }
  if (!GetFileSizeEx(file, &length) || length.QuadPart < 0) {
    fault = SystemFault(GetLastError());
    return nullptr;
  }
  parts->size_ = static_cast<std::uint64_t>(length.QuadPart);
  return parts;
}

FileParts::~FileParts() {
  if (handle_ != nullptr) CloseHandle(handle_);
}

// Gives all the bytes or false; after false, `out` may be partly written. Each request carries its
// own offset, so it does not depend on where an earlier one ended.
bool FileParts::ReadAt(std::uint64_t offset, void* out, std::size_t bytes) const {
  auto* to = static_cast<std::uint8_t*>(out);
  while (bytes > 0) {
    OVERLAPPED at{};
    // The offset travels in two halves: 5368709120 (5 GiB) is 1 in OffsetHigh and 1073741824 in
    // Offset.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes, 1u << 30));
    if (!ReadFile(handle_, to, want, &n, &at) || n == 0) return false;
    to += n, offset += n, bytes -= n;
  }
  return true;
}

#else

namespace {

// After a failed open, ENOENT and ENOTDIR are sent to Missing instead of coming here.
FileContents SystemFault(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return Fault(FileContents::Fault::NotFound);
    case EACCES:
    case EPERM:
      return Fault(FileContents::Fault::CannotRead, "permission denied");
    case ELOOP:
      return Fault(FileContents::Fault::CannotRead, "too many levels of symbolic links");
    case ENAMETOOLONG:
      return Fault(FileContents::Fault::CannotRead, "its name is too long");
    default:
      return Fault(FileContents::Fault::CannotRead, std::strerror(error));
  }
}

// A file that is not there: whether its folder is, and is a folder.
FileContents Missing(const std::string& path) {
  const std::size_t separator = path.rfind('/');
  if (separator == std::string::npos || separator == 0) return Fault(FileContents::Fault::NotFound);
  struct stat folder {};
  if (::stat(path.substr(0, separator).c_str(), &folder) != 0) return Fault(FileContents::Fault::FolderNotFound);
  // With a plain file named `maps`, opening `maps/a.bmp` fails with ENOTDIR and ends here as
  // NotAFolder.
  if (!S_ISDIR(folder.st_mode)) return Fault(FileContents::Fault::NotAFolder);
  return Fault(FileContents::Fault::NotFound);
}

}  // namespace

FileContents ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; it is then refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Copied at once, as a later call may overwrite errno.
    const int error = errno;
    // A socket, or a device that has no driver, cannot be opened at all.
    if (error == ENXIO) return Fault(FileContents::Fault::NotAFile);
    return error == ENOENT || error == ENOTDIR ? Missing(path) : SystemFault(error);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks the open descriptor, not the path, so the answer is about the very file that will be
  // read. A folder can be opened read-only and is turned away by the next test.
  if (::fstat(fd, &st) != 0) return SystemFault(errno);
  if (!S_ISREG(st.st_mode)) return Fault(FileContents::Fault::NotAFile);
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return Fault(FileContents::Fault::TooLarge);
  FileContents f;
  // A file of 100 bytes gets 101: after 100 are read there is still room for one, and the read
  // that returns 0 shows the end without growing the buffer.
  f.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);  // room to see the end
  std::size_t got = 0;
  for (;;) {
    if (got == f.bytes.size()) {
      // The file may have grown since it was looked at: read on, within the bound.
      if (f.bytes.size() > maxBytes) return Fault(FileContents::Fault::TooLarge);
      // The bound is one byte past the limit so that an excess can be noticed. With maxBytes 100
      // and a 90-byte file, the buffer grows from 91 to 101, and filling it means too large.
      f.bytes.resize(std::min<std::uint64_t>(maxBytes + 1, f.bytes.size() + 65536));
    }
    const ssize_t n = ::read(fd, f.bytes.data() + got, f.bytes.size() - got);
    if (n < 0) {
      // A signal interrupted the read before any data came; nothing is lost by asking again.
      if (errno == EINTR) continue;
      return SystemFault(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > maxBytes) return Fault(FileContents::Fault::TooLarge);
  f.bytes.resize(got);
  return f;
}

std::unique_ptr<FileParts> FileParts::Open(const std::string& path, FileContents& fault) {
  // Non-blocking, so that opening a FIFO does not wait for a writer; it is then refused.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // A socket cannot be opened at all (ENXIO): it is not a file either.
    fault = error == ENOENT || error == ENOTDIR ? Missing(path)
            : error == ENXIO                    ? Fault(FileContents::Fault::NotAFile)
                                                : SystemFault(error);
    return nullptr;
  }
  // The object owns the descriptor from here on, so the failing returns below close it.
  std::unique_ptr<FileParts> parts(new FileParts);
  parts->fd_ = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    fault = SystemFault(errno);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    fault = Fault(FileContents::Fault::NotAFile);
    return nullptr;
  }
  // The size as it was at opening; it does not follow later changes to the file.
  parts->size_ = static_cast<std::uint64_t>(st.st_size);
  return parts;
}

FileParts::~FileParts() {
  // 0 is a valid descriptor, so only a negative one means that there is nothing to close.
  if (fd_ >= 0) ::close(fd_);
}

bool FileParts::ReadAt(std::uint64_t offset, void* out, std::size_t bytes) const {
  auto* to = static_cast<std::uint8_t*>(out);
  while (bytes > 0) {
    // pread leaves the descriptor's own position alone, so calls do not disturb one another. It
    // may return less than asked, hence the loop.
    const ssize_t n = ::pread(fd_, to, bytes, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    // 0 is the end of the file: a range that runs past it fails as a whole.
    if (n <= 0) return false;
    to += n, offset += static_cast<std::uint64_t>(n), bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

#endif

}  // namespace dunmarrow
