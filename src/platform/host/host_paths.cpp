#include "platform/host/host_paths.h"

#include <filesystem>

#include "platform/platform.h"

#if defined(_WIN32)
#include <windows.h>

#include "platform/host/wide_text.h"
#endif
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace dunmarrow {

#if defined(_WIN32)

std::string ExecutableFolder(const char*) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) path.resize(slash);
  return win32::Utf8(path);
}

std::string PathInFolder(const std::string& folder, const char* literal) { return folder + literal; }

#else

#if defined(__EMSCRIPTEN__)
// Built to WebAssembly and run by node, the program is the script node was given: there
// argv[0] names no file and /proc/self/exe is node itself. "" elsewhere (a page).
EM_JS(void, NodeScriptFolder, (char* into, int capacity), {
  const folder = typeof process === "object" && process.argv && process.argv.length > 1
      ? require("path").dirname(require("path").resolve(process.argv[1])) : "";
  stringToUTF8(folder, into, capacity);
});
#endif

std::string ExecutableFolder(const char* argv0) {
#if defined(__EMSCRIPTEN__)
  char script[4096] = "";
  NodeScriptFolder(script, sizeof script);
  if (script[0]) return script;
#endif
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0 ? argv0 : ".", ec);
  return exe.parent_path().string();
}

// The literal's leading backslash becomes the host's own separator.
std::string PathInFolder(const std::string& folder, const char* literal) {
  std::string path = folder + literal;
  if (literal[0] == '\\') path[folder.size()] = '/';
  return path;
}

#endif

}  // namespace dunmarrow
