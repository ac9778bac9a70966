#include "elevation_model.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "model_files.h"

namespace dunmarrow::worldgen {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct DatasetCloser {
  void operator()(void* d) const { GDALClose(d); }
};
struct SpatialReferenceCloser {
  void operator()(void* s) const { OSRDestroySpatialReference(s); }
};
struct TransformCloser {
  void operator()(void* t) const { OCTDestroyCoordinateTransformation(t); }
};
using Dataset = std::unique_ptr<void, DatasetCloser>;
using SpatialReference = std::shared_ptr<void>;
using Transform = std::unique_ptr<void, TransformCloser>;

// GDAL's last message, for a fault it explains; empty when it said nothing.
std::string GdalSays() {
  std::string words = CPLGetLastErrorMsg();
  words.erase(std::remove(words.begin(), words.end(), '\n'), words.end());
  return words;
}

OpenedModel Refuse(int status, std::string fault) {
  OpenedModel model;
  model.status = status;
  model.fault = std::move(fault);
  return model;
}

// Whether the band holds colours rather than heights.
bool HoldsColours(GDALRasterBandH band) {
  switch (GDALGetRasterColorInterpretation(band)) {
    case GCI_PaletteIndex:
    case GCI_RedBand:
    case GCI_GreenBand:
    case GCI_BlueBand:
    case GCI_AlphaBand:
    case GCI_HueBand:
    case GCI_SaturationBand:
    case GCI_LightnessBand:
    case GCI_CyanBand:
    case GCI_MagentaBand:
    case GCI_YellowBand:
    case GCI_BlackBand:
    case GCI_YCbCr_YBand:
    case GCI_YCbCr_CbBand:
    case GCI_YCbCr_CrBand:
      return true;
    default:
      return GDALDataTypeIsComplex(GDALGetRasterDataType(band)) != 0;
  }
}

// Degrees of longitude and latitude to the coordinates of `modelSrs`: the box `e`
// replaced by the box around its outline, traced at 64 points an edge.
bool LonLatToModel(OGRSpatialReferenceH modelSrs, std::array<double, 4>& e) {
  const std::unique_ptr<void, SpatialReferenceCloser> lonLat(OSRNewSpatialReference(nullptr));
  const std::unique_ptr<void, SpatialReferenceCloser> model(OSRClone(modelSrs));
  if (!lonLat || !model || OSRSetWellKnownGeogCS(lonLat.get(), "WGS84") != OGRERR_NONE) return false;
  OSRSetAxisMappingStrategy(lonLat.get(), OAMS_TRADITIONAL_GIS_ORDER);
  OSRSetAxisMappingStrategy(model.get(), OAMS_TRADITIONAL_GIS_ORDER);
  const Transform transform(OCTNewCoordinateTransformation(lonLat.get(), model.get()));
  if (!transform) return false;
  constexpr int kPoints = 64;
  std::vector<double> xs, ys, zs;
  for (int i = 0; i <= kPoints; ++i) {
    const double t = static_cast<double>(i) / kPoints;
    const double lon = e[0] + t * (e[2] - e[0]);
    const double lat = e[1] + t * (e[3] - e[1]);
    for (const auto& [x, y] :
         {std::pair{lon, e[1]}, std::pair{lon, e[3]}, std::pair{e[0], lat}, std::pair{e[2], lat}}) {
      xs.push_back(x);
      ys.push_back(y);
      zs.push_back(0.0);
    }
  }
  if (!OCTTransform(transform.get(), static_cast<int>(xs.size()), xs.data(), ys.data(), zs.data())) return false;
  e = {*std::min_element(xs.begin(), xs.end()), *std::min_element(ys.begin(), ys.end()),
       *std::max_element(xs.begin(), xs.end()), *std::max_element(ys.begin(), ys.end())};
  return std::all_of(e.begin(), e.end(), [](double v) { return std::isfinite(v); });
}

// The transform of `srs` (kept alive with it) as an OpenedModel's lonLatToModel.
std::function<bool(std::array<double, 4>&)> Transformer(OGRSpatialReferenceH srs) {
  SpatialReference kept(OSRClone(srs), [](void* s) { OSRDestroySpatialReference(s); });
  return [kept](std::array<double, 4>& e) { return LonLatToModel(kept.get(), e); };
}

class GdalCells final : public ModelCells {
 public:
  GdalCells(Dataset dataset, GDALRasterBandH band) : dataset_(std::move(dataset)), band_(band) {
    noData_ = GDALGetRasterNoDataValue(band_, &hasNoData_);
  }
  bool Read(std::int32_t row, std::int32_t count, std::int32_t column, std::int32_t columns, float* out,
            std::string& fault) override {
    if (!cacheSet_) {
      // The cache holds the blocks of the rows being read across the part of the model
      // read: set from that work, not from the machine's memory.
      int blockWidth = 0, blockHeight = 0;
      GDALGetBlockSize(band_, &blockWidth, &blockHeight);
      const long long blockColumns =
          blockWidth > 0
              ? (static_cast<long long>(column) + columns + blockWidth - 1) / blockWidth - column / blockWidth
              : 1;
      GDALSetCacheMax64(GdalCacheBytes(
          static_cast<long long>(blockHeight) + count,
          blockColumns * std::max(blockWidth, 1) * GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band_))));
      cacheSet_ = true;
    }
    // At the model's own resolution: GDAL reads the cells themselves, never an overview.
    if (GDALRasterIO(band_, GF_Read, column, row, columns, count, out, columns, count, GDT_Float32, 0, 0) != CE_None) {
      fault = "the model's heights cannot be read (" + GdalSays() + ")";
      return false;
    }
    const auto nd = static_cast<float>(noData_);
    const std::size_t n = static_cast<std::size_t>(count) * static_cast<std::size_t>(columns);
    for (std::size_t i = 0; i < n; ++i) {
      if (hasNoData_ && (out[i] == nd || (std::isnan(noData_) && std::isnan(out[i])))) {
        out[i] = std::numeric_limits<float>::quiet_NaN();
      }
    }
    return true;
  }

 private:
  Dataset dataset_;
  GDALRasterBandH band_;
  int hasNoData_ = 0;
  double noData_ = 0.0;
  bool cacheSet_ = false;
};

