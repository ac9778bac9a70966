/*
 * Runs the viewer's window, drawing, pictures and input on Win32. OpenWindowPlatform settles the
 * scale, Create makes a window of no size, and SizeWindow must follow before a scale above 1 has a
 * surface to draw on. Input travels from ProcessMessages through WindowProcedure and Handle into
 * events_, which PollEvent empties in order; the pump has to run on the thread that made the
 * window. Drawing goes to the context WindowDc hands out, and above scale 1 ShowComposed carries
 * each changed rectangle from there to the screen. selected_ records which bitmap sits in which
 * memory context, and ReleasePicture relies on it.
 */
#include "platform/win32/win32_platform.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/pictures/kept_picture.h"
#include "platform/pictures/picture_decoder.h"
#include "platform/pictures/png_file.h"
#include "platform/win32/gdi_painting.h"
#include "platform/host/host_paths.h"
#include "platform/host/wide_text.h"

namespace dunmarrow {

// The program's bitmap description is laid out like the platform's BITMAPINFO, so it is
// handed on byte for byte.
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
static_assert(sizeof(BitmapInfo) == sizeof(BITMAPINFO));
// Equal sizes would not show two fields of the same width changing places, so the offsets are
// compared as well; CreateDibSection copies the bytes without looking at a single field.
static_assert(offsetof(BitmapInfoHeader, biWidth) == offsetof(BITMAPINFOHEADER, biWidth));
static_assert(offsetof(BitmapInfoHeader, biHeight) == offsetof(BITMAPINFOHEADER, biHeight));
static_assert(offsetof(BitmapInfoHeader, biBitCount) == offsetof(BITMAPINFOHEADER, biBitCount));
static_assert(offsetof(BitmapInfoHeader, biClrImportant) == offsetof(BITMAPINFOHEADER, biClrImportant));
static_assert(offsetof(BitmapInfo, bmiColors) == offsetof(BITMAPINFO, bmiColors));

namespace win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"DunmarrowViewerWindow";
constexpr int kIconResource = 1;  // the icon group of icons/dunmarrow.ico
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;  // Windows 10, version 1803 on
#endif

HDC AsDc(Hdc h) { return reinterpret_cast<HDC>(static_cast<std::uintptr_t>(h)); }
Hdc FromDc(HDC h) { return static_cast<Hdc>(reinterpret_cast<std::uintptr_t>(h)); }
HBITMAP AsBitmap(Hbitmap h) { return reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(h)); }
Hbitmap FromBitmap(HBITMAP h) { return static_cast<Hbitmap>(reinterpret_cast<std::uintptr_t>(h)); }

// Takes the button state from the mouse message itself, so it is the state at the time of that
// message and not at the time it is handled. A press includes its own button, a release no longer
// does.
std::int16_t ButtonsHeld(WPARAM wParam) {
  return static_cast<std::int16_t>(((wParam & MK_LBUTTON) ? kLeftButton : 0) +
                                   ((wParam & MK_RBUTTON) ? kRightButton : 0) +
                                   ((wParam & MK_MBUTTON) ? kMiddleButton : 0));
}

// A region's rectangles, each scaled by `scale`: the region seen `scale` times larger, pixel
// for pixel. Takes over `region`.
HRGN ScaledRegion(HRGN region, int scale) {
  // The first call, with no buffer, gives the byte count of header and rectangles together; the
  // second fills the buffer.
  const DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<BYTE> bytes(size);
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  // When the data can't be had, the caller gets its own region back unscaled, so it holds exactly
  // one region either way.
  if (size == 0 || GetRegionData(region, size, data) != size) return region;
  auto* rects = reinterpret_cast<RECT*>(data->Buffer);
  auto scaled = [scale](RECT& r) { r = RECT{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale}; };
  for (DWORD i = 0; i < data->rdh.nCount; ++i) scaled(rects[i]);
  // The header's bounding box has to agree with the enlarged rectangles. At scale 2 a row {5, 0,
  // 95, 1} becomes {10, 0, 190, 2}, which would lie outside the old box.
  scaled(data->rdh.rcBound);
  const HRGN result = ExtCreateRegion(nullptr, size, data);
  if (!result) return region;
  // Deleted only once its replacement exists, since both failure paths above still return it.
  DeleteObject(region);
  return result;
}

