// The part of the platform layer that the backends without a drawing service of their own
// (headless, SDL and web; the Win32 backend draws with GDI instead) share: device contexts
// and bitmaps kept in memory (MemoryDcs), pictures decoded into such bitmaps, the host's
// way of joining a folder and a picture's name, and the window composed in memory as a
// WindowImage (skin, lamps, meter lines and the presented view). Each backend derives
// from it and adds only what is its own: the clock, keys, cursor, window position, the
// round of messages and its events, the show and the fault box, and what it does when
// the window image changes.
#pragma once

#include <string>

#include "platform/host/host_paths.h"
#include "platform/platform.h"
#include "platform/software/memory_dcs.h"
#include "platform/software/window_image.h"

namespace dunmarrow {

class SoftwarePlatform : public Platform {
 public:
  // ---- Platform: the window's look, drawing and pictures, all in memory -----------------
  void SizeWindow(Long width, Long height) override;
  void SetWindowRoundRegion(Long left, Long top, Long right, Long bottom, Long ellipseWidth,
                            Long ellipseHeight) override;
  void SetWindowBackground(Hbitmap picture) override;
  void SetLamps(std::span<const LampSpec> lamps) override;
  Hdc WindowDc() override { return kWindowDc; }
  Hdc CreateCompatibleDc(Hdc reference) override;
  Long SaveDc(Hdc dc) override;
  bool RestoreDc(Hdc dc, Long saved) override;
  Hbitmap CreateDibSection(Hdc dc, const BitmapInfo& info, Byte** bits) override;
  Hbitmap SelectBitmap(Hdc dc, Hbitmap bitmap) override;
  void BitBlt(Hdc destination, Long x, Long y, Long width, Long height, Hdc source, Long sourceX,
              Long sourceY) override;
  void DeleteDc(Hdc dc) override;
  void DeleteBitmap(Hbitmap bitmap) override;
  void DrawWindowLine(const WindowLine& line) override;
  std::string AppPath() override { return appPath_; }
  std::string PathInFolder(const std::string& folder, const char* literal) override;
  PictureLoad LoadPicture(const std::string& path, const PictureLimits& limits) override;
  BitmapDescription DescribeBitmap(Hbitmap bitmap) override { return memory_->Describe(bitmap); }
  void ReleasePicture(Hbitmap picture) override { memory_->ReleasePicture(picture); }
  // The window image as a PNG, kept in the user's pictures folder (PicturesFolder, or the
  // folder a backend names in its stead).
  KeptPicture KeepPictureOfWindow() override;

 protected:
  explicit SoftwarePlatform(std::string appPath);

  // The picture services for a job: the same bitmaps, through a share of them that lives
  // as long as the platform, or as a job's thread that outlives it.
  std::shared_ptr<PictureLoader> JobPictures() const { return jobPictures_; }
  // Where KeepPictureOfWindow keeps its pictures.
  virtual FolderLookup KeptPicturesFolder();

  // A rectangle of window pixels, [left, right) x [top, bottom).
  struct WindowRect {
    Long left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return left >= right || top >= bottom; }
  };
  // Called after the window image changed in `rect`: `now` for the changes a window shows
  // at once (the present, the lamps, the skin and the shape), not for the meter's lines,
  // which may wait for the next present or round of messages.
  virtual void WindowImageChanged(const WindowRect& rect, bool now) {
    (void)rect;
    (void)now;
  }
  // Called with the platform operation's name ("SaveDC", "BitBlt", ...) as each of the
  // drawing and picture operations above begins.
  virtual void Called(const char* operation) { (void)operation; }

  WindowRect WholeWindow() const { return WindowRect{0, 0, image_.Width(), image_.Height()}; }

  static constexpr Hdc kWindowDc = static_cast<Hdc>(1);
  WindowImage image_;
  std::shared_ptr<MemoryDcs> memory_ = std::make_shared<MemoryDcs>();

 private:
  std::shared_ptr<PictureLoader> jobPictures_;
  std::string appPath_;
};

}  // namespace dunmarrow
