// The Linux window: the platform layer on SDL2 over X11.
//
//   - One borderless window, shaped by the rounded region (an X shape, so the cut-away
//     corners show and pass clicks to whatever lies behind), hidden until the show after
//     Load, which centres it on its display.
//   - What the window shows is a WindowImage (skin, lamps, meter lines, the presented
//     view), the same composition the headless backend keeps. Changed rectangles are
//     converted from the image's top-down RGB to the window surface's pixel format and
//     put on the screen: at once for the present and the lamps; the meter's lines at the
//     next present or the next round of message processing, whichever comes first. An
//     expose of the window repaints it whole (skin and lamps; the view returns with the
//     next present, the meter's lines with the meter's next update).
//   - Memory device contexts and bitmaps are MemoryDcs tables; a copy to the window's
//     device context lands in the WindowImage.
//   - Clock, keys, cursor, window position, capture and events come from SDL: the
//     32-bit millisecond tick count, the keyboard state (seen while the window has the
//     keyboard focus), the global mouse state, and the event queue, read without ever
//     blocking. SIGTERM and the window manager's close both arrive as a close request.
//
// Never runs on SDL's off-screen or dummy drivers: opening fails when there is no X
// display to show the window on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/memory_dcs.h"
#include "platform/window_image.h"
#include "platform/window_platform.h"

struct SDL_Window;
struct SDL_Cursor;

namespace dunmarrow {

class SdlPlatform final : public Platform {
 public:
  // Connects to the X display named by DISPLAY and makes the hidden window of the given
  // size; on failure, says why in one line.
  static WindowPlatformOpen Open(Long width, Long height);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  void SizeWindow(Long width, Long height) override;
  void SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                            Long ellipseHeight) override;
  void SetWindowBackground(Hbitmap picture) override;
  void SetLamps(std::span<const LampSpec> lamps) override;
  void ShowWindowCentred() override;
  void SetWindowTitle(const std::string& title) override;
  Hdc WindowDc() override { return kWindowDc; }
  Hdc CreateCompatibleDc(Hdc reference) override;
  Long SaveDc(Hdc dc) override { return memory_.SaveDc(dc); }
  bool RestoreDc(Hdc dc, Long saved) override { return memory_.RestoreDc(dc, saved); }
  Hbitmap CreateDibSection(Hdc dc, const BitmapInfo& info, Byte** bits) override;
  Hbitmap SelectBitmap(Hdc dc, Hbitmap bitmap) override { return memory_.SelectBitmap(dc, bitmap); }
  void BitBlt(Hdc destination, Long x, Long y, Long width, Long height, Hdc source, Long sourceX,
              Long sourceY) override;
  void DeleteDc(Hdc dc) override { memory_.DeleteDc(dc); }
  void DeleteBitmap(Hbitmap bitmap) override { memory_.DeleteBitmap(bitmap); }
  void DrawWindowLine(const WindowLine& line) override;
  std::string AppPath() override { return appPath_; }
  PictureLoad LoadPicture(const std::string& path) override { return memory_.LoadPicture(path); }
  BitmapDescription DescribeBitmap(Hbitmap bitmap) override { return memory_.Describe(bitmap); }
  void ReleasePicture(Hbitmap picture) override { memory_.ReleasePicture(picture); }
  void ShowStartupFault(const std::string& text) override;
  std::uint32_t Clock() override;
  bool KeyHeld(Key key) override;
  Point CursorPosition() override;
  Point WindowPosition() override;
  void MoveWindow(Point topLeft) override;
  void CaptureMouse(bool on) override;
  void SetCursorShape(CursorShape shape) override;
  bool PollEvent(WindowEvent& event) override;

 private:
  static constexpr Hdc kWindowDc = static_cast<Hdc>(1);

  // A rectangle of window pixels, [left, right) x [top, bottom).
  struct Rect {
    Long left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return left >= right || top >= bottom; }
  };

  SdlPlatform(SDL_Window* window, Long width, Long height);
  // Adds a rectangle to what the screen has still to be given.
  void Touch(Rect rect);
  void TouchAll() { Touch(Rect{0, 0, image_.Width(), image_.Height()}); }
  // Puts the touched rectangle on the screen (once the window is shown).
  void Flush();

  SDL_Window* window_ = nullptr;
  SDL_Cursor* arrowCursor_ = nullptr;
  SDL_Cursor* moveCursor_ = nullptr;
  CursorShape cursorShape_ = CursorShape::Arrow;
  std::string appPath_;
  WindowImage image_;
  MemoryDcs memory_;
  Rect touched_;
  bool shown_ = false;
  bool inRound_ = false;          // inside a round of PollEvent calls
  std::int16_t buttonsHeld_ = 0;  // sum of the button values held, as the events tell
};

}  // namespace dunmarrow
