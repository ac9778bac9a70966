// The Windows backend: the platform layer on the real user32, gdi32 and winmm services.
//
//   - The window is a WS_POPUP window (no border, no caption bar), so its client area is
//     the whole window. Its class has its own device context (CS_OWNDC), which is the
//     window DC the program draws on; the window keeps the region it is given.
//   - WM_PAINT paints black, the skin from a memory context holding the skin's bitmap,
//     and the lamps (gdi_painting.h). SetLamps repaints only the lamps' rectangles.
//   - Device contexts and bitmaps are the real GDI objects; the handles the program holds
//     are the HDC and HBITMAP values themselves.
//   - Pictures are decoded by the Windows Imaging Component (platform/pictures/picture_decoder.h)
//     into 24-bit bottom-up DIB sections, rows padded to four bytes.
//   - ProcessMessages pumps every message waiting for the thread (PeekMessage with
//     PM_REMOVE, then the window procedure), which queues the events for the program;
//     PollEvent hands them out in order. WM_CLOSE becomes a close request; the window is
//     not destroyed by it.
//   - Drops: the window accepts dropped files (DragAcceptFiles); a WM_DROPFILES is one
//     Drop event, its paths read by DragQueryFileW as wide text, turned into UTF-8 and
//     looked up on the disk (platform/host/dropped_paths.h).
//   - Jobs run on a thread of their own with COM set up on it for the imaging component
//     (platform/host/jobs.h), loading their pictures into DIB sections of their own.
//   - The running viewer's message box (ShowMessage) is a MessageBoxW owned by the
//     window, which the system disables meanwhile; messages that come while it is open
//     (a WM_CLOSE included) become events handed out after it.
//   - A second skin (a world dropped on the window) replaces the first, which is deleted.
//   - Keys by GetAsyncKeyState, the clock by timeGetTime, the cursor by GetCursorPos.
//   - Gamepads by XInput, loaded at run time from the system's folder (xinput1_4.dll,
//     else xinput9_1_0.dll), so the program needs no DLL that not every Windows has and
//     runs as ever where there is none. The pads are read once after each round of
//     message processing, at the first key the pass tests; a slot with no pad is asked
//     again at most once a second (asking an empty slot is slow), so a pad plugged in
//     during the flight is found within a second. Their d-pad, left stick and Back
//     hold the arrow keys and Esc (platform/input/pad_keys.h).
//   - F12 (WM_KEYDOWN, not its repeats) is a KeepPicture event. The picture of the window
//     (platform/pictures/kept_picture.h) is its pixels at its own size, from the window's
//     device context or the composed window at a larger scale, transparent outside the
//     region.
//   - A scale the user chose (a number or fit) is checked against the work area of the
//     primary screen (SPI_GETWORKAREA) before the window is made (ChooseScale), and the
//     window is centred in that work area.
//   - The low-cpu wait sleeps in MsgWaitForMultipleObjectsEx on the thread's input, timed
//     by a high-resolution waitable timer where the system has one (so the sleep ends
//     within a fraction of a millisecond without changing the clock's resolution), else
//     by the call's own timeout.
//   - At a scale above 1 the window is scale times larger and is composed first at its own
//     size in a memory context: the window DC the program draws on is that context, and
//     every change (a present, a lamp, a line, a paint) is copied to the window enlarged
//     by StretchBlt, pixel for pixel (COLORONCOLOR). The region is the rounded region's
//     rectangles scaled; mouse events are brought back to window pixels. The program
//     then declares itself DPI-aware (SetProcessDPIAware), as it does for any scale the
//     user chose; without one it leaves the system's handling as it is.
//
// One file per service: win32_window.cpp (the class, the window and its message
// procedure, its shape, place and cursor), win32_drawing.cpp (paint, GDI drawing, lamps,
// lines, pictures, the kept picture), win32_input.cpp (mouse, drops, keys, pads: the event
// queue), win32_system.cpp (clock, boxes, the wait, jobs).
#pragma once

#include <windows.h>
#include <xinput.h>

#include <deque>
#include <map>
#include <set>
#include <vector>

#include "platform/input/pad_keys.h"
#include "platform/platform.h"
#include "platform/window_platform.h"

namespace dunmarrow::win32 {

class Win32Platform final : public Platform {
 public:
  // Registers the window class and makes the hidden window; null with the reason in
  // `fault` when that fails. The window takes its size from the Load event.
  static std::unique_ptr<Win32Platform> Create(const WindowRequest& request, std::string& fault);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  HWND Window() const { return window_; }

