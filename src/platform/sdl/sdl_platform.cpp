#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_shape.h>

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/pictures/kept_picture.h"
#include "platform/sdl/fault_box.h"
#include "support/program_icon.h"
#include "platform/sdl/x11_pointer.h"

namespace dunmarrow {
namespace {

std::string NoDisplay(const std::string& why) {
  return "no display: the viewer needs a graphical display (" + why + ")";
}

// Runs `call` with everything written to the standard error stream caught, and returns
// that text. Xlib writes an X server's reason for refusing a connection there.
template <typename Call>
std::string CatchingStderr(Call call) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  std::FILE* caught = std::tmpfile();
  if (saved < 0 || !caught || dup2(fileno(caught), STDERR_FILENO) < 0) {
    if (caught) std::fclose(caught);
    if (saved >= 0) close(saved);
    call();
    return {};
  }
  call();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  std::rewind(caught);
  char piece[512];
  for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, caught)) > 0;) text.append(piece, n);
  std::fclose(caught);
  return text;
}

// The first line of `text` that is not blank, or "".
std::string FirstLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string line = text.substr(start, end - start);
    if (line.find_first_not_of(" \t\r") != std::string::npos) return line;
    start = end + 1;
  }
  return {};
}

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

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Ends every process whose parent is this one.
void EndChildren() {
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return;
  while (const dirent* entry = readdir(proc)) {
    const std::string name = entry->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat("/proc/" + name + "/stat");
    std::string line;
    std::getline(stat, line);
    // "PID (COMMAND) STATE PPID ...": the command may hold spaces and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long parent = 0;
    if (rest >> state >> parent && parent == self) kill(static_cast<pid_t>(std::stol(name)), SIGKILL);
  }
  closedir(proc);
}

// The program's icon at the size window managers ask for most.
void SetIcon(SDL_Window* window) {
  constexpr int kIconSize = 32;
  std::vector<std::uint32_t> pixels = ProgramIcon(kIconSize);
  SurfacePtr icon(SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32, kIconSize * 4,
                                                     SDL_PIXELFORMAT_ARGB8888));
  if (icon) SDL_SetWindowIcon(window, icon.get());
}

}  // namespace

WindowPlatformOpen SdlPlatform::Open(const WindowRequest& request) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return {nullptr, NoDisplay("DISPLAY is not set")};

  // The X11 driver or nothing: SDL would otherwise fall back to a driver that shows
  // nothing and receives no input.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  // The window surface in plain shared memory. Without this SDL rebuilds the window
  // through OpenGL at the first present, and the rebuilt window loses its shape and place.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  // An ordinary window: the screen saver runs as it would beside any other.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  int status = 0;
  const std::string said = CatchingStderr([&status] { status = SDL_Init(SDL_INIT_VIDEO); });
  if (status != 0) {
    const std::string reason = FirstLine(said);
    return {nullptr, NoDisplay(std::string("cannot connect to the X display \"") + display +
                               "\": " + (reason.empty() ? SDL_GetError() : reason))};
  }
  std::fputs(said.c_str(), stderr);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) {
    SDL_Quit();
    return {nullptr, NoDisplay("SDL offers no X11 video driver")};
  }
  SDL_StopTextInput();  // keys are polled, never typed
  // The X server's own events come along as window-manager messages: the mouse's motion
  // is taken from them (see PollEvent).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);

  // A scale the user chose must leave the window whole in the work area of the display
  // it opens on (the first).
  WindowRequest chosen = request;
  if (request.scaleGiven) {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) SDL_GetDisplayBounds(0, &area);
    const ScaleChoice choice = ChooseScale(request, area.w, area.h);
    if (!choice.fault.empty()) {
      SDL_Quit();
      return {nullptr, choice.fault, 2};
    }
    chosen.scale = choice.scale;
  }
  SDL_Window* window = SDL_CreateShapedWindow(
      "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<unsigned>(chosen.width * chosen.scale),
      static_cast<unsigned>(chosen.height * chosen.scale), SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
  if (!window) {
    std::string fault =
        std::string("cannot make a shaped window on the X display \"") + display + "\": " + SDL_GetError();
    SDL_Quit();
    return {nullptr, fault};
  }
  SetIcon(window);
  return {std::unique_ptr<Platform>(new SdlPlatform(window, chosen)), {}};
}

