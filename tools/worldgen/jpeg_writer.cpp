#include "jpeg_writer.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "hash.h"
#include "salts.h"

namespace dunmarrow::worldgen {
namespace {

struct HandleCloser {
  void operator()(void* h) const { tjDestroy(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Encoded Compress(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, int pixelFormat, int subsampling,
                 RowOrder order, int quality) {
  Encoded out;
  Handle handle(tjInitCompress());
  if (!handle) {
    out.fault = "the JPEG encoder could not be started";
    return out;
  }
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const int flags = TJFLAG_ACCURATEDCT | (order == RowOrder::kBottomUp ? TJFLAG_BOTTOMUP : 0);
  const int pitch = width * tjPixelSize[pixelFormat];
  if (tjCompress2(handle.get(), pixels, width, pitch, height, pixelFormat, &jpeg, &size, subsampling, quality, flags) !=
      0) {
    out.fault = std::string("JPEG encoding failed: ") + tjGetErrorStr2(handle.get());
    tjFree(jpeg);
    return out;
  }
  out.bytes.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  out.ok = true;
  return out;
}

// Decodes a greyscale JPEG into bottom-up rows, as the viewer's loader lays it out.
bool DecodeGrey(const std::vector<std::uint8_t>& jpeg, std::int32_t side, std::vector<std::uint8_t>& grey) {
  Handle handle(tjInitDecompress());
  if (!handle) return false;
  grey.assign(static_cast<std::size_t>(side) * side, 0);
  return tjDecompress2(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), grey.data(), side, side,
                       side, TJPF_GRAY, TJFLAG_ACCURATEDCT | TJFLAG_BOTTOMUP) == 0;
}

constexpr std::int32_t kBlock = 8;

// Marks the 8 x 8 blocks in which some cell decoded on the wrong side of 0. The side
// is a multiple of 8, so blocks counted from the bottom row are the same squares as the
// encoder's blocks counted from the top.
std::vector<bool> WrongBlocks(const HeightField& field, const std::vector<std::uint8_t>& decoded, bool& any) {
  const std::int32_t side = field.side;
  const std::int32_t blocks = side / kBlock;
  std::vector<bool> wrong(static_cast<std::size_t>(blocks) * blocks, false);
  any = false;
  for (std::size_t i = 0; i < field.height.size(); ++i) {
    if ((field.height[i] == 0) != (decoded[i] == 0)) {
      const auto x = static_cast<std::int32_t>(i % static_cast<std::size_t>(side));
      const auto y = static_cast<std::int32_t>(i / static_cast<std::size_t>(side));
      wrong[static_cast<std::size_t>(y / kBlock) * blocks + x / kBlock] = true;
      any = true;
    }
  }
  return wrong;
}

// Makes a block all water or all land, whichever most of its cells are, in the field
// itself: a uniform block always decodes right.
void Settle(HeightField& field, std::vector<std::uint8_t>& cells, std::int32_t bx, std::int32_t by) {
  int water = 0;
  for (std::int32_t y = by * kBlock; y < (by + 1) * kBlock; ++y) {
    for (std::int32_t x = bx * kBlock; x < (bx + 1) * kBlock; ++x) water += field.IsWater(x, y);
  }
  const bool flood = 2 * water >= kBlock * kBlock;
  for (std::int32_t y = by * kBlock; y < (by + 1) * kBlock; ++y) {
    for (std::int32_t x = bx * kBlock; x < (bx + 1) * kBlock; ++x) {
      const std::size_t i = field.Index(x, y);
      if (flood && field.height[i] != 0) {
        field.height[i] = 0;
        field.relief[i] = -1.0f;
      } else if (!flood && field.height[i] == 0) {
        field.height[i] = kShoreHeight;
        field.relief[i] = static_cast<float>(kShoreHeight);
      }
      cells[i] = field.height[i];
    }
  }
}

}  // namespace

Encoded EncodeColour(const std::vector<std::uint8_t>& rgb, std::int32_t width, std::int32_t height, RowOrder order,
                     int quality) {
  return Compress(rgb.data(), width, height, TJPF_RGB, TJSAMP_444, order, quality);
}

Encoded EncodeHeightMap(HeightField& field, std::uint32_t seed, const Progress& progress) {
  const std::int32_t side = field.side;
  const std::int32_t blocks = side / kBlock;
  std::vector<std::uint8_t> cells = field.height;
  std::vector<std::uint8_t> decoded;

  for (int round = 1;; ++round) {
    Encoded jpeg = Compress(cells.data(), side, side, TJPF_GRAY, TJSAMP_GRAY, RowOrder::kBottomUp, 100);
    if (!jpeg.ok) return jpeg;
    if (!DecodeGrey(jpeg.bytes, side, decoded)) {
      jpeg.ok = false;
      jpeg.fault = "the height map just written cannot be decoded";
      return jpeg;
    }
    if (progress) progress(1.0 - std::ldexp(1.0, -round));
    bool any = false;
    const std::vector<bool> wrong = WrongBlocks(field, decoded, any);
    if (!any) return jpeg;
    if (round > kNudgeRounds + 1) {
      jpeg.ok = false;
      jpeg.fault = "the height map's water could not be kept exactly at 0 through JPEG encoding";
      return jpeg;
    }

    for (std::int32_t by = 0; by < blocks; ++by) {
      for (std::int32_t bx = 0; bx < blocks; ++bx) {
        if (!wrong[static_cast<std::size_t>(by) * blocks + bx]) continue;
        if (round > kNudgeRounds) {
          Settle(field, cells, bx, by);
          continue;
        }
        // Each land cell of the block takes a value from a window around its height;
        // the window widens every four rounds, from 3 levels to 17. Near the shore
        // height and the top the window slides inward rather than shrinking.
        const std::int32_t reach = 1 + std::min(round / 4, 7);
        for (std::int32_t y = by * kBlock; y < (by + 1) * kBlock; ++y) {
          for (std::int32_t x = bx * kBlock; x < (bx + 1) * kBlock; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * side + x;
            if (field.height[i] == 0) continue;
            const std::int32_t low = std::clamp<std::int32_t>(field.height[i] - reach, kShoreHeight, 255 - 2 * reach);
            const auto pick =
                static_cast<std::int32_t>(Hash(seed, Salt(SaltUse::kNudge) + static_cast<std::uint32_t>(round), x, y) %
                                          static_cast<std::uint32_t>(2 * reach + 1));
            cells[i] = static_cast<std::uint8_t>(low + pick);
          }
        }
      }
    }
  }
}

}  // namespace dunmarrow::worldgen
