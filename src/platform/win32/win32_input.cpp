// The Windows window's input: the mouse and drops the message procedure queues, the
// events handed out, the keys, XInput's pads and the cursor (win32_platform.h).
#include <windows.h>

#include <shellapi.h>

#include "platform/host/dropped_paths.h"
#include "platform/host/wide_text.h"
#include "platform/win32/win32_platform.h"

namespace dunmarrow::win32 {
namespace {

// Turns the button bits of a mouse message into the program's own flags, added together when
// several are held.
std::int16_t ButtonsHeld(WPARAM wParam) {
  return static_cast<std::int16_t>(((wParam & MK_LBUTTON) ? kLeftButton : 0) +
                                   ((wParam & MK_RBUTTON) ? kRightButton : 0) +
                                   ((wParam & MK_MBUTTON) ? kMiddleButton : 0));
}

// A pad's state as XInput reports it.
PadState PadFromXInput(const XINPUT_GAMEPAD& pad) {
  PadState state;
  state.dpadLeft = (pad.wButtons & XINPUT_GAMEPAD_DPAD_LEFT) != 0;
  state.dpadRight = (pad.wButtons & XINPUT_GAMEPAD_DPAD_RIGHT) != 0;
  state.dpadUp = (pad.wButtons & XINPUT_GAMEPAD_DPAD_UP) != 0;
  state.dpadDown = (pad.wButtons & XINPUT_GAMEPAD_DPAD_DOWN) != 0;
  state.back = (pad.wButtons & XINPUT_GAMEPAD_BACK) != 0;
  // The stick's raw value is passed on; no dead zone is applied here.
  state.stickX = pad.sThumbLX;
  state.stickY = pad.sThumbLY;  // upward already
  return state;
}

// An empty pad slot is asked again after this long.
constexpr DWORD kEmptySlotMs = 1000;

}  // namespace

void Win32Platform::QueueMouse(WindowEvent::Kind kind, std::int16_t button, WPARAM wParam, LPARAM lParam) {
  WindowEvent event;
  event.kind = kind;
  event.button = button;
  event.buttonsHeld = ButtonsHeld(wParam);
  // Signed: with the mouse captured, the cursor may be left of or above the window.
  event.x = UnscaledOffset(static_cast<short>(LOWORD(lParam)), scale_);
  // A high word of 65531 becomes -5 as a short, five screen pixels above the window.
  event.y = UnscaledOffset(static_cast<short>(HIWORD(lParam)), scale_);
  events_.push_back(event);
}

// Reads the dropped names, then releases the handle with DragFinish, after which it must not be
// used. A drop that yields no name queues no event.
void Win32Platform::QueueDrop(HDROP drop) {
  std::vector<DroppedPath> paths;
  // The index 0xFFFFFFFF asks for the number of files.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length leaves out the closing null, so the buffer gets one more character and is cut
    // back afterwards.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
    const UINT got = DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(got);
    if (got > 0) paths.push_back(DescribeDroppedPath(Utf8(path)));
  }
  DragFinish(drop);
  if (paths.empty()) return;
  WindowEvent event{WindowEvent::Kind::Drop};
  event.paths = std::move(paths);
  events_.push_back(std::move(event));
}

void Win32Platform::ProcessMessages() {
  // Lets the next KeyHeld read the pads afresh, so they are read at most once a round, however
  // many keys are asked about.
  padsRead_ = false;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT belongs to no window, so it is not dispatched but queued as a close request for the
    // program to act on.
    if (message.message == WM_QUIT) {
      events_.push_back(WindowEvent{WindowEvent::Kind::CloseRequest});
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool Win32Platform::PollEvent(WindowEvent& event) {
  if (events_.empty()) return false;
  event = std::move(events_.front());
  events_.pop_front();
  return true;
}

bool Win32Platform::KeyHeld(Key key) {
  if (!padsRead_) {
    padsRead_ = true;
    ReadPads();
  }
  // The top bit says that the key is down now; the other bits are ignored.
  return (static_cast<unsigned short>(GetAsyncKeyState(static_cast<int>(key))) & 0x8000u) != 0 ||
         PadsHoldKey(pads_, key);
}

void Win32Platform::ReadPads() {
  pads_.clear();
  if (!xinputGetState_) return;
  const DWORD now = timeGetTime();
  for (DWORD slot = 0; slot < XUSER_MAX_COUNT; ++slot) {
    // Only empty slots wait; a connected pad is read each time. The unsigned subtraction holds
    // across the clock's wrap: asked 100 ms before it and again 500 ms after, the difference is
    // 600, so the slot is skipped.
    if (!padConnected_[slot] && padAsked_[slot] && now - padLastAsked_[slot] < kEmptySlotMs) continue;
    XINPUT_STATE state{};
    padAsked_[slot] = true;
    padLastAsked_[slot] = now;
    padConnected_[slot] = xinputGetState_(slot, &state) == ERROR_SUCCESS;
    if (padConnected_[slot]) pads_.push_back(PadFromXInput(state.Gamepad));
  }
}

Point Win32Platform::CursorPosition() {
  POINT p{};
  GetCursorPos(&p);
  return Point{p.x, p.y};
}

}  // namespace dunmarrow::win32
