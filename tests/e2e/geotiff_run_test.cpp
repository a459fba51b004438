// Runs that lay the grid out like a raster (--like) or give it a coordinate system (--crs): the
// GeoTIFF and the side files they write, read back through GDAL, and the errors of the options.
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "geo/gdal_start.h"
#include "geo/georeference.h"
#include "support/scratch_folder.h"
#include "support/velmor_process.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

// Five cases on 2 rows of 3 columns, cell 2 empty.
const std::string dataFolder = std::string(VELMOR_TEST_DATA) + "/gis_grid_not_dividing/";
// The six numbers stand in GDAL's order: x of the grid's upper left corner, cell width, 0, y of
// that corner, 0, cell height. The height is negative because rows run southwards, so row 1 begins
// at 5212000 - 1000 = 5211000.
constexpr GeoTransform utmTransform{500000, 1000, 0, 5212000, 0, -1000};

// Input that gives no WKT becomes an empty string, so callers never dereference an empty optional.
std::string wktOf(const char* userInput) {
  const std::optional<std::string> wkt = coordinateSystemWkt(userInput);
  return wkt ? *wkt : "";
}

// Writes a one-band raster of the given shape, place and coordinate system with GDAL's driver.
bool writeTemplate(const std::string& driverName, const fs::path& path, int columns, int rows,
                   const GeoTransform& transform, const std::string& wkt) {
  // GDALGetDriverByName finds only registered drivers, so the start of GDAL comes before both
  // lookups. A driver the GDAL build lacks ends the helper with false.
  startGdal();
  GDALDriverH memory = GDALGetDriverByName("MEM");
  GDALDriverH driver = GDALGetDriverByName(driverName.c_str());
  if (memory == nullptr || driver == nullptr) return false;
  // The raster is built in memory first, as GDALCreateCopy needs a source dataset; that way one
  // path serves both GTiff and netCDF. No pixel is written: the template counts for its shape,
  // place and coordinate system only.
  GDALDatasetH source = GDALCreate(memory, "", columns, rows, 1, GDT_Byte, nullptr);
  // The copy gives the C call a pointer to non-const doubles and leaves the caller's transform
  // alone.
  GeoTransform copy = transform;
  GDALSetGeoTransform(source, copy.data());
  GDALSetProjection(source, wkt.c_str());
  // FALSE asks for a copy that need not be strict: the driver may adapt what its format cannot
  // hold exactly. The source is closed before the result is tested, so both outcomes release it.
  GDALDatasetH written = GDALCreateCopy(driver, path.c_str(), source, FALSE, nullptr, nullptr, nullptr);
  GDALClose(source);
  if (written == nullptr) return false;
  // Closing flushes the file to disk. The program under test is another process and could
  // otherwise meet an unfinished raster.
  GDALClose(written);
  return true;
}

// What GDAL reads from a written GeoTIFF.
struct RasterRead {
  int columns = 0;
  int rows = 0;
  GeoTransform transform{};
  std::string wkt;
  double noData = 0;
  std::vector<float> values;
  // Taken from the IMAGE_STRUCTURE metadata; an item the file does not carry stays an empty
  // string.
  std::string layout, compression, predictor;
};

// Fills read from the file's first band. False means that the file did not open or its pixels
// could not be read; in the second case the other fields are filled all the same.
bool readRaster(const fs::path& path, RasterRead& read) {
  startGdal();
  GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
  if (dataset == nullptr) return false;
  read.columns = GDALGetRasterXSize(dataset);
  read.rows = GDALGetRasterYSize(dataset);
  GDALGetGeoTransform(dataset, read.transform.data());
  read.wkt = GDALGetProjectionRef(dataset);
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  read.noData = GDALGetRasterNoDataValue(band, nullptr);
  // The cast comes before the product, so the multiplication is done in size_t and not in int.
  read.values.resize(static_cast<size_t>(read.columns) * read.rows);
  // Window and buffer have the same size, so nothing is resampled, and the spacings of 0 mean
  // tightly packed values. They arrive row by row from the top: column c of row r is at r *
  // columns + c.
  const CPLErr result = GDALRasterIO(band, GF_Read, 0, 0, read.columns, read.rows, read.values.data(), read.columns,
                                     read.rows, GDT_Float32, 0, 0);
  // GDAL keeps ownership of the returned text, so it is copied into a string while the dataset is
  // still open.
  const auto item = [dataset](const char* name) {
    const char* value = GDALGetMetadataItem(dataset, name, "IMAGE_STRUCTURE");
    return std::string(value == nullptr ? "" : value);
  };
  read.layout = item("LAYOUT");
  read.compression = item("COMPRESSION");
  read.predictor = item("PREDICTOR");
  GDALClose(dataset);
  return result == CE_None;
}

