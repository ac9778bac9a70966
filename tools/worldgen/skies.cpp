#include "skies.h"

#include <algorithm>
#include <cmath>

#include "hash.h"
#include "noise.h"
#include "salts.h"
#include "shaping.h"

namespace dunmarrow::worldgen {
namespace {

// The sky row the viewer's level line of sight passes through: its view row 200 from
// the bottom, that is, sky row 159. The terrain's far edge lies lower, between sky rows
// 179 and 219, so the rows between are seen only over low ground: the haze is palest
// there. kRowsPerRadian relates rows to the angle above the level line; the viewer's
// columns are 360 to the radian, and the rows are taken as about as many.
constexpr float kLevelRow = 159.0f;
constexpr float kRowsPerRadian = 300.0f;
constexpr float kHorizonRow = 190.0f;

// Columns of a panorama as a wrapped coordinate: the lattice spans `cells` cells over
// the 960 columns, so fields repeat exactly once per panorama.
float Across(std::int32_t column, std::int32_t cells) {
  return static_cast<float>(column) * static_cast<float>(cells) / static_cast<float>(kSkyWidth);
}

// The shortest horizontal distance between two columns of the wrapped panorama.
float WrappedColumnDistance(float a, float b) {
  float d = std::fabs(a - b);
  d -= static_cast<float>(kSkyWidth) * std::floor(d / static_cast<float>(kSkyWidth));
  return std::min(d, static_cast<float>(kSkyWidth) - d);
}

// Three-stop vertical gradient: top colour, a middle colour at row `midRow`, and the
// horizon colour at kHorizonRow and below.
Colour Gradient(float row, Colour top, Colour middle, float midRow, Colour horizon) {
  if (row <= midRow) return Mix(top, middle, Smoothstep(0.0f, midRow, row) * 0.6f + 0.4f * (row / midRow));
  const float t = Clamp01((row - midRow) / (kHorizonRow - midRow));
  return Mix(middle, horizon, t * t * (3.0f - 2.0f * t));
}

// Paints a soft round dot wrapped across the panorama's side edges.
void Splat(Canvas& canvas, float cx, float cy, float radius, Colour colour, float strength) {
  const auto x0 = static_cast<std::int32_t>(std::floor(cx - radius));
  const auto x1 = static_cast<std::int32_t>(std::ceil(cx + radius));
  const auto y0 = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::floor(cy - radius)));
  const auto y1 = std::min<std::int32_t>(canvas.Height() - 1, static_cast<std::int32_t>(std::ceil(cy + radius)));
  for (std::int32_t y = y0; y <= y1; ++y) {
    for (std::int32_t x = x0; x <= x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx;
      const float dy = static_cast<float>(y) + 0.5f - cy;
      const float q = 1.0f - (dx * dx + dy * dy) / (radius * radius);
      if (q <= 0.0f) continue;
      Colour& p = canvas.At(Wrap(x, kSkyWidth), y);
      p = Add(p, Scale(colour, strength * q * q));
    }
  }
}

// A far range of hills, blue with distance, standing on the haze just below the level
// line. It shows only where the terrain's own far edge is low (over water and plains),
// and gives those views a horizon beyond the map's reach. The ridge line winds once
// around the panorama.
void FarHills(Canvas& sky, Colour hills, Colour haze, std::uint32_t seed) {
  for (std::int32_t x = 0; x < kSkyWidth; ++x) {
    const float ridge = 0.5f + 0.5f * Fractal(Across(x, 10), 0.5f, {10, 0}, {5, 0.5f}, seed, Salt(SaltUse::kFarRange));
    const float top = kLevelRow + 44.0f - 26.0f * ridge * ridge;
    for (auto y = static_cast<std::int32_t>(std::floor(top)); y < kSkyHeight; ++y) {
      const float coverage = Clamp01(static_cast<float>(y) + 1.0f - top);
      // Paler toward their feet, where the haze lies thickest.
      const Colour c = Mix(hills, haze, Smoothstep(top, top + 30.0f, static_cast<float>(y)) * 0.6f);
      sky.Blend(x, y, c, 0.45f * coverage);
    }
  }
}

}  // namespace

