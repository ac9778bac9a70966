/*
 * Opens an elevation model, either an SRTM .hgt tile or a GeoTIFF, and serves its heights as
 * floats, with NaN where a cell has none. OpenOwnModel looks at the first bytes, then at the name,
 * and hands the open file to OpenTiff or OpenHgt. These check the format and work out where the
 * grid lies, but read no heights. The cells object they return owns the file and fetches rows only
 * when Read is called. Faults travel as text: a refused model carries a status and a fault, and a
 * failed Read returns false with its fault filled in.
 */
#include "model_files.h"

#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/host/host_files.h"

namespace dunmarrow::worldgen {
namespace {

// The largest side of a model read, and of a block (strip or tile) of a GeoTIFF.
constexpr std::uint32_t kMaxModelSide = 1u << 20;
// OpenTiff also gives this to libtiff as the most it may allocate at once, so a damaged header
// cannot ask for more.
constexpr std::uint64_t kMaxBlockBytes = 256u << 20;

// Only the status and the fault are set; the rest of the model keeps its defaults.
OpenedModel Refuse(int status, std::string fault) {
  OpenedModel model;
  model.status = status;
  model.fault = std::move(fault);
  return model;
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char holds for bytes above 127 where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Compares the last four characters without regard to case; a path that is nothing but the ending
// does not count.
bool NamedHgt(const std::string& path) {
  const std::string lower = Lower(path);
  return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".hgt") == 0;
}

}  // namespace

// Returns null on failure, and only then writes `fault`. The case of something that is not a
// regular file is worded here; the other faults get their text from FileFaultText.
std::unique_ptr<FileParts> OpenModelFile(const std::string& path, std::string& fault) {
  FileContents why;
  std::unique_ptr<FileParts> file = FileParts::Open(path, why);
  if (!file) {
    fault = why.fault == FileContents::Fault::NotAFile ? "not a file (a folder, a FIFO, a device or a socket)"
                                                       : FileFaultText(why);
  }
  return file;
}

namespace {

// Needs four readable bytes. II marks little-endian and MM big-endian files, so the version, 42
// for classic TIFF or 43 for BigTIFF, sits in the third byte of the one and the fourth of the
// other.
bool TiffMagic(const std::uint8_t* b) {
  return (b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0) ||
         (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43));
}

// ---- SRTM .hgt --------------------------------------------------------------------------

class HgtCells final : public ModelCells {
 public:
  HgtCells(std::unique_ptr<FileParts> file, std::int32_t side) : file_(std::move(file)), side_(side) {}
  // Reads each row straight from the file, with nothing kept between calls. In a tile of side
  // 1201, row 1 column 0 starts at byte 2 * 1201 = 2402. The columns asked for must lie within the
  // side, since the rows follow one another without a gap.
  bool Read(std::int32_t row, std::int32_t count, std::int32_t column, std::int32_t columns, float* out,
            std::string& fault) override {
    std::vector<std::uint8_t> bytes(2 * static_cast<std::size_t>(columns));
    for (std::int32_t r = 0; r < count; ++r) {
      const std::uint64_t at = 2 * (static_cast<std::uint64_t>(row + r) * static_cast<std::uint64_t>(side_) +
                                    static_cast<std::uint64_t>(column));
      if (!file_->ReadAt(at, bytes.data(), bytes.size())) {
        fault = "the tile's heights cannot be read (it ends early or the system would not read it)";
        return false;
      }
      for (std::int32_t c = 0; c < columns; ++c) {
        // The heights are big-endian, so the bytes are joined by hand, whatever the machine's own
        // order. The cast to 16 bits brings back the sign: FF FE becomes -2. The value -32768
        // marks a void and is handed on as NaN.
        const auto v = static_cast<std::int16_t>((bytes[2 * c] << 8) | bytes[2 * c + 1]);
        out[static_cast<std::size_t>(r) * columns + c] =
            v == -32768 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(v);
      }
    }
    return true;
  }