// The raw grid's values, as the program wrote them.
std::vector<float> rawGrid(const fs::path& path) {
  // The file is a bare run of floats in the machine's own byte order, without a header: 24 bytes
  // give the 6 cells of the test grid. memcpy moves them without reading chars through a float
  // pointer.
  const std::string bytes = readFile(path);
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

// Compares the systems by meaning, as WKT that went through a GeoTIFF may come back worded
// differently. Text that OSRNewSpatialReference cannot parse gives null and counts as not the
// same.
bool sameCoordinateSystem(const std::string& a, const std::string& b) {
  OGRSpatialReferenceH first = OSRNewSpatialReference(a.c_str());
  OGRSpatialReferenceH second = OSRNewSpatialReference(b.c_str());
  const bool same = first != nullptr && second != nullptr && OSRIsSame(first, second) != 0;
  OSRDestroySpatialReference(first);
  OSRDestroySpatialReference(second);
  return same;
}

// GoogleTest builds a new fixture object for each test, so every test has its own folder. prefix
// is made from folder and members are initialised in order of declaration, so folder must stay
// above it.
class GeoTiffRun : public ::testing::Test {
 protected:
  testing::ScratchFolder folder;
  std::string prefix = folder.missing("run_");

  // Puts the test's options before the fixed arguments: direction, table, output prefix, link
  // file. The result files are then found at prefix plus their name.
  testing::ProcessResult run(std::vector<std::string> options) {
    options.insert(options.end(), {"--direction", "2", dataFolder + "table.txt", prefix, dataFolder + "links.txt"});
    return testing::runVelmor(options, folder.path());
  }

  // The GeoTIFF holds the raw grid's values on the given place, as a COG.
  void expectGeoTiff(const GeoTransform& transform, const std::string& wkt) {
    // A failed ASSERT here leaves only this helper; the calling test goes on with its own checks.
    RasterRead read;
    ASSERT_TRUE(readRaster(prefix + "rank.tif", read));
    EXPECT_EQ(read.columns, 3);
    EXPECT_EQ(read.rows, 2);
    // Exact comparison of doubles works because all six numbers are whole and small enough to be
    // held without rounding.
    EXPECT_EQ(read.transform, transform);
    EXPECT_TRUE(sameCoordinateSystem(read.wkt, wkt)) << read.wkt;
    EXPECT_EQ(read.noData, -9999.0);
    EXPECT_EQ(read.values, rawGrid(prefix + "rank"));
    EXPECT_EQ(read.layout, "COG");
    EXPECT_EQ(read.compression, "DEFLATE");
    EXPECT_EQ(read.predictor, "3");  // the floating-point predictor
  }
};

// Both passes share one prefix, so the second writes over the files of the first. The world file
// expected below follows from the 1000 unit cells: 1000 / 170 = 5.882 per picture pixel, and its
// last two numbers are the centre of the first pixel, half a pixel inwards: 500000 + 2.941 and
// 5212000 - 2.941.
TEST_F(GeoTiffRun, LikeTakesTheGridOfAGeoTiffOrANetCdfRaster) {
  const std::string utm = wktOf("EPSG:32633");
  for (const std::string driver : {"GTiff", "netCDF"}) {
    SCOPED_TRACE(driver);
    // The name has no extension, so nothing in the path tells the program the format.
    const std::string raster = folder.missing("template_" + driver);
    ASSERT_TRUE(writeTemplate(driver, raster, 3, 2, utmTransform, utm));
    const testing::ProcessResult result = run({"--like", raster});
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    expectGeoTiff(utmTransform, utm);
    // 170 picture pixels to a cell: 512 / 3 rounded down.
    EXPECT_EQ(readFile(prefix + "rank.pgw"),
              "5.882352941176471\n0\n0\n-5.882352941176471\n500002.9411764706\n5211997.05882353\n");
    // The .prj names the system in Esri's spelling, unlike the "WGS 84 / UTM zone 33N" of the
    // picture's .aux.xml.
    EXPECT_NE(readFile(prefix + "rank.prj").find("WGS_1984_UTM_Zone_33N"), std::string::npos);
    // The header gives the centre of the upper left cell, not its corner: 500000 + 500 and 5212000
    // - 500.
    EXPECT_NE(readFile(prefix + "rank.hdr").find("ULXMAP 500500\nULYMAP 5211500\nXDIM 1000\nYDIM 1000\n"),
              std::string::npos);
  }
}

// Columns, cell size and origin spell out the place that --like takes from a template, so the same
// utmTransform is expected.
TEST_F(GeoTiffRun, CrsGivesTheGridItsCoordinateSystem) {
  const testing::ProcessResult result =
      run({"--grid-columns", "3", "--cell-size", "1000", "--origin", "500000,5212000", "--crs", "EPSG:32633"});
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  expectGeoTiff(utmTransform, wktOf("EPSG:32633"));
  // The WKT lies inside XML, hence its quotes appear as &quot;.
  EXPECT_NE(readFile(prefix + "rank.png.aux.xml").find("<SRS>PROJCS[&quot;WGS 84 / UTM zone 33N&quot;"),
            std::string::npos);
}

// The GeoTIFFs tell what they hold; the levels' grid places each case's level from the ranked list.
TEST_F(GeoTiffRun, TheGeoTiffsDescribeTheRunAndTheLevelsLieOnTheGrid) {
  const testing::ProcessResult result =
      run({"--grid-columns", "3", "--cell-size", "1000", "--origin", "500000,5212000", "--crs", "EPSG:32633"});
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  // Case k lies in cell cellOfCase[k]; cell 2 holds no case.
  const std::array<int, 5> cellOfCase = {5, 0, 3, 4, 1};
  // Starts at 0, which cell 2 keeps as no case maps to it; 0 is also the no-data value expected of
  // the level band.
  std::array<int32_t, 6> expectedLevels{};
  std::istringstream ranked(readFile(prefix + "ranked.txt"));
  std::string line;
  // Drops the header line, which the number extraction below would fail on.
  std::getline(ranked, line);
  int32_t levels = 0;
  // Reads three fields a row: case number from 0, level, and a last one that only has to be
  // consumed. A row of case 0 sets cell 5, the last cell of the second row. The largest level seen
  // becomes the LEVELS item expected below.
  for (int number = 0, level = 0; ranked >> number >> level >> line;) {
    expectedLevels[static_cast<size_t>(cellOfCase[static_cast<size_t>(number)])] = level;
    levels = std::max(levels, level);
  }
  startGdal();
  GDALDatasetH rank = GDALOpen((prefix + "rank.tif").c_str(), GA_ReadOnly);
  ASSERT_NE(rank, nullptr);
  EXPECT_STREQ(GDALGetDescription(GDALGetRasterBand(rank, 1)), "rank value");
  const std::vector<std::pair<std::string, std::string>> metadata = {
      {"VELMOR_VERSION", "1.0"}, {"ORDER", "2"},        {"ORDER_NAME", "SSD"},
      {"DIRECTION", "2"},        {"LARGER_IS_BETTER", "yes"}, {"DOMINANCE", "strict"},
      {"RESCALED", "yes"},       {"LEVELS", std::to_string(levels)}, {"UNSEPARATED_CASES", "0"}};
  for (const auto& [key, value] : metadata) {
    // A null domain means the default metadata. A missing item turns into "(none)", as a
    // std::string must not be built from null.
    const char* read = GDALGetMetadataItem(rank, key.c_str(), nullptr);
    EXPECT_EQ(std::string(read == nullptr ? "(none)" : read), value) << key;
  }
  GDALClose(rank);

  GDALDatasetH level = GDALOpen((prefix + "level.tif").c_str(), GA_ReadOnly);
  ASSERT_NE(level, nullptr);
  GeoTransform transform{};
  GDALGetGeoTransform(level, transform.data());
  EXPECT_EQ(transform, utmTransform);
  GDALRasterBandH band = GDALGetRasterBand(level, 1);
  EXPECT_STREQ(GDALGetDescription(band), "level");
  EXPECT_EQ(GDALGetRasterNoDataValue(band, nullptr), 0.0);
  std::array<int32_t, 6> read{};
  // Six Int32 values, row by row, in the same cell order as expectedLevels.
  EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, 3, 2, read.data(), 3, 2, GDT_Int32, 0, 0), CE_None);
  EXPECT_EQ(read, expectedLevels);
  GDALClose(level);
}