  // ---- Platform ------------------------------------------------------------------------
  void SizeWindow(Long width, Long height) override;
  void SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                            Long ellipseHeight) override;
  void SetWindowBackground(Hbitmap picture) override;
  void SetLamps(std::span<const LampSpec> lamps) override;
  void ShowWindowCentred() override;
  void SetWindowTitle(const std::string& title) override;
  Hdc WindowDc() override;
  Hdc CreateCompatibleDc(Hdc reference) override;
  Long SaveDc(Hdc dc) override;
  bool RestoreDc(Hdc dc, Long saved) override;
  Hbitmap CreateDibSection(Hdc dc, const BitmapInfo& info, Byte** bits) override;
  Hbitmap SelectBitmap(Hdc dc, Hbitmap bitmap) override;
  void BitBlt(Hdc destination, Long x, Long y, Long width, Long height, Hdc source, Long sourceX,
              Long sourceY) override;
  void DeleteDc(Hdc dc) override;
  void DeleteBitmap(Hbitmap bitmap) override;
  void DrawWindowLine(const WindowLine& line) override;
  std::string AppPath() override { return appPath_; }
  std::string PathInFolder(const std::string& folder, const char* literal) override;
  PictureLoad LoadPicture(const std::string& path, const PictureLimits& limits) override;
  BitmapDescription DescribeBitmap(Hbitmap bitmap) override;
  void ReleasePicture(Hbitmap picture) override;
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
  KeptPicture KeepPictureOfWindow() override;
  std::unique_ptr<Job> StartJob(JobStep step) override;

 private:
  Win32Platform() = default;
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void QueueMouse(WindowEvent::Kind kind, std::int16_t button, WPARAM wParam, LPARAM lParam);
  void QueueDrop(HDROP drop);
  void Paint();
  // Whether `bitmap` is selected into one of the memory contexts made here.
  bool Selected(HBITMAP bitmap) const;
  // At a scale above 1: copies a rectangle of the composed window (window pixels) to the
  // window, enlarged.
  void ShowComposed(RECT area);
  // The window's pixels as an RGBA PNG at its own size; empty when that fails.
  std::vector<std::uint8_t> WindowPng();
  // Reads the pads into pads_ (see above).
  void ReadPads();

  // XInput, when the system has it: its XInputGetState.
  using XInputGetStateCall = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);
  HMODULE xinput_ = nullptr;
  XInputGetStateCall xinputGetState_ = nullptr;
  bool padsRead_ = false;                     // read since the last round of messages
  bool padConnected_[XUSER_MAX_COUNT] = {};   // each slot at its last reading
  DWORD padLastAsked_[XUSER_MAX_COUNT] = {};  // timeGetTime of that reading
  bool padAsked_[XUSER_MAX_COUNT] = {};
  std::vector<PadState> pads_;
  bool inWorkArea_ = false;  // centred in the work area (a scale the user chose)
  int width_ = 0;            // the window's size, window pixels
  int height_ = 0;

  int scale_ = 1;
  HDC composedDc_ = nullptr;  // the window at its own size, at a scale above 1
  HBITMAP composed_ = nullptr;
  HGDIOBJ composedDefault_ = nullptr;
  int composedWidth_ = 0;
  int composedHeight_ = 0;
  HANDLE waitTimer_ = nullptr;  // high-resolution waitable timer; null where there is none
  bool waitTimerTried_ = false;

  std::string appPath_;
  HWND window_ = nullptr;
  HDC windowDc_ = nullptr;
  HBITMAP skin_ = nullptr;
  HDC skinDc_ = nullptr;
  HGDIOBJ skinDcDefault_ = nullptr;
  int skinWidth_ = 0;
  int skinHeight_ = 0;
  std::vector<LampSpec> lamps_;
  HCURSOR arrow_ = nullptr;
  HCURSOR move_ = nullptr;
  CursorShape cursorShape_ = CursorShape::Arrow;
  std::deque<WindowEvent> events_;
  // The bitmap each memory context holds, and the one-pixel bitmap every fresh memory
  // context starts with (what SelectObject hands back for a context that held none).
  std::map<HDC, HBITMAP> selected_;
  HGDIOBJ freshBitmap_ = nullptr;
};

}  // namespace dunmarrow::win32
