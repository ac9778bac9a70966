#include "render/banner.h"

#include <cmath>

#include "base/arithmetic.h"
#include "base/world.h"
#include "render/back_buffer.h"

namespace dunmarrow {
namespace {
// The band's place in the view; its rows and columns are the banner's (base/world.h).
constexpr Long kBandFirstRow = 160;
constexpr Long kBandRows = kBannerHeight;
constexpr Long kBandFirstColumn = 60;
constexpr Long kBandColumns = kBannerShownWidth;
constexpr Long kBannerRowBytes = RowBytes(kBannerWidth);
}  // namespace

Single BannerWeight(Long frame) { return static_cast<Single>(std::fabs(std::sin(frame * kDegree))); }

void BlendBanner(const frmTerrain& form, std::span<Byte> buffer) {
  // Frame numbers never go below 1 in a pass; the lower bound keeps the banner from coming
  // back should the counter ever run past its limit.
  if (form.lngFrame >= kBannerFrames || form.lngFrame < 1) return;
  const Single k = BannerWeight(form.lngFrame);
  const std::vector<Byte>& banner = form.lngFrame < 180 ? form.bytBanner1 : form.bytBanner2;
  const Long rowBytes = RowBytes(form);
  const double keep = 1.0 - static_cast<double>(k);
  const double take = static_cast<double>(k);
  for (Long i = 0; i < kBandRows; ++i) {
    Byte* row = buffer.data() + static_cast<std::size_t>(kBandFirstRow + i) * rowBytes + kBandFirstColumn * 3;
    const Byte* source = banner.data() + static_cast<std::size_t>(kBannerRowBytes) * i;
    for (Long b = 0; b < kBandColumns * 3; ++b) {
      row[b] = RoundHalfEvenToByte(row[b] * keep + source[b] * take);
    }
  }
}

}  // namespace dunmarrow
