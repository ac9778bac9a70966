#include "shell/world_drop.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/world.h"
#include "shell/lifecycle.h"

namespace dunmarrow {
namespace {

// The seven roles, in the order the viewer reads the pictures (base/world.h).
constexpr std::array<PictureRole, kPictureCount> kRoles = [] {
  std::array<PictureRole, kPictureCount> roles{};
  for (std::size_t i = 0; i < kPictureCount; ++i) roles[i] = kWorldPictures[i].role;
  return roles;
}();

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The name among `names` that serves as `wanted`: spelt exactly, else the first spelt
// in another case; empty when none.
std::string Matching(const std::vector<std::string>& names, const std::string& wanted) {
  if (std::find(names.begin(), names.end(), wanted) != names.end()) return wanted;
  for (const std::string& name : names) {
    if (SameIgnoringCase(name, wanted)) return name;
  }
  return {};
}

// Lets go of everything Load made, so that Load can run again: the back buffer, its
// device context and the skies' device contexts as Unload does, and the sky bitmaps too,
// which outlive their contexts at the program's end but would pile up drop after drop.
// A sky's bitmap is had back from its context by selecting the (no longer selected) back
// buffer bitmap in its stead; restoring the context's saved state then takes that out
// again. The skin is let go of by the window as the new Load gives it the new one.
void LetGoOfWorld(Viewer& viewer) {
  frmTerrain& form = viewer.form;
  Platform& platform = viewer.platform;
  platform.RestoreDc(form.hdcBuffer, -1);
  platform.DeleteDc(form.hdcBuffer);
  for (const Hdc sky : {form.hdcSkyNight, form.hdcSkyDay}) {
    const Hbitmap picture = platform.SelectBitmap(sky, form.hbmBuffer);
    platform.RestoreDc(sky, -1);
    platform.DeleteDc(sky);
    if (picture != Hbitmap::null) platform.DeleteBitmap(picture);
  }
  platform.DeleteBitmap(form.hbmBuffer);
}

DroppedWorld Unfit(std::string folder, std::string fault) {
  DroppedWorld world;
  world.unfit.folder = std::move(folder);
  world.unfit.fault = std::move(fault);
  return world;
}

}  // namespace

std::vector<std::string> UnfitDrop::Lines() const {
  if (!fault.empty()) return {fault};
  std::vector<std::string> lines;
  for (const StartupFault& f : faults) lines.push_back(f.Line());
  return lines;
}

DroppedWorld ChooseDroppedWorld(const std::vector<DroppedPath>& dropped) {
  constexpr const char* kOneWorld = "drop one folder, or the seven pictures of one folder";
  if (dropped.empty()) return Unfit({}, std::string("nothing was dropped: ") + kOneWorld);
  const bool anyFolder = std::any_of(dropped.begin(), dropped.end(), [](const DroppedPath& p) { return p.IsFolder(); });
  if (anyFolder && dropped.size() > 1) {
    return Unfit({}, "a folder was dropped together with other files or folders: " + std::string(kOneWorld));
  }
  const std::string& folder = dropped.front().folder;
  std::vector<std::string> names;
  if (anyFolder) {
    names = dropped.front().files;
  } else {
    std::vector<std::string> folders;
    for (const DroppedPath& p : dropped) {
      if (std::find(folders.begin(), folders.end(), p.folder) == folders.end()) folders.push_back(p.folder);
      names.push_back(p.name);
    }
    if (folders.size() > 1) {
      std::string list;
      for (const std::string& f : folders) list += (list.empty() ? "" : ", ") + f;
      return Unfit(
          {}, "the dropped files lie in " + std::to_string(folders.size()) + " folders (" + list + "): " + kOneWorld);
    }
  }

  DroppedWorld world;
  world.pictures.folder = folder;
  world.unfit.folder = folder;
  for (const PictureRole role : kRoles) {
    const std::string wanted = PictureFileName(role);
    std::string name = Matching(names, wanted);
    if (name.empty()) {
      world.unfit.faults.push_back(
          StartupFault{wanted, folder, anyFolder ? "file not found" : "not among the dropped files"});
    }
    world.pictures.names[static_cast<std::size_t>(role)] = std::move(name);
  }
  world.fit = world.unfit.faults.empty();
  return world;
}

ViewerEnd DropWorld(Viewer& viewer, const std::vector<DroppedPath>& dropped) {
  DroppedWorld world = ChooseDroppedWorld(dropped);
  if (world.unfit.fault.empty()) {
    // The pictures the drop holds are checked even when some are missing, so that the
    // user hears of every fault at once, in the order Load reads them.
    const std::vector<StartupFault> checked = CheckAllPictures(viewer.platform, world.pictures);
    std::vector<StartupFault> faults;
    for (const PictureRole role : kRoles) {
      const std::string& name = world.pictures.names[static_cast<std::size_t>(role)];
      // A missing picture is told of by the choice, under the role's own name; one the
      // drop holds, by the check, under its name as spelt.
      const std::vector<StartupFault>& from = name.empty() ? world.unfit.faults : checked;
      const std::string wanted = name.empty() ? PictureFileName(role) : name;
      for (const StartupFault& f : from) {
        if (f.file == wanted) faults.push_back(f);
      }
    }
    world.unfit.faults = std::move(faults);
    world.fit = world.unfit.faults.empty();
  }
  if (!world.fit) {
    if (viewer.showUnfitDrop) viewer.showUnfitDrop(world.unfit);
    return ViewerEnd::Running;
  }

  // A new start on the new world; the window stays where it is (no show after Load).
  LetGoOfWorld(viewer);
  if (viewer.mouse.capturing) viewer.platform.CaptureMouse(false);
  // Everything a start makes anew; how the viewer runs (its terrain stage, its wait,
  // its hooks) stays.
  viewer.form = frmTerrain{};
  viewer.loop = FrameLoop{};
  viewer.mouse = MouseAreas{};
  viewer.bytColumnTop = {};
  if (auto fault = Form_Load(viewer, world.pictures)) {
    viewer.fault = std::move(fault);
    viewer.unloaded = true;
    return ViewerEnd::Fault;
  }
  return ViewerEnd::Running;
}

}  // namespace dunmarrow
