/*
 * Turns a script's path into its events in two steps, a bounded read and then ParseScript, and
 * reports either step's failure through the same result.
 */
#include "replay/script_file.h"

#include "platform/host/host_files.h"

namespace dunmarrow::replay {

ScriptResult LoadScript(const std::string& path) {
  const FileContents file = ReadWholeFile(path, kMaxScriptBytes);
  if (file.fault != FileContents::Fault::None) {
    ScriptResult result;
    result.error.message =
        "cannot read the script " + path + ": " +
        (file.fault == FileContents::Fault::TooLarge ? std::string("larger than 16 MiB") : FileFaultText(file));
    // events stays unset, which tells a failed read from a script without events.
    return result;
  }
  return ParseScript(std::string(file.bytes.begin(), file.bytes.end()), path);
}

}  // namespace dunmarrow::replay
