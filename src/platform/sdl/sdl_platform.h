// The Linux window: the platform layer on SDL2 over X11.
//
//   - One borderless window, shaped by the rounded region (an X shape, so the cut-away
//     corners show and pass clicks to whatever lies behind), hidden until the show after
//     Load, which centres it on its display.
//   - What the window shows is the software platform's WindowImage (skin, lamps, meter
//     lines, the presented view), the same composition the headless backend keeps. Changed rectangles are
//     converted from the image's top-down RGB to the window surface's pixel format and
//     put on the screen: at once for the present and the lamps; the meter's lines at the
//     next present or the next round of message processing, whichever comes first. An
//     expose of the window repaints it whole (skin and lamps; the view returns with the
//     next present, the meter's lines with the meter's next update).
//   - Memory device contexts, bitmaps and pictures are the software platform's; a copy
//     to the window's device context lands in the WindowImage.
//   - A scale the user chose (a number or fit) is checked against the first display's
//     usable bounds before the window is made (window_platform.h, ChooseScale), and the
//     window is centred in them.
//   - At a scale above 1 the X window is scale times larger: each rectangle put on the
//     screen is first enlarged by nearest neighbour, the X shape is the region's own
//     pixels enlarged the same way, and mouse events are brought back to window pixels.
//   - Clock, keys, window position, capture and events come from SDL: the 32-bit
//     millisecond tick count, the keyboard state (seen while the window has the
//     keyboard focus), and the event queue, filled from the X connection by each
//     round of messages (ProcessMessages) and read without ever blocking; the low-cpu
//     wait sleeps on the X connection (SDL_WaitEventTimeout). The mouse's motion and
//     the cursor's place come from the X server's own events, which SDL hands on: the
//     cursor is where the event being handled put it.
//     SIGTERM and the window manager's close both arrive as a close request.
//   - Gamepads through SDL's game controller support, opened as they are plugged in and
//     closed as they go (SDL_CONTROLLERDEVICEADDED / REMOVED, which also tell of the pads
//     present at start): their d-pad, left stick and Back hold the arrow keys and Esc
//     (platform/input/pad_keys.h), read as each round of message processing ends. No
//     pad, or no game controller support on the machine: the keyboard alone, as ever.
//   - F12 (not its repeats) is a KeepPicture event; the picture is the window image
//     (platform/pictures/kept_picture.h).
//   - The start-up fault box is SDL's message box. While it is open, SIGTERM, SIGINT and
//     SIGHUP end the program with status 1, as does the loss of the display.
//   - The message box of the running viewer (ShowMessage) is the same box (the program's
//     own where SDL's cannot be made), over the window; while it is open those signals
//     close it and queue a close request.
//   - Drops: SDL's drop events (an X drag and drop onto the window): the files of one
//     drop come between SDL_DROPBEGIN and SDL_DROPCOMPLETE, and become one Drop event at
//     the end, each path looked up on the disk (platform/host/dropped_paths.h).
//   - Jobs run on a thread of their own (platform/host/jobs.h); libjpeg-turbo needs
//     nothing set up for it there.
//
// One file per service: sdl_window.cpp (the display, the window, its shape, place and
// cursor), sdl_present.cpp (putting the window image on the screen), sdl_input.cpp (keys,
// pads, mouse, drops: the event queue), sdl_system.cpp (clock, boxes, the wait, jobs).
//
// Never runs on SDL's off-screen or dummy drivers: opening fails when there is no X
// display to show the window on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/pad_keys.h"
#include "platform/software/software_platform.h"
#include "platform/window_platform.h"

struct SDL_Window;
struct SDL_Cursor;
struct _SDL_GameController;

namespace dunmarrow {

class SdlPlatform final : public SoftwarePlatform {
 public:
  // Connects to the X display named by DISPLAY and makes the hidden window of the
  // requested size; on failure, says why in one line.
  static WindowPlatformOpen Open(const WindowRequest& request);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  void SizeWindow(Long width, Long height) override;
  void SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                            Long ellipseHeight) override;
  void ShowWindowCentred() override;
  void SetWindowTitle(const std::string& title) override;
  void ShowStartupFault(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  std::uint32_t Clock() override;
  bool KeyHeld(Key key) override;
  Point CursorPosition() override;
  Point WindowPosition() override;
  void MoveWindow(Point topLeft) override;
  void CaptureMouse(bool on) override;
  void SetCursorShape(CursorShape shape) override;
  void ProcessMessages() override;
  bool PollEvent(WindowEvent& event) override;
  void WaitForEvents(std::uint32_t timeoutMs) override;
  std::unique_ptr<Job> StartJob(JobStep step) override;

 private:
  SdlPlatform(SDL_Window* window, const WindowRequest& request);
  void WindowImageChanged(const WindowRect& rect, bool now) override;
  // Adds a rectangle to what the screen has still to be given.
  void Touch(WindowRect rect);
  // Puts the touched rectangle on the screen (once the window is shown).
  void Flush();

  // Opens the pad SDL numbers `device`, closes the pad of instance `instance`.
  void PlugPad(int device);
  void UnplugPad(std::int32_t instance);
  // What each open pad holds now, into pads_.
  void ReadPads();

  // Window pixels to screen pixels.
  Long Scaled(Long windowPixels) const { return windowPixels * scale_; }

  Long scale_ = 1;
  bool inWorkArea_ = false;           // centred in the display's work area (a scale the user chose)
  std::vector<std::uint8_t> scaled_;  // a rectangle of the image enlarged for the screen
  SDL_Window* window_ = nullptr;
  SDL_Cursor* arrowCursor_ = nullptr;
  SDL_Cursor* moveCursor_ = nullptr;
  CursorShape cursorShape_ = CursorShape::Arrow;
  WindowRect touched_;
  bool shown_ = false;
  std::int16_t buttonsHeld_ = 0;  // sum of the button values held, as the events tell
  Point eventCursor_;             // the pointer, screen pixels, at the last mouse event
  bool eventCursorKnown_ = false;
  std::vector<DroppedPath> dropping_;           // the paths of a drop still coming
  bool closeAsked_ = false;                     // an ending signal came while the message box was open
  bool padsReady_ = false;                      // SDL's game controller support started
  std::vector<_SDL_GameController*> openPads_;  // in the order they were plugged in
  std::vector<PadState> pads_;                  // what they held at the last round's end
};

}  // namespace dunmarrow
