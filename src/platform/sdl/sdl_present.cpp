// What the SDL window shows: the rectangles of the window image that changed, converted
// to the window surface's pixel format and put on the screen, enlarged at a larger scale
// (sdl_platform.h).
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/sdl_surface.h"

namespace dunmarrow {

void SdlPlatform::WindowImageChanged(const WindowRect& rect, bool now) {
  Touch(rect);
  if (now) Flush();
}

void SdlPlatform::Touch(WindowRect rect) {
  rect.left = std::max<Long>(rect.left, 0);
  rect.top = std::max<Long>(rect.top, 0);
  rect.right = std::min<Long>(rect.right, image_.Width());
  rect.bottom = std::min<Long>(rect.bottom, image_.Height());
  if (rect.Empty()) return;
  if (touched_.Empty()) {
    touched_ = rect;
    return;
  }
  touched_ = WindowRect{std::min(touched_.left, rect.left), std::min(touched_.top, rect.top),
                        std::max(touched_.right, rect.right), std::max(touched_.bottom, rect.bottom)};
}

void SdlPlatform::Flush() {
  if (!shown_ || touched_.Empty()) return;
  SDL_Surface* screen = SDL_GetWindowSurface(window_);
  if (!screen) return;
  const int width = touched_.right - touched_.left;
  const int height = touched_.bottom - touched_.top;
  // The image's pixels as a surface of its own (top-down rows of R, G, B bytes), copied
  // by SDL into whatever format the window surface has on this display. At a larger
  // scale, the touched rectangle enlarged first, each pixel repeated scale x scale.
  const std::uint8_t* pixels = image_.Rgb24().data();
  int pitch = image_.Width() * 3;
  SDL_Rect rect{touched_.left, touched_.top, width, height};
  if (scale_ > 1) {
    pitch = Scaled(width) * 3;
    scaled_.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(Scaled(height)));
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* from =
          pixels + (static_cast<std::size_t>(touched_.top + y) * image_.Width() + touched_.left) * 3;
      std::uint8_t* row = scaled_.data() + static_cast<std::size_t>(Scaled(y)) * pitch;
      std::uint8_t* to = row;
      for (int x = 0; x < width; ++x, from += 3) {
        for (int k = 0; k < scale_; ++k, to += 3) {
          to[0] = from[0];
          to[1] = from[1];
          to[2] = from[2];
        }
      }
      for (int k = 1; k < scale_; ++k) std::memcpy(row + static_cast<std::size_t>(k) * pitch, row, pitch);
    }
    pixels = scaled_.data();
    rect = SDL_Rect{0, 0, Scaled(width), Scaled(height)};
  }
  const int sourceWidth = scale_ > 1 ? rect.w : image_.Width();
  const int sourceHeight = scale_ > 1 ? rect.h : image_.Height();
  SurfacePtr source(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels), sourceWidth, sourceHeight, 24,
                                                       pitch, SDL_PIXELFORMAT_RGB24));
  if (!source) return;
  SDL_SetSurfaceBlendMode(source.get(), SDL_BLENDMODE_NONE);
  SDL_Rect onScreen{Scaled(touched_.left), Scaled(touched_.top), rect.w, rect.h};
  SDL_BlitSurface(source.get(), &rect, screen, &onScreen);
  SDL_UpdateWindowSurfaceRects(window_, &onScreen, 1);
  touched_ = WindowRect{};
}

}  // namespace dunmarrow
