/*
 * Asks Xlib directly for the pointer's place and turns the raw X mouse events SDL passes on into
 * plain X11MouseEvent values, so callers need no Xlib types.
 */
#include "platform/sdl/x11_pointer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace dunmarrow {

bool QueryPointer(SDL_Window* window, int& x, int& y) {
  SDL_SysWMinfo wm;
  // SDL checks this version before it fills the structure, so it must be set ahead of
  // SDL_GetWindowWMInfo.
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return false;
  Display* display = wm.info.x11.display;
  ::Window root = 0, child = 0;
  int windowX = 0, windowY = 0;
  unsigned int buttons = 0;
  // Zero means the pointer is on another X screen than the default one.
  return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &buttons) != 0;
}

// Only a motion sets the three button flags; a press or release leaves them as the caller had
// them, and a false return leaves the whole event untouched.
bool ReadX11MouseEvent(const SDL_SysWMmsg* message, X11MouseEvent& event) {
  if (!message || message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = message->msg.x11.event;
  switch (x.type) {
    case ButtonPress:
    case ButtonRelease:
      event.kind = x.type == ButtonPress ? X11MouseEvent::Kind::Press : X11MouseEvent::Kind::Release;
      event.x = x.xbutton.x;
      event.y = x.xbutton.y;
      event.rootX = x.xbutton.x_root;
      event.rootY = x.xbutton.y_root;
      return true;
    case MotionNotify:
      event.kind = X11MouseEvent::Kind::Motion;
      event.x = x.xmotion.x;
      event.y = x.xmotion.y;
      event.rootX = x.xmotion.x_root;
      event.rootY = x.xmotion.y_root;
      event.left = (x.xmotion.state & Button1Mask) != 0;
      event.middle = (x.xmotion.state & Button2Mask) != 0;
      event.right = (x.xmotion.state & Button3Mask) != 0;
      return true;
    default:
      return false;
  }
}

}  // namespace dunmarrow
