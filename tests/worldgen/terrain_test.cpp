// Worlds from elevation models: small synthetic models written here through GDAL (a
// cone, a ridge, a plateau with a lake, coasts at the edges, holes without data, absurd
// cells; in UTM metres and in longitude and latitude; as GeoTIFF and as an SRTM .hgt
// tile) come out with the start facing their high ground, their heights and water where
// the model has them, holes filled, edges that meet, the area asked for (and a note for
// what is cut, padded or stretched), and pictures the replay tool flies. Every refusal is
// one line with its status, leaves nothing behind, and reads nothing but the model: no
// VRT, no virtual file system, no other file, no connection, no wait on a FIFO.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "elevation_model.h"
#include "fixtures/files.h"
#include "height_field.h"
#include "picture_checks.h"
#include "terrain_field.h"
#include "world.h"

namespace dunmarrow::worldgen_test {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using worldgen::Area;
using worldgen::TerrainOptions;

constexpr double kNoData = -32768.0;
constexpr int kUtm32North = 32632;
constexpr int kLonLat = 4326;

// A model: its size, georeferencing (origin at the top left, cell width and height; an
// EPSG code, or 0 for none) and heights (metres at column c, row r from the top).
struct Model {
  int width, height;
  std::array<double, 6> transform;
  int epsg;
  std::function<double(int c, int r)> metres;
  GDALDataType type = GDT_Float32;
  std::vector<std::array<std::string, 3>> metadata = {};  // name, value, domain
};

// Writes `model` as a GeoTIFF, or through GDAL's copy into any other format (.hgt).
void WriteModel(const fs::path& path, const Model& model, const char* format = "GTiff") {
  GDALAllRegister();
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDatasetH ds = GDALCreate(mem, "", model.width, model.height, 1, model.type, nullptr);
  ASSERT_NE(ds, nullptr);
  double transform[6];
  std::copy(model.transform.begin(), model.transform.end(), transform);
  GDALSetGeoTransform(ds, transform);
  if (model.epsg != 0) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(srs, model.epsg);
    GDALSetSpatialRef(ds, srs);
    OSRDestroySpatialReference(srs);
  }
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  GDALSetRasterNoDataValue(band, kNoData);
  std::vector<double> row(static_cast<std::size_t>(model.width));
  for (int r = 0; r < model.height; ++r) {
    for (int c = 0; c < model.width; ++c) row[static_cast<std::size_t>(c)] = model.metres(c, r);
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, r, model.width, 1, row.data(), model.width, 1, GDT_Float64, 0, 0),
              CE_None);
  }
  GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(format), path.c_str(), ds, FALSE, nullptr, nullptr, nullptr);
  ASSERT_NE(out, nullptr) << CPLGetLastErrorMsg();
  for (const auto& [name, value, domain] : model.metadata)
    GDALSetMetadataItem(out, name.c_str(), value.c_str(), domain.c_str());
  GDALClose(out);
  GDALClose(ds);
}

void WriteText(const fs::path& path, const std::string& text) { testing::WriteBytes(path, {text.begin(), text.end()}); }

// The map a model makes, as the program makes it.
struct Made {
  int opened = 0;     // the opener's status
  std::string fault;  // the opener's fault
  worldgen::TerrainWorld terrain;
};

Made Make(const fs::path& path, std::int32_t side, const TerrainOptions& options) {
  Made made;
  worldgen::OpenedModel model = worldgen::OpenElevationModel(path.string());
  made.opened = model.status;
  made.fault = model.fault;
  if (model.status == 0) made.terrain = worldgen::BuildTerrainWorld(model, side, options);
  return made;
}

// The cell the start faces: StartAhead cells ahead of the start, along -x.
std::pair<double, double> Faced(std::int32_t side) {
  return {std::floor(worldgen::StartX(side) + 0.5f) - worldgen::StartAhead(side),
          std::floor(worldgen::StartY(side) + 0.5f)};
}

// The height of the map cell where point (x, y) of the model's coordinates lies.
std::uint8_t HeightAt(const worldgen::TerrainWorld& world, double x, double y) {
  const auto [mx, my] = world.placement.MapCell(x, y);
  return world.field.height[world.field.Index(static_cast<std::int32_t>(std::lround(mx)),
                                              static_cast<std::int32_t>(std::lround(my)))];
}

// Distance on the wrapped map between two cells.
double WrappedDistance(std::pair<double, double> a, std::pair<double, double> b, std::int32_t side) {
  auto d = [&](double u, double v) {
    const double e = std::fabs(u - v);
    return std::min(e, side - e);
  };
  return std::hypot(d(a.first, b.first), d(a.second, b.second));
}

// The middle of the highest land: the centroid of the cells at the top height.
std::pair<double, double> Summit(const worldgen::HeightField& field) {
  const std::uint8_t top = *std::max_element(field.height.begin(), field.height.end());
  double sx = 0.0, sy = 0.0, n = 0.0;
  for (std::size_t i = 0; i < field.height.size(); ++i) {
    if (field.height[i] != top) continue;
    sx += static_cast<double>(i % field.side);
    sy += static_cast<double>(i / field.side);
    n += 1.0;
  }
  return {sx / n, sy / n};
}

