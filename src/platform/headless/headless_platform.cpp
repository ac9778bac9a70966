#include "platform/headless/headless_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/jpeg_decoder.h"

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
  skin_ = picture;
  window_.SetSkin(Surface(picture));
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
  const Hdc h = static_cast<Hdc>(nextHandle_++);
  dcs_[h] = Dc{};
  return h;
}

Long HeadlessPlatform::SaveDc(Hdc dc) {
  calls_.push_back("SaveDC");
  auto it = dcs_.find(dc);
  if (it == dcs_.end()) return 0;
  it->second.saved.push_back(it->second.selected);
  return static_cast<Long>(it->second.saved.size());
}

bool HeadlessPlatform::RestoreDc(Hdc dc, Long saved) {
  calls_.push_back("RestoreDC");
  auto it = dcs_.find(dc);
  if (it == dcs_.end() || it->second.saved.empty()) return false;
  auto& stack = it->second.saved;
  // A negative level counts back from the most recent state (-1).
  const std::int64_t level = saved < 0 ? static_cast<std::int64_t>(stack.size()) + 1 + saved : saved;
  if (level < 1 || level > static_cast<std::int64_t>(stack.size())) return false;
  it->second.selected = stack[static_cast<std::size_t>(level - 1)];
  stack.resize(static_cast<std::size_t>(level - 1));
  return true;
}

Hbitmap HeadlessPlatform::NewBitmap(std::int32_t width, std::int32_t height) {
  auto bmp = std::make_unique<Bitmap>();
  bmp->width = width;
  bmp->height = height;
  bmp->stride = (width * 3 + 3) & ~3;
  bmp->bits.assign(static_cast<std::size_t>(bmp->stride) * static_cast<std::size_t>(height), 0);
  const Hbitmap h = static_cast<Hbitmap>(nextHandle_++);
  bitmaps_[h] = std::move(bmp);
  return h;
}

Hbitmap HeadlessPlatform::CreateDibSection(Hdc, const BitmapInfo& info, Byte** bits) {
  calls_.push_back("CreateDIBSection");
  const auto& h = info.bmiHeader;
  if (h.biSize != 40 || h.biBitCount != 24 || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight <= 0) {
    if (bits) *bits = nullptr;
    return Hbitmap::null;
  }
  const Hbitmap bitmap = NewBitmap(h.biWidth, h.biHeight);
  if (bits) *bits = bitmaps_[bitmap]->bits.data();
  return bitmap;
}

Hbitmap HeadlessPlatform::SelectBitmap(Hdc dc, Hbitmap bitmap) {
  calls_.push_back("SelectObject");
  auto it = dcs_.find(dc);
  if (it == dcs_.end()) return Hbitmap::null;
  const Hbitmap before = it->second.selected;
  it->second.selected = bitmap;
  return before;
}

Hbitmap HeadlessPlatform::SelectedBitmap(Hdc dc) const {
  auto it = dcs_.find(dc);
  return it == dcs_.end() ? Hbitmap::null : it->second.selected;
}

HeadlessPlatform::Bitmap* HeadlessPlatform::FindBitmap(Hbitmap h) {
  auto it = bitmaps_.find(h);
  return it == bitmaps_.end() ? nullptr : it->second.get();
}

const HeadlessPlatform::Bitmap* HeadlessPlatform::FindBitmap(Hbitmap h) const {
  auto it = bitmaps_.find(h);
  return it == bitmaps_.end() ? nullptr : it->second.get();
}

BgrSurface HeadlessPlatform::Surface(Hbitmap bitmap) const {
  const Bitmap* b = FindBitmap(bitmap);
  if (!b) return {};
  return BgrSurface{b->width, b->height, b->stride, b->bits.data()};
}

void HeadlessPlatform::BitBlt(Hdc destination, Long x, Long y, Long width, Long height, Hdc source, Long sourceX,
                              Long sourceY) {
  calls_.push_back("BitBlt");
  if (width <= 0 || height <= 0) return;
  auto src = dcs_.find(source);
  if (src == dcs_.end()) return;
  const Bitmap* from = FindBitmap(src->second.selected);
  if (!from) return;
  const BgrSurface fromSurface{from->width, from->height, from->stride, from->bits.data()};
  if (destination == kWindowDc) {
    window_.CopyFrom(fromSurface, x, y, width, height, sourceX, sourceY);
    return;
  }
  auto dst = dcs_.find(destination);
  if (dst == dcs_.end()) return;
  Bitmap* to = FindBitmap(dst->second.selected);
  if (!to) return;
  // Clip the rectangle to both surfaces, then copy row by row (rows addressed top-down).
  Long x0 = 0, y0 = 0, x1 = width, y1 = height;
  x0 = std::max({x0, -x, -sourceX});
  y0 = std::max({y0, -y, -sourceY});
  x1 = std::min({x1, to->width - x, from->width - sourceX});
  y1 = std::min({y1, to->height - y, from->height - sourceY});
  if (x0 >= x1 || y0 >= y1) return;
  for (Long row = y0; row < y1; ++row) {
    const std::uint8_t* s = from->bits.data() +
                            static_cast<std::size_t>(from->height - 1 - (sourceY + row)) * from->stride +
                            static_cast<std::size_t>(sourceX + x0) * 3;
    std::uint8_t* d = to->bits.data() + static_cast<std::size_t>(to->height - 1 - (y + row)) * to->stride +
                      static_cast<std::size_t>(x + x0) * 3;
    std::memmove(d, s, static_cast<std::size_t>(x1 - x0) * 3);
  }
}

void HeadlessPlatform::DeleteDc(Hdc dc) {
  calls_.push_back("DeleteDC");
  dcs_.erase(dc);
}

void HeadlessPlatform::DeleteBitmap(Hbitmap bitmap) {
  calls_.push_back("DeleteObject");
  // A bitmap still selected into a device context cannot be deleted.
  for (const auto& [h, dc] : dcs_) {
    if (dc.selected == bitmap) return;
  }
  bitmaps_.erase(bitmap);
}

void HeadlessPlatform::DrawWindowLine(const WindowLine& line) { window_.DrawLine(line); }

PictureLoad HeadlessPlatform::LoadPicture(const std::string& path) {
  calls_.push_back("LoadPicture");
  DecodeResult decoded = DecodeJpegFile(path);
  if (!decoded.ok) return PictureLoad{Hbitmap::null, decoded.fault};
  const DecodedPicture& pic = decoded.picture;
  const Hbitmap h = NewBitmap(pic.width, pic.height);
  Bitmap* b = FindBitmap(h);
  b->pictureHeld = true;
  const std::size_t rowBytes = static_cast<std::size_t>(pic.width) * 3;
  for (std::int32_t r = 0; r < pic.height; ++r) {
    std::memcpy(b->bits.data() + static_cast<std::size_t>(r) * b->stride, pic.bgr.data() + r * rowBytes, rowBytes);
  }
  return PictureLoad{h, {}};
}

BitmapDescription HeadlessPlatform::DescribeBitmap(Hbitmap bitmap) {
  const Bitmap* b = FindBitmap(bitmap);
  if (!b) return {};
  return BitmapDescription{b->width, b->height, b->stride, b->bits.data()};
}

void HeadlessPlatform::ReleasePicture(Hbitmap picture) {
  Bitmap* b = FindBitmap(picture);
  if (!b) return;
  b->pictureHeld = false;
  if (picture == skin_) return;
  for (const auto& [h, dc] : dcs_) {
    if (dc.selected == picture) return;
  }
  bitmaps_.erase(picture);
}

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
