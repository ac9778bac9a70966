/*
 * Keeps an encoded PNG under a dated name and reports either the path written or a fault in words.
 * KeepPictureNow refuses an empty picture or a failed folder lookup, then hands the folder and the
 * local time to KeepPicture, which tries the names from KeptPictureName in turn until one can be
 * written. Faults travel back as text in the returned structs, and no state is kept between calls.
 */
#include "platform/pictures/kept_picture.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/host/new_file.h"

#if defined(_WIN32)
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/host/wide_text.h"
#endif

namespace dunmarrow {
namespace {

// How many names with a number are tried after the plain one: more pictures in one
// second than a key can be pressed.
constexpr int kNameAttempts = 100;

}  // namespace

FolderLookup PicturesFolder() {
#if defined(_WIN32)
  wchar_t* path = nullptr;
  const HRESULT found = SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &path);
  FolderLookup lookup;
  if (SUCCEEDED(found) && path) {
    lookup.folder = win32::Utf8(path);
  } else {
    lookup.fault = "Windows names no Pictures folder";
  }
  // Frees the path on both branches, after Utf8 has read it; CoTaskMemFree accepts null.
  CoTaskMemFree(path);
  return lookup;
#else
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  // A variable that is set but empty counts as unset.
  if (pictures && *pictures) return FolderLookup{pictures, {}};
  const char* home = std::getenv("HOME");
  if (!home || !*home) return FolderLookup{{}, "neither XDG_PICTURES_DIR nor HOME is set"};
  std::error_code ec;
  const std::filesystem::path inHome = std::filesystem::path(home) / "Pictures";
  // With the error code overload, a failed check gives false instead of throwing, and the home
  // folder is used.
  if (std::filesystem::is_directory(inHome, ec)) return FolderLookup{inHome.string(), {}};
  return FolderLookup{home, {}};
#endif
}

std::string KeptPictureName(const std::tm& when, int attempt) {
  char name[64];
  char number[16] = "";
  if (attempt > 1) std::snprintf(number, sizeof number, "-%d", attempt);
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
  std::snprintf(name, sizeof name, "dunmarrow-%04d-%02d-%02d-%02d-%02d-%02d%s.png", when.tm_year + 1900,
                when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec, number);
  return name;
}

KeptPicture KeepPicture(const std::string& folder, const std::tm& when, std::span<const std::uint8_t> png) {
#if defined(_WIN32)
  const std::filesystem::path base(win32::Wide(folder));
#else
  const std::filesystem::path base(folder);
#endif
  // Attempt 1 is the plain name, so the last one tried ends in "-100".
  for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
    const std::string name = KeptPictureName(when, attempt);
    const int fault = WriteNewFile(base / std::filesystem::path(name), png);
    const std::string path = folder + static_cast<char>(std::filesystem::path::preferred_separator) + name;
    if (fault == 0) return KeptPicture{path, {}};
    // Only a taken name leads to another attempt; any other error ends the search at once.
    if (fault != EEXIST) return KeptPicture{{}, "cannot write " + path + ": " + std::strerror(fault)};
  }
  return KeptPicture{{}, "cannot write a picture in " + folder + ": every name for this second is taken"};
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

KeptPicture KeepPictureNow(std::span<const std::uint8_t> png, const FolderLookup& folder) {
  if (png.empty()) return KeptPicture{{}, "the picture of the window could not be encoded"};
  if (!folder.fault.empty()) return KeptPicture{{}, "no pictures folder: " + folder.fault};
  return KeepPicture(folder.folder, LocalTimeNow(), png);
}

}  // namespace dunmarrow
