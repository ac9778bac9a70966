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

// The markers of a JPEG file one at a time, as ReadMarkers describes them. Bytes that are
// neither a marker nor entropy-coded data are skipped, and noted in `damage` (its first
// note kept). Entropy-coded data is passed over by memchr, to the next 0xFF.
class MarkerWalk {
 public:
  enum class Step { Marker, End, CutSegment, ShortSegment };
  struct Marker {
    std::uint8_t code = 0;   // the byte after 0xFF and its fill bytes
    std::size_t at = 0;      // where that byte lies
    std::size_t length = 0;  // a segment's length field (its body begins at at + 3); 0 when standalone
    bool inScan = false;     // met within a scan's entropy-coded data
  };

  // `data` begins with a start-of-image marker.
  MarkerWalk(const std::uint8_t* data, std::size_t size, std::string& damage)
      : data_(data), size_(size), damage_(damage) {}

  // The next marker: a standalone one, or a segment, which the walk then passes over
  // (after a start-of-scan segment, into its entropy-coded data); End when the bytes end;
  // CutSegment when a segment's length field runs past them, ShortSegment when it is
  // below 2 (`marker` says which marker).
  Step Next(Marker& marker) {
    while (i_ < size_) {
      if (data_[i_] != 0xFF) {
        // Entropy-coded data runs on to the next marker; anywhere else a byte that
        // begins no marker is out of place, and is skipped as the library skips it.
        if (!inScan_) Note("bytes out of place between two markers");
        const void* next = std::memchr(data_ + i_, 0xFF, size_ - i_);
        i_ = next != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - data_) : size_;
        continue;
      }
      std::size_t j = i_ + 1;
      while (j < size_ && data_[j] == 0xFF) ++j;  // fill bytes
      if (j >= size_) break;
      i_ = j + 1;
      if (data_[j] == 0x00) {  // a stuffed zero: a data byte 0xFF
        if (!inScan_) Note("bytes out of place between two markers");
        continue;
      }
      marker = Marker{data_[j], j, 0, inScan_};
      // TEM and the restart markers carry nothing; a scan's data goes on after them.
      if (Standalone(marker.code)) return Step::Marker;
      // A marker segment: its length counts itself and what follows.
      if (i_ + 2 > size_) return Step::CutSegment;
      marker.length = static_cast<std::size_t>(data_[i_]) << 8 | data_[i_ + 1];
      if (marker.length < 2) return Step::ShortSegment;
      inScan_ = marker.code == 0xDA;
      i_ += marker.length;
      return Step::Marker;
    }
    i_ = size_;
    return Step::End;
  }

  void Note(const char* what) {
    if (damage_.empty()) damage_ = what;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::string& damage_;
  std::size_t i_ = 2;
  bool inScan_ = false;  // within a scan's entropy-coded data
};

bool StartsImage(const std::uint8_t* data, std::size_t size) { return size >= 2 && data[0] == 0xFF && data[1] == 0xD8; }

// Whether the segment of `marker` begins with `tag` (its bytes after the length field).
bool Tagged(const std::uint8_t* data, std::size_t size, const MarkerWalk::Marker& marker, const char* tag,
            std::size_t tagBytes) {
  const std::size_t body = marker.at + 3;
  return marker.length >= 2 + tagBytes && body + tagBytes <= size && std::memcmp(data + body, tag, tagBytes) == 0;
}

}  // namespace

MarkerReading ReadMarkers(const std::uint8_t* data, std::size_t size) {
  MarkerReading m;
  if (!StartsImage(data, size)) {
    NoteDamage(m, "the file does not begin with a start-of-image marker");
    return m;
  }
  MarkerWalk walk(data, size, m.damage);
  FrameComponents frame;
  MarkerWalk::Marker marker;
  for (;;) {
    const MarkerWalk::Step step = walk.Next(marker);
    if (step == MarkerWalk::Step::End) return m;  // the file ends before its end marker
    if (step == MarkerWalk::Step::CutSegment) {
      if (FrameMarker(marker.code) && m.frame == MarkerReading::Frame::None) m.frame = MarkerReading::Frame::Cut;
      return m;
    }
    if (step == MarkerWalk::Step::ShortSegment) {
      walk.Note("a marker segment shorter than its own length field");
      return m;
    }
    // Every marker the decoders must read, but the restart markers within a scan's data.
    if (!(marker.inScan && marker.code >= 0xD0 && marker.code <= 0xD7)) ++m.markers;
    if (marker.length == 0) {
      if (marker.code == 0xD9) {
        m.endMarker = true;
        return m;
      }
      if (marker.code == 0xD8) walk.Note("a second start-of-image marker");
      continue;
    }
    const std::size_t i = marker.at + 1;  // the length field
    const std::size_t length = marker.length;
    if (FrameMarker(marker.code) && m.frame == MarkerReading::Frame::None) {
      if (length < 8 || i + 8 > size) {
        m.frame = MarkerReading::Frame::Cut;
        return m;
      }
      m.frame = MarkerReading::Frame::Found;
      m.frameMarker = marker.code;
      m.precision = data[i + 2];
      m.height = data[i + 3] << 8 | data[i + 4];
      m.width = data[i + 5] << 8 | data[i + 6];
      m.components = data[i + 7];
      m.sequentialHuffman = marker.code == 0xC0 || marker.code == 0xC1;
      m.arithmetic = ArithmeticFrame(marker.code);
      frame.Read(data + i + 8, std::min(length, size - i) - 8, m.components);
    }
    if ((marker.code >= 0xE0 && marker.code <= 0xEF) || marker.code == 0xFE) {
      m.metadataBytes += 2 + std::min(length, size - i);
    }
    if (marker.code == 0xDA) {
      ++m.scans;
      if (m.frame == MarkerReading::Frame::Found) {
        m.coefficientSlots += ScanSlots(data + i + 2, std::min(length, size - i) - 2, m, frame);
      }
      if (m.frame == MarkerReading::Frame::None) m.frame = MarkerReading::Frame::AfterScan;
    }
    if (marker.code == 0xE1 && Tagged(data, size, marker, "Exif", 4)) ++m.exifSegments;
    // The colour transform of an Adobe segment (the last one counts, as in libjpeg): its
    // twelfth byte.
    if (marker.code == 0xEE && Tagged(data, size, marker, "Adobe", 5) && length >= 2 + 12 && i + 2 + 12 <= size) {
      m.adobeTransform = data[i + 2 + 11];
    }
  }
}

