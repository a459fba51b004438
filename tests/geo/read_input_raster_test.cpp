// The input phase on a raster: which pixels are cases, the rows they load into, the screening of
// the bands, the summary, and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "geo/read_input_raster.h"
#include "input/fill_values.h"
#include "support/raster_files.h"
#include "support/scratch_folder.h"
#include "support/thread_processes.h"

namespace velmor {
namespace {

using testing::RasterContents;
using testing::ScratchFolder;

constexpr double noData = -9999;

struct Read {
  std::string error;
  std::string summary;
  InputTable table;
  RasterCases cases;
  std::vector<std::string> warnings;
};

// The input phase over processCount processes played by threads, each reading its own rows of
// blocks: process 0's console, error, warnings and pixels, and every process's rows one after the
// other, each process's first case following the cases of those before it.
Read readOverProcesses(const std::string& path, const RunSettings& settings, int processCount) {
  std::vector<Read> read(static_cast<size_t>(processCount));
  testing::runOnThreadProcesses(processCount, [&](const ProcessGroup& group) {
    Read& own = read[static_cast<size_t>(group.rank)];
    std::ostringstream out;
    if (MaybeError error = readInputRaster(path, settings, out, own.table, own.cases, own.warnings, 2, &group)) {
      own.error = error->message;
    }
    own.summary = out.str();
  });
  Read all = std::move(read[0]);
  for (size_t rank = 1; rank < read.size(); ++rank) {
    EXPECT_TRUE(read[rank].summary.empty());
    EXPECT_TRUE(read[rank].cases.link.cellIndex.empty());
    if (!all.error.empty()) continue;
    EXPECT_EQ(read[rank].table.firstCase, all.table.rows.caseCount);
    CaseRows& rows = all.table.rows;
    rows.data.insert(rows.data.end(), read[rank].table.rows.data.begin(), read[rank].table.rows.data.end());
    rows.caseCount += read[rank].table.rows.caseCount;
  }
  return all;
}

// Reads the raster alone, and over processes, which must give the same.
Read read(const std::string& path, int32_t order = 2, std::optional<float> rasterNoData = std::nullopt) {
  RunSettings settings;
  settings.order.number = order;
  settings.rasterNoData = rasterNoData;
  Read result;
  std::ostringstream out;
  if (MaybeError error = readInputRaster(path, settings, out, result.table, result.cases, result.warnings, 3)) {
    result.error = error->message;
  }
  result.summary = out.str();
  for (const int processCount : {2, 3}) {
    SCOPED_TRACE(std::to_string(processCount) + " processes");
    const Read over = readOverProcesses(path, settings, processCount);
    EXPECT_EQ(over.error, result.error);
    EXPECT_EQ(over.summary, result.summary);
    EXPECT_EQ(over.warnings, result.warnings);
    if (!result.error.empty()) continue;
    EXPECT_EQ(over.table.caseCount, result.table.caseCount);
    EXPECT_EQ(over.table.variableCount, result.table.variableCount);
    EXPECT_EQ(over.table.rows.caseCount, result.table.rows.caseCount);
    EXPECT_EQ(over.table.rows.data, result.table.rows.data);
    EXPECT_EQ(over.cases.link.cellIndex, result.cases.link.cellIndex);
    EXPECT_EQ(over.cases.link.gridSize, result.cases.link.gridSize);
  }
  return result;
}

// Four columns, three rows in strips of one row each, six bands. Pixel 1 lacks band 1 (NoData),
// pixel 5 band 6 (NaN), pixel 10 every band. Band 3 is 7 at every case and 9 only at pixel 10, so
// among the cases it is constant.
RasterContents stackWithHoles() {
  RasterContents contents = testing::makeStack(4, 3, {}, noData);
  contents.creationOptions = {"BLOCKYSIZE=1"};
  contents.descriptions = {"P10", "P30", "", "P50", "P70", "P90"};
  for (int band = 0; band < 6; ++band) {
    std::vector<double> values;
    for (int pixel = 0; pixel < 12; ++pixel) values.push_back(band == 2 ? 7.0 : pixel * 0.5 + band);
    contents.bands.push_back(values);
  }
  contents.bands[0][1] = noData;
  contents.bands[5][5] = NAN;
  for (std::vector<double>& band : contents.bands) band[10] = noData;
  contents.bands[2][10] = 9.0;
  return contents;
}

TEST(ReadInputRaster, PixelsWithAValueInEveryBandAreTheCasesInRowMajorOrder) {
  ScratchFolder folder;
  const RasterContents contents = stackWithHoles();
  const std::string path = folder.missing("stack.tif");
  ASSERT_TRUE(testing::writeRaster("GTiff", path, contents));
  const std::vector<int32_t> casePixels{0, 2, 3, 4, 6, 7, 8, 9, 11};
  const std::vector<size_t> keptBands{0, 1, 3, 4, 5};
  for (const int32_t order : {2, 4}) {
    SCOPED_TRACE(order);
    const Read result = read(path, order);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.summary, "\nTotal 6 variables * 9 cases\n\nFound 5 non-constant variables:\n" +
                                  std::string(80, '-') + "\nP10 P30 P50 P70 P90 \n");
    EXPECT_EQ(result.cases.link.gridSize, 12);
    EXPECT_EQ(result.cases.link.cellIndex, casePixels);
    EXPECT_EQ(result.cases.grid.columns, 4);
    EXPECT_EQ(result.cases.grid.rows, 3);
    EXPECT_EQ(result.cases.grid.transform, contents.transform);
    const CaseRows& rows = result.table.rows;
    EXPECT_EQ(result.table.caseCount, 9);
    EXPECT_EQ(result.table.variableCount, 5);
    EXPECT_EQ(result.table.variableNames, (std::vector<std::string>{"P10", "P30", "band3", "P50", "P70", "P90"}));
    ASSERT_EQ(rows.caseCount, 9u);
    ASSERT_EQ(rows.stride, order == 4 ? 16u : 8u);  // room for the weighted values, zero until prepared
    ASSERT_EQ(rows.data.size(), 9 * rows.stride);
    for (size_t caseIndex = 0; caseIndex < casePixels.size(); ++caseIndex) {
      const auto pixel = static_cast<size_t>(casePixels[caseIndex]);
      std::vector<float> expected(rows.stride, 0.0f);
      for (size_t k = 0; k < keptBands.size(); ++k) {
        expected[k] = static_cast<float>(contents.bands[keptBands[k]][pixel]);
      }
      EXPECT_EQ(std::vector<float>(rows.row(caseIndex), rows.row(caseIndex) + rows.stride), expected) << caseIndex;
    }
  }
}

// Tiles of 1024 x 1024 pixels, cut to the raster's 520 rows, hold 2 MB of values each: the reading
// goes by runs of tiles within a row of tiles, not by whole rows of pixels.
TEST(ReadInputRaster, TiledRastersReadTileByTile) {
  ScratchFolder folder;
  constexpr int pixels = 2100 * 520;
  RasterContents contents = testing::makeStack(2100, 520, {{}}, noData);
  for (int pixel = 0; pixel < pixels; ++pixel) contents.bands[0].push_back(pixel % 7 == 3 ? noData : pixel % 1000);
  contents.creationOptions = {"TILED=YES", "BLOCKXSIZE=1024", "BLOCKYSIZE=1024", "COMPRESS=DEFLATE"};
  const std::string path = folder.missing("tiled.tif");
  ASSERT_TRUE(testing::writeRaster("GTiff", path, contents));
  const Read result = read(path);
  ASSERT_EQ(result.error, "");
  const CaseRows& rows = result.table.rows;
  size_t caseIndex = 0;
  bool same = true;
  for (int pixel = 0; pixel < pixels && same; ++pixel) {
    if (pixel % 7 == 3) continue;
    same = caseIndex < rows.caseCount && result.cases.link.cellIndex[caseIndex] == pixel &&
           rows.row(caseIndex)[0] == static_cast<float>(pixel % 1000);
    ++caseIndex;
  }
  EXPECT_TRUE(same) << "case " << caseIndex - 1;
  EXPECT_EQ(rows.caseCount, caseIndex);
}

TEST(ReadInputRaster, OneBandAndConstantBands) {
  ScratchFolder folder;
  struct Case {
    const char* name;
    std::vector<std::vector<double>> bands;
    std::string summary;
    std::string warning;  // {path} stands for the raster
  };
  const std::string hyphens(80, '-');
  const Case cases[] = {
      {"one band", {{3, 1, 2, 5}}, "\nTotal 1 variables * 4 cases\n\nFound 1 non-constant variables:\n" + hyphens + "\nband1 \n",
       "Warning: only one variable varies in {path} (the levels are the order of its values)"},
      {"every band constant", {{3, 3, 3, 3}, {1, 1, 1, 1}},
       "\nTotal 2 variables * 4 cases\n\nFound 0 non-constant variables:\n" + hyphens + "\n\n",
       "Warning: no variable varies in {path} (every case is on level 1)"},
      {"one case", {{3, noData, noData, noData}, {1, 2, 3, 4}},
       "\nTotal 2 variables * 1 cases\n\nFound 0 non-constant variables:\n" + hyphens + "\n\n", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string path = folder.missing(std::string(test.name) + ".tif");
    ASSERT_TRUE(testing::writeRaster("GTiff", path, testing::makeStack(2, 2, test.bands, noData)));
    const Read result = read(path);
    ASSERT_EQ(result.error, "");
    EXPECT_EQ(result.summary, test.summary);
    EXPECT_EQ(result.table.rows.data.size(), result.table.rows.caseCount * result.table.rows.stride);
    std::string warning = test.warning;
    if (const size_t at = warning.find("{path}"); at != std::string::npos) warning.replace(at, 6, path);
    EXPECT_EQ(result.warnings, warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{warning});
  }
}

// A usual fill value in every band of a pixel, with no NoData declared for it, is ranked as a
// value and told once, with its count; declared with --nodata its pixels are no cases. A value
// that fills only some bands of a pixel, or that is no usual fill value, is a value like any other.
TEST(ReadInputRaster, FillValuesAndTheNoDataOfEveryBand) {
  ScratchFolder folder;
  for (const FillValue& fill : usualFillValues) {
    SCOPED_TRACE(std::string(fill.text));
    const double value = fill.value;
    const std::string path = folder.missing("fill.tif");
    ASSERT_TRUE(testing::writeRaster(
        "GTiff", path, testing::makeStack(3, 2, {{value, 1, value, 2, 3, value}, {value, 4, value, 6, 5, 2}})));
    const Read asValues = read(path);
    ASSERT_EQ(asValues.error, "");
    EXPECT_EQ(asValues.table.caseCount, 6);
    EXPECT_EQ(asValues.warnings,
              (std::vector<std::string>{"Warning: value " + std::string(fill.text) +
                                            " fills the same 2 pixels of every band of " + path +
                                            " (ranked as values, as no NoData is declared for it; a usual fill value: "
                                            "see --nodata)",
                                        "Hint: --nodata " + std::string(fill.text) + " makes those pixels no cases"}));
    // Declared, it leaves out the pixel where only the first band holds it as well.
    const Read declared = read(path, 2, fill.value);
    ASSERT_EQ(declared.error, "");
    EXPECT_EQ(declared.cases.link.cellIndex, (std::vector<int32_t>{1, 3, 4}));
    EXPECT_TRUE(declared.warnings.empty());
  }
  const std::string other = folder.missing("other.tif");
  ASSERT_TRUE(testing::writeRaster("GTiff", other, testing::makeStack(2, 1, {{-1, 3}, {-1, 4}})));
  EXPECT_TRUE(read(other).warnings.empty());
}

TEST(ReadInputRaster, ANetCdfVariableWithABandDimensionReadsAsItsBands) {
  ScratchFolder folder;
  const std::string file = folder.missing("stack.nc");
  RasterContents contents = stackWithHoles();
  // -9999 is a value here: the variable's NoData value is the NetCDF fill value, which the NaN
  // values become. Only the pixels 5 and 10 drop out.
  contents.bands[2][10] = NAN;
  ASSERT_TRUE(testing::writeNetCdfVariables(file, contents, {"yield"}));
  const std::string path = "NETCDF:\"" + file + "\":yield";
  const Read result = read(path);
  ASSERT_EQ(result.error, "");
  const std::vector<std::vector<double>> bands = testing::readBands(path);
  ASSERT_EQ(bands.size(), 6u);
  const CaseRows& rows = result.table.rows;
  size_t caseIndex = 0;
  for (size_t pixel = 0; pixel < 12; ++pixel) {
    bool isCase = true;
    for (const std::vector<double>& band : bands) isCase = isCase && !std::isnan(band[pixel]);
    if (!isCase) continue;
    ASSERT_LT(caseIndex, rows.caseCount);
    EXPECT_EQ(result.cases.link.cellIndex[caseIndex], static_cast<int32_t>(pixel));
    EXPECT_EQ(rows.row(caseIndex)[0], static_cast<float>(bands[0][pixel])) << pixel;
    EXPECT_EQ(rows.row(caseIndex)[4], static_cast<float>(bands[5][pixel])) << pixel;
    ++caseIndex;
  }
  EXPECT_EQ(caseIndex, 10u);
  EXPECT_EQ(rows.caseCount, 10u);
}

TEST(ReadInputRaster, ErrorsNameTheRasterAndWhere) {
  ScratchFolder folder;
  const std::string complex = folder.missing("complex.tif");
  ASSERT_TRUE(testing::writeRaster("GTiff", complex,
                                   testing::makeStack(2, 1, {{1, 2}, {3, 4}}, std::nullopt, GDT_CFloat32)));
  const std::string wide = folder.missing("wide.tif");
  RasterContents wideContents =
      testing::makeStack(3, 2, {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, -1e39, 1e39}}, std::nullopt, GDT_Float64);
  wideContents.creationOptions = {"BLOCKYSIZE=1"};  // row 2, out of range, read by another process
  ASSERT_TRUE(testing::writeRaster("GTiff", wide, wideContents));
  const std::string empty = folder.missing("empty.tif");
  ASSERT_TRUE(testing::writeRaster(
      "GTiff", empty, testing::makeStack(2, 1, {{noData, 1}, {2, NAN}}, noData)));
  const std::string twoVariables = folder.missing("two.nc");
  ASSERT_TRUE(testing::writeNetCdfVariables(twoVariables, testing::makeStack(2, 1, {{1, 2}}),
                                            {"low", "high"}));
  const std::string text = folder.write("table.txt", "P10\tP90\n1\t2\n");
  const std::string missing = folder.missing("missing.tif");
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {missing, "Unable to open the input raster " + missing},
      {text, "Unable to open the input raster " + text},
      {complex, "Band 1 of the input raster " + complex + " holds CFloat32 values, which single precision cannot hold"},
      {wide, "Value out of range in " + wide + ", band 2, row 2, column 2: -1e+39"},
      {empty, "No pixel of the input raster " + empty + " holds a value in every band"},
      {twoVariables, "The input raster " + twoVariables + " holds several rasters: name one of them, such as NETCDF:\"" +
                         twoVariables + "\":low"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.path);
    const Read result = read(test.path);
    EXPECT_EQ(result.error, test.message);
    EXPECT_EQ(result.summary, "");
  }
}

}  // namespace
}  // namespace velmor