Canvas PaintDaySky(std::uint32_t seed) {
  constexpr Colour kZenith{38.0f, 88.0f, 166.0f};
  constexpr Colour kMiddle{90.0f, 146.0f, 210.0f};
  constexpr Colour kHaze{184.0f, 206.0f, 226.0f};
  constexpr Colour kFarHills{146.0f, 170.0f, 198.0f};
  constexpr Colour kCloudLit{253.0f, 253.0f, 250.0f};
  constexpr Colour kCloudShade{150.0f, 163.0f, 188.0f};
  // Where the clouds' light comes from, as a direction across the cloud plane.
  constexpr float kSunAcrossX = 0.6f, kSunAcrossY = 0.8f;
  // Lattice cells of the cloud field per unit of the cloud plane: about one cloud per
  // cell, a cloud overhead spanning some 80 columns.
  constexpr float kCloudScale = 0.7f;

  Canvas sky(kSkyWidth, kSkyHeight);
  for (std::int32_t y = 0; y < kSkyHeight; ++y) {
    const auto row = static_cast<float>(y);
    const Colour base = Gradient(row, kZenith, kMiddle, 105.0f, kHaze);
    // Angle of the row above the level line of sight, and the distance at which it
    // meets a cloud plane one unit above the eye.
    const float angle = (kLevelRow - row) / kRowsPerRadian;
    const float distance = angle > 0.0f ? 1.0f / angle : 1e6f;
    const float cloudFade = Smoothstep(kLevelRow + 2.0f, kLevelRow - 45.0f, row);
    const float hazeOverCloud = Smoothstep(kLevelRow - 90.0f, kLevelRow, row);
    // Far clouds are small: their finest octaves would be finer than a pixel and only
    // add glitter, so rows looking far out sum fewer of them.
    const Octaves billows{distance < 5.0f ? 6 : (distance < 10.0f ? 5 : 4), 0.5f};
    for (std::int32_t x = 0; x < kSkyWidth; ++x) {
      Colour c = base;
      if (cloudFade <= 0.0f) {
        sky.At(x, y) = c;
        continue;
      }
      // The point of the cloud plane seen in this pixel; the panorama's columns go
      // once around the eye, so the picture wraps exactly.
      const double turn = static_cast<double>(x) / kSkyWidth;
      const float px = distance * static_cast<float>(CosTurns(turn));
      const float py = distance * static_cast<float>(SinTurns(turn));

      // High cirrus: long faint streaks on a plane three times higher.
      const float cirrus = Fractal(px * 0.25f + py * 0.1f, py * 1.6f - px * 0.4f, {}, {5, 0.6f}, seed, Salt(SaltUse::kCirrus));
      c = Mix(c, kCloudLit, 0.22f * Smoothstep(0.1f, 0.6f, cirrus) * cloudFade);

      // Fair-weather cumulus. The cover field leaves clear stretches between groups of
      // clouds; the shape field gives each cloud its billows.
      const float cover = Fractal(px * 0.22f, py * 0.22f, {}, {2, 0.5f}, seed, Salt(SaltUse::kCloudCover));
      const float shape = Fractal(px * kCloudScale, py * kCloudScale, {}, billows, seed, Salt(SaltUse::kCloudShape));
      const float density = Smoothstep(0.0f, 0.3f, shape + 0.5f * cover - 0.1f) * cloudFade;
      if (density > 0.0f) {
        // Lit from the sun's side: where the field is thinner a little toward the sun,
        // the cloud's edge catches the light; thick middles are grey underneath.
        const float toward = Fractal((px + 0.08f * kSunAcrossX) * kCloudScale, (py + 0.08f * kSunAcrossY) * kCloudScale,
                                     {}, billows, seed, Salt(SaltUse::kCloudShape));
        const float lit = Clamp01(0.62f + 4.0f * (shape - toward)) * (1.0f - 0.35f * Smoothstep(0.2f, 0.6f, shape));
        Colour cloud = Mix(kCloudShade, kCloudLit, lit);
        // Distant clouds sink into the haze.
        cloud = Mix(cloud, kHaze, 0.65f * hazeOverCloud);
        c = Mix(c, cloud, density * 0.97f);
      }
      sky.At(x, y) = c;
    }
  }
  FarHills(sky, kFarHills, kHaze, seed);
  return sky;
}

