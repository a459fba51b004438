// The GeoTIFF of the rank grid and the georeference of the map picture.
#include "geo/rank_geotiff.h"

#include <gdal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "geo/geo_functions.h"
#include "geo/picture_georeference.h"
#include "support/committed_results.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;

// Text and metadata for the file written by writeGeoTiff: the first test reads the band
// description and both items back from the dataset.
const GridDescription described{.band = "rank value", .metadata = {{"ORDER", "2"}, {"LEVELS", "14"}}};

// The GeoTIFF alone, committed.
MaybeError writeGeoTiff(const std::vector<float>& grid, const RankMapSettings& settings, const std::string& prefix) {
  return testing::writeCommitted(prefix, [&](ResultSet& results) -> MaybeError {
    // The result file is reserved before the writer runs, and a failed reservation returns its
    // error here, so writeRankGeoTiff is not called after one.
    if (MaybeError error = reserveResultFile(results, ResultFile::geoTiff, overviewWorkSuffix)) return error;
    return writeRankGeoTiff(grid, settings, described, resultFile(results, ResultFile::geoTiff));
  });
}

TEST(RankGeoTiff, LargeGridsGetInternalOverviews) {
  testing::ScratchFolder folder;
  const std::string prefix = folder.missing("run_");
  RankMapSettings settings;
  // Only the columns are set. The rows follow from the grid's length: 770000 values / 1100 columns
  // = 700 rows, the height the read below asks for.
  settings.gridColumns = 1100;
  std::vector<float> grid(1100 * 700);
  // The values repeat after 1000 cells but a row has 1100, so a row starts 0.1 further on than the
  // one above (cell 1100 gives 0.1). Shifted or swapped neighbouring rows would therefore show in
  // the comparison.
  for (size_t cell = 0; cell < grid.size(); ++cell) grid[cell] = static_cast<float>(cell % 1000) / 1000.0f;
  ASSERT_FALSE(writeGeoTiff(grid, settings, prefix).has_value());

  GDALDatasetH dataset = GDALOpen((prefix + "rank.tif").c_str(), GA_ReadOnly);
  ASSERT_NE(dataset, nullptr);
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  EXPECT_GT(GDALGetOverviewCount(band), 0);
  std::vector<float> values(grid.size());
  // Window and buffer have the same size and the type is the band's own kind of value, so GDAL
  // neither resamples nor rounds, and the values can be compared exactly. The two zeros mean
  // tightly packed pixels and rows.
  EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, 1100, 700, values.data(), 1100, 700, GDT_Float32, 0, 0), CE_None);
  EXPECT_EQ(values, grid);
  EXPECT_STREQ(GDALGetDescription(band), "rank value");
  EXPECT_STREQ(GDALGetMetadataItem(dataset, "ORDER", nullptr), "2");
  EXPECT_STREQ(GDALGetMetadataItem(dataset, "LEVELS", nullptr), "14");
  GDALClose(dataset);
  // The whole folder listing is compared, so a work file fails the test, and so would overviews
  // kept in a separate file beside the raster.
  EXPECT_EQ(testing::filesIn(folder.path()), std::vector<std::string>{"run_rank.tif"}) << "temporary files left behind";
}

TEST(RankGeoTiff, CreateAndWriteFailuresAreReported) {
  testing::ScratchFolder folder;
  const std::string missing = folder.missing("no_such_folder/run_");
  RankMapSettings settings;
  settings.gridColumns = 1000;
  // A million floats take 4000000 bytes uncompressed, far beyond the limit of 4096 set for the
  // second half.
  std::vector<float> grid(1000 * 1000);
  for (size_t cell = 0; cell < grid.size(); ++cell) grid[cell] = static_cast<float>(cell % 997) / 997.0f;
  const MaybeError createError = writeGeoTiff(grid, settings, missing);
  ASSERT_TRUE(createError.has_value());
  EXPECT_EQ(createError->message, "Unable to create output raster " + missing + "rank.tif");

  const std::string prefix = folder.missing("full_");
  MaybeError writeError;
  {
    // The limit object lives only to the end of this block, so the checks that follow run after it
    // is gone.
    const testing::FileSizeLimit full(4096);
    writeError = writeGeoTiff(grid, settings, prefix);
  }
  ASSERT_TRUE(writeError.has_value());
  EXPECT_EQ(writeError->message, "Unable to write output file " + prefix + "rank.tif");
  // This covers both halves, as they share the folder: the first may not have created the missing
  // subfolder, the second may not leave a partial raster or a work file.
  EXPECT_TRUE(fs::is_empty(folder.path())) << "a file was left behind";
}

