// What both JPEG decoders share: how a picture file is read, what they refuse and how
// they say it, and what they read of the markers before a library decodes anything.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/pictures/picture_decoder.h"

namespace dunmarrow {

DecodeResult DecodeFault(std::string text) {
  DecodeResult r;
  r.fault = std::move(text);
  return r;
}

PictureLoad RefusedPicture(const DecodeResult& refused) {
  PictureLoad load;
  load.fault = refused.fault;
  load.outsideLimits = refused.outsideLimits;
  load.claimedWidth = refused.claimedWidth;
  load.claimedHeight = refused.claimedHeight;
  return load;
}

namespace {

bool Standalone(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9); }

// SOF0 to SOF15 but for DHT (0xC4), JPG (0xC8) and DAC (0xCC).
bool FrameMarker(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

void NoteDamage(MarkerReading& m, const char* what) {
  if (m.damage.empty()) m.damage = what;
}

bool ArithmeticFrame(std::uint8_t marker) { return FrameMarker(marker) && (marker & 0x08) != 0; }

// The frame's components as its header lists them: identifier and blocks in a unit.
struct FrameComponents {
  int count = 0;
  std::uint8_t id[256] = {};
  std::uint8_t across[256] = {}, down[256] = {};  // sampling factors, at least 1
  int widest = 1, tallest = 1;                    // the largest factors: a unit's size in blocks

  void Read(const std::uint8_t* segment, std::size_t available, int components) {
    for (int c = 0; c < components && 3 * static_cast<std::size_t>(c) + 3 <= available; ++c, ++count) {
      id[c] = segment[3 * c];
      across[c] = static_cast<std::uint8_t>(std::max(1, segment[3 * c + 1] >> 4));
      down[c] = static_cast<std::uint8_t>(std::max(1, segment[3 * c + 1] & 0x0F));
      widest = std::max<int>(widest, across[c]);
      tallest = std::max<int>(tallest, down[c]);
    }
  }
  // Blocks of the component with identifier `which` in one unit of the frame.
  std::uint64_t BlocksInUnit(std::uint8_t which) const {
    for (int c = 0; c < count; ++c) {
      if (id[c] == which) return static_cast<std::uint64_t>(across[c]) * down[c];
    }
    return static_cast<std::uint64_t>(widest) * static_cast<std::uint64_t>(tallest);
  }
};

// The coefficient slots of one scan, whose header (after its length) is `segment`.
std::uint64_t ScanSlots(const std::uint8_t* segment, std::size_t available, const MarkerReading& m,
                        const FrameComponents& frame) {
  if (available < 1) return 0;
  const std::size_t named = segment[0];
  if (available < 1 + 2 * named + 2) return 0;
  const int first = segment[1 + 2 * named];
  const int last = std::min(63, static_cast<int>(segment[2 + 2 * named]));
  if (last < first) return 0;
  const auto units = [](int pixels, int blocks) {
    const std::uint64_t side = 8 * static_cast<std::uint64_t>(blocks);
    return (static_cast<std::uint64_t>(pixels) + side - 1) / side;
  };
  const std::uint64_t frameUnits = units(m.width, frame.widest) * units(m.height, frame.tallest);
  std::uint64_t slots = 0;
  for (std::size_t c = 0; c < named; ++c) slots += frameUnits * frame.BlocksInUnit(segment[1 + 2 * c]);
  return slots * static_cast<std::uint64_t>(last - first + 1);
}

}  // namespace

MarkerReading ReadMarkers(const std::uint8_t* data, std::size_t size) {
  MarkerReading m;
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) {
    NoteDamage(m, "the file does not begin with a start-of-image marker");
    return m;
  }
  std::size_t i = 2;
  bool inScan = false;  // within a scan's entropy-coded data
  FrameComponents frame;
  while (i < size) {
    if (data[i] != 0xFF) {
      // Entropy-coded data runs on to the next marker; anywhere else a byte that begins
      // no marker is out of place, and is skipped as the library skips it.
      if (!inScan) NoteDamage(m, "bytes out of place between two markers");
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < size && data[j] == 0xFF) ++j;  // fill bytes
    if (j >= size) break;
    const std::uint8_t marker = data[j];
    i = j + 1;
    if (marker == 0x00) {  // a stuffed zero: a data byte 0xFF
      if (!inScan) NoteDamage(m, "bytes out of place between two markers");
      continue;
    }
    if (Standalone(marker)) {
      if (marker == 0xD9) {
        m.endMarker = true;
        return m;
      }
      if (marker == 0xD8) NoteDamage(m, "a second start-of-image marker");
      continue;  // TEM and the restart markers carry nothing; a scan's data goes on after them
    }
    // A marker segment: its length counts itself and what follows.
    if (i + 2 > size) {
      if (FrameMarker(marker) && m.frame == MarkerReading::Frame::None) m.frame = MarkerReading::Frame::Cut;
      break;
    }
    const std::size_t length = static_cast<std::size_t>(data[i]) << 8 | data[i + 1];
    if (length < 2) {
      NoteDamage(m, "a marker segment shorter than its own length field");
      return m;
    }
    if (FrameMarker(marker) && m.frame == MarkerReading::Frame::None) {
      if (length < 8 || i + 8 > size) {
        m.frame = MarkerReading::Frame::Cut;
        return m;
      }
      m.frame = MarkerReading::Frame::Found;
      m.precision = data[i + 2];
      m.height = data[i + 3] << 8 | data[i + 4];
      m.width = data[i + 5] << 8 | data[i + 6];
      m.components = data[i + 7];
      m.sequentialHuffman = marker == 0xC0 || marker == 0xC1;
      m.arithmetic = ArithmeticFrame(marker);
      frame.Read(data + i + 8, std::min(length, size - i) - 8, m.components);
    }
    if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE) m.metadataBytes += 2 + std::min(length, size - i);
    if (marker == 0xDA) {
      ++m.scans;
      if (m.frame == MarkerReading::Frame::Found) {
        m.coefficientSlots += ScanSlots(data + i + 2, std::min(length, size - i) - 2, m, frame);
      }
      if (m.frame == MarkerReading::Frame::None) m.frame = MarkerReading::Frame::AfterScan;
    }
    if (marker == 0xE1 && length >= 6 && i + 6 <= size && std::memcmp(data + i + 2, "Exif", 4) == 0) {
      m.exifMarkers.push_back(j);
    }
    inScan = marker == 0xDA;
    i += length;
  }
  return m;  // the file ends before its end marker
}

