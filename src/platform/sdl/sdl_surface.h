// The SDL surfaces the window backend makes, freed as they go out of scope.
#pragma once

#include <SDL.h>

#include <memory>

namespace dunmarrow {

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

}  // namespace dunmarrow
