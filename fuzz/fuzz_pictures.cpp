// Arbitrary bytes as one of the seven pictures, through the viewer's own start-up.
//
// Input: the first byte picks the picture (its value modulo 7, in the order of
// PictureRole: skin, height map, colour map, night sky, day sky, first banner, second
// banner); the rest is that picture's file. The six others are the default pictures,
// copied at start from the folder that holds this program (where the build puts them)
// into a folder of its own under the temporary directory.
//
// Each input's markers are walked once as the file holds them and once with its Exif
// segments made comments (as the browser's decoder is given them): both walks must see
// the same markers. Then it runs the Load event on the headless backend. A picture that cannot serve must
// stop the start with one line naming that very file; one that loads is flown for four
// passes of the frame loop (banners, night and spotlight shading, full columns, turns and
// speed changes, a button click in the message processing), after which the viewer is
// unloaded. Anything else aborts: a fault that names another file or spans lines, a
// column whose drawn rows fall outside 140 to 180, and whatever the sanitizers report.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/pictures.h"
#include "base/window_layout.h"
#include "instruments/option_buttons.h"
#include "platform/headless/headless_platform.h"
#include "platform/host/host_paths.h"
#include "platform/pictures/picture_decoder.h"
#include "shell/frame_loop.h"
#include "shell/lifecycle.h"

namespace {

using namespace dunmarrow;

constexpr std::array<PictureRole, 7> kRoles = {PictureRole::Skin,     PictureRole::HeightMap, PictureRole::ColourMap,
                                               PictureRole::NightSky, PictureRole::DaySky,    PictureRole::Banner1,
                                               PictureRole::Banner2};

// One folder per role, each holding the six other default pictures.
std::filesystem::path gRoot;
std::array<std::filesystem::path, 7> gFolders;

void RemoveFolders() {
  std::error_code ec;
  std::filesystem::remove_all(gRoot, ec);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_pictures: %s\n", what.c_str());
  std::abort();
}

// The folder that holds this program, where the build puts the default pictures.
std::filesystem::path ProgramFolder() {
  const FolderLookup program = ExecutableFolder();
  if (!program.fault.empty()) Fail("cannot find the folder of this program: " + program.fault);
  return program.folder;
}

void CheckColumns(const Viewer& viewer) {
  const std::size_t step = viewer.form.blnHalfColumns ? 2 : 1;
  for (std::size_t c = 0; c < viewer.bytColumnTop.size(); c += step) {
    const int top = viewer.bytColumnTop[c];
    if (top < 140 || top > 180) Fail("column " + std::to_string(c) + " drew " + std::to_string(top) + " rows");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* env = std::getenv("DUNMARROW_PICTURES");
  const std::filesystem::path pictures = env ? std::filesystem::path(env) : ProgramFolder();
  gRoot = std::filesystem::temp_directory_path() / ("dunmarrow-fuzz-pictures-" + std::to_string(getpid()));
  for (std::size_t r = 0; r < kRoles.size(); ++r) {
    gFolders[r] = gRoot / std::to_string(r);
    std::filesystem::create_directories(gFolders[r]);
    for (const PictureRole other : kRoles) {
      if (other == kRoles[r]) continue;
      const std::string name = PictureFileName(other);
      std::error_code ec;
      std::filesystem::copy_file(pictures / name, gFolders[r] / name, ec);
      if (ec) Fail("cannot copy " + (pictures / name).string() + ": " + ec.message());
    }
  }
  std::atexit(RemoveFolders);
  return 0;
}

// The bytes the browser's decoder is given (their Exif segments made comments) walk as
// the file does, but for the Exif segments.
void CheckExifAsComments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> copy(data, data + size);
  const MarkerReading file = ReadMarkers(copy.data(), copy.size());
  ExifAsComments(copy.data(), copy.size());
  const MarkerReading given = ReadMarkers(copy.data(), copy.size());
  if (given.exifSegments != 0 || given.markers != file.markers || given.metadataBytes != file.metadataBytes ||
      given.scans != file.scans || given.damage != file.damage || given.endMarker != file.endMarker) {
    Fail("the bytes with their Exif segments made comments walk otherwise than the file");
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  CheckExifAsComments(data + 1, size - 1);
  const std::size_t r = data[0] % kRoles.size();
  const PictureRole role = kRoles[r];
  {
    std::ofstream file(gFolders[r] / PictureFileName(role), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    if (!file) Fail("cannot write the picture");
  }

  HeadlessPlatform platform(gFolders[r].string());
  // A clock that moves on at every reading, so that each pass's wait ends.
  platform.SetClockSource([](std::uint64_t reading) { return static_cast<std::uint32_t>(reading * 3); });
  Viewer viewer(platform);
  if (const auto fault = Form_Load(viewer)) {
    const std::string line = fault->Line();
    if (fault->file != PictureFileName(role)) Fail("the fault names " + fault->file + ": " + line);
    if (fault->fault.empty() || line.find('\n') != std::string::npos) Fail("the fault is not one line: " + line);
    return 0;
  }
  platform.ShowWindowCentred();

  frmTerrain& form = viewer.form;
  // Pass 1: the first banner, day, half columns, water.
  if (RunPass(viewer) != ViewerEnd::Running) Fail("the first pass ended the viewer");
  CheckColumns(viewer);
  // Pass 2: spotlight at night over full columns, turning left and speeding up; a click on
  // Waves arrives in its message processing.
  lblButton_Click(form, platform, 2);
  lblButton_Click(form, platform, 3);
  platform.SetKeyHeld(Key::Left, true);
  platform.SetKeyHeld(Key::Up, true);
  const AreaRect& waves = lblButton[4];
  platform.PushEvent(
      WindowEvent{WindowEvent::Kind::MouseDown, kLeftButton, kLeftButton, waves.left + 2, waves.top + 2});
  platform.PushEvent(WindowEvent{WindowEvent::Kind::MouseUp, kLeftButton, 0, waves.left + 2, waves.top + 2});
  if (RunPass(viewer) != ViewerEnd::Running) Fail("the second pass ended the viewer");
  CheckColumns(viewer);
  // Pass 3: the second banner, night, turning right and slowing down.
  form.lngFrame = 269;
  lblButton_Click(form, platform, 1);
  platform.ReleaseAllKeys();
  platform.SetKeyHeld(Key::Right, true);
  platform.SetKeyHeld(Key::Down, true);
  if (RunPass(viewer) != ViewerEnd::Running) Fail("the third pass ended the viewer");
  CheckColumns(viewer);
  // Pass 4: past the banners, by day, half columns again; Esc ends it.
  form.lngFrame = 400;
  lblButton_Click(form, platform, 0);
  lblButton_Click(form, platform, 3);
  platform.SetKeyHeld(Key::Escape, true);
  if (RunPass(viewer) != ViewerEnd::Escape) Fail("Esc did not end the viewer");
  CheckColumns(viewer);
  if (!viewer.unloaded || platform.LiveDcs() != 0) Fail("the teardown left device contexts behind");
  return 0;
}
