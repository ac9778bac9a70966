// Worlds from elevation models: small synthetic models written here through GDAL (a
// cone, a ridge, a plateau with a lake, holes without data; in UTM metres and in
// longitude and latitude; as GeoTIFF and as an SRTM .hgt tile) come out with their
// heights where the model has them, water at the sea level and in the holes, edges that
// meet, the area asked for, and pictures the replay tool flies. Every refusal is one
// line with its status, and leaves nothing behind.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "elevation_model.h"
#include "fixtures/files.h"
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
  std::vector<float> row(static_cast<std::size_t>(model.width));
  for (int r = 0; r < model.height; ++r) {
    for (int c = 0; c < model.width; ++c) row[static_cast<std::size_t>(c)] = static_cast<float>(model.metres(c, r));
    ASSERT_EQ(GDALRasterIO(band, GF_Write, 0, r, model.width, 1, row.data(), model.width, 1, GDT_Float32, 0, 0),
              CE_None);
  }
  GDALDatasetH out = GDALCreateCopy(GDALGetDriverByName(format), path.c_str(), ds, FALSE, nullptr, nullptr, nullptr);
  ASSERT_NE(out, nullptr) << CPLGetLastErrorMsg();
  GDALClose(out);
  GDALClose(ds);
}

// The map a model makes, as the program makes it.
struct Made {
  worldgen::ImportedModel model;
  worldgen::TerrainField terrain;
};

Made Make(const fs::path& path, std::int32_t side, const TerrainOptions& options) {
  Made made;
  made.model = worldgen::ReadElevationModel(path.string(), side + worldgen::SeamBand(side), options.area);
  if (made.model.status == 0) made.terrain = worldgen::BuildTerrainField(made.model.grid, side, options);
  return made;
}

// The map cell (x, y from the bottom) where a point of the area lies, given as fractions
// of the area from its west and from its north edge (terrain_field.h).
std::pair<double, double> MapCell(double fromWest, double fromNorth, std::int32_t side) {
  const double grid = side + worldgen::SeamBand(side);
  const double band = worldgen::SeamBand(side) / 2;
  return {fromWest * grid - 0.5 - band, side - 1 - (fromNorth * grid - 0.5 - band)};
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
  return {320, 240, {500000.0, 30.0, 0.0, 5100000.0, 0.0, -30.0}, kUtm32North,
          [](int c, int r) { return Cone(c, r, 160.0, 120.0, 90.0, 1500.0); }};
}

TEST(TerrainModel, AConesTopLandsInTheMiddleAndTheSidesAreCroppedEvenly) {
  TemporaryFolder temp("terrain-cone");
  WriteModel(temp.path() / "cone.tif", UtmCone());
  const Made made = Make(temp.path() / "cone.tif", 256, {});
  ASSERT_EQ(made.model.status, 0) << made.model.fault;
  ASSERT_TRUE(made.terrain.ok) << made.terrain.fault;
  const auto [x, y] = Summit(made.terrain.field);
  const auto [ex, ey] = MapCell(0.5, 0.5, 256);
  EXPECT_NEAR(x, ex, 1.5);
  EXPECT_NEAR(y, ey, 1.5);
  EXPECT_EQ(made.terrain.field.height[made.terrain.field.Index(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))],
            255)
      << "the highest land is the top step";
  // 240 cells of 30 m read onto 272: the cell is 26.5 m; the default step fits 1480 m of
  // cone into 245 steps (6.04 m), above the 26.5 / 54 m of three times true.
  EXPECT_NEAR(made.model.grid.cellMetres, 240.0 * 30.0 / 272.0, 1e-6);
  EXPECT_NEAR(made.terrain.metresPerStep, 1480.0 / 245.0, 0.2);
  // The plain is land just above the shore everywhere: the sea level is 0 m.
  EXPECT_EQ(made.terrain.field.WaterShare(), 0.0);
}

TEST(TerrainModel, APlainIsNotStretchedBeyondThreeTimesTrue) {
  TemporaryFolder temp("terrain-plain");
  Model model = UtmCone();
  model.metres = [](int c, int r) { return Cone(c, r, 160.0, 120.0, 90.0, 40.0); };
  WriteModel(temp.path() / "plain.tif", model);
  const Made made = Make(temp.path() / "plain.tif", 256, {});
  ASSERT_TRUE(made.terrain.ok) << made.terrain.fault;
  EXPECT_NEAR(made.terrain.metresPerStep, made.model.grid.cellMetres / (18.0 * worldgen::kMaxExaggeration), 1e-9);
  TerrainOptions steep;
  steep.metresPerStep = 0.05;
  const Made forced = Make(temp.path() / "plain.tif", 256, steep);
  ASSERT_TRUE(forced.terrain.ok) << forced.terrain.fault;
  EXPECT_EQ(forced.terrain.metresPerStep, 0.05);
  EXPECT_EQ(*std::max_element(forced.terrain.field.height.begin(), forced.terrain.field.height.end()), 255)
      << "--vertical-scale is taken as given, the top clipped";
}