Canvas PaintNightSky(std::uint32_t seed) {
  constexpr Colour kZenith{3.0f, 5.0f, 14.0f};
  constexpr Colour kMiddle{8.0f, 14.0f, 34.0f};
  constexpr Colour kHorizon{26.0f, 38.0f, 70.0f};
  constexpr Colour kGalaxyLight{52.0f, 58.0f, 82.0f};
  constexpr Colour kMoonLight{240.0f, 236.0f, 220.0f};
  constexpr Colour kMoonHalo{70.0f, 84.0f, 120.0f};
  // The moon: its centre and radius in pixels, and the direction its light comes from
  // (the lit side faces the upper right; the rest of the disc is in shade).
  constexpr float kMoonX = 330.0f;
  constexpr float kMoonY = 58.0f;
  constexpr float kMoonRadius = 15.5f;
  constexpr float kLightX = 0.78f, kLightY = -0.30f, kLightZ = 0.55f;

  Canvas sky(kSkyWidth, kSkyHeight);
  for (std::int32_t y = 0; y < kSkyHeight; ++y) {
    const auto row = static_cast<float>(y);
    const Colour base = Gradient(row, kZenith, kMiddle, 110.0f, kHorizon);
    for (std::int32_t x = 0; x < kSkyWidth; ++x) {
      Colour c = base;
      // A faint glow over the horizon, stronger in some directions (distant towns).
      const float glow = 0.5f + 0.5f * Fractal(Across(x, 4), 0.0f, {4, 0}, {3, 0.5f}, seed, Salt(SaltUse::kHorizonGlow));
      c = Add(c, Scale(Colour{10.0f, 12.0f, 14.0f}, glow * Smoothstep(120.0f, kHorizonRow, row)));
      // The galaxy: a band winding once around the panorama, mottled, with dark lanes.
      const double turn = static_cast<double>(x) / kSkyWidth;
      const float centre = 92.0f + 46.0f * static_cast<float>(SinTurns(turn + 0.15)) +
                           12.0f * static_cast<float>(SinTurns(2.0 * turn + 0.6));
      const float across = (row - centre) / 34.0f;
      const float band = Clamp01(1.0f - across * across);
      if (band > 0.0f) {
        const float mottle = 0.5f + 0.5f * Fractal(Across(x, 24), row / 14.0f, {24, 0}, {5, 0.55f}, seed, Salt(SaltUse::kGalaxy));
        const float dust =
            Smoothstep(0.05f, 0.35f, Fractal(Across(x, 16), row / 9.0f, {16, 0}, {4, 0.5f}, seed, Salt(SaltUse::kDust)));
        const float strength =
            band * band * mottle * (1.0f - 0.7f * dust) * 0.45f * Smoothstep(kHorizonRow, 150.0f, row);
        c = Add(c, Scale(kGalaxyLight, strength));
      }
      // The moon's halo.
      const float md = Length(WrappedColumnDistance(static_cast<float>(x) + 0.5f, kMoonX), row + 0.5f - kMoonY);
      const float halo = Clamp01(1.0f - md / 110.0f);
      c = Add(c, Scale(kMoonHalo, halo * halo * halo * 0.7f));
      sky.At(x, y) = c;
    }
  }

  // Stars: many faint, a few bright, thinning toward the horizon where haze hides them,
  // and washed out near the moon. Bright stars get a small soft glow.
  Random random(Mix64((static_cast<std::uint64_t>(seed) << 32) | Salt(SaltUse::kStars)));
  for (int s = 0; s < 2600; ++s) {
    const float x = random.Range(0.0f, static_cast<float>(kSkyWidth));
    const float y = random.Range(0.0f, kHorizonRow);
    const float r = random.NextUnit();
    const float tint = random.NextUnit();
    const float keep = random.NextUnit();
    if (keep > Smoothstep(kHorizonRow, 90.0f, y)) continue;
    const float nearMoon = Length(WrappedColumnDistance(x, kMoonX), y - kMoonY);
    if (nearMoon < kMoonRadius + 4.0f) continue;
    const float brightness = (0.12f + 0.88f * r * r * r * r) * Smoothstep(kMoonRadius + 4.0f, 70.0f, nearMoon);
    const Colour colour =
        tint < 0.2f ? Colour{255.0f, 214.0f, 170.0f} : (tint > 0.75f ? Colour{190.0f, 214.0f, 255.0f} : Grey(240.0f));
    Splat(sky, x, y, 1.2f, colour, brightness);
    if (brightness > 0.55f) Splat(sky, x, y, 2.8f, colour, 0.25f * brightness);
  }

  // The moon: a sphere lit from the side, with darker seas and a faint limb darkening.
  const TiledField maria(64, 5, seed, Salt(SaltUse::kMoonMaria));
  for (auto y = static_cast<std::int32_t>(kMoonY - kMoonRadius - 2.0f); y <= kMoonY + kMoonRadius + 2.0f; ++y) {
    for (auto x = static_cast<std::int32_t>(kMoonX - kMoonRadius - 2.0f); x <= kMoonX + kMoonRadius + 2.0f; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - kMoonX) / kMoonRadius;
      const float dy = (static_cast<float>(y) + 0.5f - kMoonY) / kMoonRadius;
      const float d = Length(dx, dy);
      const float coverage = Clamp01((1.0f - d) * kMoonRadius + 0.5f);
      if (coverage <= 0.0f) continue;
      const float dz = std::sqrt(std::max(0.0f, 1.0f - dx * dx - dy * dy));
      const float sun = dx * kLightX + dy * kLightY + dz * kLightZ;
      const float lit = Smoothstep(-0.05f, 0.2f, sun) * (0.72f + 0.28f * dz);
      const float seas = Smoothstep(0.0f, 0.4f, maria.Fractal(dx * 24.0f + 32.0f, dy * 24.0f + 32.0f, {3, 0.5f}));
      const Colour surface = Scale(kMoonLight, (1.0f - 0.28f * seas) * lit);
      // The dark side keeps a trace of earthshine.
      const Colour disc = Add(surface, Scale(Colour{18.0f, 22.0f, 34.0f}, 1.0f - lit));
      sky.Blend(Wrap(x, kSkyWidth), y, disc, coverage);
    }
  }
  return sky;
}

}  // namespace dunmarrow::worldgen
