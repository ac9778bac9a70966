#include "world_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string_view>
#include <system_error>

#include "platform/host/lock_file.h"
#include "platform/host/new_file.h"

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

// The folder as the user named it, without a trailing separator, so that its parent is
// the folder it lies in ("w/" is the folder w of ".").
fs::path WithoutTrailingSeparator(const fs::path& folder) {
  fs::path p = folder.lexically_normal();
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

// The temporary folder's name: kStagingPrefix and eight lower-case hexadecimal digits.
constexpr std::string_view kStagingPrefix = ".dunmarrow-worldgen-";
// The file in it that a living writer holds (platform/host/lock_file.h), naming the world's
// folder the pictures are for: the folder's absolute path, its links resolved.
constexpr const char* kLockName = ".lock";

bool IsStagingName(const std::string& name) {
  if (name.size() != kStagingPrefix.size() + 8 || name.compare(0, kStagingPrefix.size(), kStagingPrefix) != 0) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(kStagingPrefix.size()), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The name a world's folder goes by in its lock file.
std::string OwnerName(const fs::path& folder) {
  std::error_code ec;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  return (ec ? fs::absolute(folder, ec).lexically_normal() : resolved).string();
}

// Removes the temporary folders that writers of the world `folder` left in `parent` when
// they ended without clearing them (SIGKILL, a power cut): only a folder of the
// generator's own name and shape (a folder, not a link; holding nothing but regular
// files of the pictures' names and its lock file) whose lock file names this world and
// is held by no living process. Anything else, and the folder of a writer still at work,
// is left as it is.
void RemoveAbandonedStaging(const fs::path& parent, const std::string& owner, const std::vector<std::string>& names) {
  std::error_code ec;
  for (fs::directory_iterator entry(parent, ec), end; !ec && entry != end; entry.increment(ec)) {
    const fs::path staging = entry->path();
    if (!IsStagingName(staging.filename().string()) || !fs::is_directory(fs::symlink_status(staging, ec))) continue;
    std::vector<fs::path> pictures;
    bool shaped = true;
    std::error_code inner;
    for (fs::directory_iterator it(staging, inner), last; !inner && it != last; it.increment(inner)) {
      const std::string name = it->path().filename().string();
      shaped = shaped && fs::is_regular_file(fs::symlink_status(it->path(), inner)) &&
               (name == kLockName || std::find(names.begin(), names.end(), name) != names.end());
      if (name != kLockName) pictures.push_back(it->path());
    }
    if (inner || !shaped || AbandonedLockOwner(staging / kLockName) != owner) continue;
    for (const fs::path& picture : pictures) fs::remove(picture, inner);
    fs::remove(staging / kLockName, inner);
    fs::remove(staging, inner);  // only when empty: nothing but what was looked at is removed
  }
}

// The generator's temporary folder, removed with what it holds unless handed over.
class StagingFolder {
 public:
  ~StagingFolder() {
    if (path_.empty()) return;
    lock_.reset();  // a held lock file could not be removed on Windows
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Makes a fresh folder in `parent`, of a name nothing else has there, with its lock file
  // naming `owner`; 0 or the error number.
  int Make(const fs::path& parent, const std::string& owner) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(entropy()));
      const fs::path name = parent / (std::string(kStagingPrefix) + suffix);
      std::error_code ec;
      if (fs::create_directory(name, ec)) {
        path_ = name;
        lock_ = std::make_unique<HeldLockFile>();
        return lock_->Make(path_ / kLockName, owner);
      }
      if (ec) return ec.value();
    }
    return EEXIST;
  }
  const fs::path& path() const { return path_; }
  // Removes the lock file, so that the folder holds the pictures alone (the lock is held
  // on until the folder is handed over or removed).
  void Unlock() { lock_->Remove(); }
  void Release() {
    lock_.reset();
    path_.clear();
  }

 private:
  fs::path path_;
  std::unique_ptr<HeldLockFile> lock_;
};

// The permissions a folder made by create_directories would have.
fs::perms UsualFolderPermissions() {
#if defined(_WIN32)
  return fs::perms::all;  // Windows keeps no such bits: a folder takes its parent's rights
#else
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<fs::perms>(0777 & ~mask);
#endif
}

}  // namespace

bool CheckWorldFolder(const fs::path& given, const std::vector<std::string>& names, std::string& fault) {
  const fs::path folder = WithoutTrailingSeparator(given);
  if (const auto what = WhatIsInTheWayOfFolder(folder)) {
    fault = "cannot write the world into " + folder.string() + ": " + *what;
    return false;
  }
  std::error_code ec;
  for (const std::string& name : names) {
    const fs::path path = folder / name;
    const fs::file_status there = fs::symlink_status(path, ec);
    if (fs::exists(there) && !fs::is_regular_file(there)) {
      fault = "cannot write " + path.string() + ": " + WhatIsInTheWay(there) + " is in the way";
      return false;
    }
  }
  return true;
}

bool WriteWorldFolder(const fs::path& given, const std::vector<Picture>& pictures, std::string& fault,
                      const WriteStop& stop) {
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
  // What earlier writers of this world left: inside the folder, and beside it (where a
  // writer of the folder when it was new put its temporary folder).
  const std::string owner = OwnerName(folder);
  if (existing) RemoveAbandonedStaging(folder, owner, names);
  RemoveAbandonedStaging(folder.has_parent_path() ? folder.parent_path() : fs::path("."), owner, names);
  StagingFolder staging;
  if (const int error = staging.Make(parent, owner)) {
    fault = "cannot write in " + parent.string() + ": " + Cause(error);
    return false;
  }
  const std::string stopped = "stopped before the world in " + folder.string() + " was complete";
  for (const Picture& picture : pictures) {
    const int error = WriteNewFile(staging.path() / picture.name, picture.jpeg, stop, WriteFlush::ToDisk);
    if (error != 0) {
      fault =
          error == kWriteStopped ? stopped : "cannot write " + (folder / picture.name).string() + ": " + Cause(error);
      return false;
    }
  }
  // The last moment the world may be abandoned: from here on it takes its place whole.
  if (stop && stop()) {
    fault = stopped;
    return false;
  }
  staging.Unlock();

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
