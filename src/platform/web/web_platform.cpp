#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "base/window_layout.h"
#include "platform/host/dropped_paths.h"
#include "platform/host/jobs.h"
#include "platform/pictures/kept_picture.h"

namespace dunmarrow {
namespace {

// ---- The page's calls (page/dunmarrow-page.js, Module.page) -------------------------------

// The bodies of EM_JS are JavaScript, which the formatter would take for C++.
// clang-format off
EM_JS(int, PageOpen, (int width, int height), {
  return Module.page && Module.page.open(width, height) ? 1 : 0;
});
EM_JS(void, PageClose, (), { Module.page.close(); });
EM_JS(void, PageSetRegion, (const std::uint8_t* alpha, int width, int height), {
  Module.page.setRegion(HEAPU8.slice(alpha, alpha + width * height), width, height);
});
EM_JS(void, PagePresent, (const std::uint8_t* rgba, int width, int height), {
  Module.page.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
});
EM_JS(void, PageShowCentred, (), { Module.page.showCentred(); });
EM_JS(void, PageSetTitle, (const char* title), { Module.page.setTitle(UTF8ToString(title)); });
EM_JS(void, PageShowFault, (const char* text), { Module.page.showFault(UTF8ToString(text)); });
EM_JS(double, PageClock, (), { return Module.page.clock(); });
EM_JS(int, PageKeyHeld, (const char* code), { return Module.page.keyHeld(UTF8ToString(code)) ? 1 : 0; });
// Writes x and y to `at`.
EM_JS(void, PageCursor, (int* at), {
  const p = Module.page.cursor();
  HEAP32[at >> 2] = p[0];
  HEAP32[(at >> 2) + 1] = p[1];
});
EM_JS(void, PageWindowPosition, (int* at), {
  const p = Module.page.windowPosition();
  HEAP32[at >> 2] = p[0];
  HEAP32[(at >> 2) + 1] = p[1];
});
EM_JS(void, PageMoveWindow, (int x, int y), { Module.page.moveWindow(x, y); });
EM_JS(void, PageCapture, (int on), { Module.page.capture(on !== 0); });
EM_JS(void, PageSetCursor, (int move), { Module.page.setCursor(move !== 0); });
// The next input event as five numbers (kind, button, buttons held, x, y) written to
// `fields`; 0 when none is waiting. The page's events of a kind by name come as one
// number: a drop (its paths kept for PageTakeDropPath) or the picture key.
EM_JS(int, PageNextEvent, (int* fields), {
  const e = Module.page.nextEvent();
  if (!e) return 0;
  if (e.kind === 'drop') {
    Module.dunmarrowDropPaths = Array.from(e.paths || [], String);
    HEAP32[fields >> 2] = 4;
  } else if (e.kind === 'keep-picture') {
    HEAP32[fields >> 2] = 5;
  } else if (e.kind !== undefined) {
    HEAP32[fields >> 2] = -1;
  } else {
    HEAP32.set(e, fields >> 2);
  }
  return 1;
});
// The length of the path at `index` of the last drop in UTF-8, with its terminating 0;
// 0 past the last.
EM_JS(int, PageDropPathLength, (int index), {
  const paths = Module.dunmarrowDropPaths || [];
  return index < paths.length ? lengthBytesUTF8(paths[index]) + 1 : 0;
});
EM_JS(void, PageTakeDropPath, (int index, char* into, int capacity), {
  stringToUTF8(Module.dunmarrowDropPaths[index], into, capacity);
});
EM_JS(void, PageShowMessage, (const char* text), {
  const words = UTF8ToString(text);
  if (Module.page.showMessage) Module.page.showMessage(words);
  else console.warn(words);
});
// The RGBA rows of a picture of the window, as a PNG by the browser's own encoder, to the
// page under `name`: 1 when handed over; 0 when the browser could not encode it, -1 when
// the page keeps no pictures.
EM_ASYNC_JS(int, PageSavePicture, (const std::uint8_t* rgba, int width, int height, const char* name), {
  if (!Module.page.savePicture) return -1;
  const pixels = new Uint8ClampedArray(HEAPU8.slice(rgba, rgba + width * height * 4).buffer);
  const fileName = UTF8ToString(name);
  let bytes;
  try {
    const canvas = new OffscreenCanvas(width, height);
    canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    bytes = new Uint8Array(await (await canvas.convertToBlob({type: 'image/png'})).arrayBuffer());
  } catch (e) {
    return 0;
  }
  Module.page.savePicture(bytes, fileName);
  return 1;
});
EM_ASYNC_JS(void, PageYield, (), { await Module.page.yield(); });
EM_ASYNC_JS(void, PageWaitForInput, (int ms), { await Module.page.waitForInput(ms); });
EM_ASYNC_JS(int, PageWaitForFlight, (), {
  Module.page.folderText = await Module.page.waitForFlight();
  return lengthBytesUTF8(Module.page.folderText) + 1;
});
EM_JS(void, PageTakeFolder, (char* into, int capacity), { stringToUTF8(Module.page.folderText, into, capacity); });
EM_JS(void, PageFlightEnded, (int escape), { Module.page.flightEnded(escape !== 0); });
// The window's options for the page's own buttons, which a finger can tap where the
// window's are small: `names` one a line, `areas` left, top, width and height of each
// button's area, `lit` 1 where its lamp is lit, and the drag area, whose emblem the page
// keeps on the screen; all in window pixels.
EM_JS(void, PageShowOptions, (const char* names, const int* areas, const int* lit, int count, const int* drag), {
  const rect = (at) => ({left: HEAP32[at], top: HEAP32[at + 1], width: HEAP32[at + 2], height: HEAP32[at + 3]});
  Module.page.showOptions(UTF8ToString(names).split("\n").map((name, i) => (
    {name, area: rect((areas >> 2) + 4 * i), lit: HEAP32[(lit >> 2) + i] !== 0})), rect(drag >> 2));
});
// clang-format on

// The event kinds of PageNextEvent, in the page's numbering.
constexpr int kPageMouseDown = 0;
constexpr int kPageMouseUp = 1;
constexpr int kPageMouseMove = 2;
constexpr int kPageClose = 3;
constexpr int kPageDrop = 4;
constexpr int kPageKeepPicture = 5;

// The key's KeyboardEvent.code.
const char* CodeOf(Key key) {
  switch (key) {
    case Key::Escape:
      return "Escape";
    case Key::Left:
      return "ArrowLeft";
    case Key::Up:
      return "ArrowUp";
    case Key::Right:
      return "ArrowRight";
    case Key::Down:
      return "ArrowDown";
  }
  return "";
}

}  // namespace

WindowPlatformOpen WebPlatform::Open(const WindowRequest& request) {
  if (!PageOpen(request.width, request.height)) {
    return {nullptr, "no page: the web viewer runs on its own page (index.html) in a browser"};
  }
  return {std::unique_ptr<Platform>(new WebPlatform(request)), {}};
}

WebPlatform::WebPlatform(const WindowRequest& request) : SoftwarePlatform(request.appPath) {
  image_.Resize(request.width, request.height);
}

WebPlatform::~WebPlatform() { PageClose(); }

// ---- The window -------------------------------------------------------------------------

void WebPlatform::SizeWindow(Long width, Long height) {
  if (width != image_.Width() || height != image_.Height()) PageOpen(width, height);
  SoftwarePlatform::SizeWindow(width, height);
}

void WebPlatform::SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                                       Long ellipseHeight) {
  SoftwarePlatform::SetWindowRoundRegion(left, top, right, bottom, ellipseWidth, ellipseHeight);
  // The page's shape is the image's own region, pixel for pixel.
  const int w = image_.Width();
  const int h = image_.Height();
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y) * w + x] = image_.RegionContains(x, y) ? 255 : 0;
  }
  PageSetRegion(alpha.data(), w, h);
}

