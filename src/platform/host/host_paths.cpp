#include "platform/host/host_paths.h"

#if defined(_WIN32)
#include <windows.h>

#include "platform/host/wide_text.h"
#else
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace dunmarrow {

#if defined(_WIN32)

FolderLookup ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0)
      return FolderLookup{
          {}, "the system does not tell where the executable lies (error " + std::to_string(GetLastError()) + ")"};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) return FolderLookup{{}, "the executable's path is too long"};
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return FolderLookup{{}, "the executable's path names no folder"};
  path.resize(slash);
  return FolderLookup{win32::Utf8(path), {}};
}

std::string HostPathInFolder(const std::string& folder, const char* literal) { return folder + literal; }

#else

#if defined(__EMSCRIPTEN__)
// The bodies of EM_JS are JavaScript, which the formatter would take for C++.
// clang-format off
// Built to WebAssembly and run by node, the program is the script node was given: there
// argv[0] names no file and /proc/self/exe is node itself. "" elsewhere (a page).
EM_JS(void, NodeScriptFolder, (char* into, int capacity), {
  const folder = typeof process === "object" && process.argv && process.argv.length > 1
      ? require("path").dirname(require("path").resolve(process.argv[1])) : "";
  stringToUTF8(folder, into, capacity);
});
// clang-format on

FolderLookup ExecutableFolder() {
  char script[4096] = "";
  NodeScriptFolder(script, sizeof script);
  if (!script[0]) return FolderLookup{{}, "a page has no folder of its own; its pictures come from beside the page"};
  return FolderLookup{script, {}};
}

#else

FolderLookup ExecutableFolder() {
  // The kernel gives the whole path or fails; it fails for a path longer than PATH_MAX.
  std::string path(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) {
      const int error = errno;
      return FolderLookup{{},
                          error == ENAMETOOLONG
                              ? "the executable's path is too long"
                              : std::string("/proc/self/exe cannot be read: ") + std::strerror(error)};
    }
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.rfind('/');
  if (path.empty() || path[0] != '/' || slash == std::string::npos) {
    return FolderLookup{{}, "the system gives no folder for the executable"};
  }
  return FolderLookup{slash == 0 ? "/" : path.substr(0, slash), {}};
}

#endif

// The literal's leading backslash becomes the host's own separator.
std::string HostPathInFolder(const std::string& folder, const char* literal) {
  std::string path = folder + literal;
  if (literal[0] == '\\') path[folder.size()] = '/';
  return path;
}

#endif

}  // namespace dunmarrow
