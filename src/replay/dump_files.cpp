#include "replay/dump_files.h"

#include <cstring>
#include <system_error>

#include "platform/host/new_file.h"

namespace dunmarrow::replay {

bool PrepareOutputFolder(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  // A file or a dangling link where the folder (or one of its parents) should be is told
  // for what it is, not by the system's words for the refused mkdir ("File exists").
  if (const auto what = WhatIsInTheWayOfFolder(folder)) {
    error = "cannot make the output folder " + folder.string() + ": " + *what;
    return false;
  }
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot make the output folder " + folder.string() + ": " + ec.message();
    return false;
  }
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "the output folder " + folder.string() + " is not a folder";
    return false;
  }
  // A file that can be made and removed again: the dumps can be written.
  const std::filesystem::path probe = folder / ".dunmarrow-replay-probe";
  std::filesystem::remove(probe, ec);
  if (const int fault = WriteNewFile(probe, {})) {
    error = "cannot write in the output folder " + folder.string() + ": " + std::strerror(fault);
    return false;
  }
  std::filesystem::remove(probe, ec);
  return true;
}

DumpWrite WriteDumpFile(const std::filesystem::path& folder, const std::string& name,
                        std::span<const std::uint8_t> bytes, std::string& error, const DumpStop& stop) {
  if (stop && stop()) return DumpWrite::Stopped;
  const std::filesystem::path path = folder / name;
  std::error_code ec;
  const std::filesystem::file_status there = std::filesystem::symlink_status(path, ec);
  if (std::filesystem::exists(there) && !std::filesystem::is_regular_file(there)) {
    error = "cannot write " + path.string() + ": " + WhatIsInTheWay(there) + " is in the way";
    return DumpWrite::Failed;
  }
  // The temporary name: whatever an earlier run left there is removed (a symbolic link
  // as a link, never what it points to).
  const std::filesystem::path partial = folder / (name + ".partial");
  std::filesystem::remove(partial, ec);
  if (const int fault = WriteNewFile(partial, bytes, stop)) {
    if (fault == kWriteStopped) return DumpWrite::Stopped;
    error = "cannot write " + path.string() + ": " + std::strerror(fault);
    return DumpWrite::Failed;
  }
  std::filesystem::rename(partial, path, ec);
  if (ec) {
    error = "cannot write " + path.string() + ": " + ec.message();
    std::filesystem::remove(partial, ec);
    return DumpWrite::Failed;
  }
  return DumpWrite::Written;
}

}  // namespace dunmarrow::replay