// The geometry of a model GDAL opened; false with `fault` when it is not a grid.
bool Geometry(GDALDatasetH ds, ModelGeometry& g, OGRSpatialReferenceH& srs, std::string& fault) {
  g.width = GDALGetRasterXSize(ds), g.height = GDALGetRasterYSize(ds);
  double gt[6] = {0.0, 1.0, 0.0, static_cast<double>(g.height), 0.0, -1.0};
  g.hasTransform = GDALGetGeoTransform(ds, gt) == CE_None;
  if (!g.hasTransform) gt[0] = 0.0, gt[1] = 1.0, gt[2] = 0.0, gt[3] = g.height, gt[4] = 0.0, gt[5] = -1.0;
  if (gt[2] != 0.0 || gt[4] != 0.0 || gt[1] == 0.0 || gt[5] == 0.0) {
    fault = "the model's grid is rotated against its coordinates, which is not supported";
    return false;
  }
  std::copy(gt, gt + 6, g.transform.begin());
  srs = g.hasTransform ? GDALGetSpatialRef(ds) : nullptr;
  if (srs != nullptr && OSRIsGeographic(srs)) {
    g.kind = ModelGeometry::Kind::kGeographic;
    OGRErr error = OGRERR_NONE;
    const double radius = OSRGetSemiMajor(srs, &error);
    if (error == OGRERR_NONE && radius > 1e6 && radius < 1e7) g.semiMajor = radius;
    if (std::fabs(OSRGetAngularUnits(srs, nullptr) - kPi / 180.0) > 1e-12) {
      fault = "the model's longitudes and latitudes are not in degrees, which is not supported";
      return false;
    }
  } else if (srs != nullptr) {
    g.kind = ModelGeometry::Kind::kProjected;
    g.metresPerUnit = OSRGetLinearUnits(srs, nullptr);
  }
  return true;
}

}  // namespace

