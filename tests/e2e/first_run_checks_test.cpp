// Input that runs to the end but likely not as meant: each kind gives one short warning and the
// hint that mends it, and with --strict-input stops the run with exit code 8 before any result
// file is written. The inputs are written for the test into a folder of their own; each run
// starts in a fresh, empty folder.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/raster_files.h"
#include "support/scratch_folder.h"
#include "support/velmor_process.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;
using testing::RasterContents;

constexpr size_t longestWarning = 200;

std::string withFolder(std::string text, const std::string& folder) {
  for (size_t at = text.find("{in}"); at != std::string::npos; at = text.find("{in}", at + folder.size())) {
    text.replace(at, 4, folder);
  }
  return text;
}

// A stack of three columns, two rows and the given bands, each pixel's values rising with it.
RasterContents smallStack(size_t bandCount) {
  RasterContents contents = testing::makeStack(3, 2, {});
  for (size_t band = 0; band < bandCount; ++band) {
    contents.bands.push_back({1.0 + band, 4.0 + band, 2.0 + band, 6.0 + band, 3.0 + band, 5.0 + band});
  }
  return contents;
}

// Every input the cases read, written once into folder.
void writeInputs(const testing::ScratchFolder& folder) {
  folder.write("table.txt", "P10\tP50\tP90\n1\t2\t3\n2\t3\t5\n3\t1\t4\n");
  folder.write("links.txt", "cells\t3\nc0\t0\nc1\t1\nc2\t2\n");
  folder.write("table.csv", "P10,P50,P90\n1,2,3\n2,3,5\n3,1,4\n");
  folder.write("one_variable.txt", "P10\tP50\n1\t5\n2\t5\n3\t5\n");
  folder.write("constant.txt", "P10\tP50\n1\t5\n1\t5\n1\t5\n");

  RasterContents withFill = smallStack(3);
  for (std::vector<double>& band : withFill.bands) band[4] = -9999;
  ASSERT_TRUE(testing::writeRaster("GTiff", folder.missing("fill.tif"), withFill));
  ASSERT_TRUE(testing::writeRaster("GTiff", folder.missing("one_band.tif"), smallStack(1)));
  RasterContents constant = smallStack(2);
  for (std::vector<double>& band : constant.bands) band.assign(band.size(), 7.0);
  ASSERT_TRUE(testing::writeRaster("GTiff", folder.missing("constant.tif"), constant));
  ASSERT_TRUE(testing::writeNetCdfVariables(folder.missing("no_place.nc"), smallStack(2), {"yield"}));
}

struct CheckCase {
  const char* name;
  std::vector<std::string> arguments;  // {in} stands for the folder of the inputs
  std::string warnings;                // the error stream without the check, lines ended
  std::string strictErrors;            // the error stream with --strict-input, lines ended
  bool wholeErrorStream = true;        // false: the run's error stream only begins so
  const char* folderToMake = nullptr;  // made in the run's folder before the run
};

const CheckCase checkCases[] = {
    {"comma-separated table read as layout 0",
     {"--direction", "2", "{in}/table.csv", "run_", "{in}/links.txt"},
     "Warning: value not a number in {in}/table.csv, line 2, column 1: 1,2,3 (read as 1; layout 0 separates values "
     "by tabs, not commas: see --layout; 3 such values in the file)\n"
     "Warning: table {in}/table.csv is one column under layout 0, but its first row splits at commas into 3 numbers "
     "(ranked by that one column; layout 1 separates values by commas)\n"
     "Hint: --layout 1 reads it (it takes no header line: the first line is a case)\n"
     "Warning: only one variable varies in {in}/table.csv (the levels are the order of its values)\n",
     // The values that are not numbers come first in the file, and stop the strict run.
     "Value not a number in {in}/table.csv, line 2, column 1: 1,2,3 (layout 0 separates values by tabs, not "
     "commas: see --layout)\n"},
    {"a raster read as a table",
     {"{in}/fill.tif", "run_", "{in}/links.txt"},
     "Warning: file {in}/fill.tif is a TIFF raster (read as a text table; see --raster)\n"
     "Hint: velmor --raster {in}/fill.tif OutputPrefix ranks its bands, pixel by pixel\n",
     "File {in}/fill.tif is a TIFF raster (see --raster)\n"
     "Hint: velmor --raster {in}/fill.tif OutputPrefix ranks its bands, pixel by pixel\n",
     false},
    {"one variable varies",
     {"--direction", "2", "{in}/one_variable.txt", "run_", "{in}/links.txt"},
     "Warning: only one variable varies in {in}/one_variable.txt (the levels are the order of its values)\n",
     "Only one variable varies in {in}/one_variable.txt\n"},
    {"no variable varies",
     {"--direction", "2", "{in}/constant.txt", "run_", "{in}/links.txt"},
     "Warning: no variable varies in {in}/constant.txt (every case is on level 1)\n",
     "No variable varies in {in}/constant.txt\n"},
    {"a one-band raster",
     {"--direction", "2", "--raster", "{in}/one_band.tif", "run_"},
     "Warning: only one variable varies in {in}/one_band.tif (the levels are the order of its values)\n",
     "Only one variable varies in {in}/one_band.tif\n"},
    {"a stack of constant bands",
     {"--direction", "2", "--raster", "{in}/constant.tif", "run_"},
     "Warning: no variable varies in {in}/constant.tif (every case is on level 1)\n",
     "No variable varies in {in}/constant.tif\n"},
    {"a fill value in every band without NoData",
     {"--direction", "2", "--raster", "{in}/fill.tif", "run_"},
     "Warning: value -9999 fills the same 1 pixel of every band of {in}/fill.tif (ranked as values, as no NoData is "
     "declared for it; a usual fill value: see --nodata)\n"
     "Hint: --nodata -9999 makes those pixels no cases\n",
     "Value -9999 fills the same 1 pixel of every band of {in}/fill.tif (a usual fill value: see --nodata)\n"
     "Hint: --nodata -9999 makes those pixels no cases\n"},
    {"a raster without a geotransform",
     {"--direction", "2", "--raster", "{in}/no_place.nc", "run_"},
     "Warning: the input raster {in}/no_place.nc has no geotransform (the results lie on its grid of pixels, not on "
     "the map)\n",
     "The input raster {in}/no_place.nc has no geotransform\n"},
    {"a dot in the prefix's file name",
     {"--direction", "2", "--grid-columns", "3", "{in}/table.txt", "run.v1_", "{in}/links.txt"},
     "Warning: output prefix run.v1_ holds a dot in its file name (GDAL looks for the header of run.v1_rank as "
     "run.hdr)\n"
     "Hint: a prefix without a dot there, such as run_v1_, keeps the grid readable\n",
     "Output prefix run.v1_ holds a dot in its file name\n"
     "Hint: a prefix without a dot there, such as run_v1_, keeps the grid readable\n"},
    {"a prefix that names a folder",
     {"--direction", "2", "{in}/table.txt", "results", "{in}/links.txt"},
     "Warning: output prefix results names a folder (the result files go beside it, as resultsranked.txt)\n"
     "Hint: results/ puts them into the folder\n",
     "Output prefix results names a folder\n"
     "Hint: results/ puts them into the folder\n",
     true,
     "results"},
};

class FirstRunChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(FirstRunChecks, WarnWithAHintOrStopBeforeAnyResultFile) {
  const CheckCase& c = GetParam();
  const testing::ScratchFolder inputs;
  writeInputs(inputs);
  const std::string in = inputs.path().string();
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) arguments.push_back(withFolder(argument, in));
  const std::string warnings = withFolder(c.warnings, in);

  const testing::ScratchFolder output;
  if (c.folderToMake != nullptr) fs::create_directory(output.path() / c.folderToMake);
  const testing::ProcessResult run = testing::runVelmor(arguments, output.path());
  if (c.wholeErrorStream) {
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, warnings);
  } else {
    EXPECT_EQ(run.errors.substr(0, warnings.size()), warnings);
  }
  // Short lines, the folder of the inputs counted as the four characters of {in}.
  size_t lineStart = 0;
  for (size_t end = c.warnings.find('\n'); end != std::string::npos; end = c.warnings.find('\n', lineStart)) {
    EXPECT_LT(end - lineStart, longestWarning) << c.warnings.substr(lineStart, end - lineStart);
    lineStart = end + 1;
  }

  arguments.insert(arguments.begin(), "--strict-input");
  const testing::ScratchFolder strictOutput;
  if (c.folderToMake != nullptr) fs::create_directory(strictOutput.path() / c.folderToMake);
  const testing::ProcessResult strict = testing::runVelmor(arguments, strictOutput.path());
  EXPECT_EQ(strict.exitCode, 8);
  EXPECT_EQ(strict.errors, withFolder(c.strictErrors, in));
  const std::vector<std::string> left = testing::filesIn(strictOutput.path());
  EXPECT_EQ(left, c.folderToMake == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.folderToMake})
      << "the strict run wrote a file";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FirstRunChecks, ::testing::ValuesIn(checkCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                           std::string name = info.param.name;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// --nodata declares a fill value NoData in every band: its pixels are no cases and keep the
// grid's no-data value, and nothing is left to warn about.
TEST(NoDataOption, PixelsHoldingItAreNoCases) {
  const testing::ScratchFolder inputs;
  writeInputs(inputs);
  const testing::ScratchFolder output;
  const testing::ProcessResult run = testing::runVelmor(
      {"--direction", "2", "--nodata", "-9999", "--raster", inputs.missing("fill.tif"), "run_"}, output.path());
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(run.output.find("Total 3 variables * 5 cases"), std::string::npos) << run.output;
  EXPECT_EQ(testing::readFile(output.path() / "run_rank.txt"), "ID\tRank\n0\t0\n1\t0.5\n2\t0.25\n3\t1\n4\t\n5\t0.75\n");

  // Declared for a table it has no meaning.
  const testing::ProcessResult table = testing::runVelmor(
      {"--nodata", "-9999", inputs.missing("table.txt"), "run_", inputs.missing("links.txt")}, output.path());
  EXPECT_EQ(table.exitCode, 8);
  EXPECT_EQ(table.errors, "Option --nodata needs --raster\n");
  const testing::ProcessResult wrong =
      testing::runVelmor({"--nodata", "none", "--raster", inputs.missing("fill.tif"), "run_"}, output.path());
  EXPECT_EQ(wrong.exitCode, 8);
  EXPECT_EQ(wrong.errors,
            "Invalid value for option --nodata: none\nHint: --nodata takes a number single precision holds, such as "
            "-9999\n");
}

}  // namespace
}  // namespace velmor
