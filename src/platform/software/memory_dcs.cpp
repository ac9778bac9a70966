/*
 * Keeps device contexts and 24-bit bitmaps in two tables under one mutex. Contexts refer to
 * bitmaps by handle alone, so each use looks the handle up again and a bitmap that is gone is
 * simply not found. Public methods take the lock and then work through helpers that do not,
 * because the mutex is not recursive. Pixels enter as zeros or as a decoded picture, and leave as
 * views that own nothing or through a clipped copy between two selected bitmaps.
 */
#include "platform/software/memory_dcs.h"

#include <algorithm>
#include <cstring>

#include "platform/pictures/picture_decoder.h"

namespace dunmarrow {

using Lock = std::lock_guard<std::mutex>;

Hdc MemoryDcs::CreateDc() {
  const Lock lock(mutex_);
  // One counter serves contexts and bitmaps alike and is never wound back, so an old handle does
  // not come to mean a newer object.
  const Hdc dc = static_cast<Hdc>(nextHandle_++);
  dcs_[dc] = Dc{};
  return dc;
}

bool MemoryDcs::IsDc(Hdc dc) const {
  const Lock lock(mutex_);
  return dcs_.count(dc) != 0;
}

Long MemoryDcs::SaveDc(Hdc dc) {
  const Lock lock(mutex_);
  auto it = dcs_.find(dc);
  if (it == dcs_.end()) return 0;
  // Only the selection is saved, and it stays in force. The level returned is the depth after the
  // push: 1 for the first save, 2 for the second.
  it->second.saved.push_back(it->second.selected);
  return static_cast<Long>(it->second.saved.size());
}

bool MemoryDcs::RestoreDc(Hdc dc, Long saved) {
  const Lock lock(mutex_);
  auto it = dcs_.find(dc);
  if (it == dcs_.end() || it->second.saved.empty()) return false;
  std::vector<Hbitmap>& stack = it->second.saved;
  // A negative level counts back from the most recent state (-1).
  const std::int64_t level = saved < 0 ? static_cast<std::int64_t>(stack.size()) + 1 + saved : saved;
  // With three states saved, -1 gives level 3 and -3 gives level 1, while -4 gives 0 and is
  // refused, as a plain 0 is. The sum is made in 64 bits so that a very negative level cannot
  // overflow.
  if (level < 1 || level > static_cast<std::int64_t>(stack.size())) return false;
  it->second.selected = stack[static_cast<std::size_t>(level - 1)];
  // The restored state and those saved after it are dropped: restoring level 2 of three leaves
  // one.
  stack.resize(static_cast<std::size_t>(level - 1));
  return true;
}

// Frees no bitmap: the one selected here merely loses this holder and stays in its table until a
// later call erases it.
void MemoryDcs::DeleteDc(Hdc dc) {
  const Lock lock(mutex_);
  dcs_.erase(dc);
}

Hbitmap MemoryDcs::NewBitmap(std::int32_t width, std::int32_t height, std::vector<std::uint8_t>* pixels) {
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = width;
  bitmap->height = height;
  // Rounds the row up to four bytes: 5 pixels take 15 bytes and get a stride of 16, while 4 pixels
  // take 12 and stay at 12.
  bitmap->stride = (width * 3 + 3) & ~3;
  const std::size_t size = static_cast<std::size_t>(bitmap->stride) * static_cast<std::size_t>(height);
  if (pixels && pixels->size() == size) {
    bitmap->bits = std::move(*pixels);
  } else {
    bitmap->bits.assign(size, 0);
  }
  const Hbitmap handle = static_cast<Hbitmap>(nextHandle_++);
  // The map owns the bitmap through a pointer and its bits are not resized afterwards, which is
  // what keeps the pixel address fixed as the table changes.
  bitmaps_[handle] = std::move(bitmap);
  return handle;
}

Hbitmap MemoryDcs::CreateDibSection(const BitmapInfo& info, Byte** bits) {
  const BitmapInfoHeader& h = info.bmiHeader;
  // A negative height, which in a DIB header asks for top-down rows, is refused too, since the
  // copying below counts rows from the bottom.
  if (h.biSize != 40 || h.biBitCount != 24 || h.biPlanes != 1 || h.biWidth <= 0 || h.biHeight <= 0) {
    if (bits) *bits = nullptr;
    return Hbitmap::null;
  }
  const Lock lock(mutex_);
  const Hbitmap bitmap = NewBitmap(h.biWidth, h.biHeight);
  if (bits) *bits = bitmaps_[bitmap]->bits.data();
  return bitmap;
}

Hbitmap MemoryDcs::SelectBitmap(Hdc dc, Hbitmap bitmap) {
  const Lock lock(mutex_);
  auto it = dcs_.find(dc);
  if (it == dcs_.end()) return Hbitmap::null;
  const Hbitmap before = it->second.selected;
  // The handle is stored without a lookup. Selecting null lets go of the former bitmap, so that it
  // can be deleted.
  it->second.selected = bitmap;
  return before;
}

// Takes no lock, because its callers already hold it and a second lock on the same thread would
// hang.
Hbitmap MemoryDcs::Selected(Hdc dc) const {
  auto it = dcs_.find(dc);
  return it == dcs_.end() ? Hbitmap::null : it->second.selected;
}

Hbitmap MemoryDcs::SelectedBitmap(Hdc dc) const {
  const Lock lock(mutex_);
  return Selected(dc);
}

bool MemoryDcs::SelectedAnywhere(Hbitmap bitmap) const {
  // Current selections alone count as holding a bitmap; one that is merely on a saved stack does
  // not.
  return std::any_of(dcs_.begin(), dcs_.end(), [bitmap](const auto& entry) { return entry.second.selected == bitmap; });
}

void MemoryDcs::DeleteBitmap(Hbitmap bitmap) {
  const Lock lock(mutex_);
  if (SelectedAnywhere(bitmap)) return;
  bitmaps_.erase(bitmap);
}

const MemoryDcs::Bitmap* MemoryDcs::Find(Hbitmap bitmap) const {
  auto it = bitmaps_.find(bitmap);
  return it == bitmaps_.end() ? nullptr : it->second.get();
}

// The result points into the bitmap's own storage and the lock ends on return, so it must not be
// used once the bitmap is erased.
BgrSurface MemoryDcs::Surface(Hbitmap bitmap) const {
  const Lock lock(mutex_);
  const Bitmap* b = Find(bitmap);
  if (!b) return {};
  return BgrSurface{b->width, b->height, b->stride, b->bits.data()};
}

BgrSurface MemoryDcs::SelectedSurface(Hdc dc) const {
  const Lock lock(mutex_);
  const Bitmap* b = Find(Selected(dc));
  if (!b) return {};
  return BgrSurface{b->width, b->height, b->stride, b->bits.data()};
}

BitmapDescription MemoryDcs::Describe(Hbitmap bitmap) const {
  const Lock lock(mutex_);
  const Bitmap* b = Find(bitmap);
  if (!b) return {};
  return BitmapDescription{b->width, b->height, b->stride, b->bits.data()};
}

void MemoryDcs::Copy(Hdc destination, Long x, Long y, Long width, Long height, Hdc source, Long sourceX, Long sourceY) {
  if (width <= 0 || height <= 0) return;
  const Lock lock(mutex_);
  const Bitmap* from = Find(Selected(source));
  auto to = bitmaps_.find(Selected(destination));
  if (!from || to == bitmaps_.end()) return;
  Bitmap& into = *to->second;
  // Clip the rectangle to both bitmaps, then copy row by row (rows addressed top-down).
  // The rows are moved, not copied, since source and destination may be one bitmap.
  const Long x0 = std::max({0, -x, -sourceX});
  const Long y0 = std::max({0, -y, -sourceY});
  // These are offsets within the rectangle. With x -2, width 10, sourceX 0, a destination 6 wide
  // and a source 20 wide, x0 is 2 and x1 is 8: source columns 2 to 7 land on 0 to 5.
  const Long x1 = std::min({width, into.width - x, from->width - sourceX});
  const Long y1 = std::min({height, into.height - y, from->height - sourceY});
  if (x0 >= x1 || y0 >= y1) return;
  for (Long row = y0; row < y1; ++row) {
    // Top-down row 0 is the last one stored: in a bitmap 10 high it lies at stored row 9.
    const std::uint8_t* s = from->bits.data() +
                            static_cast<std::size_t>(from->height - 1 - (sourceY + row)) * from->stride +
                            static_cast<std::size_t>(sourceX + x0) * 3;
    std::uint8_t* d = into.bits.data() + static_cast<std::size_t>(into.height - 1 - (y + row)) * into.stride +
                      static_cast<std::size_t>(x + x0) * 3;
    std::memmove(d, s, static_cast<std::size_t>(x1 - x0) * 3);
  }
}

PictureLoad MemoryDcs::LoadPicture(const std::string& path, const PictureLimits& limits) {
  DecodeResult decoded = DecodeJpegFile(path, limits);
  if (!decoded.ok) return RefusedPicture(decoded);
  DecodedPicture& picture = decoded.picture;
  // A picture a multiple of four pixels wide has rows without padding, the decoder's own
  // layout: its pixels become the bitmap's as they are. Others are copied row by row into
  // rows padded to four bytes. Both before the lock is taken.
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
  // Must agree with the stride NewBitmap works out, which would otherwise find the wrong size and
  // make a bitmap of zeros instead of taking the pixels.
  const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> bits;
  if (stride == rowBytes) {
    bits = std::move(picture.bgr);
  } else {
    bits.assign(stride * static_cast<std::size_t>(picture.height), 0);
    // Rows keep the decoder's order, so its first row becomes the bitmap's bottom one.
    for (std::int32_t r = 0; r < picture.height; ++r) {
      std::memcpy(bits.data() + static_cast<std::size_t>(r) * stride,
                  picture.bgr.data() + static_cast<std::size_t>(r) * rowBytes, rowBytes);
    }
    picture.bgr = {};
  }
  const Lock lock(mutex_);
  return PictureLoad{NewBitmap(picture.width, picture.height, &bits), {}};
}

void MemoryDcs::Keep(Hbitmap bitmap) {
  const Lock lock(mutex_);
  const Hbitmap before = kept_;
  // Set before the release below, since Release spares whatever kept_ names. Keeping the same
  // bitmap again frees nothing.
  kept_ = bitmap;
  if (before != Hbitmap::null && before != bitmap) Release(before);
}

void MemoryDcs::Release(Hbitmap picture) {
  // A refusal is not remembered. A kept picture the loader has released goes when Keep replaces
  // it, or at a later release if a context still held it then.
  if (picture == kept_ || SelectedAnywhere(picture)) return;
  bitmaps_.erase(picture);
}

void MemoryDcs::ReleasePicture(Hbitmap picture) {
  const Lock lock(mutex_);
  Release(picture);
}

std::size_t MemoryDcs::LiveDcs() const {
  const Lock lock(mutex_);
  return dcs_.size();
}

// Counts DIB sections and loaded pictures alike, the kept one included.
std::size_t MemoryDcs::LiveBitmaps() const {
  const Lock lock(mutex_);
  return bitmaps_.size();
}

}  // namespace dunmarrow