 private:
  std::unique_ptr<FileParts> file_;
  std::int32_t side_;
};

OpenedModel OpenHgt(const std::string& path, std::unique_ptr<FileParts> file) {
  // N46E007.hgt: the south-west corner of the tile.
  const std::string stem = std::filesystem::path(path).stem().string();
  int lat = 0, lon = 0;
  char ns = 0, ew = 0, rest = 0;
  // The fifth conversion is there to fail: a count of 4 means nothing follows the longitude.
  // N4E0071 has seven characters too, but leaves its last 1 for `rest` and is refused. The digit
  // tests keep out signs and spaces, which %d would accept.
  if (stem.size() != 7 || std::sscanf(stem.c_str(), "%c%2d%c%3d%c", &ns, &lat, &ew, &lon, &rest) != 4 ||
      !std::isdigit(static_cast<unsigned char>(stem[1])) || !std::isdigit(static_cast<unsigned char>(stem[4])) ||
      std::strchr("NnSs", ns) == nullptr || std::strchr("EeWw", ew) == nullptr || lat > 90 || lon > 180) {
    return Refuse(1, "a .hgt tile's name says where it lies (such as N46E007.hgt), and this one's does not");
  }
  if (ns == 'S' || ns == 's') lat = -lat;
  if (ew == 'W' || ew == 'w') lon = -lon;
  const std::uint64_t bytes = file->Size();
  // The square root in floating point is only a first guess; the two loops then settle on the
  // largest side whose square of 16-bit heights fits in the file. 2884802 bytes give 1201. An odd
  // size, or one that is no square, fails the equality test that follows.
  auto side = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(bytes / 2)));
  while (side * side * 2 < bytes) ++side;
  while (side > 0 && side * side * 2 > bytes) --side;
  if (side < 2 || side * side * 2 != bytes || side > kMaxModelSide) {
    return Refuse(1, "not a .hgt tile: " + std::to_string(bytes) +
                         " bytes are not a square of 16-bit heights (1201 x 1201 or 3601 x 3601)");
  }
  OpenedModel model;
  model.format = "SRTM .hgt";
  ModelGeometry& g = model.geometry;
  g.width = g.height = static_cast<std::int32_t>(side);
  // The outermost samples lie on the tile's edges, so 1201 samples span 1200 steps of one degree.
  const double cell = 1.0 / static_cast<double>(side - 1);
  // The transform starts at the corner of the first cell, half a cell outside its sample. For
  // N46E007 with 1201 samples a side that is longitude 7 - 1/2400 and latitude 47 + 1/2400, which
  // puts the first cell's centre at exactly 7, 47. The last term is negative because rows run from
  // north to south.
  g.transform = {lon - cell / 2.0, cell, 0.0, lat + 1.0 + cell / 2.0, 0.0, -cell};
  g.kind = ModelGeometry::Kind::kGeographic;
  g.hasTransform = true;
  model.cells = std::make_unique<HgtCells>(std::move(file), g.width);
  return model;
}

// ---- GeoTIFF ---------------------------------------------------------------------------

// GeoTIFF's tags and keys.
constexpr ttag_t kPixelScaleTag = 33550, kTiepointTag = 33922, kTransformationTag = 34264;
constexpr ttag_t kGeoKeyDirectoryTag = 34735, kGeoDoubleParamsTag = 34736, kGeoAsciiParamsTag = 34737;
constexpr ttag_t kNoDataTag = 42113;  // GDAL's no-data value, as text
constexpr int kModelTypeKey = 1024, kRasterTypeKey = 1025, kAngularUnitsKey = 2054, kSemiMajorKey = 2057;
constexpr int kProjectedTypeKey = 3072, kLinearUnitsKey = 3076, kLinearUnitSizeKey = 3077;

// The extender that was registered before AddGeoTiffTags, or null; set once, in OpenTiff.
TIFFExtendProc previousExtender = nullptr;

