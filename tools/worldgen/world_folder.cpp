#include "world_folder.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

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

// The generator's temporary folder, removed with what it holds unless handed over.
class StagingFolder {
 public:
  ~StagingFolder() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // Makes a fresh folder in `parent`, of a name nothing else has there; 0 or the error
  // number.
  int Make(const fs::path& parent) {
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(entropy()));
      const fs::path name = parent / (std::string(".dunmarrow-worldgen-") + suffix);
      std::error_code ec;
      if (fs::create_directory(name, ec)) {
        path_ = name;
        return 0;
      }
      if (ec) return ec.value();
    }
    return EEXIST;
  }
  const fs::path& path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  fs::path path_;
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
    if (const int error = WriteNewFile(staging.path() / picture.name, picture.jpeg, nullptr, WriteFlush::ToDisk)) {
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
