/*
 * Answers the program's platform calls from values and queues that the driver has set. Events go
 * in at the back of one vector and PollEvent takes them out in order, while the hooks run by
 * ProcessMessages and WaitForEvents let the driver act from inside the program's own loop. Clock
 * readings and message rounds are counted as they are asked for.
 */
#include "platform/headless/headless_platform.h"

#include "platform/host/jobs.h"

namespace dunmarrow {

HeadlessPlatform::HeadlessPlatform(std::string appPath) : SoftwarePlatform(std::move(appPath)) {}

void HeadlessPlatform::SetKeyHeld(Key key, bool held) {
  if (held) {
    heldKeys_.insert(key);
  } else {
    heldKeys_.erase(key);
  }
}

std::vector<Rgb> HeadlessPlatform::Lamps() const {
  std::vector<Rgb> colours;
  for (const LampSpec& lamp : image_.Lamps()) colours.push_back(lamp.fill);
  return colours;
}

void HeadlessPlatform::ShowWindowCentred() {
  Called("ShowWindow");
  shown_ = true;
  windowPos_ = Point{(screenWidth_ - image_.Width()) / 2, (screenHeight_ - image_.Height()) / 2};
  image_.PaintAll();
}

std::uint32_t HeadlessPlatform::Clock() {
  const std::uint64_t index = clockReadings_++;
  return clockSource_ ? clockSource_(index) : clockReading_;
}

void HeadlessPlatform::PushDrop(std::vector<DroppedPath> paths) {
  WindowEvent drop{WindowEvent::Kind::Drop};
  drop.paths = std::move(paths);
  events_.push_back(std::move(drop));
}

void HeadlessPlatform::PressPictureKey(std::string folder) {
  // One folder serves every press: the event carries none, and a later press replaces it.
  pictureFolder_ = std::move(folder);
  events_.push_back(WindowEvent{WindowEvent::Kind::KeepPicture});
}

void HeadlessPlatform::ProcessMessages() {
  ++messageRounds_;
  if (messageHook_) messageHook_(*this);
}

bool HeadlessPlatform::PollEvent(WindowEvent& event) {
  // Taken events stay in the vector, moved from, until the last one is out; then it is emptied and
  // the index returns to 0.
  if (nextEvent_ < events_.size()) {
    event = std::move(events_[nextEvent_++]);
    if (nextEvent_ == events_.size()) {
      events_.clear();
      nextEvent_ = 0;
    }
    return true;
  }
  return false;
}

std::unique_ptr<Job> HeadlessPlatform::StartJob(JobStep step) {
  if (jobThreads_) return StartThreadJob(std::move(step), JobPictures());
  return StartSteppedJob(std::move(step), JobPictures());
}

void HeadlessPlatform::WaitForEvents(std::uint32_t timeoutMs) {
  // Noted before the queue is looked at, so waits that return at once are logged too.
  if (recording_) waits_.push_back(timeoutMs);
  if (nextEvent_ < events_.size()) return;
  if (waitHook_) waitHook_(*this, timeoutMs);
}

}  // namespace dunmarrow
