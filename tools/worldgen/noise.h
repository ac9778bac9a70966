// Gradient noise that tiles.
//
// The map wraps in both directions and the sky panorama wraps horizontally, so every
// random field painted into them must repeat exactly with the picture. The noise here
// lives on an integer lattice whose cells are hashed with the coordinates taken modulo
// a period; a field sampled over one period of lattice cells therefore meets itself at
// the edges with no seam. Each octave of a fractal sum doubles both the frequency and
// the period, so the sum repeats with the same picture-sized period.
#pragma once

#include <cstdint>

namespace dunmarrow::worldgen {

// How a field repeats, in lattice cells of its first octave. 0 means "does not repeat
// along this axis" (the sky's vertical axis).
struct Tiling {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Gradient noise at lattice position (x, y): smooth, about -1 to 1, 0 at every lattice
// point. Each (seed, salt) pair gives an independent field.
float GradientNoise(float x, float y, Tiling tiling, std::uint32_t seed, std::uint32_t salt);

struct Octaves {
  int count = 5;      // number of octaves summed
  float gain = 0.5f;  // amplitude factor from one octave to the next
};

// Fractal sum of gradient noise, normalised to about -1 to 1.
float Fractal(float x, float y, Tiling tiling, Octaves octaves, std::uint32_t seed, std::uint32_t salt);

// Ridged fractal: sharp crests where the underlying noise crosses 0, each octave
// weighted by the one before so that fine ridges gather on the big ones, as on real
// mountain ranges. Result 0 (valleys) to about 1 (crests).
float Ridged(float x, float y, Tiling tiling, Octaves octaves, std::uint32_t seed, std::uint32_t salt);

// A field over a square picture of `side` pixels that tiles with the picture: pixel
// coordinates are mapped onto `cells` lattice cells per picture side.
class TiledField {
 public:
  TiledField(std::int32_t side, std::int32_t cells, std::uint32_t seed, std::uint32_t salt)
      : scale_(static_cast<float>(cells) / static_cast<float>(side)), cells_(cells), seed_(seed), salt_(salt) {}

  float Noise(float px, float py) const {
    return GradientNoise(px * scale_, py * scale_, {cells_, cells_}, seed_, salt_);
  }
  float Fractal(float px, float py, Octaves o) const {
    return worldgen::Fractal(px * scale_, py * scale_, {cells_, cells_}, o, seed_, salt_);
  }
  float Ridged(float px, float py, Octaves o) const {
    return worldgen::Ridged(px * scale_, py * scale_, {cells_, cells_}, o, seed_, salt_);
  }

 private:
  float scale_;
  std::int32_t cells_;
  std::uint32_t seed_;
  std::uint32_t salt_;
};

}  // namespace dunmarrow::worldgen
