// The pointer's place on the screen, asked of the X server the window lives on. Kept
// apart because Xlib's headers define macros (CursorShape, None, Bool) that clash with
// ordinary names elsewhere.
#pragma once

struct SDL_Window;

namespace dunmarrow {

// The pointer's position in screen pixels, as the X server has it at this moment. False
// when the window is not on X11 or the server does not answer.
bool QueryPointer(SDL_Window* window, int& x, int& y);

}  // namespace dunmarrow
