// A world dropped on the window: files or a folder dropped while the viewer flies.
//
//   1. Which pictures the drop names (ChooseDroppedWorld): one folder, whose files are
//      its seven pictures; or files of one folder, among which the seven are. Names are
//      matched without regard to case ("Altitude.JPG" serves as "altitude.jpg"), an exact
//      spelling first; other files are ignored. Files from several folders, a folder
//      together with anything else, or a drop without all seven cannot serve.
//   2. A trial load of all seven (CheckAllPictures, assets/pictures.h): each is loaded,
//      checked against its role as at start and let go of again, before anything of the
//      running world changes.
//   3. Unfit: every fault goes to the viewer's showUnfitDrop, and the flight goes on over
//      the world it had, exactly as it would have without the drop.
//   4. Fit: the old world is let go of (the teardown of Unload, without ending), and the
//      flight starts afresh on the new one as at start: Load on the new folder (its skin,
//      the initial values, the banners again), the window kept where it is.
// Runs inside the message processing (the frame loop's wait), as the drop's event is
// handled, between two frames.
#pragma once

#include <string>
#include <vector>

#include "assets/pictures.h"
#include "shell/viewer.h"

namespace dunmarrow {

struct DroppedWorld {
  bool fit = false;
  PictureFolder pictures;  // fit: the folder and the seven names as the files spell them
  UnfitDrop unfit;         // not fit: why
};

// Step 1 alone: the pictures a drop names, or why it names none.
DroppedWorld ChooseDroppedWorld(const std::vector<DroppedPath>& dropped);

// Steps 1 to 4. Returns ViewerEnd::Running, or ViewerEnd::Fault when the new world,
// checked fit, then failed to load (its files changed in between): the old world is gone
// by then, so the viewer is unloaded and viewer.fault says why.
ViewerEnd DropWorld(Viewer& viewer, const std::vector<DroppedPath>& dropped);

}  // namespace dunmarrow
