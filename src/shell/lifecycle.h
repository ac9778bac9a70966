// Start and end of the viewer.
//
// Start: the Load event builds the whole state, in this order (the pictures' files are
// named in base/world.h):
//   - the window sized to 500 x 420 (with its caption and the lamps' layout colours)
//   - its rounded shape
//   - the skin as its background
//   - the back buffer: bmiBuffer, hdcBuffer (state saved), hbmBuffer selected into it
//   - the height map -> bytHeight, lngMapSize
//   - the colour map -> bytColour
//   - the night sky -> hdcSkyNight
//   - the day sky -> hdcSkyDay
//   - the banners -> bytBanner1, bytBanner2
//   - the water cells -> udtWater
//   - the wave table -> bytWave
//   - the mean table -> bytAverage
//   - bytFpsHistory, 28 zeros
//   - the initial values: lngHeading 172800, sngSpeed 1, blnNight off, blnSpotlight off,
//     blnWaves on, blnHalfColumns on, sngCamX = lngMapSize / 1.1, sngCamY = lngMapSize / 2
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

// Load's last part on its own: the initial values.
void SetInitialValues(frmTerrain& form);

// The Unload event's teardown, in order: RestoreDC(hdcBuffer, -1), DeleteDC(hdcBuffer),
// DeleteObject(hbmBuffer), RestoreDC of the night sky, then the day sky, DeleteDC of the
// night sky, then the day sky. Marks the viewer as ended.
void Form_Unload(Viewer& viewer);

}  // namespace dunmarrow
