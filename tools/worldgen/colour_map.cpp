#include "colour_map.h"

#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "hash.h"
#include "noise.h"
#include "rows.h"
#include "salts.h"
#include "shaping.h"

namespace dunmarrow::worldgen {
namespace {

// Direction toward the sun in map units (x right, y toward the top of the picture,
// z up): from the upper left of the map, about 35 degrees above the horizon.
constexpr float kSunX = -0.52f;
constexpr float kSunY = 0.62f;
constexpr float kSunZ = 0.59f;

constexpr Colour kDeepWater{16.0f, 46.0f, 88.0f};
constexpr Colour kShallowWater{44.0f, 118.0f, 136.0f};
constexpr Colour kSurf{118.0f, 170.0f, 172.0f};
constexpr Colour kSand{206.0f, 190.0f, 140.0f};
constexpr Colour kWetSand{160.0f, 148.0f, 108.0f};
constexpr Colour kMeadow{88.0f, 134.0f, 54.0f};
constexpr Colour kDryGrass{150.0f, 146.0f, 82.0f};
constexpr Colour kWoodland{40.0f, 76.0f, 36.0f};
constexpr Colour kConifer{30.0f, 60.0f, 40.0f};
constexpr Colour kAlpineTurf{120.0f, 124.0f, 78.0f};
constexpr Colour kRock{138.0f, 128.0f, 116.0f};
constexpr Colour kDarkRock{98.0f, 92.0f, 86.0f};
constexpr Colour kSnow{242.0f, 245.0f, 250.0f};

std::size_t At(std::int32_t side, std::int32_t x, std::int32_t y) {
  return static_cast<std::size_t>(Wrap(y, side)) * static_cast<std::size_t>(side) +
         static_cast<std::size_t>(Wrap(x, side));
}

// Relief for lighting: land as it is, water as its flat surface.
std::vector<float> Surface(const HeightField& field) {
  std::vector<float> s(field.relief.size());
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = field.height[i] == 0 ? 0.0f : field.relief[i];
  return s;
}

// Fraction of sunlight reaching each cell: 1 in the open, falling to about 0 deep in
// the shadow of a ridge. The ray toward the sun rises kSunZ / |(kSunX, kSunY)| height
// units per cell; the shadow is softened by how far the terrain rises above the ray.
std::vector<float> SunLight(const std::vector<float>& surface, std::int32_t side,
                            const std::function<void(std::int32_t)>& band) {
  const float horizontal = Length(kSunX, kSunY);
  const float stepX = kSunX / horizontal;
  const float stepY = kSunY / horizontal;
  const float rise = kSunZ / horizontal;
  std::vector<float> light(surface.size(), 1.0f);
  ForEachRowInBands(side, kProgressBands, [&](std::int32_t y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const float h0 = surface[At(side, x, y)];
      float blocked = 0.0f;
      for (int s = 1; s < 160; ++s) {
        const float fs = static_cast<float>(s);
        const float ray = h0 + rise * fs;
        if (ray > 256.0f) break;
        const auto sx = static_cast<std::int32_t>(std::floor(static_cast<float>(x) + stepX * fs + 0.5f));
        const auto sy = static_cast<std::int32_t>(std::floor(static_cast<float>(y) + stepY * fs + 0.5f));
        blocked = std::max(blocked, surface[At(side, sx, sy)] - ray);
      }
      light[At(side, x, y)] = 1.0f - Smoothstep(0.0f, 6.0f, blocked);
    }
  }, band);
  return light;
}

// The ground cover of one land cell.
Colour GroundCover(float h, float slope, float concavity, float moisture, float woods, float strata, float snowLine,
                   float patches, float canopy) {
  // Meadow and dry grass by moisture, with patches of lighter and darker grass.
  Colour c = Mix(kDryGrass, kMeadow, Smoothstep(-0.35f, 0.35f, moisture));
  c = Scale(c, 0.92f + 0.16f * patches);

  // Sand along the shores: the lowest land, where it is not steep.
  const float beach = Smoothstep(17.0f, 12.0f, h) * Smoothstep(4.0f, 2.0f, slope);
  // Woodland in patches, thinning out with height and on steep ground, and gathering
  // in the damp gullies.
  const float wood = Smoothstep(0.05f, 0.3f, woods + 0.35f * moisture + 0.08f * concavity) *
                     Smoothstep(170.0f, 120.0f, h) * Smoothstep(7.0f, 4.0f, slope) * Smoothstep(15.0f, 24.0f, h);
  // Tree crowns: each cell a little lighter or darker than the next.
  const Colour trees = Scale(Mix(kWoodland, kConifer, Smoothstep(60.0f, 130.0f, h)), 0.75f + 0.5f * canopy);
  c = Mix(c, trees, wood);
  // Alpine turf above the tree line.
  c = Mix(c, kAlpineTurf, Smoothstep(130.0f, 185.0f, h) * (1.0f - wood));
  // Bare rock on steep slopes and high up, banded by strata.
  const float rockiness = std::max(Smoothstep(4.5f, 9.0f, slope), Smoothstep(185.0f, 220.0f, h));
  const Colour rock = Mix(kDarkRock, kRock, 0.5f + 0.5f * strata);
  c = Mix(c, rock, rockiness);
  // Snow above a ragged snow line, lying longer in hollows, sliding off the steepest
  // faces.
  const float snow = Smoothstep(0.0f, 12.0f, h - snowLine + 10.0f * concavity) * Smoothstep(14.0f, 9.0f, slope);
  c = Mix(c, kSnow, snow);
  c = Mix(c, Mix(kWetSand, kSand, Smoothstep(10.0f, 13.0f, h)), beach);
  return c;
}

}  // namespace