// A pad's state as XInput reports it.
PadState PadFromXInput(const XINPUT_GAMEPAD& pad) {
  PadState state;
  state.dpadLeft = (pad.wButtons & XINPUT_GAMEPAD_DPAD_LEFT) != 0;
  state.dpadRight = (pad.wButtons & XINPUT_GAMEPAD_DPAD_RIGHT) != 0;
  state.dpadUp = (pad.wButtons & XINPUT_GAMEPAD_DPAD_UP) != 0;
  state.dpadDown = (pad.wButtons & XINPUT_GAMEPAD_DPAD_DOWN) != 0;
  state.back = (pad.wButtons & XINPUT_GAMEPAD_BACK) != 0;
  // Handed on raw, from -32768 to 32767; no dead zone is applied here.
  state.stickX = pad.sThumbLX;
  state.stickY = pad.sThumbLY;  // upward already
  return state;
}

// An empty pad slot is asked again after this long.
constexpr DWORD kEmptySlotMs = 1000;

// Right and bottom stay exclusive edges: {2, 3, 4, 5} at scale 3 is {6, 9, 12, 15}, a block of 6
// by 6 screen pixels for 2 by 2 window pixels.
RECT ScaledRect(const RECT& r, int scale) {
  return RECT{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
}

}  // namespace

// A failure returns null with `fault` set, and the destructor of the half-built object releases
// what was already acquired; this works because its handles start as null and are tested there.
std::unique_ptr<Win32Platform> Win32Platform::Create(const WindowRequest& request, std::string& fault) {
  std::unique_ptr<Win32Platform> platform(new Win32Platform());
  platform->appPath_ = request.appPath;
  platform->scale_ = request.scale;
  platform->inWorkArea_ = request.scaleGiven;
  // Only from the system's own folder: a DLL of that name beside the program is not
  // loaded in its stead.
  for (const wchar_t* name : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
    platform->xinput_ = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (platform->xinput_) break;
  }
  if (platform->xinput_) {
    // When no library was loaded or the function is not in it, the pointer stays null and ReadPads
    // reports no pads.
    platform->xinputGetState_ = reinterpret_cast<XInputGetStateCall>(
        reinterpret_cast<void*>(GetProcAddress(platform->xinput_, "XInputGetState")));
  }
  // Before any window: a scale the user chose is the only stretching the window gets.
  if (request.scaleGiven) SetProcessDPIAware();
  const HINSTANCE instance = GetModuleHandleW(nullptr);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_OWNDC;  // one device context for the window's whole life
  windowClass.lpfnWndProc = &Win32Platform::WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  windowClass.hIconSm =
      static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
  windowClass.hCursor = nullptr;        // WM_SETCURSOR sets the shape
  windowClass.hbrBackground = nullptr;  // WM_PAINT paints every pixel
  windowClass.lpszClassName = kWindowClass;
  // A class left registered by an earlier call in the same process is used again and does not
  // count as a failure.
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    fault = "the window class could not be registered (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }

  platform->arrow_ = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  platform->move_ = LoadCursorW(nullptr, MAKEINTRESOURCEW(32646));   // IDC_SIZEALL
  // Made without WS_VISIBLE and with no size; SizeWindow and ShowWindowCentred supply both. The
  // object's address goes along as the creation parameter, where WindowProcedure picks it up, so
  // the object must stay at that address while the window lives.
  const HWND window =
      CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, platform.get());
  if (!window) {
    fault = "the window could not be made (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  platform->window_ = window;
  // With CS_OWNDC this context is valid until the window is destroyed, so it is fetched once and
  // not released.
  platform->windowDc_ = GetDC(window);
  return platform;
}

