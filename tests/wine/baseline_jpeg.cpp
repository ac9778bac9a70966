#include "wine/baseline_jpeg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace dunmarrow::testing {
namespace {

// The standard Huffman tables for luminance (used here for every component): the number
// of codes of each length 1 to 16, then the symbols in the order of their codes.
constexpr std::array<std::uint8_t, 16> kDcCounts{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 12> kDcSymbols{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::array<std::uint8_t, 16> kAcCounts{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
constexpr std::array<std::uint8_t, 162> kAcSymbols{
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

struct Code {
  std::uint16_t bits = 0;
  std::uint8_t length = 0;  // 0: the symbol has no code
};

// Canonical codes: within each length, consecutive numbers in symbol order; one longer,
// the next number doubled.
std::array<Code, 256> CanonicalCodes(std::span<const std::uint8_t, 16> counts, std::span<const std::uint8_t> symbols) {
  std::array<Code, 256> codes{};
  std::uint16_t next = 0;
  std::size_t k = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < counts[static_cast<std::size_t>(length - 1)]; ++i) {
      codes[symbols[k++]] = Code{next++, static_cast<std::uint8_t>(length)};
    }
    next = static_cast<std::uint16_t>(next << 1);
  }
  return codes;
}

// Position in natural (row by row) order of the k-th coefficient in zig-zag order:
// the anti-diagonals in turn, alternately up and to the right, then down and to the left.
std::array<int, 64> ZigZag() {
  std::array<int, 64> order{};
  int k = 0;
  for (int d = 0; d < 15; ++d) {
    for (int i = 0; i <= d; ++i) {
      const int row = d % 2 == 0 ? d - i : i;
      const int column = d - row;
      if (row < 8 && column < 8) order[static_cast<std::size_t>(k++)] = row * 8 + column;
    }
  }
  return order;
}

class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void Put(std::uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte_ = static_cast<std::uint8_t>((byte_ << 1) | ((bits >> i) & 1u));
      if (++filled_ == 8) Flush();
    }
  }
  // Pads the last byte with one bits.
  void Finish() {
    while (filled_ != 0) Put(1, 1);
  }

 private:
  void Flush() {
    out_.push_back(byte_);
    if (byte_ == 0xFF) out_.push_back(0x00);  // a data byte 0xFF is followed by a stuffed 0
    byte_ = 0;
    filled_ = 0;
  }
  std::vector<std::uint8_t>& out_;
  std::uint8_t byte_ = 0;
  int filled_ = 0;
};

void PutWord(std::vector<std::uint8_t>& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

void PutMarker(std::vector<std::uint8_t>& out, std::uint8_t marker, int payloadLength) {
  out.push_back(0xFF);
  out.push_back(marker);
  PutWord(out, payloadLength + 2);
}

// The number of bits of |v| (the "category"), and the bits that follow the code:
// v itself when positive, v - 1 in that many bits when negative.
int Category(int v) {
  int magnitude = v < 0 ? -v : v;
  int bits = 0;
  while (magnitude) {
    ++bits;
    magnitude >>= 1;
  }
  return bits;
}
std::uint32_t ExtraBits(int v, int category) { return static_cast<std::uint32_t>(v < 0 ? v + (1 << category) - 1 : v); }

void PutCoded(BitWriter& bits, const std::array<Code, 256>& codes, std::uint8_t symbol) {
  const Code c = codes[symbol];
  if (c.length == 0) throw std::logic_error("baseline JPEG: no Huffman code for a symbol");
  bits.Put(c.bits, c.length);
}

using Block = std::array<std::array<double, 8>, 8>;

// One block of level-shifted samples: its transform, then its DC difference to the
// previous block of the component and its AC runs, coded.
void PutBlock(BitWriter& bits, const Block& f, int& previousDc) {
  static const std::array<Code, 256> dcCodes = CanonicalCodes(kDcCounts, kDcSymbols);
  static const std::array<Code, 256> acCodes = CanonicalCodes(kAcCounts, kAcSymbols);
  static const std::array<int, 64> zigzag = ZigZag();
  // cos((2x + 1) u pi / 16), and the scale factors C(0) = 1 / sqrt 2, C(u) = 1.
  static const Block cosines = [] {
    Block c{};
    for (int u = 0; u < 8; ++u) {
      for (int x = 0; x < 8; ++x) c[u][x] = std::cos((2 * x + 1) * u * std::numbers::pi / 16);
    }
    return c;
  }();
  auto scale = [](int u) { return u == 0 ? 1 / std::numbers::sqrt2 : 1.0; };
  std::array<int, 64> coefficient{};
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) sum += f[y][x] * cosines[u][x] * cosines[v][y];
      }
      coefficient[v * 8 + u] = static_cast<int>(std::lround(sum * scale(u) * scale(v) / 4));
    }
  }
  // DC: the difference to the previous block of this component.
  const int dc = coefficient[0];
  const int diff = dc - previousDc;
  previousDc = dc;
  const int dcCategory = Category(diff);
  PutCoded(bits, dcCodes, static_cast<std::uint8_t>(dcCategory));
  bits.Put(ExtraBits(diff, dcCategory), dcCategory);
  // AC: runs of zeros and the value that ends each, in zig-zag order.
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int value = coefficient[zigzag[static_cast<std::size_t>(k)]];
    if (value == 0) {
      ++run;
      continue;
    }
    while (run > 15) {
      PutCoded(bits, acCodes, 0xF0);  // sixteen zeros
      run -= 16;
    }
    const int category = Category(value);
    PutCoded(bits, acCodes, static_cast<std::uint8_t>((run << 4) | category));
    bits.Put(ExtraBits(value, category), category);
    run = 0;
  }
  if (run > 0) PutCoded(bits, acCodes, 0x00);  // end of block
}

}  // namespace