// A ridge running north to south a quarter of the way across, in longitude and
// latitude at 60 degrees north: 0.2 by 0.1 degrees in 0.001-degree cells is a square on
// the ground, so all of it is read and the ridge stays at a quarter.
TEST(TerrainModel, ALonLatModelIsSquaredOnTheGround) {
  TemporaryFolder temp("terrain-ridge");
  const Model ridge{200, 100, {10.0, 0.001, 0.0, 60.05, 0.0, -0.001}, kLonLat,
                    [](int c, int) { return std::max(5.0, 900.0 - 60.0 * std::fabs(c + 0.5 - 50.0)); }};
  WriteModel(temp.path() / "ridge.tif", ridge);
  const Made made = Make(temp.path() / "ridge.tif", 128, {});
  ASSERT_EQ(made.model.status, 0) << made.model.fault;
  ASSERT_TRUE(made.terrain.ok) << made.terrain.fault;
  const worldgen::HeightField& field = made.terrain.field;
  const double expected = MapCell(0.25, 0.0, 128).first;
  for (std::int32_t y = 0; y < field.side; y += 9) {
    std::int32_t best = 0;
    for (std::int32_t x = 0; x < field.side; ++x) best = field.height[field.Index(x, y)] > field.height[field.Index(best, y)] ? x : best;
    EXPECT_NEAR(best, expected, 1.0) << "row " << y;
  }
  // 0.1 degree of latitude is 11.1 km on the ground.
  EXPECT_NEAR(made.model.grid.cellMetres * 136.0, 0.1 * 6378137.0 * 3.14159265358979 / 180.0, 20.0);
}

// A plateau of 600 m with a lake whose floor lies at 300 m, on lowland of 100 m: with the
// sea level at 350 m the lake and the lowland are water, the plateau land.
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
  const Made made = Make(temp.path() / "plateau.tif", 256, options);
  ASSERT_TRUE(made.terrain.ok) << made.terrain.fault;
  const worldgen::HeightField& field = made.terrain.field;
  auto at = [&](double fromWest, double fromNorth) {
    const auto [x, y] = MapCell(fromWest, fromNorth, 256);
    return field.height[field.Index(static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y)))];
  };
  EXPECT_EQ(at(120.5 / 200.0, 90.5 / 200.0), 0) << "the lake";
  EXPECT_GT(at(80.5 / 200.0, 110.5 / 200.0), 200) << "the plateau";
  EXPECT_EQ(at(10.5 / 200.0, 190.5 / 200.0), 0) << "the lowland below the sea level";
  // The shore of land starts at the shore height: nothing between water and land.
  for (std::uint8_t h : field.height) {
    if (h != 0) {
      ASSERT_GE(h, worldgen::kShoreHeight);
    }
  }
}

// An SRTM tile (N46E007.hgt, 1201 x 1201 cells of 3 seconds) with a hole of no data in
// its middle, read through the SRTM driver: the hole is water, the hills around it land.
TEST(TerrainModel, HolesWithoutDataInAnHgtTileAreWater) {
  TemporaryFolder temp("terrain-hgt");
  const double cell = 1.0 / 1200.0;
  const Model tile{1201, 1201, {7.0 - cell / 2, cell, 0.0, 47.0 + cell / 2, 0.0, -cell}, kLonLat,
                   [](int c, int r) {
                     if (std::abs(c - 600) < 60 && std::abs(r - 600) < 60) return kNoData;
                     return 800.0 + 400.0 * std::sin(c * 0.02) * std::cos(r * 0.017);
                   },
                   GDT_Int16};
  WriteModel(temp.path() / "N46E007.hgt", tile, "SRTMHGT");
  const Made made = Make(temp.path() / "N46E007.hgt", 256, {});
  ASSERT_EQ(made.model.status, 0) << made.model.fault;
  ASSERT_TRUE(made.terrain.ok) << made.terrain.fault;
  const worldgen::HeightField& field = made.terrain.field;
  // At 46.5 degrees a column is cos(46.5) as wide on the ground as a row is tall: all
  // 1201 columns are read and the middle 1201 cos(46.5) rows.
  const double rows = 1201.0 * std::cos(46.5 * 3.14159265358979 / 180.0);
  std::size_t water = 0;
  for (std::int32_t y = 0; y < field.side; ++y) {
    for (std::int32_t x = 0; x < field.side; ++x) water += field.IsWater(x, y);
  }
  const double hole = (119.0 / 1201.0 * 272.0) * (119.0 / rows * 272.0);
  EXPECT_NEAR(static_cast<double>(water), hole, 0.12 * hole);
  const auto [mx, my] = MapCell(0.5, 0.5, 256);
  EXPECT_TRUE(field.IsWater(static_cast<std::int32_t>(mx), static_cast<std::int32_t>(my)));
  EXPECT_FALSE(field.IsWater(static_cast<std::int32_t>(mx) + 40, static_cast<std::int32_t>(my)));
}

