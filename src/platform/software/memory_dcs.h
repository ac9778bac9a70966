// Memory device contexts and bitmaps for the backends that have no drawing service of
// their own: plain tables in memory, with no display and no system call.
//
//   - A bitmap is a 24-bit device-independent bitmap: rows bottom-up, three bytes per
//     pixel in the order blue, green, red, each row padded to a multiple of four bytes,
//     as the platform's own DIB sections are. Its pixel memory stays at one address for
//     the bitmap's whole life.
//   - A device context holds at most one selected bitmap and a stack of saved states
//     (the selection at each save).
//   - A decoded picture is such a bitmap, held by the picture loader until it lets go.
//     A bitmap the loader let go of lives on while a device context holds it or while
//     it is kept (the window's background takes its picture over this way).
//
// Handles start at kFirstHandle, so a backend can give smaller values to its own device
// contexts (the window's).
//
// Every operation may be called from any thread: a job beside the flight loads and lets
// go of its own pictures (MemoryPictures) while the program's thread draws. A picture is
// decoded outside the tables' lock, so drawing never waits for a decode.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/software/window_image.h"

namespace dunmarrow {

class MemoryDcs {
 public:
  static constexpr std::uintptr_t kFirstHandle = 16;

  Hdc CreateDc();
  bool IsDc(Hdc dc) const;
  // The state's level after the save; 0 for an unknown context.
  Long SaveDc(Hdc dc);
  // -1 is the most recent saved state; positive levels count from the first.
  bool RestoreDc(Hdc dc, Long saved);
  void DeleteDc(Hdc dc);

  // Null, with *bits null, unless `info` asks for a 24-bit single-plane bottom-up bitmap.
  Hbitmap CreateDibSection(const BitmapInfo& info, Byte** bits);
  // Returns the bitmap selected before (null for a fresh or unknown context).
  Hbitmap SelectBitmap(Hdc dc, Hbitmap bitmap);
  Hbitmap SelectedBitmap(Hdc dc) const;
  // A bitmap still selected into a device context is not deleted.
  void DeleteBitmap(Hbitmap bitmap);

  // A bitmap's pixels (empty for an unknown handle), and those of the bitmap selected
  // into a device context.
  BgrSurface Surface(Hbitmap bitmap) const;
  BgrSurface SelectedSurface(Hdc dc) const;
  BitmapDescription Describe(Hbitmap bitmap) const;

  // Unscaled copy between the bitmaps selected into two memory device contexts, with
  // top-down coordinates; the parts of the rectangle outside either bitmap are left out.
  void Copy(Hdc destination, Long x, Long y, Long width, Long height, Hdc source, Long sourceX, Long sourceY);

  // Decodes a JPEG file into a new bitmap held by the loader; a header outside `limits`
  // is refused before decoding.
  PictureLoad LoadPicture(const std::string& path, const PictureLimits& limits);
  // The loader lets go: the bitmap is freed unless a device context holds it or it is kept.
  void ReleasePicture(Hbitmap picture);
  // Keeps a bitmap alive after the loader lets go of it, until the program ends or
  // another is kept in its stead (the bitmap kept before is then freed, unless a device
  // context holds it).
  void Keep(Hbitmap bitmap);

  std::size_t LiveDcs() const;
  std::size_t LiveBitmaps() const;

 private:
  struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    std::vector<std::uint8_t> bits;
  };
  struct Dc {
    Hbitmap selected{};
    std::vector<Hbitmap> saved;  // the selection at each save
  };

  // The helpers below are called with the lock held.
  // A new bitmap, all 0, or holding `pixels` (moved in) when they have its exact size.
  Hbitmap NewBitmap(std::int32_t width, std::int32_t height, std::vector<std::uint8_t>* pixels = nullptr);
  const Bitmap* Find(Hbitmap bitmap) const;
  Hbitmap Selected(Hdc dc) const;
  bool SelectedAnywhere(Hbitmap bitmap) const;
  void Release(Hbitmap picture);

  mutable std::mutex mutex_;
  std::uintptr_t nextHandle_ = kFirstHandle;
  std::map<Hdc, Dc> dcs_;
  std::map<Hbitmap, std::unique_ptr<Bitmap>> bitmaps_;
  Hbitmap kept_{};
};

}  // namespace dunmarrow