// GDI does not delete a bitmap that is still selected, so each context first gets its starting
// bitmap back and is deleted, and only then does the bitmap go. The window comes last because
// windowDc_ belongs to it. Contexts made by CreateCompatibleDc are not freed here; DeleteDc is for
// those.
Win32Platform::~Win32Platform() {
  if (xinput_) FreeLibrary(xinput_);
  if (composedDc_) {
    SelectObject(composedDc_, composedDefault_);
    DeleteDC(composedDc_);
  }
  if (composed_) DeleteObject(composed_);
  if (waitTimer_) CloseHandle(waitTimer_);
  if (skinDc_) {
    SelectObject(skinDc_, skinDcDefault_);
    DeleteDC(skinDc_);
  }
  if (skin_) DeleteObject(skin_);
  if (window_) DestroyWindow(window_);
}

// WM_NCCREATE brings the object's address, which is stored with the window for the later messages.
// Until Create has assigned window_, messages take the system's default handling, because Handle
// passes window_ on to DefWindowProcW and needs it set.
LRESULT CALLBACK Win32Platform::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* platform = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!platform || platform->window_ != window) return DefWindowProcW(window, message, wParam, lParam);
  return platform->Handle(message, wParam, lParam);
}

LRESULT Win32Platform::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers the whole area it is asked to paint
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        SetCursor(cursorShape_ == CursorShape::Move ? move_ : arrow_);
        // TRUE ends the handling; DefWindowProcW would go on to the class cursor, which is null.
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      QueueMouse(WindowEvent::Kind::MouseDown, kLeftButton, wParam, lParam);
      return 0;
    case WM_RBUTTONDOWN:
      QueueMouse(WindowEvent::Kind::MouseDown, kRightButton, wParam, lParam);
      return 0;
    case WM_MBUTTONDOWN:
      QueueMouse(WindowEvent::Kind::MouseDown, kMiddleButton, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      QueueMouse(WindowEvent::Kind::MouseUp, kLeftButton, wParam, lParam);
      return 0;
    case WM_RBUTTONUP:
      QueueMouse(WindowEvent::Kind::MouseUp, kRightButton, wParam, lParam);
      return 0;
    case WM_MBUTTONUP:
      QueueMouse(WindowEvent::Kind::MouseUp, kMiddleButton, wParam, lParam);
      return 0;
    // Other keys, and the repeats of F12, go on to DefWindowProcW. KeyHeld asks for the state of a
    // key directly and does not depend on these messages.
    case WM_KEYDOWN:
      // Bit 30: the key was already down, a repeat.
      if (wParam == VK_F12 && (lParam & (1L << 30)) == 0) {
        KeepPictureOfWindow(WindowPng(), PicturesFolder());
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      QueueMouse(WindowEvent::Kind::MouseMove, 0, wParam, lParam);
      return 0;
    case WM_CLOSE: {
      // A close request for the program, which unloads and ends; the window stays.
      WindowEvent close;
      close.kind = WindowEvent::Kind::CloseRequest;
      events_.push_back(close);
      // Returned without DefWindowProcW, whose answer to WM_CLOSE is to destroy the window.
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// `button` is the one that changed, 0 for a move, while buttonsHeld tells which are down; a drag
// is a move with buttonsHeld not 0.
void Win32Platform::QueueMouse(WindowEvent::Kind kind, std::int16_t button, WPARAM wParam, LPARAM lParam) {
  WindowEvent event;
  event.kind = kind;
  event.button = button;
  event.buttonsHeld = ButtonsHeld(wParam);
  // Signed: with the mouse captured, the cursor may be left of or above the window.
  event.x = UnscaledOffset(static_cast<short>(LOWORD(lParam)), scale_);
  // A high word of 0xFFFE has to become -2, not 65534, before the scale is taken out.
  event.y = UnscaledOffset(static_cast<short>(HIWORD(lParam)), scale_);
  events_.push_back(event);
}

// BeginPaint also marks the asked-for area as painted. Without it the system would send WM_PAINT
// again and again.
void Win32Platform::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_, &paint);
  if (scale_ == 1) {
    PaintWindowArea(dc, paint.rcPaint, skinDc_, skinWidth_, skinHeight_, lamps_);
  } else {
    // The window pixels that the asked-for screen pixels show, painted at their own size,
    // then shown enlarged.
    const RECT& r = paint.rcPaint;
    // The negated form rounds right and bottom the other way from left and top, so a window pixel
    // that is only partly asked for is still painted. With UnscaledOffset rounding down, a right
    // edge of 5 at scale 2 gives 3, not 2.
    const RECT area{UnscaledOffset(r.left, scale_), UnscaledOffset(r.top, scale_), -UnscaledOffset(-r.right, scale_),
                    -UnscaledOffset(-r.bottom, scale_)};
    // Before SizeWindow the composed size is 0 by 0, and ShowComposed then returns without
    // copying.
    PaintWindowArea(composedDc_, area, skinDc_, skinWidth_, skinHeight_, lamps_);
    ShowComposed(area);
  }
  EndPaint(window_, &paint);
}

void Win32Platform::ShowComposed(RECT area) {
  // Callers may pass rectangles that reach past the window. {-2, 0, 10, 5} is cut to {0, 0, 10, 5}
  // and lands at scale 3 on {0, 0, 30, 15}; one that lies wholly outside ends up empty and is
  // dropped.
  area.left = std::max<LONG>(area.left, 0);
  area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, composedWidth_);
  area.bottom = std::min<LONG>(area.bottom, composedHeight_);
  if (area.left >= area.right || area.top >= area.bottom) return;
  const RECT onScreen = ScaledRect(area, scale_);
  // COLORONCOLOR stretches by repeating pixels: each window pixel a scale x scale block.
  SetStretchBltMode(windowDc_, COLORONCOLOR);
  StretchBlt(windowDc_, onScreen.left, onScreen.top, onScreen.right - onScreen.left, onScreen.bottom - onScreen.top,
             composedDc_, area.left, area.top, area.right - area.left, area.bottom - area.top, SRCCOPY);
  // GDI may hold calls back in a batch; this sends them off, so the change shows now.
  GdiFlush();
}