void WebPlatform::ShowWindowCentred() {
  image_.PaintAll();
  shown_ = true;
  changed_ = true;
  Present();
  PageShowCentred();
}

void WebPlatform::SetWindowTitle(const std::string& title) { PageSetTitle(title.c_str()); }

void WebPlatform::SetLamps(std::span<const LampSpec> lamps) {
  SoftwarePlatform::SetLamps(lamps);
  std::string names;
  std::vector<int> areas, lit;
  for (std::size_t i = 0; i < kOptionButtons.size() && i < lamps.size(); ++i) {
    const OptionButton& b = kOptionButtons[i];
    names += (i > 0 ? "\n" : "") + std::string(b.caption);
    areas.insert(areas.end(), {b.area.left, b.area.top, b.area.width, b.area.height});
    lit.push_back(lamps[i].fill == kLampOn ? 1 : 0);
  }
  const int drag[] = {lblMove.left, lblMove.top, lblMove.width, lblMove.height};
  PageShowOptions(names.c_str(), areas.data(), lit.data(), static_cast<int>(lit.size()), drag);
}

void WebPlatform::WindowImageChanged(const WindowRect&, bool) { changed_ = true; }

void WebPlatform::Present() {
  if (!shown_ || !changed_) return;
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(image_.Width());
  rgba_.resize(rowBytes * static_cast<std::size_t>(image_.Height()));
  for (Long y = 0; y < image_.Height(); ++y) image_.RgbaRow(y, rgba_.data() + static_cast<std::size_t>(y) * rowBytes);
  PagePresent(rgba_.data(), image_.Width(), image_.Height());
  changed_ = false;
}

