// A world dropped on the window: files or a folder dropped while the viewer flies.
//
//   1. Which pictures the drop names (ChooseDroppedWorld): one folder, whose files are
//      its seven pictures; or files of one folder, among which the seven are. Names are
//      matched without regard to case ("Altitude.JPG" serves as "altitude.jpg"), an exact
//      spelling first; other files are ignored. A dropped path where nothing is, files
//      from several folders, or a folder together with anything else cannot serve.
//   2. The load of the seven, beside the flight (a job, Platform::StartJob): each picture
//      is loaded and checked against its role as at start (WorldPictures,
//      assets/pictures.h), and once one cannot serve, the rest are only checked, so that
//      every fault is known. Meanwhile the old world flies on, frame for frame as it would
//      without the drop, and the window answers as ever. A drop while one loads replaces
//      it: the first load is abandoned, and only the last world dropped is taken.
//   3. Unfit: every fault goes to the viewer's showUnfitDrop, and the flight goes on over
//      the world it had, exactly as it would have without the drop.
//   4. Fit: between two passes, the new world takes the old one's place (TakeWorld,
//      shell/lifecycle.h): the old world is let go of, and the flight starts afresh on the
//      new one as at start (its skin, the initial values, the banners again), the window
//      kept where it is.
// Steps 1 and 2 begin as the drop's event is handled, step 3 or 4 in the round of messages
// that finds the load done; both inside the message processing (the frame loop's wait).
#pragma once

#include <string>
#include <vector>

#include "assets/pictures.h"
#include "shell/viewer.h"

namespace dunmarrow {

struct DroppedWorld {
  PictureFolder pictures;    // the folder and the names as the files spell them; a name the drop lacks is empty
  std::string missingFault;  // the words for a name the drop lacks
  UnfitDrop unfit;           // when the drop names no one folder's pictures: why
  bool NamesAWorld() const { return unfit.fault.empty() && unfit.faults.empty(); }
};

// Step 1 alone: the pictures a drop names, or why it names none.
DroppedWorld ChooseDroppedWorld(const std::vector<DroppedPath>& dropped);

// Steps 1 and 2: the drop's event. A drop that names no pictures is told of at once.
void DropWorld(Viewer& viewer, const std::vector<DroppedPath>& dropped);

// Steps 3 and 4 once the dropped world's load is done; nothing while it goes on or when
// no world was dropped. Called at the end of every round of messages (DoEvents).
void TakeDroppedWorld(Viewer& viewer);

}  // namespace dunmarrow
