#include "platform/headless/headless_platform.h"

namespace dunmarrow {

HeadlessPlatform::HeadlessPlatform(std::string appPath) : appPath_(std::move(appPath)) {}

HeadlessPlatform::~HeadlessPlatform() = default;

void HeadlessPlatform::SetKeyHeld(Key key, bool held) {
  if (held) {
    heldKeys_.insert(key);
  } else {
    heldKeys_.erase(key);
  }
}

void HeadlessPlatform::SizeWindow(Long width, Long height) {
  calls_.push_back("SizeWindow");
  window_.Resize(width, height);
}

void HeadlessPlatform::SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                                            Long ellipseHeight) {
  calls_.push_back("SetWindowRgn");
  window_.SetRoundRegion(left, top, right, bottom, ellipseWidth, ellipseHeight);
  window_.PaintAll();
}

void HeadlessPlatform::SetWindowBackground(Hbitmap picture) {
  calls_.push_back("SetWindowBackground");
  memory_.Keep(picture);
  window_.SetSkin(memory_.Surface(picture));
  window_.PaintAll();
}

void HeadlessPlatform::SetLamps(std::span<const LampSpec> lamps) { window_.SetLamps(lamps); }

std::array<Rgb, 5> HeadlessPlatform::Lamps() const {
  std::array<Rgb, 5> colours{};
  const std::vector<LampSpec>& lamps = window_.Lamps();
  for (std::size_t i = 0; i < colours.size() && i < lamps.size(); ++i) colours[i] = lamps[i].fill;
  return colours;
}

void HeadlessPlatform::ShowWindowCentred() {
  calls_.push_back("ShowWindow");
  shown_ = true;
  windowPos_ = Point{(screenWidth_ - window_.Width()) / 2, (screenHeight_ - window_.Height()) / 2};
  window_.PaintAll();
}

Hdc HeadlessPlatform::CreateCompatibleDc(Hdc) {
  calls_.push_back("CreateCompatibleDC");
  return memory_.CreateDc();
}

Long HeadlessPlatform::SaveDc(Hdc dc) {
  calls_.push_back("SaveDC");
  return memory_.SaveDc(dc);
}

bool HeadlessPlatform::RestoreDc(Hdc dc, Long saved) {
  calls_.push_back("RestoreDC");
  return memory_.RestoreDc(dc, saved);
}

Hbitmap HeadlessPlatform::CreateDibSection(Hdc, const BitmapInfo& info, Byte** bits) {
  calls_.push_back("CreateDIBSection");
  return memory_.CreateDibSection(info, bits);
}

Hbitmap HeadlessPlatform::SelectBitmap(Hdc dc, Hbitmap bitmap) {
  calls_.push_back("SelectObject");
  return memory_.SelectBitmap(dc, bitmap);
}

void HeadlessPlatform::BitBlt(Hdc destination, Long x, Long y, Long width, Long height, Hdc source, Long sourceX,
                              Long sourceY) {
  calls_.push_back("BitBlt");
  if (destination != kWindowDc) {
    memory_.Copy(destination, x, y, width, height, source, sourceX, sourceY);
    return;
  }
  if (width <= 0 || height <= 0) return;
  const BgrSurface from = memory_.SelectedSurface(source);
  if (from.bits) window_.CopyFrom(from, x, y, width, height, sourceX, sourceY);
}

void HeadlessPlatform::DeleteDc(Hdc dc) {
  calls_.push_back("DeleteDC");
  memory_.DeleteDc(dc);
}

void HeadlessPlatform::DeleteBitmap(Hbitmap bitmap) {
  calls_.push_back("DeleteObject");
  memory_.DeleteBitmap(bitmap);
}

void HeadlessPlatform::DrawWindowLine(const WindowLine& line) { window_.DrawLine(line); }

PictureLoad HeadlessPlatform::LoadPicture(const std::string& path) {
  calls_.push_back("LoadPicture");
  return memory_.LoadPicture(path);
}

BitmapDescription HeadlessPlatform::DescribeBitmap(Hbitmap bitmap) { return memory_.Describe(bitmap); }

void HeadlessPlatform::ReleasePicture(Hbitmap picture) { memory_.ReleasePicture(picture); }

std::uint32_t HeadlessPlatform::Clock() {
  const std::uint64_t index = clockReadings_++;
  return clockSource_ ? clockSource_(index) : clockReading_;
}

void HeadlessPlatform::MoveWindow(Point topLeft) { windowPos_ = topLeft; }

bool HeadlessPlatform::PollEvent(WindowEvent& event) {
  if (!inRound_) {
    inRound_ = true;
    ++messageRounds_;
    if (messageHook_) messageHook_(*this);
  }
  if (nextEvent_ < events_.size()) {
    event = events_[nextEvent_++];
    if (nextEvent_ == events_.size()) {
      events_.clear();
      nextEvent_ = 0;
    }
    return true;
  }
  inRound_ = false;
  return false;
}

}  // namespace dunmarrow