// libtiff calls this for a handle while it is being opened. The numeric tags are declared with a
// 32-bit count, so TIFFGetField must be given a std::uint32_t and a pointer for them; the text
// tags hand back the pointer alone.
void AddGeoTiffTags(TIFF* tiff) {
  static const TIFFFieldInfo fields[] = {
      {kPixelScaleTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
       const_cast<char*>("ModelPixelScale")},
      {kTiepointTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
       const_cast<char*>("ModelTiepoint")},
      {kTransformationTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
       const_cast<char*>("ModelTransformation")},
      {kGeoKeyDirectoryTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_SHORT, FIELD_CUSTOM, 1, 1,
       const_cast<char*>("GeoKeyDirectory")},
      {kGeoDoubleParamsTag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
       const_cast<char*>("GeoDoubleParams")},
      {kGeoAsciiParamsTag, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GeoAsciiParams")},
      {kNoDataTag, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALNoData")},
  };
  TIFFMergeFieldInfo(tiff, fields, sizeof fields / sizeof fields[0]);
  if (previousExtender != nullptr) previousExtender(tiff);
}

// The file behind libtiff's reads, and the first error it reported.
struct TiffSource {
  // libtiff's callbacks get a pointer to this struct, so it must stay at one address and outlive
  // the TIFF handle.
  std::unique_ptr<FileParts> file;
  std::uint64_t at = 0;
  std::string error;
};

// Cuts a request down to the bytes left and returns 0 at the end of the file. The position moves
// only after a successful read.
tmsize_t TiffRead(thandle_t h, void* out, tmsize_t n) {
  auto* s = static_cast<TiffSource*>(h);
  if (n <= 0 || s->at >= s->file->Size()) return 0;
  const auto want =
      static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), s->file->Size() - s->at));
  if (!s->file->ReadAt(s->at, out, want)) return -1;
  s->at += want;
  return static_cast<tmsize_t>(want);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  auto* s = static_cast<TiffSource*>(h);
  const std::uint64_t base = whence == SEEK_CUR ? s->at : (whence == SEEK_END ? s->file->Size() : 0);
  // The offset is unsigned, so a backward seek arrives as a huge number and the sum wraps round to
  // the right place. A position past the end is accepted here; TiffRead then returns 0.
  s->at = base + offset;
  return s->at;
}
// Nothing to close: the file belongs to the TiffSource and goes with it.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffSource*>(h)->file->Size(); }
// Returning 0 says that the file cannot be mapped, so libtiff goes through TiffRead.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}
// Later errors often only follow from the first, so that one is kept, cut to 511 characters and
// without line breaks. Returning 1 tells libtiff the message is dealt with, so its global handler
// does not print it as well.
int TiffError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* s = static_cast<TiffSource*>(user);
  if (s->error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    s->error = text;
    s->error.erase(std::remove(s->error.begin(), s->error.end(), '\n'), s->error.end());
  }
  return 1;
}
int TiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

class TiffCells final : public ModelCells {
 public:
  TiffCells(std::unique_ptr<TiffSource> source, std::unique_ptr<TIFF, TiffCloser> tiff)
      : source_(std::move(source)), tiff_(std::move(tiff)) {}

  bool Setup(std::string& fault);
  bool Read(std::int32_t row, std::int32_t count, std::int32_t column, std::int32_t columns, float* out,
            std::string& fault) override;

  // OpenTiff sets these two after Setup and before the first Read. The flag is separate because
  // NaN is itself a possible no-data value.
  double noData = std::numeric_limits<double>::quiet_NaN();
  bool hasNoData = false;

 private:
  float Sample(const std::uint8_t* at) const;
  // Always returns false, so that a caller can set the fault and leave in one statement. libtiff's
  // own message is added when there is one.
  bool Failed(std::string& fault, const char* what) {
    fault = std::string("the model's heights cannot be read (") + what +
            (source_->error.empty() ? "" : ": " + source_->error) + ")";
    return false;
  }