std::vector<std::uint8_t> BuildColourMap(const HeightField& field, std::uint32_t seed, const Progress& progress) {
  // The sunlight takes about four fifths of the time, the colours the rest.
  const auto tell = [&progress](double done) {
    if (progress) progress(done);
  };
  const std::int32_t side = field.side;
  const TiledField moistureField(side, ScaledCells(5, side), seed, Salt(SaltUse::kMoisture));
  const TiledField woodsField(side, ScaledCells(16, side), seed, Salt(SaltUse::kWoods));
  const TiledField strataField(side, ScaledCells(8, side), seed, Salt(SaltUse::kStrata));
  const TiledField snowField(side, ScaledCells(12, side), seed, Salt(SaltUse::kSnowLine));
  const TiledField patchField(side, ScaledCells(32, side), seed, Salt(SaltUse::kPatches));
  const TiledField rippleField(side, ScaledCells(64, side), seed, Salt(SaltUse::kRipples));

  const std::vector<float> surface = Surface(field);
  const std::vector<float> sun =
      SunLight(surface, side, [&](std::int32_t k) { tell(0.8 * k / kProgressBands); });

  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 3);
  ForEachRowInBands(side, kProgressBands, [&](std::int32_t y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const std::size_t i = At(side, x, y);
      const auto fx = static_cast<float>(x);
      const auto fy = static_cast<float>(y);
      const float gx = 0.5f * (surface[At(side, x + 1, y)] - surface[At(side, x - 1, y)]);
      const float gy = 0.5f * (surface[At(side, x, y + 1)] - surface[At(side, x, y - 1)]);
      const float slope = Length(gx, gy);
      // Concavity: how far the cell lies below the mean of its ring of neighbours two
      // cells out; positive in gullies and hollows, negative on ridges.
      float ring = 0.0f;
      for (std::int32_t d = -2; d <= 2; ++d) {
        ring += surface[At(side, x + d, y - 2)] + surface[At(side, x + d, y + 2)];
        if (d > -2 && d < 2) ring += surface[At(side, x - 2, y + d)] + surface[At(side, x + 2, y + d)];
      }
      const float concavity = Clamp((ring / 16.0f - surface[i]) / 3.0f, -1.0f, 1.0f);

      // Detail: a grain of single cells and of pairs of cells.
      const float grain =
          0.6f * (HashUnit(seed, Salt(SaltUse::kGrain), x, y) - 0.5f) + 0.4f * (HashUnit(seed, Salt(SaltUse::kGrain) + 1, x / 2, y / 2) - 0.5f);

      Colour c;
      const bool water = field.height[i] == 0;
      if (water) {
        const float depth = -field.relief[i];
        c = Mix(kShallowWater, kDeepWater, Smoothstep(0.0f, 36.0f, depth));
        // Pale water where land is a cell away: the surf line.
        const bool shore = field.height[At(side, x + 1, y)] != 0 || field.height[At(side, x - 1, y)] != 0 ||
                           field.height[At(side, x, y + 1)] != 0 || field.height[At(side, x, y - 1)] != 0;
        if (shore) c = Mix(c, kSurf, 0.3f);
        c = Scale(c, 1.0f + 0.06f * rippleField.Noise(fx, fy * 0.5f) + 0.05f * grain);
        // The water reflects a little of the sky; ridges' shadows fall on it too.
        c = Scale(c, 0.86f + 0.14f * sun[i]);
      } else {
        const float h = field.relief[i];
        const float moisture = moistureField.Fractal(fx, fy, {4, 0.5f});
        const float woods = woodsField.Fractal(fx, fy, {4, 0.55f});
        const float strata = strataField.Fractal(fx * 0.35f + h * 0.9f, fy * 0.35f + h * 0.9f, {3, 0.5f});
        const float snowLine = 182.0f + 22.0f * snowField.Fractal(fx, fy, {3, 0.5f});
        const float patches = patchField.Fractal(fx, fy, {2, 0.5f});
        const float canopy =
            0.65f * HashUnit(seed, Salt(SaltUse::kGrain) + 2, x, y) + 0.35f * HashUnit(seed, Salt(SaltUse::kGrain) + 3, x / 2, y / 2);
        c = GroundCover(h, slope, concavity, moisture, woods, strata, snowLine, patches, canopy);
        c = Scale(c, 1.0f + 0.22f * grain - 0.12f * Clamp01(concavity));

        // Light: flat open ground keeps its colour (factor 1); slopes toward the
        // sun brighten, slopes away and shadows darken toward the ambient light.
        const float nx = -gx, ny = -gy, nz = 1.0f;
        const float n = Length(nx, ny, nz);
        const float facing = std::max(0.0f, (nx * kSunX + ny * kSunY + nz * kSunZ) / n);
        constexpr float kAmbient = 0.42f;
        const float lit = (kAmbient + (1.0f - kAmbient) * facing * sun[i]) / (kAmbient + (1.0f - kAmbient) * kSunZ);
        c = Scale(c, Clamp(lit, 0.3f, 1.45f));
      }
      std::uint8_t* o = &rgb[i * 3];
      o[0] = static_cast<std::uint8_t>(std::floor(Clamp(c.r, 0.0f, 255.0f) + 0.5f));
      o[1] = static_cast<std::uint8_t>(std::floor(Clamp(c.g, 0.0f, 255.0f) + 0.5f));
      o[2] = static_cast<std::uint8_t>(std::floor(Clamp(c.b, 0.0f, 255.0f) + 0.5f));
    }
  }, [&](std::int32_t k) { tell(0.8 + 0.2 * k / kProgressBands); });
  return rgb;
}

}  // namespace dunmarrow::worldgen
