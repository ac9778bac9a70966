/*
 * Sorts a dropped path into folder, file or nothing there by asking the disk, through three
 * helpers written once for Windows and once for POSIX systems. DescribeDroppedPath trims the path
 * and tries IsFolder first; only a path that is no folder goes on to Exists and is split into
 * folder and name. A folder's names come from FilesIn and are sorted, since the system promises no
 * order.
 */
#include "platform/host/dropped_paths.h"

#include <algorithm>

#if defined(_WIN32)
#include <windows.h>

#include "platform/host/wide_text.h"
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace dunmarrow {
namespace {

#if defined(_WIN32)
constexpr const char* kSeparators = "\\/";

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(win32::Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(win32::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Subfolders are listed along with files. A folder that cannot be searched gives an empty list,
// just as an empty one does.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(win32::Wide(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = win32::Utf8(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}
#else
constexpr const char* kSeparators = "/";

// stat follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A link that leads nowhere is there: its load says what it is.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened looks the same to the caller as an empty one.
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}
#endif

}  // namespace

DroppedPath DescribeDroppedPath(const std::string& path) {
  std::string trimmed = path;
  const std::size_t end = trimmed.find_last_not_of(kSeparators);
  if (end != std::string::npos) trimmed.resize(end + 1);  // the root folder stays itself
  DroppedPath dropped;
  if (IsFolder(trimmed)) {
    dropped.folder = trimmed;
    dropped.files = FilesIn(trimmed);
    std::sort(dropped.files.begin(), dropped.files.end());
    return dropped;
  }
  dropped.missing = !Exists(trimmed);
  const std::size_t cut = trimmed.find_last_of(kSeparators);
  // `maps/a.bmp` gives the folder `maps` and the name `a.bmp`; a bare `a.bmp` gives the folder
  // `.`.
  dropped.folder = cut == std::string::npos ? std::string(".") : trimmed.substr(0, cut);
  dropped.name = cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
  return dropped;
}

}  // namespace dunmarrow
