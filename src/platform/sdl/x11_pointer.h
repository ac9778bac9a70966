// What the SDL backend asks of the X server directly: where the pointer is, and the
// server's own mouse events. Kept apart because Xlib's headers define macros
// (CursorShape, None, Bool) that clash with ordinary names elsewhere.
#pragma once

struct SDL_Window;
struct SDL_SysWMmsg;

namespace dunmarrow {

// The pointer's position in screen pixels, as the X server has it at this moment. False
// when the window is not on X11 or the server does not answer.
bool QueryPointer(SDL_Window* window, int& x, int& y);

// A mouse event as the X server sent it, which SDL hands on as a window-manager message
// before its own translation.
struct X11MouseEvent {
  enum class Kind { Press, Release, Motion } kind = Kind::Motion;
  int x = 0, y = 0;                                  // the pointer in the window's pixels on the screen
  int rootX = 0, rootY = 0;                          // the pointer in screen pixels when the event happened
  bool left = false, middle = false, right = false;  // the buttons held during a motion
};

// The mouse event a window-manager message carries; false for any other message.
bool ReadX11MouseEvent(const SDL_SysWMmsg* message, X11MouseEvent& event);

}  // namespace dunmarrow