long long GdalCacheBytes(long long rows, long long rowBytes) {
  const long long floor = 4ll << 20, ceiling = 256ll << 20;
  const long long twice = 2 * std::max(1ll, rows);
  return rowBytes > ceiling / twice ? ceiling : std::clamp(twice * rowBytes, floor, ceiling);
}

void KeepGdalToTheModel() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Process-wide (not a thread's own), before any open: no listing of the model's
    // folder for side files, no .aux.xml read or written, no raw VRT bands, and every
    // network address refused before a connection is tried (an address must end with
    // one of these "extensions", and none does).
    CPLSetConfigOption("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    CPLSetConfigOption("GDAL_VRT_ENABLE_RAWRASTERBAND", "NO");
    CPLSetConfigOption("CPL_VSIL_CURL_ALLOWED_EXTENSIONS", "{no network}");
    CPLSetConfigOption("GDAL_HTTP_TIMEOUT", "1");
    CPLSetConfigOption("GDAL_HTTP_MAX_RETRY", "0");
    CPLSetConfigOption("PROJ_NETWORK", "OFF");
    CPLSetConfigOption("GDAL_NUM_THREADS", "1");
    OSRSetPROJEnableNetwork(FALSE);
    // The cache starts small; each model sets it from its own rows.
    GDALSetCacheMax64(GdalCacheBytes(1, 0));
    GDALAllRegister();
  });
}

OpenedModel OpenElevationModel(const std::string& path) {
  if (const std::string why = RefusedModelPath(path); !why.empty()) return Refuse(1, why);
  if (IsOwnModel(path)) {
    OpenedModel model = OpenOwnModel(path);
    if (model.status == 0 && model.geometry.kind == ModelGeometry::Kind::kProjected && model.geometry.epsg != 0) {
      KeepGdalToTheModel();
      const std::unique_ptr<void, SpatialReferenceCloser> srs(OSRNewSpatialReference(nullptr));
      if (srs && OSRImportFromEPSG(srs.get(), model.geometry.epsg) == OGRERR_NONE) {
        model.lonLatToModel = Transformer(srs.get());
      }
    }
    return model;
  }
  // The file itself, checked without waiting, before GDAL opens it.
  if (std::string fault; !OpenModelFile(path, fault)) return Refuse(1, fault);
  KeepGdalToTheModel();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  struct PopHandler {
    ~PopHandler() { CPLPopErrorHandler(); }
  } pop;
  CPLErrorReset();
  // ASCII grids and PNG: formats whose data lie in the file itself. No sibling files.
  const char* const drivers[] = {"AAIGrid", "PNG", nullptr};
  const char* const noSiblings[] = {nullptr};
  Dataset dataset(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, drivers, nullptr,
                             noSiblings));
  if (!dataset) {
    const std::string says = GdalSays();
    return Refuse(1,
                  "not an elevation model the import reads (it reads SRTM .hgt tiles, GeoTIFF, ASCII grids and "
                  "16-bit PNG)" +
                      (says.empty() ? "" : " (" + says + ")"));
  }
  GDALDatasetH ds = dataset.get();
  if (GDALGetRasterCount(ds) < 1) return Refuse(1, "the model has no elevation band (it holds no raster band)");
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  if (HoldsColours(band)) return Refuse(1, "the model has no elevation band (its first band holds colours)");
  OpenedModel model;
  OGRSpatialReferenceH srs = nullptr;
  if (!Geometry(ds, model.geometry, srs, model.fault)) return Refuse(1, model.fault);
  if (model.geometry.kind == ModelGeometry::Kind::kProjected) model.lonLatToModel = Transformer(srs);
  model.format = GDALGetDriverShortName(GDALGetDatasetDriver(ds));
  model.cells = std::make_unique<GdalCells>(std::move(dataset), band);
  return model;
}

}  // namespace dunmarrow::worldgen
