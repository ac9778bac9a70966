// dunmarrow-icons: writes the program's icon files from its own drawing.
//
//   dunmarrow-icons DIR
//
// writes DIR/hicolor/NxN/apps/dunmarrow.png for each size of the desktop's icon theme,
// DIR/dunmarrow.ico for the Windows executable, and DIR/web/dunmarrow-icon-N.png and
// DIR/web/dunmarrow-icon-maskable-512.png for the web page (scripts/build-web.sh puts
// them in the site). The committed files in icons/ are this
// tool's output (`dunmarrow-icons icons` makes them anew); a test checks they still are.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "icon_files.h"

namespace {

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::cerr << "dunmarrow-icons: cannot write " << path.string() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dunmarrow::icons;
  if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
    std::cerr << "usage: dunmarrow-icons DIR\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  try {
    for (int size : kThemeSizes) {
      const std::string box = std::to_string(size) + "x" + std::to_string(size);
      if (!Write(out / "hicolor" / box / "apps" / "dunmarrow.png", IconPng(size))) return 1;
    }
    if (!Write(out / "dunmarrow.ico", IconIco())) return 1;
    for (int size : kWebSizes) {
      if (!Write(out / "web" / ("dunmarrow-icon-" + std::to_string(size) + ".png"), IconPng(size))) return 1;
    }
    const std::string maskable = "dunmarrow-icon-maskable-" + std::to_string(kWebMaskableSize) + ".png";
    if (!Write(out / "web" / maskable, IconPng(kWebMaskableSize, true))) return 1;
  } catch (const std::runtime_error& error) {  // the PNG encoder's refusal
    std::cerr << "dunmarrow-icons: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
