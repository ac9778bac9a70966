// What the Windows window shows and how the program draws: the paint of the skin and the
// lamps, the composed window at a larger scale, the device contexts and bitmaps, the
// meter's lines, the pictures as DIB sections and the picture of the window kept on F12
// (win32_platform.h).
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/host/host_paths.h"
#include "platform/pictures/kept_picture.h"
#include "platform/pictures/picture_decoder.h"
#include "platform/pictures/png_file.h"
#include "platform/win32/gdi_painting.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/win32_platform.h"

namespace dunmarrow {

// The program's bitmap description is laid out like the platform's BITMAPINFO, so it is
// handed on byte for byte.
static_assert(sizeof(BitmapInfoHeader) == sizeof(BITMAPINFOHEADER));
// Equal sizes would not reveal two fields that had changed places, so offsets are compared too.
// CreateDibSection's memcpy depends on this match.
static_assert(sizeof(BitmapInfo) == sizeof(BITMAPINFO));
static_assert(offsetof(BitmapInfoHeader, biWidth) == offsetof(BITMAPINFOHEADER, biWidth));
static_assert(offsetof(BitmapInfoHeader, biHeight) == offsetof(BITMAPINFOHEADER, biHeight));
static_assert(offsetof(BitmapInfoHeader, biBitCount) == offsetof(BITMAPINFOHEADER, biBitCount));
static_assert(offsetof(BitmapInfoHeader, biClrImportant) == offsetof(BITMAPINFOHEADER, biClrImportant));
static_assert(offsetof(BitmapInfo, bmiColors) == offsetof(BITMAPINFO, bmiColors));

namespace win32 {

// At scale 1 the layers go straight to the window. At a larger scale they go into composedDc_
// first, and ShowComposed stretches the result onto windowDc_, not onto the paint's own context.
void Win32Platform::Paint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(window_, &paint);
  if (scale_ == 1) {
    PaintWindowArea(dc, paint.rcPaint, skinDc_, skinWidth_, skinHeight_, lamps_);
  } else {
    // The window pixels that the asked-for screen pixels show, painted at their own size,
    // then shown enlarged.
    const RECT& r = paint.rcPaint;
    // Negating before and after turns rounding down into rounding up for the right and bottom
    // edges. At scale 2 a right edge of 7 becomes 4, so a window pixel that is only partly asked
    // for is still painted.
    const RECT area{UnscaledOffset(r.left, scale_), UnscaledOffset(r.top, scale_), -UnscaledOffset(-r.right, scale_),
                    -UnscaledOffset(-r.bottom, scale_)};
    PaintWindowArea(composedDc_, area, skinDc_, skinWidth_, skinHeight_, lamps_);
    ShowComposed(area);
  }
  EndPaint(window_, &paint);
}

// Takes a rectangle in window pixels, cuts it to the composed bitmap and shows that part enlarged.
// Callers may therefore pass rectangles that stick out; one with nothing left inside draws
// nothing.
void Win32Platform::ShowComposed(RECT area) {
  area.left = std::max<LONG>(area.left, 0);
  area.top = std::max<LONG>(area.top, 0);
  area.right = std::min<LONG>(area.right, composedWidth_);
  area.bottom = std::min<LONG>(area.bottom, composedHeight_);
  if (area.left >= area.right || area.top >= area.bottom) return;
  const RECT onScreen = ScaledRect(area, scale_);
  // COLORONCOLOR stretches by repeating pixels: each window pixel a scale x scale block.
  SetStretchBltMode(windowDc_, COLORONCOLOR);
  StretchBlt(windowDc_, onScreen.left, onScreen.top, onScreen.right - onScreen.left, onScreen.bottom - onScreen.top,
             composedDc_, area.left, area.top, area.right - area.left, area.bottom - area.top, SRCCOPY);
  // GDI may batch drawing calls; the flush has the enlarged pixels drawn before the program goes
  // on.
  GdiFlush();
}

// Takes the picture over as the skin. The order matters: the old skin must be out of skinDc_
// before it can be deleted, and the new one is measured and selected before the repaint is asked
// for.
void Win32Platform::SetWindowBackground(Hbitmap picture) {
  if (skinDc_) {
    SelectObject(skinDc_, skinDcDefault_);
    DeleteDC(skinDc_);
    skinDc_ = nullptr;
  }
  // Setting the same picture again must not delete the bitmap about to be selected.
  if (skin_ && skin_ != AsBitmap(picture)) DeleteObject(skin_);
  skin_ = AsBitmap(picture);
  BITMAP description{};
  // The description starts zeroed, so if this call fails the skin counts as 0 x 0 and
  // PaintWindowArea copies none of it.
  GetObjectW(skin_, sizeof description, &description);
  skinWidth_ = description.bmWidth;
  skinHeight_ = description.bmHeight;
  skinDc_ = CreateCompatibleDC(windowDc_);
  skinDcDefault_ = SelectObject(skinDc_, skin_);
  // The whole window is marked, without erasing, because the paint lays its own black first.
  InvalidateRect(window_, nullptr, FALSE);
}

// Keeps a copy of the lamps for later paints and marks only their boxes, enlarged to screen
// pixels. UpdateWindow then has the paint done at once instead of in a later round of messages.
void Win32Platform::SetLamps(std::span<const LampSpec> lamps) {
  lamps_.assign(lamps.begin(), lamps.end());
  for (const LampSpec& lamp : lamps_) {
    const RECT box = ScaledRect(LampEllipseBox(lamp), scale_);
    InvalidateRect(window_, &box, FALSE);
  }
  UpdateWindow(window_);
}

// ---- Drawing ------------------------------------------------------------------------

Hdc Win32Platform::WindowDc() { return FromDc(composedDc_ ? composedDc_ : windowDc_); }

// Each context made here gets an entry in selected_, null while it holds no bitmap of the
// program's. ReleasePicture looks there to see whether a picture is still in use.
Hdc Win32Platform::CreateCompatibleDc(Hdc reference) {
  const HDC dc = CreateCompatibleDC(AsDc(reference));
  if (dc) {
    selected_[dc] = nullptr;
    // A new memory context holds GDI's own small default bitmap. It is remembered once, so that
    // SelectBitmap and RestoreDc can report it as null.
    if (!freshBitmap_) freshBitmap_ = GetCurrentObject(dc, OBJ_BITMAP);
  }
  return FromDc(dc);
}

Long Win32Platform::SaveDc(Hdc dc) { return SaveDC(AsDc(dc)); }

// Restoring may bring back a bitmap selected before the save, so the entry in selected_ is read
// again from the context itself. Without this, ReleasePicture could delete a bitmap in use or keep
// one that is free.
bool Win32Platform::RestoreDc(Hdc dc, Long saved) {
  const HDC h = AsDc(dc);
  const bool restored = RestoreDC(h, saved) != FALSE;
  if (auto it = selected_.find(h); it != selected_.end()) {
    const HGDIOBJ now = GetCurrentObject(h, OBJ_BITMAP);
    it->second = now == freshBitmap_ ? nullptr : static_cast<HBITMAP>(now);
  }
  return restored;
}

// The pixel memory belongs to the bitmap and goes with it, so the pointer in bits must not be used
// after DeleteBitmap. On failure bits is set to null.
Hbitmap Win32Platform::CreateDibSection(Hdc dc, const BitmapInfo& info, Byte** bits) {
  BITMAPINFO header;
  std::memcpy(&header, &info, sizeof header);
  void* memory = nullptr;
  const HBITMAP bitmap = CreateDIBSection(AsDc(dc), &header, DIB_RGB_COLORS, &memory, nullptr, 0);
  if (bits) *bits = bitmap ? static_cast<Byte*>(memory) : nullptr;
  return FromBitmap(bitmap);
}

Hbitmap Win32Platform::SelectBitmap(Hdc dc, Hbitmap bitmap) {
  const HDC h = AsDc(dc);
  const HGDIOBJ before = SelectObject(h, AsBitmap(bitmap));
  // SelectObject returns null when it fails and leaves the old bitmap in place, so the entry
  // changes only on success.
  if (auto it = selected_.find(h); it != selected_.end() && before) it->second = AsBitmap(bitmap);
  if (!before || before == freshBitmap_) return Hbitmap::null;
  return FromBitmap(static_cast<HBITMAP>(before));
}

void Win32Platform::BitBlt(Hdc destination, Long x, Long y, Long width, Long height, Hdc source, Long sourceX,
                           Long sourceY) {
  ::BitBlt(AsDc(destination), x, y, width, height, AsDc(source), sourceX, sourceY, SRCCOPY);
  // The renderer writes the back buffer's memory directly after the sky copies: no GDI
  // operation may still be pending on it then.
  GdiFlush();
  // Drawing into the composed window is not visible by itself; the changed rectangle has to be
  // shown enlarged.
  if (composedDc_ && AsDc(destination) == composedDc_) ShowComposed(RECT{x, y, x + width, y + height});
}

void Win32Platform::DeleteDc(Hdc dc) {
  // Dropping the entry means the bitmap this context held no longer counts as selected.
  selected_.erase(AsDc(dc));
  DeleteDC(AsDc(dc));
}

void Win32Platform::DeleteBitmap(Hbitmap bitmap) { DeleteObject(AsBitmap(bitmap)); }

void Win32Platform::DrawWindowLine(const WindowLine& line) {
  if (!composedDc_) {
    DrawLine(windowDc_, line);
    return;
  }
  DrawLine(composedDc_, line);
  const PenPath path = PenPathFor(line);
  // The extra row takes in the start of an upward line: from 20 to 10 the pen draws rows 20 to 11,
  // and rows 10 to 20 are shown.
  ShowComposed(RECT{path.x, std::min(path.startY, path.endY), path.x + 1, std::max(path.startY, path.endY) + 1});
}

// ---- Pictures -----------------------------------------------------------------------

std::string Win32Platform::PathInFolder(const std::string& folder, const char* literal) {
  return HostPathInFolder(folder, literal);
}

// Decodes the file, then copies its pixels into a new 24-bit DIB section that the caller owns. A
// refused file or a failed allocation comes back as a PictureLoad with the reason.
PictureLoad LoadDibPicture(const std::string& path, const PictureLimits& limits) {
  const DecodeResult decoded = DecodeJpegFile(path, limits);
  if (!decoded.ok) return RefusedPicture(decoded);
  const DecodedPicture& picture = decoded.picture;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = picture.height;  // bottom-up
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* memory = nullptr;
  const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  if (!bitmap) return PictureLoad{Hbitmap::null, "no memory for a picture of this size"};

  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
  // DIB rows start on four-byte boundaries while the decoded rows are packed: a width of 5 takes
  // 15 bytes, padded to 16. Rows keep their order, so the first decoded row becomes the bottom
  // one.
  const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
  auto* bits = static_cast<std::uint8_t*>(memory);
  for (std::int32_t r = 0; r < picture.height; ++r) {
    std::memcpy(bits + static_cast<std::size_t>(r) * stride,
                picture.bgr.data() + static_cast<std::size_t>(r) * rowBytes, rowBytes);
  }
  return PictureLoad{FromBitmap(bitmap), {}};
}

PictureLoad Win32Platform::LoadPicture(const std::string& path, const PictureLimits& limits) {
  return LoadDibPicture(path, limits);
}

BitmapDescription DescribeDib(HBITMAP bitmap) {
  DIBSECTION section{};
  // GetObjectW fills the full DIBSECTION only for a DIB section; for other handles the size
  // differs and an empty description is returned.
  if (GetObjectW(bitmap, sizeof section, &section) != sizeof section) return {};
  return BitmapDescription{section.dsBm.bmWidth, section.dsBm.bmHeight, section.dsBm.bmWidthBytes,
                           static_cast<const std::uint8_t*>(section.dsBm.bmBits)};
}

BitmapDescription Win32Platform::DescribeBitmap(Hbitmap bitmap) { return DescribeDib(AsBitmap(bitmap)); }

bool Win32Platform::Selected(HBITMAP bitmap) const {
  for (const auto& [dc, held] : selected_) {
    if (held == bitmap) return true;
  }
  return false;
}

// Leaves a picture alone while it is in use. A skin kept this way is deleted by
// SetWindowBackground when a different one replaces it.
void Win32Platform::ReleasePicture(Hbitmap picture) {
  const HBITMAP bitmap = AsBitmap(picture);
  // The skin lives on as the window's background, a sky in its memory context.
  if (bitmap == skin_ || Selected(bitmap)) return;
  DeleteObject(bitmap);
}

// Copies the window into a 32-bit bitmap whose memory can be read, then encodes it row by row,
// with the window's region as alpha. An empty result means that there was no size, no bitmap or no
// copy.
std::vector<std::uint8_t> Win32Platform::WindowPng() {
  if (width_ <= 0 || height_ <= 0) return {};
  // The window at its own size, top-down blue-green-red-unused.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width_;
  // The negative height puts the top row first, and four bytes a pixel need no padding, so row y
  // starts at y * width * 4.
  info.bmiHeader.biHeight = -height_;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* memory = nullptr;
  const HBITMAP copy = CreateDIBSection(windowDc_, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  if (!copy) return {};
  const HDC copyDc = CreateCompatibleDC(windowDc_);
  const HGDIOBJ before = SelectObject(copyDc, copy);
  // At a larger scale windowDc_ holds enlarged pixels, so the copy comes from the composed window.
  const bool copied = ::BitBlt(copyDc, 0, 0, width_, height_, composedDc_ ? composedDc_ : windowDc_, 0, 0, SRCCOPY);
  // The copy must be finished before its memory is read directly below.
  GdiFlush();
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn fills a region that already exists, hence the empty one above. ERROR also covers
  // a window without a region, and then each pixel is opaque.
  const bool shaped = GetWindowRgn(window_, region) != ERROR;
  std::vector<std::uint8_t> png;
  if (copied) {
    const auto* pixels = static_cast<const std::uint8_t*>(memory);
    png = EncodeRgbaPng(static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_),
                        [&](std::uint32_t y, std::uint8_t* row) {
                          const std::uint8_t* from = pixels + static_cast<std::size_t>(y) * width_ * 4;
                          for (int x = 0; x < width_; ++x, from += 4, row += 4) {
                            row[0] = from[2];
                            row[1] = from[1];
                            row[2] = from[0];
                            // The region is in screen pixels, so a window pixel is tested at its
                            // top-left corner: at scale 2, (10, 4) is looked up at (20, 8).
                            const bool inside = !shaped || PtInRegion(region, x * scale_, static_cast<int>(y) * scale_);
                            row[3] = inside ? 255 : 0;
                          }
                        });
  }
  DeleteObject(region);
  // The bitmap can be deleted only once it is out of copyDc.
  SelectObject(copyDc, before);
  DeleteDC(copyDc);
  DeleteObject(copy);
  return png;
}

KeptPicture Win32Platform::KeepPictureOfWindow() { return KeepPictureNow(WindowPng(), PicturesFolder()); }

}  // namespace win32
}  // namespace dunmarrow