// The column count alone fixes the shape: 6 cells in 3 columns make 2 rows. With neither place nor
// system given, the GeoTIFF still carries the values, but the .prj and the world file must be
// absent.
TEST_F(GeoTiffRun, GridColumnsAloneGiveAGeoTiffWithoutPlace) {
  const testing::ProcessResult result = run({"--grid-columns", "3"});
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  RasterRead read;
  ASSERT_TRUE(readRaster(prefix + "rank.tif", read));
  EXPECT_EQ(read.values, rawGrid(prefix + "rank"));
  EXPECT_EQ(read.wkt, "");
  EXPECT_FALSE(fs::exists(prefix + "rank.prj"));
  EXPECT_FALSE(fs::exists(prefix + "rank.pgw"));
}

TEST_F(GeoTiffRun, ErrorsComeBeforeAnyResultFile) {
  // Has 4 x 2 = 8 cells against the 6 of the link file. The cases that combine options reuse it,
  // and their expected message shows that the clash of options is reported, not the wrong shape.
  const std::string wrongShape = folder.missing("four_by_two.tif");
  ASSERT_TRUE(writeTemplate("GTiff", wrongShape, 4, 2, utmTransform, wktOf("EPSG:32633")));
  const std::string missing = folder.missing("missing.tif");
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {{"--like", wrongShape},
       "Link file " + dataFolder + "links.txt describes 6 cells, raster " + wrongShape + " has 8 (4 columns x 2 rows)"},
      {{"--like", missing}, "Unable to open raster " + missing},
      {{"--like", wrongShape, "--grid-columns", "3"}, "Option --grid-columns cannot be combined with --like"},
      {{"--like", wrongShape, "--crs", "EPSG:4326"}, "Option --crs cannot be combined with --like"},
      {{"--crs", "EPSG:4326"}, "Option --crs needs --grid-columns"},
      {{"--grid-columns", "3", "--crs", "no such system"}, "Invalid value for option --crs: no such system\nHint: --crs takes a coordinate system GDAL reads: EPSG:32633, WKT or PROJ text"},
      // A coordinate system is given as text, never read from a file or an address.
      {{"--grid-columns", "3", "--crs", wrongShape}, "Invalid value for option --crs: " + wrongShape + "\nHint: --crs takes a coordinate system GDAL reads: EPSG:32633, WKT or PROJ text"},
      {{"--like="}, "Invalid value for option --like: \nHint: --like takes the path of a raster"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.message);
    const testing::ProcessResult result = run(test.options);
    EXPECT_EQ(result.exitCode, 8);
    // Compares the whole error stream, so a second message would fail the case too.
    EXPECT_EQ(result.errors, test.message + "\n");
    // All cases share the folder and prefix, so a result file left by one case would also fail
    // those after it. The template raster does not carry the prefix and is not looked for.
    for (const char* name : {"ranked.txt", "rank", "rank.txt", "rank.tif", "rank.png"}) {
      EXPECT_FALSE(fs::exists(prefix + name)) << name;
    }
  }
}

}  // namespace
}  // namespace velmor