std::uint64_t DecodeWork(const MarkerReading& markers, std::uint64_t fileBytes) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(markers.width) * static_cast<std::uint64_t>(markers.height);
  const std::uint64_t perPixel = markers.sequentialHuffman ? 12 : 30;
  const std::uint64_t perByte = markers.sequentialHuffman ? 28 : markers.arithmetic ? 400 : 72;
  const std::uint64_t perSlot = markers.arithmetic ? 10 : 0;
  const std::uint64_t coded = fileBytes - std::min(fileBytes, markers.metadataBytes);
  return pixels * (perPixel + static_cast<std::uint64_t>(markers.scans)) + coded * perByte +
         markers.coefficientSlots * perSlot;
}

std::optional<DecodeResult> RefuseBeforeDecoding(const std::uint8_t* data, std::size_t size,
                                                 const PictureLimits& limits, MarkerReading& m) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return DecodeFault("not a JPEG file");
  if (size > kMaxPictureFileBytes) return DecodeFault("file too large for a picture");

  m = ReadMarkers(data, size);
  switch (m.frame) {
    case MarkerReading::Frame::None:
      if (!m.damage.empty()) return DecodeFault("damaged JPEG data: " + m.damage);
      return DecodeFault("picture has no pixels");
    case MarkerReading::Frame::Cut:
      return DecodeFault("damaged JPEG data: the frame header is cut short");
    case MarkerReading::Frame::AfterScan:
      return DecodeFault("damaged JPEG data: the picture data comes before its frame header");
    case MarkerReading::Frame::Found:
      break;
  }
  char text[200];
  const auto width = static_cast<unsigned long long>(m.width);
  const auto height = static_cast<unsigned long long>(m.height);
  if (m.width == 0 || m.height == 0) return DecodeFault("damaged JPEG data: the frame header claims no pixels");
  if (m.width > kMaxPictureSide || m.height > kMaxPictureSide || 3 * width * height > kMaxDecodedBytes) {
    std::snprintf(text, sizeof text,
                  "picture is %llu x %llu, larger than the viewer accepts (16384 on a side, 256 MiB decoded)", width,
                  height);
    return DecodeFault(text);
  }
  if (!limits.Allow(m.width, m.height)) {
    std::snprintf(text, sizeof text, "picture is %llu x %llu, a size its role does not allow", width, height);
    DecodeResult r = DecodeFault(text);
    r.outsideLimits = true;
    r.claimedWidth = m.width;
    r.claimedHeight = m.height;
    return r;
  }
  if (m.precision != 8) {
    return DecodeFault("damaged JPEG data: " + std::to_string(m.precision) + "-bit samples are not supported");
  }
  if (m.components == 4) return DecodeFault("neither a greyscale nor a colour JPEG (CMYK pictures are not supported)");
  if (m.components != 1 && m.components != 3) {
    return DecodeFault("damaged JPEG data: a picture of " + std::to_string(m.components) + " colour components");
  }
  if (!m.damage.empty()) return DecodeFault("damaged JPEG data: " + m.damage);
  if (!m.endMarker) return DecodeFault("damaged JPEG data: the picture data ends before its end marker");
  if (m.scans > kMaxScans) {
    std::snprintf(text, sizeof text, "picture has %d scans, more than the viewer accepts (500)", m.scans);
    return DecodeFault(text);
  }
  if (DecodeWork(m, size) > kMaxDecodeWork) {
    std::snprintf(text, sizeof text,
                  "picture is %llu x %llu in %d %s of %llu bytes, more work to decode than the viewer accepts "
                  "(about a second)",
                  width, height, m.scans, m.scans == 1 ? "scan" : "scans", static_cast<unsigned long long>(size));
    return DecodeFault(text);
  }
  return std::nullopt;
}

}  // namespace dunmarrow