void Win32Platform::ProcessMessages() {
  // Makes the next KeyHeld read the pads again; further tests before the next round share that one
  // reading.
  padsRead_ = false;
  MSG message;
  // With no window named, this takes the whole thread's messages, WM_QUIT among them. Messages
  // sent directly to the window are delivered inside this call, so events can be queued here as
  // well as by the dispatch below.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT belongs to no window and could not be dispatched, so it becomes a close request
    // here, and the loop goes on to empty the queue.
    if (message.message == WM_QUIT) {
      WindowEvent close;
      close.kind = WindowEvent::Kind::CloseRequest;
      events_.push_back(close);
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// On an empty queue `event` is left untouched.
bool Win32Platform::PollEvent(WindowEvent& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

// ---- The window ---------------------------------------------------------------------

void Win32Platform::SizeWindow(Long width, Long height) {
  // Kept in window pixels, without the scale, as WindowPng needs them.
  width_ = width;
  height_ = height;
  // From here on WindowDc returns the composed context. A caller that asked before this call holds
  // the window's own context and would draw past the composition.
  if (scale_ > 1 && !composedDc_) {
    composedDc_ = CreateCompatibleDC(windowDc_);
    // Made to match windowDc_, because a fresh memory context holds a one-bit bitmap and a bitmap
    // matching that would be black and white.
    composed_ = CreateCompatibleBitmap(windowDc_, width, height);
    composedDefault_ = SelectObject(composedDc_, composed_);
    composedWidth_ = width;
    composedHeight_ = height;
    const RECT all{0, 0, width, height};
    // A new bitmap's contents are undefined, so it starts out black.
    FillRect(composedDc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  SetWindowPos(window_, nullptr, 0, 0, width * scale_, height * scale_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Platform::SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                                         Long ellipseHeight) {
  // Once given, the region belongs to the system.
  HRGN region = CreateRoundRectRgn(left, top, right, bottom, ellipseWidth, ellipseHeight);
  // The small region is enlarged, not drawn anew at the larger size: its corners then step in
  // whole blocks, as the enlarged pixels do, and no block is cut through.
  if (scale_ > 1) region = ScaledRegion(region, scale_);
  SetWindowRgn(window_, region, TRUE);
}

// Takes the picture over: it stays selected in skinDc_ as the source for painting, ReleasePicture
// leaves it alone, and the destructor deletes it.
void Win32Platform::SetWindowBackground(Hbitmap picture) {
  skin_ = AsBitmap(picture);
  BITMAP description{};
  GetObjectW(skin_, sizeof description, &description);
  skinWidth_ = description.bmWidth;
  skinHeight_ = description.bmHeight;
  skinDc_ = CreateCompatibleDC(windowDc_);
  skinDcDefault_ = SelectObject(skinDc_, skin_);
  // Only marks the window for repainting; the skin appears with the next WM_PAINT.
  InvalidateRect(window_, nullptr, FALSE);
}

// The lamps are copied, so the caller's span need not outlive the call. The boxes add up to one
// update area, which UpdateWindow has painted before this returns.
void Win32Platform::SetLamps(std::span<const LampSpec> lamps) {
  lamps_.assign(lamps.begin(), lamps.end());
  for (const LampSpec& lamp : lamps_) {
    // InvalidateRect counts in the window's real pixels, the lamps in unscaled ones.
    const RECT box = ScaledRect(LampEllipseBox(lamp), scale_);
    InvalidateRect(window_, &box, FALSE);
  }
  UpdateWindow(window_);
}

// Measures the window as it stands, so SizeWindow has to come first.
void Win32Platform::ShowWindowCentred() {
  RECT r{};
  GetWindowRect(window_, &r);
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (inWorkArea_) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // Half the spare room goes to the left: in an area from 60 to 1920 a window 800 wide starts at
  // 60 + (1860 - 800) / 2 = 590.
  const int x = area.left + (area.right - area.left - (r.right - r.left)) / 2;
  const int y = area.top + (area.bottom - area.top - (r.bottom - r.top)) / 2;
  SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  UpdateWindow(window_);
}

void Win32Platform::SetWindowTitle(const std::string& title) { SetWindowTextW(window_, Wide(title).c_str()); }

// ---- Drawing ------------------------------------------------------------------------

Hdc Win32Platform::WindowDc() { return FromDc(composedDc_ ? composedDc_ : windowDc_); }

// A failed creation is not recorded and comes back as the null handle.
Hdc Win32Platform::CreateCompatibleDc(Hdc reference) {
  const HDC dc = CreateCompatibleDC(AsDc(reference));
  if (dc) {
    selected_[dc] = nullptr;
    // Read before anything can be selected into the new context, so it is certainly the starting
    // bitmap. SelectBitmap and RestoreDc compare with it to recognise a context that holds none.
    if (!freshBitmap_) freshBitmap_ = GetCurrentObject(dc, OBJ_BITMAP);
  }
  return FromDc(dc);
}

// The result is the level to give to RestoreDc; 0 means the state was not saved.
Long Win32Platform::SaveDc(Hdc dc) { return SaveDC(AsDc(dc)); }

bool Win32Platform::RestoreDc(Hdc dc, Long saved) {
  const HDC h = AsDc(dc);
  const bool restored = RestoreDC(h, saved) != FALSE;
  if (auto it = selected_.find(h); it != selected_.end()) {
    // Restoring also brings back the bitmap selected at the time of the save, without passing
    // through SelectBitmap. The context is therefore asked what it holds now; otherwise Selected
    // would answer from an outdated entry.
    const HGDIOBJ now = GetCurrentObject(h, OBJ_BITMAP);
    it->second = now == freshBitmap_ ? nullptr : static_cast<HBITMAP>(now);
  }
  return restored;
}

Hbitmap Win32Platform::CreateDibSection(Hdc dc, const BitmapInfo& info, Byte** bits) {
  BITMAPINFO header;
  // The two structures are unrelated types to the compiler, so the bytes are copied rather than
  // the pointer cast; the assertions at the top make this valid.
  std::memcpy(&header, &info, sizeof header);
  void* memory = nullptr;
  const HBITMAP bitmap = CreateDIBSection(AsDc(dc), &header, DIB_RGB_COLORS, &memory, nullptr, 0);
  // `bits` may be null. The memory belongs to the bitmap and goes with it, and on failure the
  // caller's pointer is set to null.
  if (bits) *bits = bitmap ? static_cast<Byte*>(memory) : nullptr;
  return FromBitmap(bitmap);
}

// Null comes back both when the selection failed and when the context held only its starting
// bitmap. A failed selection leaves the record as it was.
Hbitmap Win32Platform::SelectBitmap(Hdc dc, Hbitmap bitmap) {
  const HDC h = AsDc(dc);
  const HGDIOBJ before = SelectObject(h, AsBitmap(bitmap));
  if (auto it = selected_.find(h); it != selected_.end() && before) it->second = AsBitmap(bitmap);
  if (!before || before == freshBitmap_) return Hbitmap::null;
  return FromBitmap(static_cast<HBITMAP>(before));
}

// The leading :: reaches GDI's function; without it the name would find this method.
void Win32Platform::BitBlt(Hdc destination, Long x, Long y, Long width, Long height, Hdc source, Long sourceX,
                           Long sourceY) {
  ::BitBlt(AsDc(destination), x, y, width, height, AsDc(source), sourceX, sourceY, SRCCOPY);
  // The renderer writes the back buffer's memory directly after the sky copies: no GDI
  // operation may still be pending on it then.
  GdiFlush();
  // A copy to (10, 20) of 100 by 50 shows {10, 20, 110, 70}. Copies into other contexts, such as a
  // back buffer, don't touch the screen.
  if (composedDc_ && AsDc(destination) == composedDc_) ShowComposed(RECT{x, y, x + width, y + height});
}

// The entry has to go with the context: it would keep Selected true for its bitmap, and the system
// may give the same handle value to a later context.
void Win32Platform::DeleteDc(Hdc dc) {
  selected_.erase(AsDc(dc));
  DeleteDC(AsDc(dc));
}

void Win32Platform::DeleteBitmap(Hbitmap bitmap) { DeleteObject(AsBitmap(bitmap)); }

void Win32Platform::DrawWindowLine(const WindowLine& line) {
  if (!composedDc_) {
    DrawLine(windowDc_, line);
    return;
  }
  DrawLine(composedDc_, line);
  const PenPath path = PenPathFor(line);
  // The path is one pixel wide and may run upward, hence the ordering of its ends and the added 1
  // for the exclusive edges: x 7 from 40 to 10 gives {7, 10, 8, 41}.
  ShowComposed(RECT{path.x, std::min(path.startY, path.endY), path.x + 1, std::max(path.startY, path.endY) + 1});
}

// ---- Pictures -----------------------------------------------------------------------

std::string Win32Platform::PathInFolder(const std::string& folder, const char* literal) {
  return HostPathInFolder(folder, literal);
}

PictureLoad Win32Platform::LoadPicture(const std::string& path, const PictureLimits& limits) {
  const DecodeResult decoded = DecodeJpegFile(path, limits);
  if (!decoded.ok) return RefusedPicture(decoded);
  const DecodedPicture& picture = decoded.picture;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = picture.height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* memory = nullptr;
  const HBITMAP bitmap = CreateDIBSection(windowDc_, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  if (!bitmap) return PictureLoad{Hbitmap::null, "no memory for a picture of this size"};

  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
  // Rounds up to a multiple of four: 5 pixels are 15 bytes in a row of 16, while 4 pixels are 12
  // and need no padding.
  const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
  auto* bits = static_cast<std::uint8_t*>(memory);
  // Copied row by row because the decoded rows are packed without padding. Row r goes to row r, so
  // the decoder's first row becomes the lowest one of the picture.
  for (std::int32_t r = 0; r < picture.height; ++r) {
    std::memcpy(bits + static_cast<std::size_t>(r) * stride,
                picture.bgr.data() + static_cast<std::size_t>(r) * rowBytes, rowBytes);
  }
  return PictureLoad{FromBitmap(bitmap), {}};
}

BitmapDescription Win32Platform::DescribeBitmap(Hbitmap bitmap) {
  DIBSECTION section{};
  // The system fills the whole DIBSECTION only for a bitmap made as one. Other bitmaps give a
  // shorter answer, and null none, so both yield an empty description.
  if (GetObjectW(AsBitmap(bitmap), sizeof section, &section) != sizeof section) return {};
  return BitmapDescription{section.dsBm.bmWidth, section.dsBm.bmHeight, section.dsBm.bmWidthBytes,
                           static_cast<const std::uint8_t*>(section.dsBm.bmBits)};
}

// A context holding no bitmap is recorded with null, so a null `bitmap` can match it.
bool Win32Platform::Selected(HBITMAP bitmap) const {
  for (const auto& [dc, held] : selected_) {
    if (held == bitmap) return true;
  }
  return false;
}

void Win32Platform::ReleasePicture(Hbitmap picture) {
  // A call refused below is not remembered: a picture still selected has to be released again
  // after it leaves its context or after DeleteDc.
  const HBITMAP bitmap = AsBitmap(picture);
  // The skin lives on as the window's background, a sky in its memory context.
  if (bitmap == skin_ || Selected(bitmap)) return;
  DeleteObject(bitmap);
}

void Win32Platform::ShowStartupFault(const std::string& text) {
  MessageBoxW(nullptr, Wide(text).c_str(), L"Dunmarrow", MB_OK | MB_ICONERROR);
}

// ---- Time, keys, cursor, window position ----------------------------------------------

std::uint32_t Win32Platform::Clock() { return timeGetTime(); }

bool Win32Platform::KeyHeld(Key key) {
  if (!padsRead_) {
    padsRead_ = true;
    ReadPads();
  }
  // The top bit means the key is down now; the lowest bit, pressed since an earlier call, is
  // masked out. The key's value is used directly as the virtual key code.
  return (static_cast<unsigned short>(GetAsyncKeyState(static_cast<int>(key))) & 0x8000u) != 0 ||
         PadsHoldKey(pads_, key);
}

void Win32Platform::ReadPads() {
  pads_.clear();
  if (!xinputGetState_) return;
  const DWORD now = timeGetTime();
  for (DWORD slot = 0; slot < XUSER_MAX_COUNT; ++slot) {
    // A connected pad is read each time; only empty slots wait. padAsked_ tells a slot never asked
    // from one asked at time 0. The unsigned difference survives the clock's wrap: asked at
    // 4294967196 and now 200 gives 300 ms.
    if (!padConnected_[slot] && padAsked_[slot] && now - padLastAsked_[slot] < kEmptySlotMs) continue;
    XINPUT_STATE state{};
    padAsked_[slot] = true;
    padLastAsked_[slot] = now;
    // A pad that is pulled out fails here, drops from pads_ at once, and its slot waits like any
    // empty one.
    padConnected_[slot] = xinputGetState_(slot, &state) == ERROR_SUCCESS;
    if (padConnected_[slot]) pads_.push_back(PadFromXInput(state.Gamepad));
  }
}

std::vector<std::uint8_t> Win32Platform::WindowPng() {
  if (width_ <= 0 || height_ <= 0) return {};
  // The window at its own size, top-down blue-green-red-unused.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width_;
  // Negative for top-down rows, so row y starts at y * width * 4; at four bytes a pixel no row
  // needs padding.
  info.bmiHeader.biHeight = -height_;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* memory = nullptr;
  const HBITMAP copy = CreateDIBSection(windowDc_, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  if (!copy) return {};
  const HDC copyDc = CreateCompatibleDC(windowDc_);
  const HGDIOBJ before = SelectObject(copyDc, copy);
  const bool copied = ::BitBlt(copyDc, 0, 0, width_, height_, composedDc_ ? composedDc_ : windowDc_, 0, 0, SRCCOPY);
  // The copy must be finished before the code below reads its memory directly.
  GdiFlush();
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  // The system copies the window's region into ours. ERROR means the window has none, and then all
  // pixels are opaque.
  const bool shaped = GetWindowRgn(window_, region) != ERROR;
  std::vector<std::uint8_t> png;
  if (copied) {
    const auto* pixels = static_cast<const std::uint8_t*>(memory);
    png = EncodeRgbaPng(static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_),
                        [&](std::uint32_t y, std::uint8_t* row) {
                          const std::uint8_t* from = pixels + static_cast<std::size_t>(y) * width_ * 4;
                          for (int x = 0; x < width_; ++x, from += 4, row += 4) {
                            row[0] = from[2];
                            row[1] = from[1];
                            row[2] = from[0];
                            // One test per window pixel is enough, at the top left corner of its
                            // block: the region was enlarged in whole blocks. At scale 3 pixel 10
                            // tests screen pixel 30.
                            const bool inside = !shaped || PtInRegion(region, x * scale_, static_cast<int>(y) * scale_);
                            row[3] = inside ? 255 : 0;
                          }
                        });
  }
  DeleteObject(region);
  // The bitmap has to leave the context before it can be deleted.
  SelectObject(copyDc, before);
  DeleteDC(copyDc);
  DeleteObject(copy);
  return png;
}

// In screen coordinates with no scale taken out, unlike the positions in mouse events.
// WindowPosition and MoveWindow count the same way, so a drag can be worked out from these three.
Point Win32Platform::CursorPosition() {
  POINT p{};
  GetCursorPos(&p);
  return Point{p.x, p.y};
}

Point Win32Platform::WindowPosition() {
  RECT r{};
  GetWindowRect(window_, &r);
  return Point{r.left, r.top};
}

void Win32Platform::MoveWindow(Point topLeft) {
  SetWindowPos(window_, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Platform::CaptureMouse(bool on) {
  if (on) {
    SetCapture(window_);
  } else {
    ReleaseCapture();
  }
}

void Win32Platform::SetCursorShape(CursorShape shape) {
  cursorShape_ = shape;
  // Set at once as well as remembered, because WM_SETCURSOR does not come while the mouse rests.
  SetCursor(shape == CursorShape::Move ? move_ : arrow_);
}

void Win32Platform::WaitForEvents(std::uint32_t timeoutMs) {
  // The wait below watches the system's queue and knows nothing of events already moved to
  // events_; it would sleep while they wait.
  if (!events_.empty()) return;
  // One attempt only: where the system has no such timer, the handle stays null and the plain
  // timeout at the end is used.
  if (!waitTimerTried_) {
    waitTimerTried_ = true;
    waitTimer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  }
  LARGE_INTEGER due;
  // 5 ms is -50000.
  due.QuadPart = -static_cast<LONGLONG>(timeoutMs) * 10000;  // relative, in units of 100 ns
  if (waitTimer_ && SetWaitableTimer(waitTimer_, &due, 0, nullptr, nullptr, FALSE)) {
    // The call's own timeout only backs the timer up.
    MsgWaitForMultipleObjectsEx(1, &waitTimer_, timeoutMs + 16, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // After waking for input the timer is still running, so it is stopped.
    CancelWaitableTimer(waitTimer_);
    return;
  }
  // MWMO_INPUTAVAILABLE also wakes for input that was seen earlier but not removed; without it the
  // wait could sleep on with a message in the queue.
  MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace win32

WindowPlatformOpen OpenWindowPlatform(const WindowRequest& request) {
  WindowPlatformOpen open;
  WindowRequest chosen = request;
  if (request.scaleGiven) {
    // In the screen's own pixels, as the window will be once the program is DPI-aware.
    SetProcessDPIAware();
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
      // Without a work area to measure, the whole primary screen takes its place.
      area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    const ScaleChoice choice = ChooseScale(request, area.right - area.left, area.bottom - area.top);
    // A scale that is refused ends here, before any window is made.
    if (!choice.fault.empty()) return WindowPlatformOpen{nullptr, choice.fault, 2};
    chosen.scale = choice.scale;
  }
  // Without a scale given by the user, the request goes on unchanged. If Create fails, the
  // platform is null and open.fault holds the reason.
  open.platform = win32::Win32Platform::Create(chosen, open.fault);
  return open;
}

}  // namespace dunmarrow