  // The order of these two members matters: they are destroyed in reverse, so the TIFF handle
  // closes while the source its callbacks use is still alive.
  std::unique_ptr<TiffSource> source_;
  std::unique_ptr<TIFF, TiffCloser> tiff_;
  std::uint32_t width_ = 0, height_ = 0;
  std::uint16_t samples_ = 1, bits_ = 16, format_ = SAMPLEFORMAT_INT, planar_ = PLANARCONFIG_CONTIG;
  bool tiled_ = false;
  std::uint32_t tileWidth_ = 0, tileHeight_ = 0, stripRows_ = 0;
  // Holds the last strip, decoded whole, or side by side the tiles of one tile row that the
  // requested columns touch.
  std::vector<std::uint8_t> block_;  // a scanline, or a row of tiles
  // For a file in strips this is the strip's number. It is wider than the 32-bit numbers it is
  // compared with, so that -1 matches none of them.
  std::int64_t blockRow_ = -1;       // the tile row held
  std::uint32_t blockFirstTile_ = 0, blockTiles_ = 0;
};

// Must succeed before Read is called: it fills in the layout that Read and Sample rely on, and
// lets through only the sample types that Sample tells apart.
bool TiffCells::Setup(std::string& fault) {
  TIFF* t = tiff_.get();
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width_);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height_);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples_);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits_);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format_);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar_);
  tiled_ = TIFFIsTiled(t) != 0;
  const bool known = (format_ == SAMPLEFORMAT_UINT || format_ == SAMPLEFORMAT_INT)
                         ? (bits_ == 8 || bits_ == 16 || bits_ == 32)
                     : format_ == SAMPLEFORMAT_IEEEFP ? (bits_ == 32 || bits_ == 64)
                                                      : false;
  if (!known || samples_ < 1) {
    fault = "its cells are not heights the import reads (8 to 32-bit integers, 32 or 64-bit floats; this file has " +
            std::to_string(bits_) + "-bit samples of format " + std::to_string(format_) + ")";
    return false;
  }
  const std::uint64_t sampleBytes = bits_ / 8u;
  // The distance in bytes between neighbouring cells of the first band. With three 16-bit samples
  // a cell it is 6 when they are interleaved, and 2 when each band has a plane of its own.
  const std::uint64_t perCell = planar_ == PLANARCONFIG_SEPARATE ? sampleBytes : sampleBytes * samples_;
  if (tiled_) {
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileWidth_);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &tileHeight_);
    if (tileWidth_ == 0 || tileHeight_ == 0 ||
        static_cast<std::uint64_t>(tileWidth_) * tileHeight_ * perCell > kMaxBlockBytes) {
      fault = "its tiles are larger than the import reads (256 MiB)";
      return false;
    }
  } else {
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &stripRows_);
    // Without the tag libtiff gives the largest 32-bit number, meaning one strip for the whole
    // picture; the clamp turns that into the height. The lower bound keeps Read from dividing by
    // 0. OpenTiff has already made sure that the height is at least 2.
    stripRows_ = std::clamp<std::uint32_t>(stripRows_, 1, height_);
    if (static_cast<std::uint64_t>(TIFFStripSize64(t)) > kMaxBlockBytes) {
      fault = "its strips are larger than the import reads (256 MiB)";
      return false;
    }
  }
  return true;
}

// A sample of type T at `at`, in the machine's byte order (libtiff's).
template <typename T>
double As(const std::uint8_t* at) {
  T x;
  std::memcpy(&x, at, sizeof x);
  return static_cast<double>(x);
}

float TiffCells::Sample(const std::uint8_t* at) const {
  double v = 0.0;
  // Format and width are folded into one number: signed 16-bit is 2 * 100 + 16 = 216. Widths stay
  // below 100, so no two pairs meet. After Setup's check only the 64-bit float is left for the
  // default case.
  switch (format_ * 100 + bits_) {
    case SAMPLEFORMAT_UINT * 100 + 8:
      v = As<std::uint8_t>(at);
      break;
    case SAMPLEFORMAT_INT * 100 + 8:
      v = As<std::int8_t>(at);
      break;
    case SAMPLEFORMAT_UINT * 100 + 16:
      v = As<std::uint16_t>(at);
      break;
    case SAMPLEFORMAT_INT * 100 + 16:
      v = As<std::int16_t>(at);
      break;
    case SAMPLEFORMAT_UINT * 100 + 32:
      v = As<std::uint32_t>(at);
      break;
    case SAMPLEFORMAT_INT * 100 + 32:
      v = As<std::int32_t>(at);
      break;
    case SAMPLEFORMAT_IEEEFP * 100 + 32:
      v = As<float>(at);
      break;
    default:
      v = As<double>(at);
      break;
  }
  // NaN is not equal even to itself, so a no-data value of NaN needs a test of its own.
  const bool noHeight = hasNoData && (v == noData || (std::isnan(noData) && std::isnan(v)));
  // Beyond a float's range (a radar's 1e308) is no height either: NaN, taken as no data.
  if (noHeight || !(std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()))) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  return static_cast<float>(v);
}

