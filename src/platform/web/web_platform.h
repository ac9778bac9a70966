// The web backend: the platform layer on a page in a browser, for the viewer built to
// WebAssembly. The page (page/index.html, page/dunmarrow-page.js) provides the window
// element and the input; this side speaks to it through small JavaScript calls.
//
//   - The window is a 500 x 420 canvas on the page. What it shows is the software
//     platform's WindowImage (skin, lamps, meter lines, the presented view), the same
//     composition the headless and SDL backends keep, with the rounded region as its
//     alpha: pixels outside the region are clear, so the page behind shows there, and the
//     page takes no mouse input there. The image is put on the canvas whole at the start
//     of each round of message processing (when it has changed) and at the show: the
//     browser shows nothing before the program yields to it anyway.
//   - The show after Load centres the window in the page's visible area. The page shows
//     the canvas scaled to fit a small screen (or at the size the user chose), and hands
//     the program pointer positions in window pixels all the same.
//   - Clock: performance.now() in whole milliseconds, wrapping as a 32-bit count.
//   - Keys: Esc and the arrows, held as the page's key down and key up events tell,
//     while the page has the keyboard focus (all are let go when it loses it), or while
//     a finger is on the page's touch pad button of the key, or a gamepad holds it.
//   - Mouse: the canvas's pointer events, in window pixels, with the buttons held;
//     pointer capture while a button is held. Screen pixels are the page's own (CSS
//     pixels from the document's top-left corner): the cursor position is where the
//     pointer was at the last event handed to the program, and the window's position is
//     the canvas's place on the page, which MoveWindow changes.
//   - Messages: each round (ProcessMessages) yields to the browser, which then runs its
//     own events, painting included, and comes back at once; the frame loop
//     keeps its shape and its pace (the program is built with Asyncify, so that a call
//     can wait for the browser). A close request comes from the page (its close button,
//     or another flight asked for).
//   - Drops: the page writes the files dropped or chosen into the program's in-memory file
//     system, each drop in a folder of its own (/drops/N/), and queues {kind: 'drop',
//     paths: [...]}; each path is looked up there as on a desktop's disk
//     (platform/host/dropped_paths.h), and the pictures under /drops/ are read from there.
//     Why a dropped world cannot fly goes to Module.page.showMessage(text), which shows it
//     beside the window and returns at once.
//   - The picture key: the page queues {kind: 'keep-picture'}; the window image goes to
//     the browser's PNG encoder and the file to Module.page.savePicture(bytes, fileName),
//     which offers it as a download.
//   - Jobs have no thread of their own here: a step runs in each round of messages, so a
//     dropped world's pictures are decoded one between two passes.
//
// The page's test mode (page/dunmarrow-page.js) replaces the clock, the keys and the
// mouse by a script; this side is the same in both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/software/software_platform.h"
#include "platform/window_platform.h"

namespace dunmarrow {

class WebPlatform final : public SoftwarePlatform {
 public:
  // Takes the page's window element, hidden, at the requested size; fails when the
  // program does not run on its page.
  static WindowPlatformOpen Open(const WindowRequest& request);
  ~WebPlatform() override;
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  void SizeWindow(Long width, Long height) override;
  void SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                            Long ellipseHeight) override;
  void ShowWindowCentred() override;
  void SetWindowTitle(const std::string& title) override;
  // The lamps, and the page's own buttons for the options they light (PageShowOptions).
  void SetLamps(std::span<const LampSpec> lamps) override;
  void ShowStartupFault(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  KeptPicture KeepPictureOfWindow() override;
  std::uint32_t Clock() override;
  bool KeyHeld(Key key) override;
  Point CursorPosition() override;
  Point WindowPosition() override;
  void MoveWindow(Point topLeft) override;
  void CaptureMouse(bool on) override;
  void SetCursorShape(CursorShape shape) override;
  void ProcessMessages() override;
  bool PollEvent(WindowEvent& event) override;
  // Yields to the browser until input comes or the time is up (the page's timer).
  void WaitForEvents(std::uint32_t timeoutMs) override;
  std::unique_ptr<Job> StartJob(JobStep step) override;

 private:
  explicit WebPlatform(const WindowRequest& request);
  void WindowImageChanged(const WindowRect& rect, bool now) override;
  // The image's pixels with the region's alpha, put on the canvas (once it is shown).
  void Present();

  std::vector<std::uint8_t> rgba_;  // the image's rows, red, green, blue, alpha (WindowImage::RgbaRow)
  bool changed_ = false;
  bool shown_ = false;
};

namespace web {

// The page's side of a flight, for the web viewer's main: the page asks for a flight
// (at its start, "fly again", or a user's own pictures dropped on it) and is told when
// one ends.

// Waits, giving the browser its turn, until the page asks for a flight; returns the
// folder to read its pictures from (the page's own address, or the user's files).
std::string WaitForFlight();

// Tells the page the flight ended by Esc (escape true) or by a close request; the page
// says so and offers another flight.
void FlightEnded(bool escape);

}  // namespace web
}  // namespace dunmarrow