// Levels: int32 with no-data 0, overviews that hold levels that occur.
TEST(LevelGeoTiff, KeepsWholeLevelsWithNoDataZero) {
  testing::ScratchFolder folder;
  const std::string prefix = folder.missing("run_");
  RankMapSettings settings;
  settings.gridColumns = 1100;
  std::vector<int32_t> grid(1100 * 700);
  // Columns of levels 1 and 5 side by side: an average would show level 3, which no cell has.
  for (size_t cell = 0; cell < grid.size(); ++cell) grid[cell] = cell % 2 == 0 ? 1 : 5;
  ASSERT_FALSE(testing::writeCommitted(prefix, [&](ResultSet& results) -> MaybeError {
    if (MaybeError error = reserveResultFile(results, ResultFile::levelGeoTiff, overviewWorkSuffix)) return error;
    return writeLevelGeoTiff(grid, settings, {.band = "level", .metadata = {}},
                             resultFile(results, ResultFile::levelGeoTiff));
  }));
  GDALDatasetH dataset = GDALOpen((prefix + "level.tif").c_str(), GA_ReadOnly);
  ASSERT_NE(dataset, nullptr);
  GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
  EXPECT_EQ(GDALGetRasterDataType(band), GDT_Int32);
  int hasNoData = 0;
  // The returned number alone cannot show that a no-data value is declared, so the flag is checked
  // as well.
  EXPECT_EQ(GDALGetRasterNoDataValue(band, &hasNoData), 0.0);
  EXPECT_TRUE(hasNoData);
  EXPECT_STREQ(GDALGetDescription(band), "level");
  std::vector<int32_t> values(grid.size());
  EXPECT_EQ(GDALRasterIO(band, GF_Read, 0, 0, 1100, 700, values.data(), 1100, 700, GDT_Int32, 0, 0), CE_None);
  EXPECT_EQ(values, grid);
  ASSERT_GT(GDALGetOverviewCount(band), 0);
  // The overview band belongs to the dataset: it is not closed by itself and is invalid after
  // GDALClose.
  GDALRasterBandH overview = GDALGetOverview(band, 0);
  // The cast makes the multiplication run in size_t instead of int.
  std::vector<int32_t> reduced(static_cast<size_t>(GDALGetRasterBandXSize(overview)) * GDALGetRasterBandYSize(overview));
  EXPECT_EQ(GDALRasterIO(overview, GF_Read, 0, 0, GDALGetRasterBandXSize(overview), GDALGetRasterBandYSize(overview),
                         reduced.data(), GDALGetRasterBandXSize(overview), GDALGetRasterBandYSize(overview), GDT_Int32,
                         0, 0),
            CE_None);
  for (const int32_t level : reduced) ASSERT_TRUE(level == 1 || level == 5) << level;
  GDALClose(dataset);
}

TEST(PictureGeoreference, WorldFileGivesThePixelSizeAndTheCentreOfTheFirstPixel) {
  // Upper left corner at 500000, 5212000, with square cells of 1000 and rows running downwards,
  // hence the negative height.
  const GeoTransform transform{500000, 1000, 0, 5212000, 0, -1000};
  // At 4 pixels per cell a pixel measures 1000 / 4 = 250. The centre of the first one lies half a
  // pixel inside the corner: 500000 + 125 = 500125 and 5212000 - 125 = 5211875.
  EXPECT_EQ(worldFileText(transform, 4), "250\n0\n0\n-250\n500125\n5211875\n");
  // Unlike the world file, this form keeps the corner itself as origin, so only the pixel size
  // changes. The quotes and the < of the coordinate system must come out escaped to keep the XML
  // well formed.
  EXPECT_EQ(auxiliaryXmlText(transform, 4, "LOCAL_CS[\"a<b\"]"),
            "<PAMDataset>\n  <SRS>LOCAL_CS[&quot;a&lt;b&quot;]</SRS>\n"
            "  <GeoTransform>500000, 250, 0, 5212000, 0, -250</GeoTransform>\n</PAMDataset>\n");
}

}  // namespace
}  // namespace velmor