bool TiffCells::Read(std::int32_t row, std::int32_t count, std::int32_t column, std::int32_t columns, float* out,
                     std::string& fault) {
  TIFF* t = tiff_.get();
  const std::size_t sampleBytes = bits_ / 8u;
  const std::size_t stride = planar_ == PLANARCONFIG_SEPARATE ? sampleBytes : sampleBytes * samples_;
  for (std::int32_t r = 0; r < count; ++r) {
    const auto y = static_cast<std::uint32_t>(row + r);
    float* line = out + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns);
    if (!tiled_) {
      // The strip holding row y (of the first plane), decoded whole once.
      const std::uint32_t strip = y / stripRows_;
      // The strip is kept between rows and between calls, so reading downward decodes each one
      // once, while jumping back and forth decodes again at every change.
      if (blockRow_ != strip) {
        blockRow_ = strip;
        block_.resize(static_cast<std::size_t>(TIFFStripSize64(t)));
        if (TIFFReadEncodedStrip(t, strip, block_.data(), static_cast<tmsize_t>(block_.size())) < 0) {
          // Forgets the strip, so that a later call does not take a half-filled buffer for a
          // decoded one.
          blockRow_ = -1;
          return Failed(fault, "a strip");
        }
      }
      // With 16 rows a strip, row 35 is in strip 2, three scanlines down.
      const std::uint8_t* from =
          block_.data() + static_cast<std::size_t>(y - strip * stripRows_) * TIFFScanlineSize64(t);
      for (std::int32_t c = 0; c < columns; ++c) line[c] = Sample(from + static_cast<std::size_t>(column + c) * stride);
      continue;
    }
    const std::uint32_t tileRow = y / tileHeight_;
    const std::uint32_t firstTile = static_cast<std::uint32_t>(column) / tileWidth_;
    const std::uint32_t lastTile = static_cast<std::uint32_t>(column + columns - 1) / tileWidth_;
    // The tiles held serve only the same tile row and the same span of tiles. With tiles 256 wide,
    // 400 columns from column 200 touch tiles 0 to 599 / 256 = 2, so three are decoded.
    if (blockRow_ != tileRow || blockFirstTile_ != firstTile || blockTiles_ != lastTile - firstTile + 1) {
      blockRow_ = tileRow, blockFirstTile_ = firstTile, blockTiles_ = lastTile - firstTile + 1;
      const std::size_t tileBytes = static_cast<std::size_t>(TIFFTileSize64(t));
      block_.resize(tileBytes * blockTiles_);
      for (std::uint32_t k = 0; k < blockTiles_; ++k) {
        // The last argument picks sample 0, which is the first plane when the bands are stored
        // apart.
        const ttile_t tile = TIFFComputeTile(t, (firstTile + k) * tileWidth_, tileRow * tileHeight_, 0, 0);
        if (TIFFReadEncodedTile(t, tile, block_.data() + k * tileBytes, static_cast<tmsize_t>(tileBytes)) < 0) {
          return Failed(fault, "a tile");
        }
      }
    }
    // Worked out from the buffer, since most rows find their tiles already decoded.
    const std::size_t tileBytes = block_.size() / blockTiles_;
    const std::uint32_t inTile = y - tileRow * tileHeight_;
    for (std::int32_t c = 0; c < columns; ++c) {
      const auto x = static_cast<std::uint32_t>(column + c);
      // `k` counts tiles from the first one held. With 256 x 256 tiles held from tile 0, cell
      // (520, 300) is in the third tile (k = 2) at column 8, row 44, which is 44 * 256 + 8 = 11272
      // cells into it.
      const std::uint32_t k = x / tileWidth_ - firstTile, inX = x % tileWidth_;
      line[c] = Sample(block_.data() + k * tileBytes + (static_cast<std::size_t>(inTile) * tileWidth_ + inX) * stride);
    }
  }
  return true;
}