std::vector<std::uint8_t> EncodeBaselineJpeg(int width, int height, int components,
                                             std::span<const std::uint8_t> samples,
                                             std::span<const std::uint8_t> sampling) {
  if (width < 1 || height < 1 || width > 65535 || height > 65535) {
    throw std::invalid_argument("baseline JPEG: size out of range");
  }
  if (components != 1 && components != 3 && components != 4) {
    throw std::invalid_argument("baseline JPEG: 1, 3 or 4 components");
  }
  if (samples.size() != static_cast<std::size_t>(width) * height * components) {
    throw std::invalid_argument("baseline JPEG: sample count does not match the size");
  }
  std::array<int, 4> hs{1, 1, 1, 1}, vs{1, 1, 1, 1};
  if (!sampling.empty()) {
    if (components == 1 || sampling.size() != static_cast<std::size_t>(components)) {
      throw std::invalid_argument("baseline JPEG: sampling factors for each of three or four components");
    }
    for (int c = 0; c < components; ++c) {
      hs[c] = sampling[c] >> 4;
      vs[c] = sampling[c] & 0x0F;
      if (hs[c] < 1 || hs[c] > 4 || vs[c] < 1 || vs[c] > 4)
        throw std::invalid_argument("baseline JPEG: sampling factor");
    }
  }
  const int hMax = *std::max_element(hs.begin(), hs.begin() + components);
  const int vMax = *std::max_element(vs.begin(), vs.begin() + components);

  std::vector<std::uint8_t> out{0xFF, 0xD8};  // start of image
  if (components == 1) {
    PutMarker(out, 0xE0, 14);  // JFIF 1.01, no density, no thumbnail
    for (std::uint8_t b : {'J', 'F', 'I', 'F', '\0', '\1', '\1', '\0', '\0', '\1', '\0', '\1', '\0', '\0'}) {
      out.push_back(b);
    }
  } else {
    PutMarker(out, 0xEE, 12);  // Adobe: version 100, no flags, colour transform 0 (none)
    for (std::uint8_t b : {'A', 'd', 'o', 'b', 'e', '\0', '\x64', '\0', '\0', '\0', '\0', '\0'}) out.push_back(b);
  }
  PutMarker(out, 0xDB, 65);  // one quantisation table, id 0, 8-bit entries, all 1
  out.push_back(0x00);
  out.insert(out.end(), 64, 1);

  std::array<std::uint8_t, 4> ids{1, 2, 3, 4};
  if (components == 3) ids = {'R', 'G', 'B', 0};
  PutMarker(out, 0xC0, 6 + 3 * components);  // baseline frame
  out.push_back(8);
  PutWord(out, height);
  PutWord(out, width);
  out.push_back(static_cast<std::uint8_t>(components));
  for (int c = 0; c < components; ++c) {
    out.push_back(ids[static_cast<std::size_t>(c)]);
    out.push_back(static_cast<std::uint8_t>(hs[c] << 4 | vs[c]));
    out.push_back(0x00);  // quantisation table 0
  }

  PutMarker(out, 0xC4, 1 + 16 + 12 + 1 + 16 + 162);  // the two Huffman tables, both id 0
  out.push_back(0x00);
  out.insert(out.end(), kDcCounts.begin(), kDcCounts.end());
  out.insert(out.end(), kDcSymbols.begin(), kDcSymbols.end());
  out.push_back(0x10);
  out.insert(out.end(), kAcCounts.begin(), kAcCounts.end());
  out.insert(out.end(), kAcSymbols.begin(), kAcSymbols.end());

  PutMarker(out, 0xDA, 4 + 2 * components);  // start of scan: all components, one scan
  out.push_back(static_cast<std::uint8_t>(components));
  for (int c = 0; c < components; ++c) {
    out.push_back(ids[static_cast<std::size_t>(c)]);
    out.push_back(0x00);
  }
  out.push_back(0);  // spectral selection 0 to 63
  out.push_back(63);
  out.push_back(0);  // no successive approximation

  BitWriter bits(out);
  std::vector<int> previousDc(static_cast<std::size_t>(components), 0);
  // Minimum coded units of hMax x vMax blocks of the most sampled component, each holding
  // h x v blocks of every component, row by row.
  for (int my = 0; my < height; my += 8 * vMax) {
    for (int mx = 0; mx < width; mx += 8 * hMax) {
      for (int c = 0; c < components; ++c) {
        // The component's own plane: ceil(width x h / hMax) by ceil(height x v / vMax).
        const int planeWidth = (width * hs[c] + hMax - 1) / hMax;
        const int planeHeight = (height * vs[c] + vMax - 1) / vMax;
        for (int v = 0; v < vs[c]; ++v) {
          for (int h = 0; h < hs[c]; ++h) {
            const int bx = mx / hMax * hs[c] + 8 * h;
            const int by = my / vMax * vs[c] + 8 * v;
            // The block, level-shifted; past the plane's edge the last column and row repeat.
            Block f{};
            for (int y = 0; y < 8; ++y) {
              const int sy = std::min(by + y, planeHeight - 1) * (vMax / vs[c]);
              for (int x = 0; x < 8; ++x) {
                const int sx = std::min(bx + x, planeWidth - 1) * (hMax / hs[c]);
                f[y][x] = samples[(static_cast<std::size_t>(sy) * width + sx) * components + c] - 128.0;
              }
            }
            PutBlock(bits, f, previousDc[static_cast<std::size_t>(c)]);
          }
        }
      }
    }
  }
  bits.Finish();
  out.push_back(0xFF);
  out.push_back(0xD9);  // end of image
  return out;
}

}  // namespace dunmarrow::testing
