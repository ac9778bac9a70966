// The Windows window: its class and creation, the message procedure, its size, shape,
// caption, place and cursor (win32_platform.h).
#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "platform/host/wide_text.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/win32_platform.h"

namespace dunmarrow {
namespace win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"DunmarrowViewerWindow";
constexpr int kIconResource = 1;  // the icon group of icons/dunmarrow.ico

// A region's rectangles, each scaled by `scale`: the region seen `scale` times larger, pixel
// for pixel. Takes over `region`.
HRGN ScaledRegion(HRGN region, int scale) {
  // The first call, given no buffer, only returns how many bytes the region needs; the second
  // fills them.
  const DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<BYTE> bytes(size);
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  // On failure the unscaled region goes back, so the caller holds exactly one region on every
  // path. A null region takes this way too, as its size comes back 0.
  if (size == 0 || GetRegionData(region, size, data) != size) return region;
  auto* rects = reinterpret_cast<RECT*>(data->Buffer);
  // Right and bottom edges are exclusive, so multiplying all four edges leaves no gaps: columns 10
  // to 12 at scale 3 become 30 to 36, two pixels turned into six.
  auto scaled = [scale](RECT& r) { r = RECT{r.left * scale, r.top * scale, r.right * scale, r.bottom * scale}; };
  for (DWORD i = 0; i < data->rdh.nCount; ++i) scaled(rects[i]);
  scaled(data->rdh.rcBound);
  const HRGN result = ExtCreateRegion(nullptr, size, data);
  if (!result) return region;
  DeleteObject(region);
  return result;
}

}  // namespace

// Returns null with `fault` filled when the class or the window cannot be made. The half-built
// object is then destroyed on the way out, which works because the destructor tests each handle
// before letting go of it.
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
  // A class left registered by an earlier call in the same process is accepted and used again.
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    fault = "the window class could not be registered (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }

  platform->arrow_ = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  platform->move_ = LoadCursorW(nullptr, MAKEINTRESOURCEW(32646));   // IDC_SIZEALL
  // The object's address travels as the creation parameter, which WindowProcedure stores at
  // WM_NCCREATE. The window starts hidden and empty; SizeWindow gives it its size. As a bare popup
  // it has no frame, so its outer size is also its drawing area.
  const HWND window =
      CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, platform.get());
  if (!window) {
    fault = "the window could not be made (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  // Until this is set, WindowProcedure leaves every message to the system, so Handle never runs on
  // an object still being built.
  platform->window_ = window;
  platform->windowDc_ = GetDC(window);
  DragAcceptFiles(window, TRUE);
  return platform;
}

// A bitmap cannot be deleted while a device context has it selected, so each context gets its
// default bitmap back and is deleted before the bitmap. The window must go here as well, since its
// user data points at this object.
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

LRESULT CALLBACK Win32Platform::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Null for messages that come before WM_NCCREATE has stored the pointer.
  auto* platform = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!platform || platform->window_ != window) return DefWindowProcW(window, message, wParam, lParam);
  return platform->Handle(message, wParam, lParam);
}