// The value of GeoTIFF key `id`: a short, or the first double it points to.
struct GeoKeys {
  std::vector<std::uint16_t> directory;
  std::vector<double> doubles;
  // The directory is a header of four shorts, the last being the number of keys, then four shorts
  // a key: id, where the value is stored, count, and the value or its index. The first entry with
  // the id decides; one that points to text or past the doubles gives nothing.
  std::optional<double> Get(int id) const {
    if (directory.size() < 4) return std::nullopt;
    // The header's count is held to what is really there: 12 shorts have room for (12 - 4) / 4 = 2
    // keys, whatever the header says.
    const std::size_t keys = std::min<std::size_t>(directory[3], (directory.size() - 4) / 4);
    for (std::size_t k = 0; k < keys; ++k) {
      const std::uint16_t* e = &directory[4 + 4 * k];
      if (e[0] != id) continue;
      if (e[1] == 0) return e[3];
      if (e[1] == kGeoDoubleParamsTag && e[3] < doubles.size()) return doubles[e[3]];
      return std::nullopt;
    }
    return std::nullopt;
  }
};

// Copies the values, because the array TIFFGetField points to belongs to libtiff. A missing tag
// gives an empty vector.
std::vector<double> Doubles(TIFF* t, ttag_t tag) {
  std::uint32_t count = 0;
  double* values = nullptr;
  if (TIFFGetField(t, tag, &count, &values) != 1 || values == nullptr) return {};
  return {values, values + count};
}