double Cone(double c, double r, double cc, double cr, double radius, double top) {
  return std::max(20.0, top * (1.0 - std::hypot(c - cc, r - cr) / radius));
}

// A cone of 1500 m on a plain of 20 m, in UTM metres (30 m cells), 320 x 240 cells: only
// the middle 240 x 240 are read.
Model UtmCone() {
  return {320, 240, {500000.0, 30.0, 0.0, 5100000.0, 0.0, -30.0}, kUtm32North, [](int c, int r) {
            return Cone(c, r, 160.0, 120.0, 90.0, 1500.0);
          }};
}

// The start faces the cone: the cell 90 ahead is on its upper half; --start at its top
// puts the top there, the top step.
TEST(TerrainModel, TheStartFacesTheConeAndTheCutIsSaid) {
  TemporaryFolder temp("terrain-cone");
  WriteModel(temp.path() / "cone.tif", UtmCone());
  const Made made = Make(temp.path() / "cone.tif", 256, {});
  ASSERT_EQ(made.opened, 0) << made.fault;
  ASSERT_EQ(made.terrain.status, 0) << made.terrain.fault;
  const worldgen::HeightField& field = made.terrain.field;
  auto faced = [](const worldgen::HeightField& f) {
    return f.height[f.Index(static_cast<std::int32_t>(Faced(f.side).first),
                            static_cast<std::int32_t>(Faced(f.side).second))];
  };
  EXPECT_GE(faced(field), 128) << made.terrain.start;
  EXPECT_NE(made.terrain.start.find(" facing "), std::string::npos) << made.terrain.start;
  TerrainOptions top;
  top.start = std::array<double, 2>{500000.0 + 30.0 * 160.0, 5100000.0 - 30.0 * 120.0};
  const Made atTop = Make(temp.path() / "cone.tif", 256, top);
  ASSERT_EQ(atTop.terrain.status, 0) << atTop.terrain.fault;
  EXPECT_LT(WrappedDistance(Summit(atTop.terrain.field), Faced(256), 256), 1.5);
  EXPECT_EQ(faced(atTop.terrain.field), 255) << "the highest land is the top step";
  EXPECT_NE(atTop.terrain.start.find("facing the point asked for at 5048"), std::string::npos) << atTop.terrain.start;
  // 320 x 240 cells of 30 m: the middle 240 x 240 are read onto 272, and a note says so.
  ASSERT_EQ(made.terrain.notes.size(), 1u);
  EXPECT_NE(
      made.terrain.notes[0].find("the world takes its middle 7.2 km square, 25 % of its east-west extent left out"),
      std::string::npos)
      << made.terrain.notes[0];
  // The default step fits the cone's 1480 m (less its highest thousandth) into 245 steps,
  // about 6 m: coarser than true to life (28 m / 18), which 245 steps could not hold.
  EXPECT_NEAR(made.terrain.metresPerStep, 1430.0 / 245.0, 0.25);
  EXPECT_EQ(field.WaterShare(), 0.0) << "the plain is land just above the shore: the sea level is 0 m";
}

