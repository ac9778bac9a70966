/*
 * Turns the paths of a drop into a flyable world, or into the reasons why not. ChooseDroppedWorld
 * settles the folder and file names without reading a picture, DropWorld starts a job that loads
 * them, and TakeDroppedWorld, called repeatedly, collects the result once the job is done. The
 * load in progress is held in viewer.loading, and its being empty means there is nothing to
 * collect.
 */
#include "shell/world_drop.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "shell/lifecycle.h"

namespace dunmarrow {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for a negative char other than EOF, which a
           // byte above 127 can be.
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

DroppedWorld Unfit(std::string fault) {
  DroppedWorld world;
  world.unfit.fault = std::move(fault);
  return world;
}

void Tell(Viewer& viewer, const UnfitDrop& unfit) {
  if (viewer.showUnfitDrop) viewer.showUnfitDrop(unfit);
}

}  // namespace

std::vector<std::string> UnfitDrop::Lines() const {
  // A fault of the whole drop stands alone, so the faults of single pictures are listed only
  // without one.
  if (!fault.empty()) return {Printable(fault)};
  std::vector<std::string> lines;
  for (const StartupFault& f : faults) lines.push_back(f.Line());
  return lines;
}

DroppedWorld ChooseDroppedWorld(const std::vector<DroppedPath>& dropped) {
  constexpr const char* kOneWorld = "drop one folder, or the seven pictures of one folder";
  if (dropped.empty()) return Unfit(std::string("nothing was dropped: ") + kOneWorld);
  // A path where nothing is names nothing: it is told of alone, by its own name.
  DroppedWorld gone;
  for (const DroppedPath& p : dropped) {
    if (!p.missing) continue;
    gone.unfit.faults.push_back(StartupFault{p.name, p.folder, "not found"});
    // The folder is kept only while all missing paths share it: folders A, A give A, but A, B, A
    // give empty from the second on, since the empty string no longer equals A.
    gone.unfit.folder = gone.unfit.faults.size() == 1 || gone.unfit.folder == p.folder ? p.folder : std::string();
  }
  if (!gone.unfit.faults.empty()) return gone;

  const bool anyFolder = std::any_of(dropped.begin(), dropped.end(), [](const DroppedPath& p) { return p.IsFolder(); });
  if (anyFolder && dropped.size() > 1) {
    return Unfit("a folder was dropped together with other files or folders: " + std::string(kOneWorld));
  }
  // With loose files this is the shared folder only once the check for several folders below has
  // passed.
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
      return Unfit("the dropped files lie in " + std::to_string(folders.size()) + " folders (" + list +
                   "): " + kOneWorld);
    }
  }

  DroppedWorld world;
  world.pictures.folder = folder;
  world.missingFault = anyFolder ? "file not found" : "not among the dropped files";
  for (const WorldPicture& file : kWorldPictures) {
    // The role is the index, so the order of kWorldPictures does not matter here. A name without a
    // match stays empty and does not make the drop unfit yet; missingFault goes along to the load
    // for it.
    world.pictures.names[static_cast<std::size_t>(file.role)] = Matching(names, PictureFileName(file.role));
  }
  return world;
}

void DropWorld(Viewer& viewer, const std::vector<DroppedPath>& dropped) {
  DroppedWorld world = ChooseDroppedWorld(dropped);
  // Leaving here, before the reset below, lets a load already under way go on when the new drop
  // names no world.
  if (!world.NamesAWorld()) {
    Tell(viewer, world.unfit);
    return;
  }
  // A world still loading is abandoned for this one.
  viewer.loading.reset();
  auto pictures = std::make_shared<WorldPictures>(world.pictures, FaultsTold::All, world.missingFault);
  auto loading = std::make_unique<WorldLoading>();
  loading->pictures = pictures;
  // The lambda holds its own shared_ptr, so the pictures stay alive for as long as the job's step
  // function does, even after the WorldLoading record is gone.
  loading->job = viewer.platform.StartJob([pictures](PictureLoader& loader) { return pictures->Step(loader); });
  viewer.loading = std::move(loading);
}

void TakeDroppedWorld(Viewer& viewer) {
  if (!viewer.loading || !viewer.loading->job->Done()) return;
  // The result is taken out before the reset releases the record, and the record is cleared before
  // the outcome is handled, so one load is never handled twice.
  LoadedWorld world = viewer.loading->pictures->HandOver();
  viewer.loading.reset();
  // The folder is copied because world may still be moved into TakeWorld, after which a fault
  // there needs it for the message.
  UnfitDrop unfit{world.pictures.folder, {}, std::move(world.faults)};
  if (unfit.faults.empty()) {
    auto fault = TakeWorld(viewer, std::move(world));
    if (!fault) return;
    unfit.faults.push_back(std::move(*fault));
  }
  Tell(viewer, unfit);
}

}  // namespace dunmarrow