// --area in the model's metres and --lonlat in degrees choose the part around a second,
// smaller cone: it lands in the middle of the map.
TEST(TerrainModel, TheAreaAskedForIsTheOneRead) {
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

  for (const TerrainOptions* options : {&metres, &degrees}) {
    const Made made = Make(temp.path() / "two.tif", 128, *options);
    ASSERT_EQ(made.model.status, 0) << made.model.fault;
    ASSERT_TRUE(made.terrain.ok) << made.terrain.fault;
    const auto [sx, sy] = Summit(made.terrain.field);
    EXPECT_NEAR(sx, MapCell(0.5, 0.5, 128).first, 2.0) << made.model.area;
    EXPECT_NEAR(sy, MapCell(0.5, 0.5, 128).second, 2.0) << made.model.area;
  }
}

// The programs, as a user runs them (they lie beside the tests).
struct ProgramRun {
  int status;
  std::string output;  // standard output and error together
};

ProgramRun RunProgram(const std::string& words) {
  ProgramRun run{-1, {}};
  FILE* pipe = ::popen(("./" + words + " 2>&1").c_str(), "r");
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
  EXPECT_EQ(made.output.rfind("Cône, 256 x 256: wrote 7 pictures to ", 0), 0u) << made.output;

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
  const double lake = 3.14159265 * (25.0 * 272.0 / 240.0) * (25.0 * 272.0 / 240.0);
  EXPECT_NEAR(static_cast<double>(water), lake, 0.1 * lake);
  // The title banner differs from the default world's, the skin does not.
  EXPECT_NE(testing::ReadBytes(world / "banner1.jpg"), testing::ReadBytes("banner1.jpg"));
  EXPECT_EQ(testing::ReadBytes(world / "interface.jpg"), testing::ReadBytes("interface.jpg"));

  const ProgramRun flown = RunProgram("dunmarrow-replay --passes 40 --pictures '" + world.string() + "' --out '" +
                               (temp.path() / "frames").string() + "'");
  EXPECT_EQ(flown.status, 0) << flown.output;
  EXPECT_TRUE(fs::is_regular_file(temp.path() / "frames" / "frame-000040.bmp")) << flown.output;
}

// Each refusal: how the model is made (none: there is no file), the options after the
// model's path, the status, and what the line says.
struct Refusal {
  const char* what;
  std::function<void(const fs::path&)> make;
  std::string options;
  int status;
  std::string words;  // what the line says
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.what; }

class TerrainRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(TerrainRefusal, IsOneLineAndWritesNothing) {
  TemporaryFolder temp("terrain-refusal");
  const fs::path model = temp.path() / "model.tif";
  if (GetParam().make) GetParam().make(model);
  const fs::path world = temp.path() / "world";
  const ProgramRun run = RunProgram("dunmarrow-terrain --heights '" + model.string() + "' --out '" + world.string() + "' " +
                             GetParam().options);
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
                [](const fs::path& p) { testing::WriteBytes(p, {'n', 'o', 't', ' ', 'a', ' ', 'm', 'a', 'p'}); }, "", 1,
                "model.tif: not an elevation model GDAL can read (" /* GDAL's words */},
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
                  WriteModel(p, {64, 64, {0.0, 10.0, 0.0, 640.0, 0.0, -10.0}, kUtm32North,
                                 [](int, int) { return kNoData; }});
                },
                "", 1, "model.tif: the model has no data in the area"},
        Refusal{"no land above the sea level",
                [](const fs::path& p) {
                  WriteModel(p, {64, 64, {0.0, 10.0, 0.0, 640.0, 0.0, -10.0}, kUtm32North,
                                 [](int c, int) { return 100.0 + 150.0 * c / 63.0; }});
                },
                "--sea-level 250", 1,
                "model.tif: no land above the sea level (250 m): the highest cell is 2"},
        Refusal{"an area outside the model",
                [](const fs::path& p) { WriteModel(p, UtmCone()); }, "--area 0,0,100,100", 2,
                "model.tif: --area 0,0,100,100 is not within the model, which covers "
                "500000,5092800,509600,5100000 in its own coordinates"},
        Refusal{"degrees for a model without coordinates",
                [](const fs::path& p) {
                  WriteModel(p, {64, 64, {0.0, 1.0, 0.0, 64.0, 0.0, -1.0}, 0,
                                 [](int c, int r) { return 10.0 * c + r; }});
                },
                "--lonlat 7,46,7.1,46.1", 2, "--lonlat needs a model with a coordinate system, and this one has none "
                                             "(give --area in its own coordinates)"},
        Refusal{"a size out of range", Flat, "--size 32", 2, "--size takes a power of two from 64 to 8192, not '32'"},
        Refusal{"a scale of 0", Flat, "--vertical-scale 0", 2,
                "--vertical-scale takes the metres of a height step, a number above 0, not '0'"},
        Refusal{"an area turned round", Flat, "--area 10,0,0,10", 2,
                "--area takes four numbers W,S,E,N with W < E and S < N, not '10,0,0,10'"}));

}  // namespace
}  // namespace dunmarrow::worldgen_test
