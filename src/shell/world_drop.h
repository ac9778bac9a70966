// A world dropped on the window: files or a folder dropped while the viewer flies.
//
//   - The choice: which pictures the drop names (ChooseDroppedWorld). One folder, whose
//     files are its seven pictures; or files of one folder, among which the seven are.
//     Names are matched without regard to case ("Altitude.JPG" serves as
//     "altitude.jpg"), an exact spelling first; other files are ignored. A dropped path
//     where nothing is, files from several folders, or a folder together with anything
//     else cannot serve.
//   - The load of the seven, beside the flight (a job, Platform::StartJob): each picture
//     is loaded and checked against its role as at start (WorldPictures,
//     assets/pictures.h), and once one cannot serve, the rest are only checked, so that
//     every fault is known. Meanwhile the old world flies on, frame for frame as it would
//     without the drop, and the window answers as ever. A drop while one loads replaces
//     it: the first load is abandoned, and only the last world dropped is taken.
//   - Unfit: every fault goes to the viewer's showUnfitDrop, and the flight goes on over
//     the world it had, exactly as it would have without the drop.
//   - Fit: between two passes, the new world takes the old one's place (TakeWorld,
//     shell/lifecycle.h): the old world is let go of, and the flight starts afresh on the
//     new one as at start (its skin, the initial values, the banners again), the window
//     kept where it is.
// The choice and the load begin as the drop's event is handled, the end unfit or fit in
// the round of messages that finds the load done; both inside the message processing (the
// frame loop's wait).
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

// The choice alone: the pictures a drop names, or why it names none.
DroppedWorld ChooseDroppedWorld(const std::vector<DroppedPath>& dropped);

// The drop's event: the choice, and the load begun. A drop that names no pictures is told
// of at once.
void DropWorld(Viewer& viewer, const std::vector<DroppedPath>& dropped);

// The end of a dropped world's load, unfit or fit, once it is done; nothing while it goes
// on or when no world was dropped. Called at the end of every round of messages (DoEvents).
void TakeDroppedWorld(Viewer& viewer);

}  // namespace dunmarrow
