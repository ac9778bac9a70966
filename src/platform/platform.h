// The platform layer: every service of the operating system the program uses, as one
// small interface, and the program's only door to the system: its logic reaches files,
// the clock, the window and the input through these operations alone. The shell calls
// into it; it never calls back into the program's logic. Events travel the other way
// only as plain data handed out by PollEvent.
//
// Backends: headless/ (in memory; tests and the replay tool), sdl/ (the Linux window),
// win32/ (the Windows window, on the real user32, gdi32 and winmm services), web/ (a
// canvas on a page in the browser, for the build to WebAssembly). What they share:
// software/ (device contexts, bitmaps and the window composed in memory, for the
// backends without a drawing service of their own: headless, SDL and web), pictures/
// (JPEG decoding) and host/ (the host's file system).
//
// Coordinates: window pixels have x to the right and y downward from the window's
// top-left corner (the window has no border: its client area is the whole window);
// screen pixels likewise from the screen's top-left corner. Surfaces are addressed
// top-down by the drawing operations, whatever their memory layout.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/types.h"

namespace dunmarrow {

enum class Key : std::uint8_t {
  Escape = 0x1B,
  Left = 0x25,
  Up = 0x26,
  Right = 0x27,
  Down = 0x28,
};

// Mouse button values, and their sum for the buttons held at once.
inline constexpr std::int16_t kLeftButton = 1;
inline constexpr std::int16_t kRightButton = 2;
inline constexpr std::int16_t kMiddleButton = 4;

// One path of a drop on the window, as the backend found it on the disk when the drop
// came. Paths are in UTF-8, folders without a trailing separator.
struct DroppedPath {
  std::string folder;  // a file: the folder that holds it; a folder: the folder itself
  std::string name;    // a file: its name in that folder; a folder: empty
  // A folder: the names of everything directly inside it (files, and also folders,
  // pipes, devices and the like, whose load then says what they are), none when it
  // cannot be read. A file: empty.
  std::vector<std::string> files;
  // Nothing was there by that path when the drop came (a file deleted meanwhile, a path
  // of a drop that never was one): folder and name then split the path as for a file.
  bool missing = false;
  bool IsFolder() const { return name.empty() && !missing; }
};

struct WindowEvent {
  // Drop: files or folders were dropped on the window, one drop however many paths
  // (`paths`). KeepPicture: the user asked for a picture of the window (F12 on the
  // desktop windows, the page's own request on the web).
  enum class Kind : std::uint8_t { MouseDown, MouseUp, MouseMove, CloseRequest, Drop, KeepPicture };
  Kind kind = Kind::MouseMove;
  std::int16_t button = 0;       // MouseDown / MouseUp: the button that went down or up
  std::int16_t buttonsHeld = 0;  // every button held once the event has happened
  Long x = 0;                    // cursor, window pixels
  Long y = 0;
  std::vector<DroppedPath> paths{};  // Drop: each dropped path, in the order the system gave them
};

enum class CursorShape : std::uint8_t { Arrow, Move };

// A lamp: a filled oval without outline, drawn over the skin by every paint of the window.
struct LampSpec {
  Long left = 0;
  Long top = 0;
  Long width = 0;
  Long height = 0;
  Rgb fill;
};

// A straight line drawn on the window's own surface, with the window's default pen
// (solid, one pixel wide). Only vertical lines are drawn by the program. Like a line of
// the platform's drawing interface, the start is drawn and the end is not: a line from
// (x, y0) up to (x, y1), y1 < y0, covers the pixel rows y with y1 < y <= y0. An end at a
// half pixel (39.5) thus stops short of the row it would half cover; pixels outside the
// window are not drawn.
struct WindowLine {
  double x0 = 0, y0 = 0;  // start
  double x1 = 0, y1 = 0;  // end (not drawn)
  Rgb colour;
};

// What a picture's role allows of its size, in pixels. The loader checks it against the
// size the picture's header claims, before anything is decoded or allocated for the
// picture. The defaults allow any size (the loader's own limits still hold).
struct PictureLimits {
  std::int32_t minWidth = 0;
  std::int32_t maxWidth = INT32_MAX;
  std::int32_t minHeight = 0;
  std::int32_t maxHeight = INT32_MAX;
  bool Allow(std::int64_t width, std::int64_t height) const {
    return width >= minWidth && width <= maxWidth && height >= minHeight && height <= maxHeight;
  }
};

// What the picture loader hands back: a bitmap holding the decoded picture, or a fault.
struct PictureLoad {
  Hbitmap picture{};  // null on a fault
  std::string fault;  // what is wrong, for the user ("file not found", "not a JPEG file")
  // Set when the header's size lies outside the limits asked for, so that nothing was
  // decoded: the size it claims, for the caller to say what its role allows.
  bool outsideLimits = false;
  std::int32_t claimedWidth = 0;
  std::int32_t claimedHeight = 0;
};

// What GetObjectA gives of a bitmap: pixels per row, rows, bytes per row, pixel memory.
struct BitmapDescription {
  std::int32_t bmWidth = 0;
  std::int32_t bmHeight = 0;
  std::int32_t bmWidthBytes = 0;
  const std::uint8_t* bmBits = nullptr;  // bottom row first, blue-green-red pixels
};

// A picture of the window kept for the user (Platform::KeepPictureOfWindow).
struct KeptPicture {
  std::string path;   // where it was kept (on the web: the name it was handed over with); empty on a fault
  std::string fault;  // why nothing was kept ("cannot write /home/someone/Pictures/...: No space left on device")
};

// The picture services: decoding a JPEG file into a bitmap and letting go of it again.
// They are the part of the platform that a job beside the flight may use as well as the
// program's own thread (Platform::StartJob): each backend keeps them safe to call from a
// job's thread while the program's thread draws, provided the job touches only the
// pictures it loaded itself.
class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  // The path of a file in a folder: the folder followed directly by the literal, which
  // begins with a backslash ("\\altitude.jpg"); on a host whose separator is another, the
  // backslash becomes that separator. Nothing else is added or removed. Called by the
  // Load event once per picture, for the path it then gives to LoadPicture. Touches
  // nothing, calls nothing back and cannot fail.
  virtual std::string PathInFolder(const std::string& folder, const char* literal) = 0;
  // Decodes a JPEG file into a 24-bit bitmap with addressable pixel memory in the layout
  // of a bottom-up DIB. Called by the Load event only, once per picture, with the limits
  // of the picture's role: a picture whose header claims a size outside them is refused
  // before it is decoded (PictureLoad::outsideLimits).
  virtual PictureLoad LoadPicture(const std::string& path, const PictureLimits& limits) = 0;
  virtual BitmapDescription DescribeBitmap(Hbitmap bitmap) = 0;
  // The loader lets go of a picture. A bitmap that is selected into a device context
  // lives on there until the program ends.
  virtual void ReleasePicture(Hbitmap picture) = 0;
};

