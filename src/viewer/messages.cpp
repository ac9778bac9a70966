/*
 * Installs the viewer's two hooks, which report an unfit dropped world and the outcome of keeping
 * a picture on the standard streams.
 */
#include "viewer/messages.h"

#include <cstdio>
#include <string>

#include "viewer/fault_text.h"

namespace dunmarrow {

void TellTheUser(Viewer& viewer) {
  Platform& platform = viewer.platform;
  // Captures the platform by reference, so the platform must outlive every call of this hook.
  viewer.showUnfitDrop = [&platform](const UnfitDrop& drop) {
    for (const std::string& line : drop.Lines()) {
      std::fprintf(stderr, "dunmarrow: cannot fly the dropped world: %s\n", line.c_str());
    }
    std::fflush(stderr);
    platform.ShowMessage(DropFaultBoxText(drop));
  };
  viewer.tellKeptPicture = [](const KeptPicture& kept) {
    if (kept.fault.empty()) {
      std::fprintf(stdout, "%s\n", Printable(kept.path).c_str());
      std::fflush(stdout);
    } else {
      std::fprintf(stderr, "dunmarrow: no picture kept: %s\n", Printable(kept.fault).c_str());
      std::fflush(stderr);
    }
  };
}

}  // namespace dunmarrow