// ---- Faults, time, keys, cursor, window position, events ------------------------------------

void WebPlatform::ShowStartupFault(const std::string& text) { PageShowFault(text.c_str()); }

void WebPlatform::ShowMessage(const std::string& text) { PageShowMessage(text.c_str()); }

KeptPicture WebPlatform::KeepPictureOfWindow() {
  const std::string name = KeptPictureName(LocalTimeNow(), 1);
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(image_.Width());
  std::vector<std::uint8_t> rgba(rowBytes * static_cast<std::size_t>(image_.Height()));
  for (Long y = 0; y < image_.Height(); ++y) image_.RgbaRow(y, rgba.data() + static_cast<std::size_t>(y) * rowBytes);
  switch (PageSavePicture(rgba.data(), image_.Width(), image_.Height(), name.c_str())) {
    case 1:
      return KeptPicture{name, {}};
    case 0:
      return KeptPicture{{}, "the picture of the window could not be encoded"};
    default:
      return KeptPicture{{}, "this page keeps no pictures"};
  }
}

std::unique_ptr<Job> WebPlatform::StartJob(JobStep step) { return StartSteppedJob(std::move(step), JobPictures()); }

std::uint32_t WebPlatform::Clock() { return static_cast<std::uint32_t>(PageClock()); }

bool WebPlatform::KeyHeld(Key key) { return PageKeyHeld(CodeOf(key)) != 0; }

Point WebPlatform::CursorPosition() {
  int at[2] = {0, 0};
  PageCursor(at);
  return Point{at[0], at[1]};
}

Point WebPlatform::WindowPosition() {
  int at[2] = {0, 0};
  PageWindowPosition(at);
  return Point{at[0], at[1]};
}

void WebPlatform::MoveWindow(Point topLeft) { PageMoveWindow(topLeft.x, topLeft.y); }

void WebPlatform::CaptureMouse(bool on) { PageCapture(on ? 1 : 0); }

void WebPlatform::SetCursorShape(CursorShape shape) { PageSetCursor(shape == CursorShape::Move ? 1 : 0); }

void WebPlatform::WaitForEvents(std::uint32_t timeoutMs) {
  Present();
  PageWaitForInput(static_cast<int>(timeoutMs));
}

void WebPlatform::ProcessMessages() {
  Present();
  PageYield();
}

bool WebPlatform::PollEvent(WindowEvent& event) {
  int fields[5] = {};
  // An event of a kind this side does not know is passed over.
  while (PageNextEvent(fields)) {
    switch (fields[0]) {
      case kPageMouseDown:
      case kPageMouseUp:
      case kPageMouseMove:
        event = WindowEvent{fields[0] == kPageMouseDown ? WindowEvent::Kind::MouseDown
                            : fields[0] == kPageMouseUp ? WindowEvent::Kind::MouseUp
                                                        : WindowEvent::Kind::MouseMove,
                            static_cast<std::int16_t>(fields[1]), static_cast<std::int16_t>(fields[2]), fields[3],
                            fields[4]};
        return true;
      case kPageClose:
        event = WindowEvent{WindowEvent::Kind::CloseRequest};
        return true;
      case kPageDrop:
        event = WindowEvent{WindowEvent::Kind::Drop};
        for (int i = 0;; ++i) {
          const int length = PageDropPathLength(i);
          if (length == 0) break;
          std::string path(static_cast<std::size_t>(length), '\0');
          PageTakeDropPath(i, path.data(), length);
          path.resize(static_cast<std::size_t>(length - 1));
          event.paths.push_back(DescribeDroppedPath(path));
        }
        return true;
      case kPageKeepPicture:
        event = WindowEvent{WindowEvent::Kind::KeepPicture};
        return true;
      default:
        break;
    }
  }
  return false;
}

// ---- The backend of this build, and the page's side of a flight ----------------------------

WindowPlatformOpen OpenWindowPlatform(const WindowRequest& request) { return WebPlatform::Open(request); }

namespace web {

std::string WaitForFlight() {
  const int length = PageWaitForFlight();
  std::string folder(static_cast<std::size_t>(length), '\0');
  PageTakeFolder(folder.data(), length);
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}

void FlightEnded(bool escape) { PageFlightEnded(escape ? 1 : 0); }

}  // namespace web
}  // namespace dunmarrow
