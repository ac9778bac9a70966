#include "world_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace dunmarrow::worldgen {
namespace {

namespace fs = std::filesystem;

// The system's words for an error, begun in lower case to read within a sentence:
// "no space left on device".
std::string Cause(int error) {
  std::string words = std::strerror(error);
  if (!words.empty()) words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
  return words;
}

// What is at a name that is not a regular file, in the replay tool's words.
std::string InTheWay(const fs::file_status& there) {
  if (fs::is_symlink(there)) return "a symbolic link";
  if (fs::is_directory(there)) return "a folder";
  if (fs::is_fifo(there)) return "a FIFO";
  if (fs::is_block_file(there) || fs::is_character_file(there)) return "a device";
  if (fs::is_socket(there)) return "a socket";
  return "something that is not a regular file";
}

// The folder as the user named it, without a trailing separator, so that its parent is
// the folder it lies in ("w/" is the folder w of ".").
fs::path WithoutTrailingSeparator(const fs::path& folder) {
  fs::path p = folder.lexically_normal();
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

// Makes the new file `path` holding `bytes`: never opens anything already there, and
// checks every write, the flush to disk and the close. Returns 0 or the error number.
int WriteNewFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  std::size_t done = 0;
  int fault = 0;
  while (done < bytes.size() && fault == 0) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fault = n < 0 ? errno : ENOSPC;  // a write that takes nothing: the disk is full
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (fault == 0 && ::fsync(fd) != 0) fault = errno;
  if (::close(fd) != 0 && fault == 0) fault = errno;
  return fault;
}

// The generator's temporary folder, removed with what it holds unless handed over.
class StagingFolder {
 public:
  ~StagingFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Makes a fresh folder in `parent`; 0 or the error number.
  int Make(const fs::path& parent) {
    std::string name = (parent / ".dunmarrow-worldgen-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) return errno;
    path_ = name;
    return 0;
  }
  const fs::path& path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  fs::path path_;
};

// The permissions a folder made by create_directories would have.
fs::perms UsualFolderPermissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<fs::perms>(0777 & ~mask);
}

}  // namespace

bool CheckWorldFolder(const fs::path& given, const std::vector<std::string>& names, std::string& fault) {
  const fs::path folder = WithoutTrailingSeparator(given);
  std::error_code ec;
  const fs::file_status itself = fs::symlink_status(folder, ec);
  if (!fs::exists(itself)) return true;
  const fs::file_status followed = fs::status(folder, ec);
  if (!fs::is_directory(followed)) {
    const std::string what = !fs::exists(followed)         ? "a symbolic link that leads nowhere"
                             : fs::is_regular_file(followed) ? "a file"
                                                             : InTheWay(followed);
    fault = "cannot write the world into " + folder.string() + ": " + what + " is in the way";
    return false;
  }
  for (const std::string& name : names) {
    const fs::path path = folder / name;
    const fs::file_status there = fs::symlink_status(path, ec);
    if (fs::exists(there) && !fs::is_regular_file(there)) {
      fault = "cannot write " + path.string() + ": " + InTheWay(there) + " is in the way";
      return false;
    }
  }
  return true;
}

bool WriteWorldFolder(const fs::path& given, const std::vector<Picture>& pictures, std::string& fault) {
  std::vector<std::string> names;
  for (const Picture& picture : pictures) names.push_back(picture.name);
  if (!CheckWorldFolder(given, names, fault)) return false;
  const fs::path folder = WithoutTrailingSeparator(given);

  std::error_code ec;
  const bool existing = fs::is_directory(folder, ec);
  fs::path parent = existing ? folder : folder.parent_path();
  if (parent.empty()) parent = ".";
  if (!existing) {
    fs::create_directories(parent, ec);
    if (ec) {
      fault = "cannot make the folder " + parent.string() + ": " + Cause(ec.value());
      return false;
    }
  }
  StagingFolder staging;
  if (const int error = staging.Make(parent)) {
    fault = "cannot write in " + parent.string() + ": " + Cause(error);
    return false;
  }
  for (const Picture& picture : pictures) {
    if (const int error = WriteNewFile(staging.path() / picture.name, picture.jpeg)) {
      fault = "cannot write " + (folder / picture.name).string() + ": " + Cause(error);
      return false;
    }
  }

  if (!existing) {
    fs::permissions(staging.path(), UsualFolderPermissions(), ec);
    if (!ec) fs::rename(staging.path(), folder, ec);
    if (ec) {
      fault = "cannot write the world into " + folder.string() + ": " + Cause(ec.value());
      return false;
    }
    staging.Release();
    return true;
  }
  for (const Picture& picture : pictures) {
    fs::rename(staging.path() / picture.name, folder / picture.name, ec);
    if (ec) {
      fault = "cannot write " + (folder / picture.name).string() + ": " + Cause(ec.value());
      return false;
    }
  }
  return true;
}

}  // namespace dunmarrow::worldgen
