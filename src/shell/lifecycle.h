// Start and end of the viewer.
//
// Start: the Load event builds the whole state in two halves (the pictures' files are
// named in base/world.h).
//   The pictures (WorldPictures, assets/pictures.h), in this order:
//   - the skin, held for the window
//   - the height map -> bytHeight, lngMapSize
//   - the colour map -> bytColour
//   - the night sky and the day sky, held for their device contexts
//   - the banners -> bytBanner1, bytBanner2
//   - the water cells -> udtWater
//   The world taken by the window (TakeWorld), in this order:
//   - the back buffer: bmiBuffer, hdcBuffer (state saved), hbmBuffer selected into it
//   - the window: its caption, 500 x 420, the lamps' layout colours, its rounded shape,
//     the skin as its background
//   - the skies: hdcSkyNight and hdcSkyDay (state saved), each holding its picture
//   - the wave table -> bytWave, the mean table -> bytAverage, bytFpsHistory (28 zeros)
//   - the initial values: lngHeading 172800, sngSpeed 1, blnNight off, blnSpotlight off,
//     blnWaves on, blnHalfColumns on, sngCamX = lngMapSize / 1.1, sngCamY = lngMapSize / 2
// Then the window is shown centred and the frame loop runs (shell/frame_loop.h). A world
// dropped on the window takes the same two halves: the first beside the flight, the
// second between two passes (shell/world_drop.h).
//
// End: the Unload event (on Esc, or a close request during the message processing) tears
// the world down (TearDownWorld) and the program ends at once: the callers return
// straight up to main, carrying out nothing more of the pass or message that raised it.
#pragma once

#include <optional>
#include <vector>

#include "assets/pictures.h"
#include "shell/viewer.h"

namespace dunmarrow {

// Runs the Load event, on the pictures of the platform's folder (AppPath), or on those
// given. A picture that cannot serve stops it there: the fault is returned and the
// viewer must not start.
std::optional<StartupFault> Form_Load(Viewer& viewer);
std::optional<StartupFault> Form_Load(Viewer& viewer, const PictureFolder& pictures);
// The same, telling every fault of the pictures (the page's start): empty when the viewer
// is ready to fly.
std::vector<StartupFault> Form_LoadTellingAll(Viewer& viewer, const PictureFolder& pictures);

// The second half of Load: the window takes a fit world, in place of the one it flies if
// it flies one (let go of by TearDownWorld, and its sky pictures with it), and the
// flight starts afresh on it, the window where it is. A back buffer that cannot be made
// is the one fault left; then nothing of the viewer changes and the world's pictures are
// let go of.
std::optional<StartupFault> TakeWorld(Viewer& viewer, LoadedWorld world);

// Load's last part on its own: the initial values.
void SetInitialValues(frmTerrain& form);

// The teardown of a world, in order: RestoreDC(hdcBuffer, -1), DeleteDC(hdcBuffer),
// DeleteObject(hbmBuffer), RestoreDC of the night sky, then the day sky, DeleteDC of the
// night sky, then the day sky.
void TearDownWorld(Viewer& viewer);

// The Unload event: TearDownWorld, and the viewer marked as ended.
void Form_Unload(Viewer& viewer);

}  // namespace dunmarrow