// One piece of a job's work (Platform::StartJob): does the next piece with the picture
// services of `pictures` and nothing else of the platform (no window, no drawing, no
// message, no clock), and returns whether more is left to do. Every step of a job gets
// the same `pictures`, which live as long as the platform, and as long as the work where
// it outlives the platform.
using JobStep = std::function<bool(PictureLoader& pictures)>;

// A job the platform runs beside the flight.
class Job {
 public:
  // Destroying a job that is not done abandons it: no further step begins, and the work
  // (the step function and whatever it holds) is destroyed where its last step ran,
  // with its picture services still there to give its pictures back to. A step under way
  // on a thread of its own is not waited for: it ends by itself, or with the program.
  virtual ~Job() = default;
  // Whether the work is over: a step has returned false, and none will run again. Once
  // it answers true, everything the work wrote is seen by the caller. Called by the
  // shell once per round of messages while the job lasts (DoEvents); on a backend that
  // has no thread for the job, the next step runs here, so the work goes on a step a
  // round, between two passes.
  virtual bool Done() = 0;
};

class Platform : public PictureLoader {
 public:
  // ---- The window ---------------------------------------------------------------------
  // Called by the Load event as it gives a loaded world the window (at start, and again
  // for a world dropped on the window), in this order, before the world's first frame.
  virtual void SizeWindow(Long width, Long height) = 0;
  // A rounded rectangle region (left, top, right, bottom in window pixels, corner ellipse
  // width and height), given to the window; redrawn at once. The window keeps it.
  virtual void SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                                    Long ellipseHeight) = 0;
  // The skin: painted unscaled at (0, 0) over black by every paint of the window. The
  // window takes the picture over; the loader's reference to it ends here. Called once by
  // each Load: a second Load (a world dropped on the window) gives the new world's skin,
  // and the window lets go of the one it had.
  virtual void SetWindowBackground(Hbitmap picture) = 0;
  // The lamps. Called at start with the layout's colours and by every option click; the
  // window shows the given colours from its next paint on, and repaints the lamps' own
  // rectangles at once (nothing else of the window is repainted by this).
  virtual void SetLamps(std::span<const LampSpec> lamps) = 0;
  // Shows the window centred on the screen. Called once, after Load, before the loop.
  virtual void ShowWindowCentred() = 0;
  // The window's caption where the system lists windows.
  virtual void SetWindowTitle(const std::string& title) = 0;

  // ---- Drawing on the window and on memory surfaces (gdi32) -------------------------
  // The device context of the window's client area: destination of the present.
  virtual Hdc WindowDc() = 0;
  // A memory device context compatible with `reference`, holding no bitmap yet.
  virtual Hdc CreateCompatibleDc(Hdc reference) = 0;
  // Saves the state of `dc` (the bitmap selected into it included); returns its level.
  virtual Long SaveDc(Hdc dc) = 0;
  // Restores a saved state; -1 is the most recently saved one. Restoring the state saved
  // before a selection takes the selected bitmap out again.
  virtual bool RestoreDc(Hdc dc, Long saved) = 0;
  // A 24-bit device-independent bitmap section of the size `info` gives, whose pixel
  // memory the program writes directly through `bits` (layout of a bottom-up DIB).
  virtual Hbitmap CreateDibSection(Hdc dc, const BitmapInfo& info, Byte** bits) = 0;
  // Selects `bitmap` into `dc`; later drawing on `dc` acts on the bitmap. Returns the
  // bitmap selected before (null for a fresh context).
  virtual Hbitmap SelectBitmap(Hdc dc, Hbitmap bitmap) = 0;
  // Unscaled copy of a rectangle of pixels (SRCCOPY). x and y are top-down; the parts of
  // the rectangle outside either surface are not copied.
  virtual void BitBlt(Hdc destination, Long x, Long y, Long width, Long height, Hdc source, Long sourceX,
                      Long sourceY) = 0;
  virtual void DeleteDc(Hdc dc) = 0;
  virtual void DeleteBitmap(Hbitmap bitmap) = 0;
  // Draws straight onto the window (the frame-rate meter, once a second). A later paint
  // of the window paints the skin over it.
  virtual void DrawWindowLine(const WindowLine& line) = 0;

  // ---- Pictures and messages -------------------------------------------------------
  // The picture services are those of PictureLoader, above.
  // The folder that holds the program's executable (not the current directory), without
  // a trailing separator.
  virtual std::string AppPath() = 0;
  // Tells the user why the viewer cannot start, in a message box where a display exists.
  virtual void ShowStartupFault(const std::string& text) = 0;
  // Tells the user something while the flight runs (why a world dropped on the window
  // cannot be flown). Called by the shell inside the message processing, as a drop that
  // names no world is handled or as a dropped world's load ends unfit; the program goes
  // on afterwards. On the desktop windows it is
  // a message box over the window, and returns once the user has closed it: the frame
  // loop waits meanwhile, and a request to end the program that comes while the box is
  // open (a close request; on Linux SIGTERM, SIGINT or SIGHUP, which also close the box)
  // is not lost: it is handed out as a close request once the box is gone. On the page
  // the text is shown beside the window and the call returns at once.
  virtual void ShowMessage(const std::string& text) = 0;
  // Keeps a picture of the window as it stands: its pixels at its own size, transparent
  // outside its region, as a PNG named by the local date and time
  // ("dunmarrow-2026-12-26-03-38-13.png", "-2" and on before ".png" when that name is
  // taken). On the desktop it is a new file in the user's pictures folder, never one that
  // replaces or follows anything already there; on the page it is handed to the page,
  // which offers it as a download. Called by the shell as it handles a KeepPicture event,
  // between two passes. Tells the user nothing itself: the answer says where the picture
  // went, or why it could not be kept.
  virtual KeptPicture KeepPictureOfWindow() = 0;

  // ---- Work beside the flight ---------------------------------------------------------
  // Starts a job: runs `step` again and again, beside the flight, until it returns false.
  // Called by the shell as it handles a Drop event, for the load of the dropped world, so
  // that the window keeps flying and answering while the pictures are decoded. The
  // desktop windows run the steps on a thread of their own, started here, with what the
  // platform's decoder needs on it (COM for the imaging component on Windows); the page
  // has no thread for it and runs one step each time the shell asks whether the job is
  // done (Job::Done), and so does the headless backend unless its driver asks for a
  // thread. Either way no step runs inside a pass: what the job writes is the caller's to
  // read once Job::Done says so. Calls nothing of the program's back but `step`.
  virtual std::unique_ptr<Job> StartJob(JobStep step) = 0;

  // ---- Time, keys, cursor, window position, messages ---------------------------------
  // The system's millisecond clock, a 32-bit count that wraps (timeGetTime). Read at the
  // top of each pass and in its wait, and nowhere else.
  virtual std::uint32_t Clock() = 0;
  // Whether the key is held down at this moment. Read once per key in each pass's key test.
  virtual bool KeyHeld(Key key) = 0;
  // Cursor position in screen pixels (GetCursorPos). Read by the window drag.
  virtual Point CursorPosition() = 0;
  // Window's top-left corner in screen pixels, read and set by the window drag. Nothing
  // limits the position: the window may be moved partly or wholly off the screen.
  virtual Point WindowPosition() = 0;
  virtual void MoveWindow(Point topLeft) = 0;
  // Mouse capture: while on, the window receives every mouse event, even when the cursor
  // is outside it. The shell turns it on when a button goes down and off when the last
  // button is released.
  virtual void CaptureMouse(bool on) = 0;
  virtual void SetCursorShape(CursorShape shape) = 0;
  // ---- A round of messages (DoEvents): ProcessMessages, then PollEvent until false ----
  // Processes the window messages waiting for the program's thread, painting included:
  // what the system shows of the window is brought up to date (the meter's lines drawn
  // since the last round are put on the screen), and every message that concerns the
  // program becomes an event waiting for PollEvent. Returns once no message is waiting;
  // never sleeps. Called by the shell's message round (DoEvents: in the frame loop's wait,
  // at least once per pass), each time right before the PollEvent calls that
  // hand the round's events out. Calls nothing back: the events are handled by the
  // shell afterwards, one by one, in the order the messages came.
  virtual void ProcessMessages() = 0;
  // Hands out the next event waiting since ProcessMessages, or returns false when none
  // is left. Processes no message of its own (a message that arrives meanwhile waits for
  // the next round), so the shell handles each event, and whatever its handling does to
  // the window, before it takes the next one. The shell calls it until it returns false,
  // or until a close request has unloaded the viewer.
  // A drop of files or folders on the window is one Drop event for all its paths, each
  // already looked up on the disk (DroppedPath); the backends that take drops are the
  // SDL and Win32 windows and the page (whose dropped files lie in the program's own
  // in-memory file system). The picture key (F12, the page's request) is a KeepPicture
  // event, one for each press (not its repeats).
  virtual bool PollEvent(WindowEvent& event) = 0;
  // Sleeps until a window message is waiting for the program's thread or `timeoutMs`
  // milliseconds have passed, whichever comes first; returns at once when a message is
  // already waiting. Handles no message and changes nothing the program sees: the caller
  // processes the messages next (ProcessMessages). It may return early (a signal, a
  // message the system handles itself) and returns no later than the timeout plus the
  // system's timer granularity. Called only by the frame loop's wait with --low-cpu (between
  // two rounds of message processing), never with a timeout above 20 ms.
  virtual void WaitForEvents(std::uint32_t timeoutMs) = 0;
};

}  // namespace dunmarrow