// Runs on the thread that made the window. Input is not acted on here but queued as window events;
// a case that breaks out instead of returning leaves the message to the system's default handling.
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
    // Holding F12 down queues one KeepPicture; its repeats and all other keys go on to the default
    // handling.
    case WM_KEYDOWN:
      // Bit 30: the key was already down, a repeat.
      if (wParam == VK_F12 && (lParam & (1L << 30)) == 0) {
        events_.push_back(WindowEvent{WindowEvent::Kind::KeepPicture});
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      QueueMouse(WindowEvent::Kind::MouseMove, 0, wParam, lParam);
      return 0;
    case WM_DROPFILES:
      QueueDrop(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_CLOSE:
      // A close request for the program, which unloads and ends; the window stays.
      events_.push_back(WindowEvent{WindowEvent::Kind::CloseRequest});
      // Passing the message on would make the system destroy the window at once.
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

// ---- The window ---------------------------------------------------------------------

void Win32Platform::SizeWindow(Long width, Long height) {
  width_ = width;
  height_ = height;
  if (scale_ > 1 && !composedDc_) {
    composedDc_ = CreateCompatibleDC(windowDc_);
    // Made to match the window's context, not the new memory one: that still holds a one-pixel
    // monochrome bitmap, and a match to it would have no colours.
    composed_ = CreateCompatibleBitmap(windowDc_, width, height);
    composedDefault_ = SelectObject(composedDc_, composed_);
    composedWidth_ = width;
    composedHeight_ = height;
    // A new bitmap's contents are undefined, so it is blackened before anything can show it.
    const RECT all{0, 0, width, height};
    FillRect(composedDc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  SetWindowPos(window_, nullptr, 0, 0, width * scale_, height * scale_, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Platform::SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                                         Long ellipseHeight) {
  // Once given, the region belongs to the system.
  HRGN region = CreateRoundRectRgn(left, top, right, bottom, ellipseWidth, ellipseHeight);
  // The finished region is scaled, not the corner measures, so the rounded edge has the same
  // square steps as the enlarged picture.
  if (scale_ > 1) region = ScaledRegion(region, scale_);
  SetWindowRgn(window_, region, TRUE);
}

// Call after SizeWindow, because the place is worked out from the window's current size.
void Win32Platform::ShowWindowCentred() {
  RECT r{};
  GetWindowRect(window_, &r);
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (inWorkArea_) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // The area's own left edge counts, as a task bar may stand there: for an area from 60 to 1920
  // and a window 960 wide, x is 60 + (1860 - 960) / 2 = 510.
  const int x = area.left + (area.right - area.left - (r.right - r.left)) / 2;
  const int y = area.top + (area.bottom - area.top - (r.bottom - r.top)) / 2;
  SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  // Paints now rather than when the message queue next runs empty.
  UpdateWindow(window_);
}

void Win32Platform::SetWindowTitle(const std::string& title) { SetWindowTextW(window_, Wide(title).c_str()); }

Point Win32Platform::WindowPosition() {
  RECT r{};
  GetWindowRect(window_, &r);
  return Point{r.left, r.top};
}

void Win32Platform::MoveWindow(Point topLeft) {
  SetWindowPos(window_, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// While captured, mouse messages keep coming when the cursor leaves the window, so a drag is not
// cut off at its edge.
void Win32Platform::CaptureMouse(bool on) {
  if (on) {
    SetCapture(window_);
  } else {
    ReleaseCapture();
  }
}

void Win32Platform::SetCursorShape(CursorShape shape) {
  cursorShape_ = shape;
  // Set at once as well, since WM_SETCURSOR waits for the mouse to move and is not sent during
  // capture.
  SetCursor(shape == CursorShape::Move ? move_ : arrow_);
}

}  // namespace win32

// Settles the scale before any window exists. A refused scale ends with status 2, while a failure
// in Create leaves the default status 1 beside its fault.
WindowPlatformOpen OpenWindowPlatform(const WindowRequest& request) {
  WindowPlatformOpen open;
  WindowRequest chosen = request;
  if (request.scaleGiven) {
    // In the screen's own pixels, as the window will be once the program is DPI-aware.
    SetProcessDPIAware();
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
      area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
    // For example, a 480 x 360 view at scale 4 needs 1920 x 1440; a work area of 1920 x 1040 holds
    // scale 2 at most, as scale 3 is 1080 high, so the request is refused.
    const ScaleChoice choice = ChooseScale(request, area.right - area.left, area.bottom - area.top);
    if (!choice.fault.empty()) return WindowPlatformOpen{nullptr, choice.fault, 2};
    chosen.scale = choice.scale;
  }
  open.platform = win32::Win32Platform::Create(chosen, open.fault);
  return open;
}

}  // namespace dunmarrow