void ExifAsComments(std::uint8_t* data, std::size_t size) {
  if (!StartsImage(data, size)) return;
  std::string ignored;
  MarkerWalk walk(data, size, ignored);
  MarkerWalk::Marker marker;
  while (walk.Next(marker) == MarkerWalk::Step::Marker && marker.code != 0xD9) {
    if (marker.code == 0xE1 && Tagged(data, size, marker, "Exif", 4)) data[marker.at] = 0xFE;
  }
}

std::optional<std::string> KindNotTaken(const MarkerReading& m) {
  constexpr const char* kNotTaken = " JPEG, a kind of picture the viewer does not take";
  const std::uint8_t coding = m.frameMarker & 0x0F;  // SOF0 to SOF15
  if (coding == 3 || coding == 7 || coding == 11 || coding == 15) return std::string("a lossless") + kNotTaken;
  if (coding == 5 || coding == 6 || coding == 13 || coding == 14) return std::string("a hierarchical") + kNotTaken;
  if (m.precision == 12) return std::string("a 12-bit") + kNotTaken;
  return std::nullopt;
}

std::string FourComponentsFault(const MarkerReading& m) {
  // As libjpeg tells them: CMYK without an Adobe segment or with its transform 0; YCCK
  // with any other transform (2, or one it does not know).
  const bool ycck = m.adobeTransform > 0;
  return std::string("neither a greyscale nor a colour JPEG (") + (ycck ? "YCCK" : "CMYK") +
         " pictures are not supported)";
}

std::uint64_t DecodeWork(const MarkerReading& markers, std::uint64_t fileBytes) {
  const std::uint64_t pixels = static_cast<std::uint64_t>(markers.width) * static_cast<std::uint64_t>(markers.height);
  const std::uint64_t perPixel = markers.sequentialHuffman ? 12 : 30;
  const std::uint64_t perByte = markers.sequentialHuffman ? 28 : markers.arithmetic ? 400 : 72;
  const std::uint64_t perSlot = markers.arithmetic ? 10 : 0;
  const std::uint64_t metadata = std::min(fileBytes, markers.metadataBytes);
  const std::uint64_t coded = fileBytes - metadata;
  return pixels * (perPixel + static_cast<std::uint64_t>(markers.scans)) + coded * perByte +
         markers.coefficientSlots * perSlot + markers.markers * kWorkPerMarker + metadata * kWorkPerMetadataByte;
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
  if (const std::optional<std::string> kind = KindNotTaken(m)) return DecodeFault(*kind);
  if (m.precision != 8) {
    return DecodeFault("damaged JPEG data: " + std::to_string(m.precision) + "-bit samples are not supported");
  }
  if (m.components == 4) return DecodeFault(FourComponentsFault(m));
  if (m.components != 1 && m.components != 3) {
    return DecodeFault("damaged JPEG data: a picture of " + std::to_string(m.components) + " colour components");
  }
  if (!m.damage.empty()) return DecodeFault("damaged JPEG data: " + m.damage);
  if (!m.endMarker) return DecodeFault("damaged JPEG data: the picture data ends before its end marker");
  if (m.scans > kMaxScans) {
    std::snprintf(text, sizeof text, "picture has %d scans, more than the viewer accepts (500)", m.scans);
    return DecodeFault(text);
  }
  const std::uint64_t work = DecodeWork(m, size);
  if (work > kMaxDecodeWork) {
    // Said by what costs the most: the pixels and the data, or the markers.
    const std::uint64_t ofMarkers =
        m.markers * kWorkPerMarker + std::min<std::uint64_t>(size, m.metadataBytes) * kWorkPerMetadataByte;
    if (2 * ofMarkers > work) {
      std::snprintf(text, sizeof text,
                    "picture is %llu x %llu with %llu markers in %llu bytes, more work to decode than the viewer "
                    "accepts (about a second)",
                    width, height, static_cast<unsigned long long>(m.markers), static_cast<unsigned long long>(size));
    } else {
      std::snprintf(text, sizeof text,
                    "picture is %llu x %llu in %d %s of %llu bytes, more work to decode than the viewer accepts "
                    "(about a second)",
                    width, height, m.scans, m.scans == 1 ? "scan" : "scans", static_cast<unsigned long long>(size));
    }
    return DecodeFault(text);
  }
  return std::nullopt;
}

}  // namespace dunmarrow
