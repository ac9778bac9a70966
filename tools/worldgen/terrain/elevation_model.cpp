#include "elevation_model.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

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
using SpatialReference = std::unique_ptr<void, SpatialReferenceCloser>;
using Transform = std::unique_ptr<void, TransformCloser>;

std::string Edges(const std::array<double, 4>& e) {
  char text[128];
  std::snprintf(text, sizeof text, "%.10g,%.10g,%.10g,%.10g", e[0], e[1], e[2], e[3]);
  return text;
}

// GDAL's last message, for a fault it explains; empty when it said nothing.
std::string GdalSays() {
  std::string words = CPLGetLastErrorMsg();
  words.erase(std::remove(words.begin(), words.end(), '\n'), words.end());
  return words;
}

ImportedModel Refuse(int status, std::string fault) {
  ImportedModel model;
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

// The model's coordinates of the longitude and latitude box `e`: the box around its
// outline, traced at 64 points an edge. False when GDAL cannot transform them.
bool LonLatToModel(OGRSpatialReferenceH modelSrs, std::array<double, 4>& e) {
  const SpatialReference lonLat(OSRNewSpatialReference(nullptr));
  const SpatialReference model(OSRClone(modelSrs));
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
    for (const auto& [x, y] : {std::pair{lon, e[1]}, std::pair{lon, e[3]}, std::pair{e[0], lat}, std::pair{e[2], lat}}) {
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

// Reads the window (columns c0 to c0 + w, rows r0 to r0 + h, fractional) of `band`
// onto `side` x `side` values of `type`.
bool ReadWindow(GDALRasterBandH band, double c0, double r0, double w, double h, std::int32_t side, GDALDataType type,
                void* out, GDALRIOResampleAlg filter) {
  const int width = GDALGetRasterBandXSize(band), height = GDALGetRasterBandYSize(band);
  const int x0 = std::clamp(static_cast<int>(std::floor(c0)), 0, width - 1);
  const int y0 = std::clamp(static_cast<int>(std::floor(r0)), 0, height - 1);
  const int x1 = std::clamp(static_cast<int>(std::ceil(c0 + w)), x0 + 1, width);
  const int y1 = std::clamp(static_cast<int>(std::ceil(r0 + h)), y0 + 1, height);
  GDALRasterIOExtraArg extra;
  INIT_RASTERIO_EXTRA_ARG(extra);
  extra.eResampleAlg = filter;
  extra.bFloatingPointWindowValidity = TRUE;
  extra.dfXOff = std::max(c0, static_cast<double>(x0));
  extra.dfYOff = std::max(r0, static_cast<double>(y0));
  extra.dfXSize = std::min(c0 + w, static_cast<double>(x1)) - extra.dfXOff;
  extra.dfYSize = std::min(r0 + h, static_cast<double>(y1)) - extra.dfYOff;
  return GDALRasterIOEx(band, GF_Read, x0, y0, x1 - x0, y1 - y0, out, side, side, type, 0, 0, &extra) == CE_None;
}

}  // namespace

ImportedModel ReadElevationModel(const std::string& path, std::int32_t gridSide, const std::optional<Area>& area) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return Refuse(1, "file not found");
  if (std::filesystem::is_directory(path, ec)) return Refuse(1, "a folder, not an elevation model");

  GDALAllRegister();
  CPLPushErrorHandler(CPLQuietErrorHandler);
  struct PopHandler {
    ~PopHandler() { CPLPopErrorHandler(); }
  } pop;
  CPLErrorReset();
  const Dataset dataset(GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr, nullptr, nullptr));
  if (!dataset) {
    const std::string says = GdalSays();
    return Refuse(1, "not an elevation model GDAL can read" + (says.empty() ? "" : " (" + says + ")"));
  }
  GDALDatasetH ds = dataset.get();
  if (GDALGetRasterCount(ds) < 1) return Refuse(1, "the model has no elevation band (it holds no raster band)");
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  if (HoldsColours(band)) return Refuse(1, "the model has no elevation band (its first band holds colours)");
  const int width = GDALGetRasterXSize(ds), height = GDALGetRasterYSize(ds);

  // The model's coordinates: its georeferencing, or columns from the left and rows from
  // the bottom when it has none.
  double gt[6] = {0.0, 1.0, 0.0, static_cast<double>(height), 0.0, -1.0};
  const bool georeferenced = GDALGetGeoTransform(ds, gt) == CE_None;
  if (!georeferenced) {
    gt[0] = 0.0, gt[1] = 1.0, gt[2] = 0.0, gt[3] = static_cast<double>(height), gt[4] = 0.0, gt[5] = -1.0;
  }
  if (gt[2] != 0.0 || gt[4] != 0.0 || gt[1] == 0.0 || gt[5] == 0.0) {
    return Refuse(1, "the model's grid is rotated against its coordinates, which is not supported");
  }
  OGRSpatialReferenceH srs = georeferenced ? GDALGetSpatialRef(ds) : nullptr;
  const bool geographic = srs != nullptr && OSRIsGeographic(srs);

  const std::array<double, 4> extent = {std::min(gt[0], gt[0] + gt[1] * width),
                                        std::min(gt[3], gt[3] + gt[5] * height),
                                        std::max(gt[0], gt[0] + gt[1] * width),
                                        std::max(gt[3], gt[3] + gt[5] * height)};
  std::array<double, 4> want = extent;
  std::string asked = "the whole model";
  if (area) {
    want = area->edges;
    asked = (area->units == Area::Units::kLonLat ? "--lonlat " : "--area ") + Edges(area->edges);
    if (area->units == Area::Units::kLonLat) {
      if (srs == nullptr) {
        return Refuse(2, "--lonlat needs a model with a coordinate system, and this one has none (give --area in "
                         "its own coordinates)");
      }
      if (!LonLatToModel(srs, want)) return Refuse(2, asked + " cannot be placed in the model's coordinates");
    }
    // A hair of tolerance, for edges written with fewer digits than the model's.
    const double slack = 1e-9 * std::max(extent[2] - extent[0], extent[3] - extent[1]);
    if (want[0] < extent[0] - slack || want[1] < extent[1] - slack || want[2] > extent[2] + slack ||
        want[3] > extent[3] + slack) {
      return Refuse(2, asked + " is not within the model, which covers " + Edges(extent) +
                           (georeferenced ? " in its own coordinates" : " in columns and rows from the bottom left"));
    }
  }

  // The window in fractional columns and rows.
  double c0 = (want[0] - gt[0]) / gt[1], c1 = (want[2] - gt[0]) / gt[1];
  double r0 = (want[3] - gt[3]) / gt[5], r1 = (want[1] - gt[3]) / gt[5];
  if (c0 > c1) std::swap(c0, c1);
  if (r0 > r1) std::swap(r0, r1);
  c0 = std::max(c0, 0.0), r0 = std::max(r0, 0.0);
  c1 = std::min(c1, static_cast<double>(width)), r1 = std::min(r1, static_cast<double>(height));

  // A cell's size on the ground, to square the window and to scale the heights.
  double cellX = 0.0, cellY = 0.0;  // metres a column, a row; 0: unknown
  if (geographic) {
    OGRErr error = OGRERR_NONE;
    double radius = OSRGetSemiMajor(srs, &error);
    if (error != OGRERR_NONE || !(radius > 0.0)) radius = 6378137.0;
    const double degree = radius * kPi / 180.0 * (OSRGetAngularUnits(srs, nullptr) / (kPi / 180.0));
    const double middle = 0.5 * (want[1] + want[3]);
    cellX = std::fabs(gt[1]) * degree * std::cos(middle * kPi / 180.0);
    cellY = std::fabs(gt[5]) * degree;
  } else if (georeferenced) {
    const double unit = srs != nullptr ? OSRGetLinearUnits(srs, nullptr) : 1.0;
    cellX = std::fabs(gt[1]) * unit;
    cellY = std::fabs(gt[5]) * unit;
  }
  const double sx = cellX > 0.0 ? cellX : 1.0, sy = cellY > 0.0 ? cellY : 1.0;
  const double across = std::min((c1 - c0) * sx, (r1 - r0) * sy);
  const double w = across / sx, h = across / sy;
  c0 += 0.5 * ((c1 - c0) - w);
  r0 += 0.5 * ((r1 - r0) - h);
  if (!(w > 0.0 && h > 0.0)) return Refuse(2, asked + " holds no cell of the model");

  ImportedModel model;
  model.grid.side = gridSide;
  model.grid.cellMetres = cellX > 0.0 ? across / gridSide : 0.0;
  const std::size_t cells = static_cast<std::size_t>(gridSide) * static_cast<std::size_t>(gridSide);
  model.grid.metres.assign(cells, 0.0f);
  model.grid.known.assign(cells, 255);  // all known, unless the mask says otherwise
  const GDALRIOResampleAlg filter = w > gridSide ? GRIORA_Average : GRIORA_CubicSpline;
  if (!ReadWindow(band, c0, r0, w, h, gridSide, GDT_Float32, model.grid.metres.data(), filter)) {
    return Refuse(1, "the model's heights cannot be read (" + GdalSays() + ")");
  }
  int hasNoData = 0;
  const double noData = GDALGetRasterNoDataValue(band, &hasNoData);
  if ((GDALGetMaskFlags(band) & GMF_ALL_VALID) == 0) {
    if (!ReadWindow(GDALGetMaskBand(band), c0, r0, w, h, gridSide, GDT_Byte, model.grid.known.data(), filter)) {
      return Refuse(1, "the model's no-data mask cannot be read (" + GdalSays() + ")");
    }
  }
  for (std::size_t i = 0; i < cells; ++i) {
    const float m = model.grid.metres[i];
    model.grid.known[i] = model.grid.known[i] >= 128 && std::isfinite(m) &&
                          !(hasNoData && static_cast<double>(m) == static_cast<float>(noData));
  }

  char words[256];
  std::snprintf(words, sizeof words, "%s, %.10g x %.10g %s square from column %.6g, row %.6g", asked.c_str(),
                cellX > 0.0 ? across / 1000.0 : across, cellX > 0.0 ? across / 1000.0 : across,
                cellX > 0.0 ? "km" : "cell", c0, r0);
  model.area = words;
  return model;
}

}  // namespace dunmarrow::worldgen
