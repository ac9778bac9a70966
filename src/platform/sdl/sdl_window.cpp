// The SDL window: connecting to the X display, the shaped window and its icon, its size,
// shape, caption, place and cursor (sdl_platform.h).
#include <SDL.h>
#include <SDL_shape.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_surface.h"
#include "support/program_icon.h"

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

WindowPlatformOpen OpenWindowPlatform(const WindowRequest& request) { return SdlPlatform::Open(request); }

}  // namespace dunmarrow
