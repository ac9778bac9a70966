// Start and end of the viewer.
//
// Start: the Load event builds the whole state, in this order:
//    1. size the window to 500 x 420 (with its caption and the lamps' layout colours)
//    2. give it its rounded shape
//    3. the skin "\interface.jpg" as its background
//    4. the back buffer: bmiBuffer, hdcBuffer (state saved), hbmBuffer selected into it
//    5. the height map "\altitude.jpg" -> bytHeight, lngMapSize
//    6. the colour map "\texture.jpg" -> bytColour
//    7. the night sky "\skyn.jpg" -> hdcSkyNight
//    8. the day sky "\skyd.jpg" -> hdcSkyDay
//    9. the banners "\banner1.jpg" -> bytBanner1, "\banner2.jpg" -> bytBanner2
//   10. the water cells -> udtWater
//   11. the wave table -> bytWave
//   12. the mean table -> bytAverage
//   13. bytFpsHistory, 28 zeros
//   14. the initial values: lngHeading 172800, sngSpeed 1, blnNight off, blnSpotlight off,
//       blnWaves on, blnHalfColumns on, sngCamX = lngMapSize / 1.1, sngCamY = lngMapSize / 2
// Then the window is shown centred and the frame loop runs (shell/frame_loop.h).
//
// End: the Unload event (on Esc, or a close request during the message processing)
// restores and deletes the three memory device contexts and the back buffer, and the
// program ends at once: the callers return straight up to main, carrying out nothing more
// of the pass or message that raised it.
#pragma once

#include <optional>

#include "assets/pictures.h"
#include "shell/viewer.h"

namespace dunmarrow {

// Runs the Load event, on the pictures of the platform's folder (AppPath), or on those
// given (a world dropped on the window). A picture that cannot serve stops it at that
// step: the fault is returned and the viewer must not start.
std::optional<StartupFault> Form_Load(Viewer& viewer);
std::optional<StartupFault> Form_Load(Viewer& viewer, const PictureFolder& pictures);

// Step 14 of Load on its own.
void SetInitialValues(frmTerrain& form);

// The Unload event's teardown, in order: RestoreDC(hdcBuffer, -1), DeleteDC(hdcBuffer),
// DeleteObject(hbmBuffer), RestoreDC of the night sky, then the day sky, DeleteDC of the
// night sky, then the day sky. Marks the viewer as ended.
void Form_Unload(Viewer& viewer);

}  // namespace dunmarrow
