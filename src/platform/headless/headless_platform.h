// The headless backend: the whole platform layer in memory, with no display. The tests
// and the replay tool run the program's own start-up and frame loop on it.
//
//   - The clock is whatever the driver says: a fixed reading, or a function of the
//     number of readings taken.
//   - Keys are held or not as the driver sets them, and so are the gamepads' controls,
//     which hold keys as on the real windows (platform/input/pad_keys.h).
//   - Window events are queued by the driver, or produced by a hook that runs each time
//     the program processes its messages (ProcessMessages, once per round).
//     A drop is queued with the paths it holds, as the real windows find them on disk.
//   - The texts of the message box (ShowMessage) and of the start-up fault box are kept.
//   - The picture key (F12 on the real windows) is pressed by the driver: a KeepPicture
//     event, and the window image kept as on the SDL window
//     (platform/pictures/kept_picture.h), in the folder the driver names.
//   - Jobs (StartJob) run a step each time the shell asks whether they are done, on the
//     program's own thread, so a test knows which step has run when; or, when the driver
//     asks, on a thread of their own as on the desktop windows.
//   - A wait for events (WaitForEvents) returns at once when an event is queued; else it
//     runs the driver's wait hook, which may let the driver's clock move on or queue an
//     event, as the real window would during the sleep. Without a hook it returns at once.
//   - The window, the device contexts, the bitmaps and the pictures are those of the
//     software platform (platform/software/software_platform.h): skin, lamps, meter lines
//     and the presented view composed in a WindowImage, with the rounded region as its
//     shape; bitmaps are bottom-up 24-bit DIBs with rows padded to four bytes.
//   - On request it keeps a log of the drawing and picture operations called, by name,
//     for the tests of the start-up and teardown order. It is off unless asked for, so a
//     long run keeps nothing that grows with the number of passes.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/input/pad_keys.h"
#include "platform/software/software_platform.h"

namespace dunmarrow {

class HeadlessPlatform final : public SoftwarePlatform {
 public:
  explicit HeadlessPlatform(std::string appPath);

  // ---- Driving it ----------------------------------------------------------------------
  void SetClock(std::uint32_t reading) {
    clockReading_ = reading;
    clockSource_ = nullptr;
  }
  // Called for every clock reading with the number of readings taken before it.
  void SetClockSource(std::function<std::uint32_t(std::uint64_t readingIndex)> source) {
    clockSource_ = std::move(source);
  }
  void SetKeyHeld(Key key, bool held);
  void ReleaseAllKeys() { heldKeys_.clear(); }
  // The pads plugged in now and what each holds; none at first. A pad plugged in or out
  // between two passes is what the next key test sees.
  void SetPads(std::vector<PadState> pads) { pads_ = std::move(pads); }
  void PushEvent(const WindowEvent& event) { events_.push_back(event); }
  // Queues a Drop event holding these paths.
  void PushDrop(std::vector<DroppedPath> paths);
  // F12 pressed: a KeepPicture event queued, its picture to be kept in `folder`.
  void PressPictureKey(std::string folder);
  // Jobs started from now on run on threads of their own (true) or a step at each
  // Job::Done (false, the default).
  void RunJobsOnThreads(bool on) { jobThreads_ = on; }
  void SetMessageHook(std::function<void(HeadlessPlatform&)> hook) { messageHook_ = std::move(hook); }
  // Called by each WaitForEvents that finds no event queued, with its timeout.
  void SetWaitHook(std::function<void(HeadlessPlatform&, std::uint32_t timeoutMs)> hook) {
    waitHook_ = std::move(hook);
  }
  void SetCursor(Point screen) { cursor_ = screen; }
  void SetScreenSize(Long width, Long height) {
    screenWidth_ = width;
    screenHeight_ = height;
  }
  // Starts (or stops) the log of operations called; starting it clears it.
  void RecordCalls(bool on) {
    recording_ = on;
    calls_.clear();
    waits_.clear();
  }

