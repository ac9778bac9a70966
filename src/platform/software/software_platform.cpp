/*
 * Carries out the platform's drawing calls in memory. What is drawn on the window goes to image_,
 * while contexts, bitmaps and loaded pictures live in memory_, which the job's picture loader
 * shares. A change to the window's image is followed by WindowImageChanged with the rectangle
 * concerned, so a new drawing method must change the image first and report it after.
 */
#include "platform/software/software_platform.h"

#include <algorithm>
#include <cmath>

#include "platform/host/host_paths.h"
#include "platform/pictures/kept_picture.h"

namespace dunmarrow {

void SoftwarePlatform::SizeWindow(Long width, Long height) {
  Called("SizeWindow");
  image_.Resize(width, height);
  WindowImageChanged(WholeWindow(), false);
}

void SoftwarePlatform::SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                                            Long ellipseHeight) {
  Called("SetWindowRgn");
  image_.SetRoundRegion(left, top, right, bottom, ellipseWidth, ellipseHeight);
  image_.PaintAll();
  WindowImageChanged(WholeWindow(), true);
}

void SoftwarePlatform::SetWindowBackground(Hbitmap picture) {
  Called("SetWindowBackground");
  // The image settles what it still owes the old skin before taking the new one, and
  // only then may the old skin go.
  image_.SetSkin(memory_->Surface(picture));
  // The surface handed over above owns no pixels; this call is what holds the new skin's bitmap
  // once the loader releases it.
  memory_->Keep(picture);
  image_.PaintAll();
  WindowImageChanged(WholeWindow(), true);
}

void SoftwarePlatform::SetLamps(std::span<const LampSpec> lamps) {
  image_.SetLamps(lamps);
  for (const LampSpec& lamp : lamps) {
    // Right and bottom lie one past the lamp: left 10 and width 4 give 10 to 14.
    WindowImageChanged(WindowRect{lamp.left, lamp.top, lamp.left + lamp.width, lamp.top + lamp.height}, true);
  }
}

// The model context is ignored, since a memory context has nothing but its selection to take over,
// and the bitmaps share one pixel format.
Hdc SoftwarePlatform::CreateCompatibleDc(Hdc) {
  Called("CreateCompatibleDC");
  return memory_->CreateDc();
}

Long SoftwarePlatform::SaveDc(Hdc dc) {
  Called("SaveDC");
  return memory_->SaveDc(dc);
}

bool SoftwarePlatform::RestoreDc(Hdc dc, Long saved) {
  Called("RestoreDC");
  return memory_->RestoreDc(dc, saved);
}

Hbitmap SoftwarePlatform::CreateDibSection(Hdc, const BitmapInfo& info, Byte** bits) {
  Called("CreateDIBSection");
  return memory_->CreateDibSection(info, bits);
}

Hbitmap SoftwarePlatform::SelectBitmap(Hdc dc, Hbitmap bitmap) {
  Called("SelectObject");
  return memory_->SelectBitmap(dc, bitmap);
}

void SoftwarePlatform::BitBlt(Hdc destination, Long x, Long y, Long width, Long height, Hdc source, Long sourceX,
                              Long sourceY) {
  Called("BitBlt");
  // Only the destination may be the window; the source is looked up among the memory contexts
  // either way.
  if (destination != kWindowDc) {
    memory_->Copy(destination, x, y, width, height, source, sourceX, sourceY);
    return;
  }
  if (width <= 0 || height <= 0) return;
  const BgrSurface from = memory_->SelectedSurface(source);
  // With no bitmap selected in the source, nothing is drawn and no change is reported.
  if (!from.bits) return;
  image_.CopyFrom(from, x, y, width, height, sourceX, sourceY);
  // The reported rectangle stops where the source ends: x 20 and width 100 from a source 64 wide,
  // at sourceX 0, give 20 to 84.
  WindowImageChanged(
      WindowRect{x, y, x + std::min(width, from.width - sourceX), y + std::min(height, from.height - sourceY)}, true);
}

void SoftwarePlatform::DeleteDc(Hdc dc) {
  Called("DeleteDC");
  memory_->DeleteDc(dc);
}

void SoftwarePlatform::DeleteBitmap(Hbitmap bitmap) {
  Called("DeleteObject");
  memory_->DeleteBitmap(bitmap);
}

void SoftwarePlatform::DrawWindowLine(const WindowLine& line) {
  image_.DrawLine(line);
  // The ends may come in either order. Fractions widen the rectangle to whole pixels: x from 2.3
  // to 7.8 reports 2 to 8, and a level line at y 4.2 reports 4 to 6, as the bottom is rounded up
  // before the 1 is added.
  const Long left = static_cast<Long>(std::floor(std::min(line.x0, line.x1)));
  const Long right = static_cast<Long>(std::floor(std::max(line.x0, line.x1))) + 1;
  const Long top = static_cast<Long>(std::floor(std::min(line.y0, line.y1)));
  const Long bottom = static_cast<Long>(std::ceil(std::max(line.y0, line.y1))) + 1;
  WindowImageChanged(WindowRect{left, top, right, bottom}, false);
}

std::string SoftwarePlatform::PathInFolder(const std::string& folder, const char* literal) {
  return HostPathInFolder(folder, literal);
}

PictureLoad SoftwarePlatform::LoadPicture(const std::string& path, const PictureLimits& limits) {
  Called("LoadPicture");
  return memory_->LoadPicture(path, limits);
}

KeptPicture SoftwarePlatform::KeepPictureOfWindow() {
  // The picture is made from the image in memory, not read from the screen, so windows lying over
  // this one do not show in it.
  return KeepPictureNow(WindowImagePng(image_), KeptPicturesFolder());
}

FolderLookup SoftwarePlatform::KeptPicturesFolder() { return PicturesFolder(); }

namespace {

// A job's picture services on the software platform's bitmaps.
class MemoryPictures final : public PictureLoader {
 public:
  // The shared pointer keeps the tables alive for as long as a job holds this loader, even if the
  // platform goes first.
  explicit MemoryPictures(std::shared_ptr<MemoryDcs> memory) : memory_(std::move(memory)) {}
  std::string PathInFolder(const std::string& folder, const char* literal) override {
    return HostPathInFolder(folder, literal);
  }
  PictureLoad LoadPicture(const std::string& path, const PictureLimits& limits) override {
    // Goes straight to the tables, which do their own locking, without the Called that the
    // platform's LoadPicture makes.
    return memory_->LoadPicture(path, limits);
  }
  BitmapDescription DescribeBitmap(Hbitmap bitmap) override { return memory_->Describe(bitmap); }
  void ReleasePicture(Hbitmap picture) override { memory_->ReleasePicture(picture); }

 private:
  std::shared_ptr<MemoryDcs> memory_;
};

}  // namespace

// jobPictures_ copies memory_ here, so memory_ must be declared before it in the class: members
// are initialised in the order of declaration, not of this list.
SoftwarePlatform::SoftwarePlatform(std::string appPath)
    : jobPictures_(std::make_shared<MemoryPictures>(memory_)), appPath_(std::move(appPath)) {}

}  // namespace dunmarrow
