// The transparent mouse areas laid over the skin, driven by the plain mouse events the
// platform delivers, and the window drag.
//
// Capture: when a button goes down while none is held, the area under the cursor (or no
// area) takes the mouse; it receives every mouse event until the last button is released,
// even outside it and outside the window.
//
//   event       on lblMove                                on lblButton i
//   MouseDown   left alone (value 1): drag starts         left: the click is armed
//   MouseMove   exactly the left button held (value 1):   -
//               window follows the cursor
//   MouseUp     -                                         left released over button i
//                                                         with the click armed: Click(i)
//
// A drag keeps the offset between cursor and window of its press, read from the global
// cursor, not from the event. A right press during a drag stops the window (the buttons
// held are then 3); once it is released the window jumps back to the cursor with the
// first press's offset. Nothing limits where the window goes.
#pragma once

#include "platform/platform.h"
#include "shell/viewer.h"

namespace dunmarrow {

// The area at window pixel (x, y): the drag area, an option button, or none. On rows
// shared by two buttons the later one in the table takes the mouse.
MouseArea AreaAt(Long x, Long y);

// MouseDown and MouseMove of lblMove: only the button value is used.
void lblMove_MouseDown(frmTerrain& form, Platform& platform, Integer button);
void lblMove_MouseMove(frmTerrain& form, Platform& platform, Integer buttons);

// Routes one mouse event to the area that takes it (the option clicks included).
void HandleMouseEvent(Viewer& viewer, const WindowEvent& event);

}  // namespace dunmarrow
