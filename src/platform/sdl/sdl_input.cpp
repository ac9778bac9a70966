// The SDL window's input: the keys, the gamepads, the mouse, drops and the picture key,
// from SDL's event queue, filled by each round of messages (sdl_platform.h).
#include <SDL.h>

#include <algorithm>

#include "platform/host/dropped_paths.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/x11_pointer.h"

namespace dunmarrow {
namespace {

// The value of an SDL button in the program's sum of buttons held; 0 for the extra
// buttons, which the program does not know.
std::int16_t ButtonValue(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return kLeftButton;
    case SDL_BUTTON_RIGHT:
      return kRightButton;
    case SDL_BUTTON_MIDDLE:
      return kMiddleButton;
    default:
      return 0;
  }
}

SDL_Scancode ScancodeOf(Key key) {
  switch (key) {
    case Key::Escape:
      return SDL_SCANCODE_ESCAPE;
    case Key::Left:
      return SDL_SCANCODE_LEFT;
    case Key::Up:
      return SDL_SCANCODE_UP;
    case Key::Right:
      return SDL_SCANCODE_RIGHT;
    case Key::Down:
      return SDL_SCANCODE_DOWN;
  }
  return SDL_SCANCODE_UNKNOWN;
}

}  // namespace

bool SdlPlatform::KeyHeld(Key key) {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  const SDL_Scancode code = ScancodeOf(key);
  return (state && code > SDL_SCANCODE_UNKNOWN && code < count && state[code] != 0) || PadsHoldKey(pads_, key);
}

void SdlPlatform::PlugPad(int device) {
  if (!padsReady_ || !SDL_IsGameController(device)) return;
  SDL_GameController* pad = SDL_GameControllerOpen(device);
  if (!pad) return;
  // A pad already open comes again when SDL reports the pads present at start.
  if (std::find(openPads_.begin(), openPads_.end(), pad) != openPads_.end()) {
    SDL_GameControllerClose(pad);  // SDL counts opens: the one just made
    return;
  }
  openPads_.push_back(pad);
}

void SdlPlatform::UnplugPad(std::int32_t instance) {
  for (auto it = openPads_.begin(); it != openPads_.end(); ++it) {
    SDL_Joystick* stick = SDL_GameControllerGetJoystick(*it);
    if (stick && SDL_JoystickInstanceID(stick) == instance) {
      SDL_GameControllerClose(*it);
      openPads_.erase(it);
      return;
    }
  }
}

void SdlPlatform::ReadPads() {
  pads_.clear();
  for (SDL_GameController* pad : openPads_) {
    auto held = [pad](SDL_GameControllerButton button) { return SDL_GameControllerGetButton(pad, button) != 0; };
    PadState state;
    state.dpadLeft = held(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    state.dpadRight = held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    state.dpadUp = held(SDL_CONTROLLER_BUTTON_DPAD_UP);
    state.dpadDown = held(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    state.back = held(SDL_CONTROLLER_BUTTON_BACK);
    state.stickX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    state.stickY = PadAxisUpward(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    pads_.push_back(state);
  }
}

Point SdlPlatform::CursorPosition() {
  // Where the pointer was when the mouse event being handled happened, as the X server
  // stamped it on the event. The drag reads it at the press and at each motion: read any
  // later, when the program comes to the event, the pointer may have moved on, and a
  // window dragged by such a reading keeps a wrong offset from the cursor.
  if (eventCursorKnown_) return eventCursor_;
  Point p;
  if (QueryPointer(window_, p.x, p.y)) return p;
  SDL_GetGlobalMouseState(&p.x, &p.y);
  return p;
}

void SdlPlatform::ProcessMessages() {
  Flush();
  SDL_PumpEvents();
}

bool SdlPlatform::PollEvent(WindowEvent& event) {
  if (closeAsked_) {
    closeAsked_ = false;
    event = WindowEvent{WindowEvent::Kind::CloseRequest};
    return true;
  }
  // Takes what the round's pump queued, without pumping again.
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    switch (e.type) {
      case SDL_DROPBEGIN:
        dropping_.clear();
        break;
      case SDL_DROPFILE:
        if (e.drop.file) {
          dropping_.push_back(DescribeDroppedPath(e.drop.file));
          SDL_free(e.drop.file);
        }
        break;
      case SDL_DROPCOMPLETE:
        if (dropping_.empty()) break;
        event = WindowEvent{WindowEvent::Kind::Drop};
        event.paths = std::move(dropping_);
        dropping_.clear();
        return true;
      case SDL_QUIT:
        event = WindowEvent{WindowEvent::Kind::CloseRequest};
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          event = WindowEvent{WindowEvent::Kind::CloseRequest};
          return true;
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          image_.PaintAll();
          WindowImageChanged(WholeWindow(), true);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const std::int16_t value = ButtonValue(e.button.button);
        if (value == 0) break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        buttonsHeld_ = static_cast<std::int16_t>(down ? (buttonsHeld_ | value) : (buttonsHeld_ & ~value));
        event = WindowEvent{down ? WindowEvent::Kind::MouseDown : WindowEvent::Kind::MouseUp, value, buttonsHeld_,
                            UnscaledOffset(e.button.x, scale_), UnscaledOffset(e.button.y, scale_)};
        return true;
      }
      case SDL_SYSWMEVENT: {
        // The X server's mouse event, which comes before SDL's translation of it: its
        // pointer position on the screen is kept for CursorPosition, and a motion is
        // handed on from here. SDL's own motion events are not used: SDL leaves out a
        // motion whose position in the window is the one it reported last, which is
        // just what a window following the cursor in a drag produces, and a drag would
        // stop short of where the cursor went.
        X11MouseEvent x11;
        if (!ReadX11MouseEvent(e.syswm.msg, x11)) break;
        eventCursor_ = Point{x11.rootX, x11.rootY};
        eventCursorKnown_ = true;
        if (x11.kind != X11MouseEvent::Kind::Motion) break;
        buttonsHeld_ = static_cast<std::int16_t>((x11.left ? kLeftButton : 0) | (x11.right ? kRightButton : 0) |
                                                 (x11.middle ? kMiddleButton : 0));
        event = WindowEvent{WindowEvent::Kind::MouseMove, 0, buttonsHeld_, UnscaledOffset(x11.x, scale_),
                            UnscaledOffset(x11.y, scale_)};
        return true;
      }
      case SDL_KEYDOWN:
        if (e.key.keysym.scancode == SDL_SCANCODE_F12 && e.key.repeat == 0) {
          event = WindowEvent{WindowEvent::Kind::KeepPicture};
          return true;
        }
        break;
      case SDL_CONTROLLERDEVICEADDED:
        PlugPad(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        UnplugPad(e.cdevice.which);
        break;
      default:
        break;
    }
  }
  ReadPads();
  return false;
}

}  // namespace dunmarrow