OpenedModel OpenTiff(const std::string& path, std::unique_ptr<FileParts> file) {
  static std::once_flag tags;
  // Has to happen before the file is opened, or libtiff would not know the GeoTIFF tags by type.
  // It must happen only once: a second call would return AddGeoTiffTags itself as the previous
  // extender, and it would then call itself without end.
  std::call_once(tags, [] { previousExtender = TIFFSetTagExtender(AddGeoTiffTags); });
  auto source = std::make_unique<TiffSource>();
  source->file = std::move(file);
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxBlockBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, source.get());
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, source.get());
  // In the mode, r opens for reading and m turns memory mapping off. `source` is declared before
  // `tiff`, so on every early return the handle is closed first.
  std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpenExt(path.c_str(), "rm", source.get(), TiffRead, TiffWrite,
                                                           TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap, options));
  TIFFOpenOptionsFree(options);
  if (!tiff) return Refuse(1, "not a GeoTIFF the import can read (" + source->error + ")");
  TIFF* t = tiff.get();

  // These starting values matter for the photometric tag: when the file lacks it, TIFFGetField
  // leaves the variable as it is and the model counts as greyscale.
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK, compression = COMPRESSION_NONE;
  TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
      break;
    default:
      return Refuse(1, "the model has no elevation band (its first band holds colours)");
  }
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      break;
    default:
      return Refuse(1, "compressed in a way the import does not read (TIFF compression " + std::to_string(compression) +
                           "; it reads uncompressed, LZW, PackBits and DEFLATE)");
  }
  std::uint32_t width = 0, height = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  // The upper bound also makes the casts to signed 32-bit sides below exact.
  if (width < 2 || height < 2 || width > kMaxModelSide || height > kMaxModelSide) {
    return Refuse(1, "not a model the import reads: " + std::to_string(width) + " x " + std::to_string(height) +
                         " cells (2 to 1048576 a side)");
  }

  OpenedModel model;
  model.format = "GeoTIFF";
  ModelGeometry& g = model.geometry;
  g.width = static_cast<std::int32_t>(width), g.height = static_cast<std::int32_t>(height);
  // Stands in when the file has no georeferencing: cells of size 1, with y falling from the height
  // at the top edge to 0 at the bottom. hasTransform is left unset, which tells this case apart.
  g.transform = {0.0, 1.0, 0.0, static_cast<double>(height), 0.0, -1.0};

  GeoKeys keys;
  {
    std::uint32_t count = 0;
    std::uint16_t* values = nullptr;
    if (TIFFGetField(t, kGeoKeyDirectoryTag, &count, &values) == 1 && values != nullptr) {
      keys.directory.assign(values, values + count);
    }
    keys.doubles = Doubles(t, kGeoDoubleParamsTag);
  }
  const std::vector<double> matrix = Doubles(t, kTransformationTag);
  const std::vector<double> tiepoint = Doubles(t, kTiepointTag);
  const std::vector<double> scale = Doubles(t, kPixelScaleTag);
  // A full matrix comes before tiepoint and scale. It is 4 x 4, row by row: elements 0 and 5 are
  // the cell steps, 3 and 7 the origin, and 1 and 4 the terms that would turn or skew the grid.
  if (matrix.size() >= 16) {
    if (matrix[1] != 0.0 || matrix[4] != 0.0) {
      return Refuse(1, "the model's grid is rotated against its coordinates, which is not supported");
    }
    g.transform = {matrix[3], matrix[0], 0.0, matrix[7], 0.0, matrix[5]};
    g.hasTransform = true;
  } else if (tiepoint.size() >= 6 && scale.size() >= 2) {
    // The first tiepoint says that raster point (i, j) lies at (x, y); this steps back from there
    // to the grid's corner. With point (10, 20) at (500, 900) and cells of 2, the corner is (480,
    // 940). The scale is positive in the file, so the y step is negated to make rows run downward.
    g.transform = {tiepoint[3] - tiepoint[0] * scale[0], scale[0], 0.0,
                   tiepoint[4] + tiepoint[1] * scale[1], 0.0,      -scale[1]};
    g.hasTransform = true;
  }
  if (g.hasTransform) {
    if (!(g.transform[1] != 0.0 && g.transform[5] != 0.0) ||
        !std::all_of(g.transform.begin(), g.transform.end(), [](double v) { return std::isfinite(v); })) {
      return Refuse(1, "the model's georeferencing is not a grid (a cell of size 0 or not a number)");
    }
    // A raster of points: each tiepoint is a cell's centre, not its corner.
    if (keys.Get(kRasterTypeKey).value_or(1) == 2) {
      // With steps of 30 and -30, a first centre at (600, 900) gives a corner at (585, 915).
      g.transform[0] -= g.transform[1] / 2.0;
      g.transform[3] -= g.transform[5] / 2.0;
    }
    // A model type other than 1 or 2, or none, keeps the transform but leaves the kind of
    // coordinates at its default.
    const auto type = keys.Get(kModelTypeKey);
    if (type && *type == 2) {
      const auto angular = keys.Get(kAngularUnitsKey);
      // A missing unit key is taken as degrees; only a different unit that is stated leads to a
      // refusal.
      if (angular && *angular != 9102) {
        return Refuse(1, "the model's longitudes and latitudes are not in degrees, which is not supported");
      }
      g.kind = ModelGeometry::Kind::kGeographic;
      g.semiMajor = keys.Get(kSemiMajorKey).value_or(6378137.0);
      // A radius far from the Earth's is replaced by the default. The test is written as a
      // negation so that NaN is replaced too.
      if (!(g.semiMajor > 1e6 && g.semiMajor < 1e7)) g.semiMajor = 6378137.0;
    } else if (type && *type == 1) {
      g.kind = ModelGeometry::Kind::kProjected;
      const double units = keys.Get(kLinearUnitsKey).value_or(9001);
      if (units == 9001) {
        g.metresPerUnit = 1.0;
      } else if (units == 9002) {
        g.metresPerUnit = 0.3048;
      } else if (units == 9003) {
        // The US survey foot, about 0.6 micrometres longer than the foot of 0.3048 m; over
        // coordinates of millions of feet the difference adds up to metres.
        g.metresPerUnit = 1200.0 / 3937.0;
      } else if (units == 32767 && keys.Get(kLinearUnitSizeKey).value_or(0.0) > 0.0) {
        g.metresPerUnit = *keys.Get(kLinearUnitSizeKey);
      } else {
        return Refuse(1, "the model's projection is in units the import does not know (EPSG unit " +
                             std::to_string(static_cast<long>(units)) + ")");
      }
      const double code = keys.Get(kProjectedTypeKey).value_or(0.0);
      // A missing code, or one from 32767 up, leaves `epsg` at its default.
      if (code > 0.0 && code < 32767.0) g.epsg = static_cast<std::int32_t>(code);
    }
  }

  // From here on the cells own both the source and the handle. `t` stays valid, since only the
  // ownership has moved.
  auto cells = std::make_unique<TiffCells>(std::move(source), std::move(tiff));
  std::string fault;
  if (!cells->Setup(fault)) return Refuse(1, fault);
  char* noData = nullptr;
  if (TIFFGetField(t, kNoDataTag, &noData) == 1 && noData != nullptr) {
    // The tag is free text, often padded, so spaces are dropped before it is read. Text that does
    // not begin with a number leaves the model without a no-data value.
    std::string text = Lower(noData);
    text.erase(
        std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
        text.end());
    if (text == "nan") {
      cells->hasNoData = true;
    } else {
      char* end = nullptr;
      const double v = std::strtod(text.c_str(), &end);
      if (end != text.c_str()) cells->hasNoData = true, cells->noData = v;
    }
  }
  model.cells = std::move(cells);
  return model;
}

}  // namespace