  // ---- Looking at it -------------------------------------------------------------------
  const WindowImage& Window() const { return image_; }
  std::uint64_t ClockReadings() const { return clockReadings_; }
  std::uint64_t MessageRounds() const { return messageRounds_; }
  // The timeouts of the waits for events, in order (kept while RecordCalls is on).
  const std::vector<std::uint32_t>& Waits() const { return waits_; }
  bool Shown() const { return shown_; }
  const std::string& Title() const { return title_; }
  const std::vector<std::string>& StartupFaults() const { return faults_; }
  // The texts ShowMessage was given, in order.
  const std::vector<std::string>& Messages() const { return messages_; }
  bool MouseCaptured() const { return captured_; }
  // The colours of the lamps the window shows now, in the order they were given.
  std::vector<Rgb> Lamps() const;
  CursorShape Cursor() const { return cursorShape_; }
  // Live objects: device contexts and bitmaps not yet deleted.
  std::size_t LiveDcs() const { return memory_->LiveDcs(); }
  std::size_t LiveBitmaps() const { return memory_->LiveBitmaps(); }
  // The bitmap currently selected into a device context (null when none).
  Hbitmap SelectedBitmap(Hdc dc) const { return memory_->SelectedBitmap(dc); }
  // A bitmap's pixels as a bottom-up surface.
  BgrSurface Surface(Hbitmap bitmap) const { return memory_->Surface(bitmap); }
  // The operations called since RecordCalls(true), in order ("SaveDC", "RestoreDC", ...).
  const std::vector<std::string>& CallLog() const { return calls_; }

  // ---- Platform: what is its own --------------------------------------------------------
  void ShowWindowCentred() override;
  void SetWindowTitle(const std::string& title) override { title_ = title; }
  void ShowStartupFault(const std::string& text) override { faults_.push_back(text); }
  void ShowMessage(const std::string& text) override { messages_.push_back(text); }
  std::uint32_t Clock() override;
  bool KeyHeld(Key key) override { return heldKeys_.count(key) != 0 || PadsHoldKey(pads_, key); }
  Point CursorPosition() override { return cursor_; }
  Point WindowPosition() override { return windowPos_; }
  void MoveWindow(Point topLeft) override { windowPos_ = topLeft; }
  void CaptureMouse(bool on) override { captured_ = on; }
  void SetCursorShape(CursorShape shape) override { cursorShape_ = shape; }
  void ProcessMessages() override;
  bool PollEvent(WindowEvent& event) override;
  void WaitForEvents(std::uint32_t timeoutMs) override;
  std::unique_ptr<Job> StartJob(JobStep step) override;

 private:
  void Called(const char* operation) override {
    if (recording_) calls_.emplace_back(operation);
  }
  FolderLookup KeptPicturesFolder() override { return FolderLookup{pictureFolder_, {}}; }

  bool shown_ = false;
  std::string title_;
  Point windowPos_;
  Point cursor_;
  Long screenWidth_ = 1024;
  Long screenHeight_ = 768;
  bool captured_ = false;
  CursorShape cursorShape_ = CursorShape::Arrow;

  std::uint32_t clockReading_ = 0;
  std::function<std::uint32_t(std::uint64_t)> clockSource_;
  std::uint64_t clockReadings_ = 0;
  std::set<Key> heldKeys_;
  std::vector<PadState> pads_;
  std::vector<WindowEvent> events_;
  std::size_t nextEvent_ = 0;
  std::string pictureFolder_;  // where the picture key's pictures go
  bool jobThreads_ = false;
  std::uint64_t messageRounds_ = 0;
  std::function<void(HeadlessPlatform&)> messageHook_;
  std::function<void(HeadlessPlatform&, std::uint32_t)> waitHook_;
  std::vector<std::uint32_t> waits_;

  std::vector<std::string> faults_;
  std::vector<std::string> messages_;
  bool recording_ = false;
  std::vector<std::string> calls_;
};

}  // namespace dunmarrow
