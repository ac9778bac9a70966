#include "viewer/fault_text.h"

namespace dunmarrow {

std::string Wrap(const std::string& text, std::size_t width, const std::string& breakAfter) {
  if (width == 0) width = 1;
  std::string out;
  std::size_t start = 0;
  while (text.size() - start > width) {
    // The last place within the line where it may break: after a space (dropped) or
    // after one of breakAfter (kept); else the line is cut at its width.
    std::size_t cut = std::string::npos;
    bool space = false;
    for (std::size_t i = start + width; i > start; --i) {
      if (text[i] == ' ') {
        cut = i;
        space = true;
        break;
      }
      if (breakAfter.find(text[i - 1]) != std::string::npos) {
        cut = i;
        break;
      }
    }
    if (cut == std::string::npos) {
      // Cut at the width, but never inside a character of more than one byte.
      cut = start + width;
      while (cut > start + 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    }
    out += text.substr(start, cut - start);
    out += '\n';
    start = cut + (space ? 1 : 0);
  }
  out += text.substr(start);
  return out;
}

std::string FaultBoxText(const StartupFault& fault, std::size_t width) {
  return "Dunmarrow cannot start.\n\n" + Wrap("File: " + Printable(fault.file), width, "/\\") + "\n" +
         Wrap("Folder: " + Printable(fault.folder), width, "/\\") + "\n\n" + Wrap(Printable(fault.fault), width);
}

std::string DropFaultBoxText(const UnfitDrop& drop, std::size_t width) {
  std::string text = "Dunmarrow cannot fly the dropped world.\n\n";
  if (!drop.folder.empty()) text += Wrap("Folder: " + Printable(drop.folder), width, "/\\") + "\n\n";
  if (!drop.fault.empty()) text += Wrap(Printable(drop.fault), width) + "\n";
  for (const StartupFault& fault : drop.faults) {
    // A fault of another folder than the drop's (paths of several folders, where nothing
    // was) names its folder too.
    const std::string line =
        fault.folder == drop.folder ? Printable(fault.file) + ": " + Printable(fault.fault) : fault.Line();
    text += Wrap(line, width, fault.folder == drop.folder ? "" : "/\\") + "\n";
  }
  return text + "\nThe flight goes on over the world it had.";
}

}  // namespace dunmarrow