SdlPlatform::SdlPlatform(SDL_Window* window, const WindowRequest& request)
    : SoftwarePlatform(request.appPath),
      scale_(request.scale),
      inWorkArea_(request.scaleGiven),
      window_(window),
      arrowCursor_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW)),
      moveCursor_(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL)) {
  image_.Resize(request.width, request.height);
  // Gamepads are a help, never a need: without them (no input devices to read, no
  // support in this SDL) the keyboard steers alone.
  padsReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

SdlPlatform::~SdlPlatform() {
  for (SDL_GameController* pad : openPads_) SDL_GameControllerClose(pad);
  if (moveCursor_) SDL_FreeCursor(moveCursor_);
  if (arrowCursor_) SDL_FreeCursor(arrowCursor_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

// ---- The window -------------------------------------------------------------------------

void SdlPlatform::SizeWindow(Long width, Long height) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w != Scaled(width) || h != Scaled(height)) SDL_SetWindowSize(window_, Scaled(width), Scaled(height));
  SoftwarePlatform::SizeWindow(width, height);
}

void SdlPlatform::SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                                       Long ellipseHeight) {
  SoftwarePlatform::SetWindowRoundRegion(left, top, right, bottom, ellipseWidth, ellipseHeight);
  // The X shape is the image's own region, pixel for pixel (each a block of scale x
  // scale screen pixels): opaque inside, clear outside.
  const int w = Scaled(image_.Width());
  const int h = Scaled(image_.Height());
  SurfacePtr mask(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888));
  if (mask) {
    SDL_LockSurface(mask.get());
    for (int y = 0; y < h; ++y) {
      auto* row =
          reinterpret_cast<Uint32*>(static_cast<Uint8*>(mask->pixels) + static_cast<std::ptrdiff_t>(y) * mask->pitch);
      for (int x = 0; x < w; ++x) row[x] = image_.RegionContains(x / scale_, y / scale_) ? 0xFFFFFFFFu : 0u;
    }
    SDL_UnlockSurface(mask.get());
    SDL_WindowShapeMode mode{};
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    SDL_SetWindowShape(window_, mask.get(), &mode);
  }
}

void SdlPlatform::ShowWindowCentred() {
  int display = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect bounds{};
  // A chosen scale is centred in the work area it was checked against.
  auto bounds_of = [this](int index, SDL_Rect* rect) {
    return inWorkArea_ ? SDL_GetDisplayUsableBounds(index, rect) : SDL_GetDisplayBounds(index, rect);
  };
  if (display < 0 || bounds_of(display, &bounds) != 0) bounds_of(0, &bounds);
  SDL_SetWindowPosition(window_, bounds.x + (bounds.w - Scaled(image_.Width())) / 2,
                        bounds.y + (bounds.h - Scaled(image_.Height())) / 2);
  SDL_ShowWindow(window_);
  shown_ = true;
  image_.PaintAll();
  WindowImageChanged(WholeWindow(), true);
}

void SdlPlatform::SetWindowTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void SdlPlatform::WindowImageChanged(const WindowRect& rect, bool now) {
  Touch(rect);
  if (now) Flush();
}

void SdlPlatform::Touch(WindowRect rect) {
  rect.left = std::max<Long>(rect.left, 0);
  rect.top = std::max<Long>(rect.top, 0);
  rect.right = std::min<Long>(rect.right, image_.Width());
  rect.bottom = std::min<Long>(rect.bottom, image_.Height());
  if (rect.Empty()) return;
  if (touched_.Empty()) {
    touched_ = rect;
    return;
  }
  touched_ = WindowRect{std::min(touched_.left, rect.left), std::min(touched_.top, rect.top),
                        std::max(touched_.right, rect.right), std::max(touched_.bottom, rect.bottom)};
}