// The default step: the land's relief fills the 245 steps, but a gentle place keeps
// steps of at least 1500 m / 245 or true to life (a cell's width / 18), whichever is
// finer, so a plain is never made alpine.
TEST(TerrainModel, TheDefaultStepShowsMountainsAndKeepsAPlainAPlain) {
  struct Case {
    const char* what;
    double top, cell, step;
  } cases[] = {
      {"an alpine range over cells of 150 m", 3000.0, 150.0, 3000.0 / 245.0},
      {"coastal mountains over cells of 1.7 km", 2205.0, 1700.0, 2205.0 / 245.0},
      {"a volcano of 195 m over cells of 4.5 m", 195.0, 4.5, 195.0 / 245.0},
      {"a plain of 40 m over cells of 26.5 m: true to life", 40.0, 26.5, 26.5 / 18.0},
      {"a plain of 40 m over cells of 1 km: 1500 m / 245", 40.0, 1000.0, 1500.0 / 245.0},
      {"hills of 300 m over cells of 100 m: true to life", 300.0, 100.0, 100.0 / 18.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(worldgen::TerrainStep(c.top, c.cell), c.step, 1e-9) << c.what;

  TemporaryFolder temp("terrain-plain");
  Model model = UtmCone();
  model.metres = [](int c, int r) { return Cone(c, r, 160.0, 120.0, 90.0, 40.0); };
  WriteModel(temp.path() / "plain.tif", model);
  const Made made = Make(temp.path() / "plain.tif", 256, {});
  ASSERT_EQ(made.terrain.status, 0) << made.terrain.fault;
  EXPECT_LE(*std::max_element(made.terrain.field.height.begin(), made.terrain.field.height.end()), 10 + 28)
      << "40 m of hill at 26.5 / 18 m a step";
  TerrainOptions steep;
  steep.metresPerStep = 0.05;
  const Made forced = Make(temp.path() / "plain.tif", 256, steep);
  ASSERT_EQ(forced.terrain.status, 0) << forced.terrain.fault;
  EXPECT_EQ(forced.terrain.metresPerStep, 0.05);
  EXPECT_EQ(*std::max_element(forced.terrain.field.height.begin(), forced.terrain.field.height.end()), 255)
      << "--vertical-scale is taken as given, the top clipped";
}

// A ridge running north to south a quarter of the way across, in longitude and
// latitude at 60 degrees north: 0.2 by 0.1 degrees in 0.001-degree cells is a square on
// the ground, so all of it is read, without a note, and the ridge stays straight.
TEST(TerrainModel, ALonLatModelIsSquaredOnTheGround) {
  TemporaryFolder temp("terrain-ridge");
  const Model ridge{200, 100, {10.0, 0.001, 0.0, 60.05, 0.0, -0.001}, kLonLat, [](int c, int) {
                      return std::max(5.0, 900.0 - 60.0 * std::fabs(c + 0.5 - 50.0));
                    }};
  WriteModel(temp.path() / "ridge.tif", ridge);
  const Made made = Make(temp.path() / "ridge.tif", 128, {});
  ASSERT_EQ(made.opened, 0) << made.fault;
  ASSERT_EQ(made.terrain.status, 0) << made.terrain.fault;
  EXPECT_TRUE(made.terrain.notes.empty()) << made.terrain.notes[0];
  const worldgen::HeightField& field = made.terrain.field;
  const double expected = made.terrain.placement.MapCell(10.05, 60.0).first;
  for (std::int32_t y = 0; y < field.side; y += 9) {
    std::int32_t best = 0;
    for (std::int32_t x = 0; x < field.side; ++x)
      best = field.height[field.Index(x, y)] > field.height[field.Index(best, y)] ? x : best;
    EXPECT_NEAR(best, expected, 1.0) << "row " << y;
  }
}

// A plateau of 600 m with a lake whose floor lies at 300 m, on lowland of 100 m: with the
// sea level at 350 m the lake and the lowland are water, the plateau land; --start turns
// the flight toward the lake.
TEST(TerrainModel, TheLakeOnAPlateauIsWaterAtItsSeaLevel) {
  TemporaryFolder temp("terrain-lake");
  const Model plateau{200, 200, {300000.0, 50.0, 0.0, 4000000.0, 0.0, -50.0}, kUtm32North, [](int c, int r) {
                        const double d = std::hypot(c - 100.0, r - 100.0);
                        const double lake = std::hypot(c - 120.0, r - 90.0);
                        return lake < 20.0 ? 300.0 : (d < 70.0 ? 600.0 + 10.0 * std::sin(c * 0.3) : 100.0);
                      }};
  WriteModel(temp.path() / "plateau.tif", plateau);
  TerrainOptions options;
  options.seaLevel = 350.0;
  const double lakeX = 300000.0 + 120.5 * 50.0, lakeY = 4000000.0 - 90.5 * 50.0;
  options.start = std::array<double, 2>{lakeX, lakeY};
  const Made made = Make(temp.path() / "plateau.tif", 256, options);
  ASSERT_EQ(made.terrain.status, 0) << made.terrain.fault;
  const worldgen::TerrainWorld& world = made.terrain;
  EXPECT_LT(WrappedDistance(world.placement.MapCell(lakeX, lakeY), Faced(256), 256), 1.0);
  EXPECT_NE(world.start.find("facing the point asked for at"), std::string::npos) << world.start;
  EXPECT_EQ(HeightAt(world, lakeX, lakeY), 0) << "the lake";
  // 250 m above the sea over cells of 39 m: true to life, 2.2 m a step.
  EXPECT_GT(HeightAt(world, 300000.0 + 80.5 * 50.0, 4000000.0 - 110.5 * 50.0), 100) << "the plateau";
  EXPECT_EQ(HeightAt(world, 300000.0 + 10.5 * 50.0, 4000000.0 - 190.5 * 50.0), 0) << "the lowland below the sea level";
  // The shore of land starts at the shore height: nothing between water and land.
  for (std::uint8_t h : world.field.height) {
    if (h != 0) {
      ASSERT_GE(h, worldgen::kShoreHeight);
    }
  }
}

// Coasts along two edges of the area (sea to the south and the west, land rising to the
// north-east) stay where the model has them, at the edges too: every model cell of sea
// more than a cell from the shore is water, every one of land is land, the water share is
// the model's within a percentage point, and the heights still run on across the wrap.
TEST(TerrainModel, CoastsAtTheEdgesStayWhereTheModelHasThem) {
  TemporaryFolder temp("terrain-coast");
  const auto metres = [](int c, int r) {
    const double shore = std::min(c - 12.0, 188.0 - r) + 2.0 * std::sin(c * 0.2) + 2.0 * std::cos(r * 0.17);
    return shore < 0.0 ? -30.0 + shore : 15.0 * shore + 40.0 * std::sin(c * 0.05) * std::sin(r * 0.07);
  };
  const Model coast{200, 200, {400000.0, 50.0, 0.0, 5000000.0, 0.0, -50.0}, kUtm32North, metres};
  WriteModel(temp.path() / "coast.tif", coast);
  const Made made = Make(temp.path() / "coast.tif", 128, {});
  ASSERT_EQ(made.terrain.status, 0) << made.terrain.fault;
  const worldgen::TerrainWorld& world = made.terrain;
  std::size_t wet = 0;
  for (int r = 0; r < 200; ++r) {
    for (int c = 0; c < 200; ++c) {
      wet += metres(c, r) <= 0.0;
      const double shore = std::min(c - 12.0, 188.0 - r);
      if (std::fabs(shore) < 4.0) continue;  // the shore itself may move by a world cell
      const std::uint8_t h = HeightAt(world, 400000.0 + (c + 0.5) * 50.0, 5000000.0 - (r + 0.5) * 50.0);
      ASSERT_EQ(h == 0, metres(c, r) <= 0.0) << "model cell " << c << ", " << r << ": height " << int{h};
    }
  }
  EXPECT_NEAR(world.field.WaterShare(), static_cast<double>(wet) / (200.0 * 200.0), 0.01);
  EXPECT_NEAR(world.modelWaterShare, static_cast<double>(wet) / (200.0 * 200.0), 0.01);
}

// Holes without data in an SRTM tile (N46E007.hgt, 1201 x 1201 cells of 3 seconds, read
// by the program's own .hgt reader): one in the hills is filled from its surroundings
// (land, between their heights: no walled pool), one on the shore of a lake is water.
TEST(TerrainModel, HolesInTheHillsAreFilledAndHolesAtTheShoreAreWater) {
  TemporaryFolder temp("terrain-hgt");
  const double cell = 1.0 / 1200.0;
  const auto hills = [](int c, int r) { return 800.0 + 400.0 * std::sin(c * 0.02) * std::cos(r * 0.017); };
  const Model tile{1201,
                   1201,
                   {7.0 - cell / 2, cell, 0.0, 47.0 + cell / 2, 0.0, -cell},
                   kLonLat,
                   [&](int c, int r) {
                     if (std::abs(c - 600) < 60 && std::abs(r - 600) < 60) return kNoData;  // in the hills
                     if (std::abs(c - 300) < 40 && std::abs(r - 300) < 40) return kNoData;  // on the lake's shore
                     if (std::hypot(c - 240.0, r - 300.0) < 60.0) return 300.0;             // the lake
                     return hills(c, r);
                   },
                   GDT_Int16};
  WriteModel(temp.path() / "N46E007.hgt", tile, "SRTMHGT");
  TerrainOptions options;
  options.seaLevel = 350.0;
  const Made made = Make(temp.path() / "N46E007.hgt", 256, options);
  ASSERT_EQ(made.opened, 0) << made.fault;
  ASSERT_EQ(made.terrain.status, 0) << made.terrain.fault;
  const worldgen::TerrainWorld& world = made.terrain;
  auto at = [&](int c, int r) { return HeightAt(world, 7.0 + c * cell, 47.0 - r * cell); };
  std::uint8_t low = 255, high = 0;
  for (int r = 520; r <= 680; r += 8) {
    for (int c = 520; c <= 680; c += 8) {
      const std::uint8_t h = at(c, r);
      if (std::abs(c - 600) < 50 && std::abs(r - 600) < 50) {
        ASSERT_NE(h, 0) << "the hole in the hills is filled, at " << c << ", " << r;
      } else {
        low = std::min(low, h), high = std::max(high, h);
      }
    }
  }
  for (int r = 560; r <= 640; r += 8) {
    for (int c = 560; c <= 640; c += 8) {
      EXPECT_GE(at(c, r), low - 2);
      EXPECT_LE(at(c, r), high + 2);
    }
  }
  EXPECT_EQ(at(300, 300), 0) << "the hole on the lake's shore is water";
  EXPECT_EQ(at(240, 300), 0) << "the lake";
}

// Cells no place on Earth has (1e308 in every seventh cell of a Float64 model, the rest
// a cone) are taken as no data: the world is the cone's, at the cone's step.
TEST(TerrainModel, AbsurdCellsAreNoData) {
  TemporaryFolder temp("terrain-absurd");
  Model cone = UtmCone();
  cone.type = GDT_Float64;
  WriteModel(temp.path() / "cone.tif", cone);
  Model spiked = cone;
  spiked.metres = [](int c, int r) { return (c + r * 320) % 7 == 0 ? 1e308 : Cone(c, r, 160.0, 120.0, 90.0, 1500.0); };
  WriteModel(temp.path() / "spiked.tif", spiked);
  TerrainOptions options;  // both rolled alike
  options.start = std::array<double, 2>{500000.0 + 30.0 * 160.0, 5100000.0 - 30.0 * 120.0};
  const Made plain = Make(temp.path() / "cone.tif", 128, options);
  const Made made = Make(temp.path() / "spiked.tif", 128, options);
  ASSERT_EQ(made.terrain.status, 0) << made.terrain.fault;
  EXPECT_NEAR(made.terrain.metresPerStep, plain.terrain.metresPerStep, 0.01 * plain.terrain.metresPerStep);
  EXPECT_EQ(made.terrain.field.WaterShare(), 0.0);
  double sum = 0.0;
  for (std::size_t i = 0; i < made.terrain.field.height.size(); ++i) {
    sum += std::abs(made.terrain.field.height[i] - plain.terrain.field.height[i]);
  }
  EXPECT_LT(sum / static_cast<double>(made.terrain.field.height.size()), 0.5)
      << "the spikes' cells are left out of the averages";
}

// --area in the model's metres and --lonlat in degrees choose the part around a second,
// smaller cone: the start faces it. An area that is not square is padded with the
// model's surroundings, and one of few model cells stretched over many world cells is
// said to be.
TEST(TerrainModel, TheAreaAskedForIsTheOneReadAndItsReshapingIsSaid) {
  TemporaryFolder temp("terrain-area");
  Model model = UtmCone();
  model.metres = [](int c, int r) {
    return std::max(Cone(c, r, 160.0, 120.0, 90.0, 1500.0), Cone(c, r, 270.0, 60.0, 30.0, 2500.0));
  };
  WriteModel(temp.path() / "two.tif", model);
  // The small cone's top is at column 270, row 60: x = 500000 + 30 * 270, y = 5100000 - 30 * 60.
  const double x = 500000.0 + 30.0 * 270.0, y = 5100000.0 - 30.0 * 60.0;
  TerrainOptions metres;
  metres.area = Area{Area::Units::kModel, {x - 1200.0, y - 1200.0, x + 1200.0, y + 1200.0}};

  OGRSpatialReferenceH utm = OSRNewSpatialReference(nullptr), wgs = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(utm, kUtm32North);
  OSRImportFromEPSG(wgs, kLonLat);
  OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
  OSRSetAxisMappingStrategy(wgs, OAMS_TRADITIONAL_GIS_ORDER);
  OGRCoordinateTransformationH toLonLat = OCTNewCoordinateTransformation(utm, wgs);
  double lon = x, lat = y, z = 0.0;
  ASSERT_TRUE(OCTTransform(toLonLat, 1, &lon, &lat, &z));
  OCTDestroyCoordinateTransformation(toLonLat);
  OSRDestroySpatialReference(utm);
  OSRDestroySpatialReference(wgs);
  TerrainOptions degrees;
  degrees.area = Area{Area::Units::kLonLat, {lon - 0.012, lat - 0.008, lon + 0.012, lat + 0.008}};

  for (TerrainOptions* options : {&metres, &degrees}) {
    options->start = options == &metres ? std::array<double, 2>{x, y} : std::array<double, 2>{lon, lat};
    const Made made = Make(temp.path() / "two.tif", 128, *options);
    ASSERT_EQ(made.opened, 0) << made.fault;
    ASSERT_EQ(made.terrain.status, 0) << made.terrain.fault;
    EXPECT_LT(WrappedDistance(Summit(made.terrain.field), Faced(128), 128), 2.0) << made.terrain.area;
    EXPECT_LT(WrappedDistance(made.terrain.placement.MapCell(x, y), Faced(128), 128), 1.0) << made.terrain.area;
  }
  // The area is the map: its west edge is the map's column 0 before the roll that faces
  // the start.
  const Made made = Make(temp.path() / "two.tif", 128, metres);
  const double west = made.terrain.placement.MapCell(metres.area->edges[0], y).first - made.terrain.placement.dx + 0.5;
  EXPECT_NEAR(std::remainder(west, 128.0), 0.0, 0.01);

  // 2.4 x 1.2 km around the small cone: padded north and south from the model to 2.4 km.
  TerrainOptions wide;
  wide.area = Area{Area::Units::kModel, {x - 1200.0, y - 600.0, x + 1200.0, y + 600.0}};
  const Made padded = Make(temp.path() / "two.tif", 128, wide);
  ASSERT_EQ(padded.terrain.status, 0) << padded.terrain.fault;
  ASSERT_EQ(padded.terrain.notes.size(), 1u);
  EXPECT_NE(padded.terrain.notes[0].find("the model's own surroundings widen it by 1.2 km north-south"),
            std::string::npos)
      << padded.terrain.notes[0];
  EXPECT_NEAR(
      std::remainder(
          padded.terrain.placement.MapCell(x - 1200.0, y + 1200.0).second - padded.terrain.placement.dy + 0.5, 128.0),
      0.0, 0.01)
      << "padded to the north: the area's north edge is the map's top";
  // 12 x 12 cells onto 1024: said.
  TerrainOptions tiny;
  tiny.area = Area{Area::Units::kModel, {x - 180.0, y - 180.0, x + 180.0, y + 180.0}};
  const Made stretched = Make(temp.path() / "two.tif", 1024, tiny);
  ASSERT_EQ(stretched.terrain.status, 0) << stretched.terrain.fault;
  ASSERT_EQ(stretched.terrain.notes.size(), 1u);
  EXPECT_EQ(stretched.terrain.notes[0],
            "the area holds 12 x 12 model cells, each stretched over 85.3 x 85.3 world "
            "cells: the world shows no more detail than the model has");
}

// The programs, as a user runs them (they lie beside the tests).
struct ProgramRun {
  int status;
  std::string output;  // standard output and error together
};

ProgramRun RunProgram(const std::string& words) {
  ProgramRun run{-1, {}};
  // Within a bound, so that a program that waits (on a FIFO, on a connection) fails the
  // test instead of hanging it.
  FILE* pipe = ::popen(("timeout 60 ./" + words + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A world from a model goes through dunmarrow-worldgen (which hands it to the terrain
// import), wraps without a seam in both pictures, keeps its water exactly 0 through
// JPEG, names the place on its banner, and the replay tool flies it.
TEST(TerrainProgram, MakesAWorldTheReplayToolFlies) {
  TemporaryFolder temp("terrain-world");
  // The cone on a plain of 200 m with a lake of 50 m beside it: the edges are land.
  Model model = UtmCone();
  model.metres = [](int c, int r) {
    return std::hypot(c - 100.0, r - 150.0) < 25.0 ? 50.0 : std::max(200.0, Cone(c, r, 160.0, 120.0, 90.0, 1500.0));
  };
  WriteModel(temp.path() / "cone.tif", model);
  const fs::path world = temp.path() / "world";
  const ProgramRun made = RunProgram("dunmarrow-worldgen --heights '" + (temp.path() / "cone.tif").string() +
                                     "' --size 256 --sea-level 100 --name 'Cône' --out '" + world.string() + "'");
  ASSERT_EQ(made.status, 0) << made.output;
  // A note on the cut (the model is 9.6 x 7.2 km), then the summary.
  const std::size_t summary = made.output.find("\nCône, 256 x 256: wrote 7 pictures to ");
  ASSERT_NE(summary, std::string::npos) << made.output;
  EXPECT_EQ(made.output.rfind(
                (temp.path() / "cone.tif").string() + ": the area is 9.6 km east-west and 7.2 km north-south", 0),
            0u)
      << made.output;
  EXPECT_NE(made.output.find("; starts at ", summary), std::string::npos) << made.output;
  EXPECT_NE(made.output.find(" facing ", summary), std::string::npos) << made.output;

  const DecodedPicture heights = DecodeBytes(testing::ReadBytes(world / "altitude.jpg"));
  const DecodedPicture colours = DecodeBytes(testing::ReadBytes(world / "texture.jpg"));
  ASSERT_EQ(heights.width, 256);
  ASSERT_EQ(colours.width, 256);
  for (const DecodedPicture* p : {&heights, &colours}) {
    ExpectNoSeam(ColumnSteps(*p), "last column to column 0");
    ExpectNoSeam(RowSteps(*p), "top row to bottom row");
  }
  // The lake is water, exactly 0; the rest at least the shore height.
  std::size_t water = 0;
  for (std::int32_t r = 0; r < 256; ++r) {
    for (std::int32_t x = 0; x < 256; ++x) {
      const std::uint8_t h = Channel(heights, x, r, 0);
      water += h == 0;
      if (h != 0) {
        ASSERT_GE(h, worldgen::kShoreHeight - 3) << x << ", " << r;
      }
    }
  }
  const double lake = 3.14159265 * (25.0 * 256.0 / 240.0) * (25.0 * 256.0 / 240.0);
  EXPECT_NEAR(static_cast<double>(water), lake, 0.1 * lake);
  // The title banner differs from the default world's, the skin does not.
  EXPECT_NE(testing::ReadBytes(world / "banner1.jpg"), testing::ReadBytes("banner1.jpg"));
  EXPECT_EQ(testing::ReadBytes(world / "interface.jpg"), testing::ReadBytes("interface.jpg"));

  const ProgramRun flown = RunProgram("dunmarrow-replay --passes 40 --pictures '" + world.string() + "' --out '" +
                                      (temp.path() / "frames").string() + "'");
  EXPECT_EQ(flown.status, 0) << flown.output;
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "frames" / "frame-000040.bmp")) << flown.output;
}

// The formats GDAL reads on Linux: a 16-bit PNG (no georeferencing: columns and rows)
// and an ASCII grid make their worlds, with GDAL's block cache set from the rows read,
// a few MiB, not from the machine's memory (GDAL's own default is a share of it).
TEST(TerrainModelFiles, GdalsFormatsAreReadWithACacheSetByTheWork) {
  TemporaryFolder temp("terrain-gdal");
  Model cone = UtmCone();
  cone.epsg = 0;
  cone.type = GDT_UInt16;
  cone.transform = {0.0, 1.0, 0.0, 240.0, 0.0, -1.0};
  WriteModel(temp.path() / "cone.png", cone, "PNG");
  WriteModel(temp.path() / "cone.asc", UtmCone(), "AAIGrid");
  for (const char* name : {"cone.png", "cone.asc"}) {
    const Made made = Make(temp.path() / name, 64, {});
    ASSERT_EQ(made.opened, 0) << name << ": " << made.fault;
    ASSERT_EQ(made.terrain.status, 0) << name << ": " << made.terrain.fault;
    EXPECT_GE(*std::max_element(made.terrain.field.height.begin(), made.terrain.field.height.end()), 240) << name;
    EXPECT_LE(GDALGetCacheMax64(), 16ll << 20) << name;
  }
}

// A socket listening on the loopback, at a port of its own: a connection tried while it
// listens waits in its backlog, to be found afterwards.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd_, 16) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }
  bool Connected() const {
    const int client = ::accept(fd_, nullptr, nullptr);
    if (client >= 0) ::close(client);
    return client >= 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A VRT whose source is an address, and a GeoTIFF whose overviews are said (in GDAL's
// own metadata) to lie at an address: no connection is tried. The VRT is refused; the
// GeoTIFF makes its world from its own cells.
TEST(TerrainModelFiles, ReachNoAddress) {
  TemporaryFolder temp("terrain-network");
  const Listener listener;
  ASSERT_NE(listener.port(), 0);
  const std::string address = "/vsicurl/http://127.0.0.1:" + std::to_string(listener.port()) + "/dem.tif";
  WriteText(temp.path() / "remote.vrt",
            "<VRTDataset rasterXSize=\"64\" rasterYSize=\"64\"><VRTRasterBand dataType=\"Int16\" band=\"1\">"
            "<SimpleSource><SourceFilename relativeToVRT=\"0\">" +
                address +
                "</SourceFilename><SourceBand>1"
                "</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>");
  Model model = UtmCone();
  model.metadata = {{"OVERVIEW_FILE", address, "OVERVIEWS"}};
  WriteModel(temp.path() / "remote.tif", model);

  const ProgramRun vrt = RunProgram("dunmarrow-terrain --heights '" + (temp.path() / "remote.vrt").string() +
                                    "' --size 64 --out '" + (temp.path() / "a").string() + "'");
  EXPECT_EQ(vrt.status, 1) << vrt.output;
  EXPECT_NE(vrt.output.find("remote.vrt: not an elevation model the import reads"), std::string::npos) << vrt.output;
  const ProgramRun tif = RunProgram("dunmarrow-terrain --heights '" + (temp.path() / "remote.tif").string() +
                                    "' --size 64 --out '" + (temp.path() / "b").string() + "'");
  EXPECT_EQ(tif.status, 0) << tif.output;
  EXPECT_FALSE(listener.Connected()) << "a connection was tried";
}

// A GeoTIFF whose overviews lie in another folder (GDAL's OVERVIEW_FILE metadata naming
// elsewhere/overview.tif, a different landscape, which GDAL would read for a coarser
// world): the world is the one its own cells make, byte for byte the world of the same
// cells without the metadata.
TEST(TerrainModelFiles, ReadNoOverviewFromElsewhere) {
  TemporaryFolder temp("terrain-overview");
  fs::create_directories(temp.path() / "model");
  fs::create_directories(temp.path() / "elsewhere");
  fs::create_directories(temp.path() / "alone");
  Model overview = UtmCone();
  overview.width = 160, overview.height = 120;
  overview.transform = {500000.0, 60.0, 0.0, 5100000.0, 0.0, -60.0};
  overview.metres = [](int c, int r) { return 3000.0 - 20.0 * std::hypot(c - 20.0, r - 20.0); };
  WriteModel(temp.path() / "elsewhere" / "overview.tif", overview);
  Model model = UtmCone();
  WriteModel(temp.path() / "alone" / "cone.tif", model);
  model.metadata = {{"OVERVIEW_FILE", (temp.path() / "elsewhere" / "overview.tif").string(), "OVERVIEWS"}};
  WriteModel(temp.path() / "model" / "cone.tif", model);
  for (const char* folder : {"model", "alone"}) {
    const ProgramRun run = RunProgram("dunmarrow-terrain --heights '" + (temp.path() / folder / "cone.tif").string() +
                                      "' --size 64 --out '" + (temp.path() / folder / "world").string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
  }
  EXPECT_EQ(testing::ReadBytes(temp.path() / "model" / "world" / "altitude.jpg"),
            testing::ReadBytes(temp.path() / "alone" / "world" / "altitude.jpg"));
}

// Each refusal: how the model is made (none: there is no file), the options after the
// model's path, the status, and what the line says.
struct Refusal {
  const char* what;
  std::function<void(const fs::path&)> make;
  std::string options;
  int status;
  std::string words;             // what the line says
  std::string path = "{model}";  // the --heights given; {model} is the model's path
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.what; }

class TerrainRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(TerrainRefusal, IsOneLineAndWritesNothing) {
  TemporaryFolder temp("terrain-refusal");
  const fs::path model = temp.path() / "model.tif";
  if (GetParam().make) GetParam().make(model);
  const fs::path world = temp.path() / "world";
  std::string heights = GetParam().path;
  if (const std::size_t at = heights.find("{model}"); at != std::string::npos) heights.replace(at, 7, model.string());
  const ProgramRun run =
      RunProgram("dunmarrow-terrain --heights '" + heights + "' --out '" + world.string() + "' " + GetParam().options);
  EXPECT_EQ(run.status, GetParam().status) << run.output;
  const std::string first = run.output.substr(0, run.output.find('\n'));
  EXPECT_EQ(first.rfind("dunmarrow-terrain: ", 0), 0u) << run.output;
  EXPECT_NE(first.find(GetParam().words), std::string::npos) << first;
  if (GetParam().status == 1) {
    EXPECT_EQ(run.output, first + "\n") << "one line";
  }
  EXPECT_FALSE(fs::exists(world));
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(temp.path())) ++entries;
  EXPECT_EQ(entries, GetParam().make ? 1u : 0u) << "something was left beside the model";
}

void Flat(const fs::path& path) {
  WriteModel(path, {64, 64, {0.0, 10.0, 0.0, 640.0, 0.0, -10.0}, kUtm32North, [](int, int) { return 250.0; }});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerrainRefusal,
    ::testing::Values(
        Refusal{"a missing file", nullptr, "", 1, "model.tif: file not found"},
        Refusal{"a file that is no model",
                [](const fs::path& p) {
                  testing::WriteBytes(p, {'n', 'o', 't', ' ', 'a', ' ', 'm', 'a', 'p'});
                },
                "", 1,
                "model.tif: not an elevation model the import reads (it reads SRTM .hgt tiles, GeoTIFF, ASCII grids "
                "and 16-bit PNG)"},
        Refusal{"colours, not heights",
                [](const fs::path& p) {
                  GDALAllRegister();
                  const char* options[] = {"PHOTOMETRIC=RGB", nullptr};
                  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), p.c_str(), 16, 16, 3, GDT_Byte,
                                               const_cast<char**>(options));
                  GDALClose(ds);
                },
                "", 1, "model.tif: the model has no elevation band (its first band holds colours)"},
        Refusal{"a flat model", Flat, "", 1, "model.tif: the model is flat: every cell with data is 250 m"},
        Refusal{"no data anywhere",
                [](const fs::path& p) {
                  WriteModel(
                      p, {64, 64, {0.0, 10.0, 0.0, 640.0, 0.0, -10.0}, kUtm32North, [](int, int) { return kNoData; }});
                },
                "", 1, "model.tif: the model has no data in the area"},
        Refusal{"no land above the sea level",
                [](const fs::path& p) {
                  WriteModel(p, {64, 64, {0.0, 10.0, 0.0, 640.0, 0.0, -10.0}, kUtm32North, [](int c, int) {
                                   return 100.0 + 150.0 * c / 63.0;
                                 }});
                },
                "--sea-level 250", 1, "model.tif: no land above the sea level (250 m): the highest cell is 2"},
        Refusal{"an area outside the model", [](const fs::path& p) { WriteModel(p, UtmCone()); }, "--area 0,0,100,100",
                2,
                "model.tif: --area 0,0,100,100 is not within the model, which covers "
                "500000,5092800,509600,5100000 in its own coordinates"},
        Refusal{
            "degrees for a model without coordinates",
            [](const fs::path& p) {
              WriteModel(p, {64, 64, {0.0, 1.0, 0.0, 64.0, 0.0, -1.0}, 0, [](int c, int r) { return 10.0 * c + r; }});
            },
            "--lonlat 7,46,7.1,46.1", 2,
            "--lonlat needs a model with a coordinate system, and this one has none "
            "(give --area in its own coordinates)"},
        Refusal{"a size out of range", Flat, "--size 32", 2, "--size takes a power of two from 64 to 8192, not '32'"},
        Refusal{"a scale of 0", Flat, "--vertical-scale 0", 2,
                "--vertical-scale takes the metres of a height step, from 0.001 to 1000, not '0'"},
        Refusal{"an absurd scale", Flat, "--vertical-scale 1e308", 2,
                "--vertical-scale takes the metres of a height step, from 0.001 to 1000, not '1e308'"},
        Refusal{"an absurd sea level", Flat, "--sea-level -1e308", 2,
                "--sea-level takes a height in metres from -11000 to 9000, not '-1e308'"},
        Refusal{"a start outside the area", [](const fs::path& p) { WriteModel(p, UtmCone()); }, "--start 0,0", 2,
                "model.tif: --start 0,0 is not within the area flown"},
        Refusal{"a start that is not two numbers", Flat, "--start 7", 2, "--start takes two numbers X,Y, not '7'"},
        // Elevation models read only themselves.
        Refusal{"a VRT whose raw band reads another file",
                [](const fs::path& p) {
                  WriteText(p,
                            "<VRTDataset rasterXSize=\"16\" rasterYSize=\"16\"><VRTRasterBand "
                            "dataType=\"Byte\" band=\"1\" subClass=\"VRTRawRasterBand\"><SourceFilename "
                            "relativetoVRT=\"0\">/etc/passwd</SourceFilename><ImageOffset>0</ImageOffset>"
                            "<PixelOffset>1</PixelOffset><LineOffset>16</LineOffset></VRTRasterBand>"
                            "</VRTDataset>");
                },
                "", 1, "model.tif: not an elevation model the import reads"},
        Refusal{"a path into a zip", Flat, "", 1,
                "/x.tif: a path of GDAL's virtual file systems, which the import refuses: name the model's own file",
                "/vsizip/{model}/x.tif"},
        Refusal{"an address", nullptr, "", 1, "a path of GDAL's virtual file systems, which the import refuses",
                "/vsicurl/http://127.0.0.1:9/model.tif"},
        Refusal{"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "", 1,
                "model.tif: not a file (a folder, a FIFO, a device or a socket)"},
        Refusal{"a socket",
                [](const fs::path& p) { testing::MakeSocket(p); },
                "", 1, "model.tif: not a file (a folder, a FIFO, a device or a socket)"},
        Refusal{"a device", nullptr, "", 1, "/dev/zero: not a file (a folder, a FIFO, a device or a socket)",
                "/dev/zero"},
        Refusal{"a device with a model's name", nullptr, "", 1,
                "/dev/null: not a file (a folder, a FIFO, a device or a socket)", "/dev/null"},
        Refusal{"an area turned round", Flat, "--area 10,0,0,10", 2,
                "--area takes four numbers W,S,E,N with W < E and S < N, not '10,0,0,10'"}));

}  // namespace
}  // namespace dunmarrow::worldgen_test
