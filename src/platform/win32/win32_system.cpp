// The Windows window's system services: the clock, the message boxes, the low-cpu wait
// and the jobs beside the flight (win32_platform.h).
#include <windows.h>

#include <objbase.h>

#include "platform/host/host_paths.h"
#include "platform/host/jobs.h"
#include "platform/host/wide_text.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/win32_platform.h"

namespace dunmarrow::win32 {
namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;  // Windows 10, version 1803 on
#endif

// A job's picture services: new DIB sections of its own, which it alone holds until the
// program's thread takes them (the skin, the skies) or it lets go of them.
class JobPictures final : public PictureLoader {
 public:
  std::string PathInFolder(const std::string& folder, const char* literal) override {
    return HostPathInFolder(folder, literal);
  }
  PictureLoad LoadPicture(const std::string& path, const PictureLimits& limits) override {
    return LoadDibPicture(path, limits);
  }
  BitmapDescription DescribeBitmap(Hbitmap bitmap) override { return DescribeDib(AsBitmap(bitmap)); }
  void ReleasePicture(Hbitmap picture) override { DeleteObject(AsBitmap(picture)); }
};

}  // namespace

void Win32Platform::ShowStartupFault(const std::string& text) {
  MessageBoxW(nullptr, Wide(text).c_str(), L"Dunmarrow", MB_OK | MB_ICONERROR);
}

void Win32Platform::ShowMessage(const std::string& text) {
  MessageBoxW(window_, Wide(text).c_str(), L"Dunmarrow", MB_OK | MB_ICONWARNING);
}

// ---- Time, keys, cursor, window position ----------------------------------------------

std::uint32_t Win32Platform::Clock() { return timeGetTime(); }

void Win32Platform::WaitForEvents(std::uint32_t timeoutMs) {
  if (!events_.empty()) return;
  if (!waitTimerTried_) {
    waitTimerTried_ = true;
    waitTimer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  }
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(timeoutMs) * 10000;  // relative, in units of 100 ns
  if (waitTimer_ && SetWaitableTimer(waitTimer_, &due, 0, nullptr, nullptr, FALSE)) {
    // The call's own timeout only backs the timer up.
    MsgWaitForMultipleObjectsEx(1, &waitTimer_, timeoutMs + 16, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    CancelWaitableTimer(waitTimer_);
    return;
  }
  MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

// Whether COM was set up on this thread for its jobs.
thread_local bool comForJobs = false;

std::unique_ptr<Job> Win32Platform::StartJob(JobStep step) {
  // Shared by every job, and by the threads of those the program left to end by
  // themselves: it holds nothing, and lives as long as the program.
  static const auto pictures = std::make_shared<JobPictures>();
  // The imaging component decodes on the job's thread: COM for the thread's whole life
  // (each decode's own setting up then only counts once more).
  return StartThreadJob(
      std::move(step), pictures, [] { comForJobs = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); },
      [] {
        if (comForJobs) CoUninitialize();
      });
}

}  // namespace dunmarrow::win32
