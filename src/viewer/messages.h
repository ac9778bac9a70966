// What the viewer tells the user while it flies, the same on every build (on the page
// standard output and standard error are the browser's console):
//   - a world dropped on the window that cannot be flown: one line on standard error for
//     each fault ("dunmarrow: cannot fly the dropped world: skyn.jpg (in /w): file not
//     found"), and all of them in a message (Platform::ShowMessage, DropFaultBoxText);
//   - a picture of the window kept: its path on standard output, or why none was kept in
//     one line on standard error ("dunmarrow: no picture kept: ...").
// Every name and fault is shown Printable (assets/pictures.h), as in the start's message.
#pragma once

#include "shell/viewer.h"

namespace dunmarrow {

// Sets the viewer's hooks (Viewer::showUnfitDrop, Viewer::tellKeptPicture) to the above.
void TellTheUser(Viewer& viewer);

}  // namespace dunmarrow