void SdlPlatform::Flush() {
  if (!shown_ || touched_.Empty()) return;
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  if (!screen) return;
  const int width = touched_.right - touched_.left;
  const int height = touched_.bottom - touched_.top;
  // The image's pixels as a surface of its own (top-down rows of R, G, B bytes), copied
  // by SDL into whatever format the window surface has on this display. At a larger
  // scale, the touched rectangle enlarged first, each pixel repeated scale x scale.
  const std::uint8_t* pixels = image_.Rgb24().data();
  int pitch = image_.Width() * 3;
  SDL_Rect rect{touched_.left, touched_.top, width, height};
  if (scale_ > 1) {
    pitch = Scaled(width) * 3;
    scaled_.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(Scaled(height)));
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* from =
          pixels + (static_cast<std::size_t>(touched_.top + y) * image_.Width() + touched_.left) * 3;
      std::uint8_t* row = scaled_.data() + static_cast<std::size_t>(Scaled(y)) * pitch;
      std::uint8_t* to = row;
      for (int x = 0; x < width; ++x, from += 3) {
        for (int k = 0; k < scale_; ++k, to += 3) {
          to[0] = from[0];
          to[1] = from[1];
          to[2] = from[2];
        }
      }
      for (int k = 1; k < scale_; ++k) std::memcpy(row + static_cast<std::size_t>(k) * pitch, row, pitch);
    }
    pixels = scaled_.data();
    rect = SDL_Rect{0, 0, Scaled(width), Scaled(height)};
  }
  const int sourceWidth = scale_ > 1 ? rect.w : image_.Width();
  const int sourceHeight = scale_ > 1 ? rect.h : image_.Height();
  SurfacePtr source(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels), sourceWidth, sourceHeight, 24,
                                                       pitch, SDL_PIXELFORMAT_RGB24));
  if (!source) return;
  SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
  SDL_Rect onScreen{Scaled(touched_.left), Scaled(touched_.top), rect.w, rect.h};
  SDL_BlitSurface(source.get(), &rect, screen, &onScreen);
  SDL_UpdateWindowSurfaceRects(window_, &onScreen, 1);
  touched_ = WindowRect{};
}

// ---- Faults, time, keys, cursor, window position, events ------------------------------------

void SdlPlatform::ShowStartupFault(const std::string& text) {
  // The box has an event loop of its own, in a child process of SDL's making, that no
  // signal stops. While it is open, the signals that ask a program to end are taken by a
  // thread of their own, which ends the box's process and then this one, with the status
  // of the fault. (When the display goes away, Xlib ends the box's process and the call
  // returns.)
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  std::thread([ending] {
    int signal = 0;
    sigwait(&ending, &signal);
    EndChildren();
    _exit(1);
  }).detach();
  // SDL's box is drawn with the X server's core fonts; where it has none, the box is
  // drawn with the program's own font instead.
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Dunmarrow", text.c_str(), nullptr) != 0) {
    ShowFaultBoxWithOwnFont(text);
  }
}

std::uint32_t SdlPlatform::Clock() { return SDL_GetTicks(); }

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

Point SdlPlatform::WindowPosition() {
  int x = 0, y = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  return Point{x, y};
}

void SdlPlatform::MoveWindow(Point topLeft) { SDL_SetWindowPosition(window_, topLeft.x, topLeft.y); }

void SdlPlatform::CaptureMouse(bool on) {
  // Fails while the window lacks the keyboard focus; X's own grab of the pointer while a
  // button is held still sends every mouse event to the window then.
  SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

void SdlPlatform::SetCursorShape(CursorShape shape) {
  if (shape == cursorShape_) return;
  cursorShape_ = shape;
  SDL_Cursor* cursor = shape == CursorShape::Move ? moveCursor_ : arrowCursor_;
  if (cursor) SDL_SetCursor(cursor);
}

void SdlPlatform::ProcessMessages() {
  Flush();
  SDL_PumpEvents();
}

bool SdlPlatform::PollEvent(WindowEvent& event) {
  // Takes what the round's pump queued, without pumping again.
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    switch (e.type) {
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
          KeepPictureOfWindow(WindowImagePng(image_), PicturesFolder());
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

void SdlPlatform::WaitForEvents(std::uint32_t timeoutMs) {
  // Returns as soon as SDL has an event queued, leaving it there for PollEvent.
  SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs));
}

// ---- The backend of this build ---------------------------------------------------------------

WindowPlatformOpen OpenWindowPlatform(const WindowRequest& request) { return SdlPlatform::Open(request); }

}  // namespace dunmarrow
