// The frame loop: the heart of the running viewer and its only message loop. Each pass
// runs these, in this order:
//   - the clock: lngPassTime = the clock's reading
//   - the counts: lngFrame + 1, then lngFramesThisSecond + 1
//   - the meter step (instruments/fps_meter.h)
//   - the water step, while blnWaves is on (assets/water.h)
//   - the camera's advance along the middle column's direction, (240 + lngHeading) / 360
//     rad; a coordinate farther than 8192 cells from the origin is first moved back by
//     whole map sides (exactly), so the view is the same landscape and precision never
//     suffers
//   - the frame: RenderFrame (render/render_frame.h)
//   - the keys, each tested once: Esc unloads (nothing after it runs); Left -9; Right +9;
//     Up +0.1 while the speed is below 2; Down -0.1 while above 0.2 (single 0.200000003).
//     A turn past a Long limit moves the heading back by 825,413,760 instead, a multiple
//     of the sky's 960 columns within 0.00043 units of 364,913 whole turns
//   - the wait: process the waiting messages, read the clock, until more than 20 ms have
//     passed since lngPassTime (modulo 2^32). Messages are processed at least once.
//     The wait is busy; with --low-cpu (Viewer::lowCpu), after each round of messages
//     it sleeps on the window's events until kWakeBeforeEndMs before the reading that
//     ends the pass, so a message still wakes it at once; the last stretch is busy.
// Clicks and drags run inside the wait, between two frames. A heading or speed change shows
// in the frame after the one during which the key was first seen.
#pragma once

#include <functional>

#include "shell/viewer.h"

namespace dunmarrow {

inline constexpr std::uint32_t kPassMs = 20;  // a pass lasts more than this

// Steering: a held Left or Right turns the heading by kTurnStep units (1/360 radian each)
// a pass; a held Up adds kSpeedStep to the speed while it is below kTopSpeedGuard, a held
// Down takes it off while it is above kLowSpeedGuard.
inline constexpr Long kTurnStep = 9;
inline constexpr double kSpeedStep = 0.1;
inline constexpr Single kTopSpeedGuard = 2.0f;
inline constexpr Single kLowSpeedGuard = 0.2f;  // the single-precision 0.200000003
// The low-cpu wait sleeps no closer than this to the clock reading that ends the pass
// (kPassMs + 1 after its start): a sleep may overshoot by a fraction of a millisecond,
// and a pass must not begin later than the busy wait would begin it.
inline constexpr std::uint32_t kWakeBeforeEndMs = 1;

// A look at a pass right after its frame is drawn, before the keys are tested:
// the replay tool writes its dumps and sets its scripted input here. Returning false
// stops the pass there, with ViewerEnd::Stopped; the viewer is not unloaded.
using AfterFrame = std::function<bool(Viewer&)>;

// The pass up to and including its frame: the clock, the counts, the meter, the water,
// the camera and RenderFrame.
void BeginPass(Viewer& viewer);
// The keys. Returns ViewerEnd::Escape when Esc unloaded the viewer.
ViewerEnd TestKeys(Viewer& viewer);
// The wait.
ViewerEnd Wait(Viewer& viewer);
// One round of message processing (DoEvents): the platform processes the waiting
// messages, then the shell handles every event they left, in order; a close request
// unloads the viewer and ends the round at once. A world dropped on the window is
// handled here too: its load begins with the drop's event, and the round that finds it
// done takes the world or tells why it cannot (shell/world_drop.h).
ViewerEnd DoEvents(Viewer& viewer);
// The picture key's event: a picture of the window kept (Platform::KeepPictureOfWindow),
// and the user told where it went (Viewer::tellKeptPicture). The frame pass never sees
// the key.
void KeepPicture(Viewer& viewer);
// One whole pass, with the driver's look after its frame when one is given.
ViewerEnd RunPass(Viewer& viewer, const AfterFrame& afterFrame = nullptr);
// The Activate event: shows nothing itself, runs passes until the viewer ends.
ViewerEnd Activate(Viewer& viewer);

// The steering rules on their own.
void AdvanceCamera(frmTerrain& form);
Single SpeedUp(Single speed);
Single SpeedDown(Single speed);

}  // namespace dunmarrow