// Returns the reason for refusing, or an empty string when the path may be used. The start of the
// path alone decides, in upper or lower case, so /vsimaps/a.tif is refused as well.
std::string RefusedModelPath(const std::string& path) {
  // GDAL's virtual file systems (/vsizip/, /vsicurl/, /vsistdin/, ...) reach into
  // archives, other files and the network: a model is a file of its own.
  if (Lower(path).rfind("/vsi", 0) == 0 || Lower(path).rfind("\\vsi", 0) == 0) {
    return "a path of GDAL's virtual file systems, which the import refuses: name the model's own file";
  }
  return {};
}

bool IsOwnModel(const std::string& path) {
  // The name is enough here and the file is not opened, so true does not promise that OpenOwnModel
  // will succeed.
  if (NamedHgt(path)) return true;
  std::string fault;
  const std::unique_ptr<FileParts> file = OpenModelFile(path, fault);
  std::uint8_t magic[4] = {};
  // Eight bytes is the length of the smallest TIFF header. A file that cannot be opened or read
  // gives false, and its fault text is dropped.
  return file && file->Size() >= 8 && file->ReadAt(0, magic, 4) && TiffMagic(magic);
}

OpenedModel OpenOwnModel(const std::string& path) {
  // The path is judged before anything is opened.
  if (const std::string why = RefusedModelPath(path); !why.empty()) return Refuse(1, why);
  std::string fault;
  std::unique_ptr<FileParts> file = OpenModelFile(path, fault);
  if (!file) return Refuse(1, fault);
  std::uint8_t magic[4] = {};
  // Content goes before name, so a GeoTIFF named .hgt is still read as a GeoTIFF. A real tile is
  // not mistaken for one: its first height would have to be 18761 (II) or 19789 (MM) metres, far
  // above any mountain.
  if (file->Size() >= 8 && file->ReadAt(0, magic, 4) && TiffMagic(magic)) return OpenTiff(path, std::move(file));
  if (NamedHgt(path)) return OpenHgt(path, std::move(file));
  return Refuse(1, "not an elevation model this program reads (it reads SRTM .hgt tiles and GeoTIFF)");
}

}  // namespace dunmarrow::worldgen
