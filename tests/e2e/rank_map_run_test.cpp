// Whole runs with --grid-columns: GDAL opens the rank grid through its header with the right shape,
// no-data value and values, the map picture shows the ranks, and bad options stop the run.
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "geo/map_legend.h"
#include "support/scratch_folder.h"
#include "support/velmor_process.h"

namespace {

namespace fs = std::filesystem;
using velmor::testing::readFile;

// A table of five cases and a link file that places them on 2 rows of 3 columns, cell 2 empty.
// The folder is also a fixture of the end-to-end runner (the grid that does not divide into rows of 4).
const std::string dataFolder = std::string(VELMOR_TEST_DATA) + "/gis_grid_not_dividing/";

// What one finished program left behind, in the same form whether it was started through the shell
// by runCommand or directly by runVelmor, so the tests check both in one way.
struct RunResult {
  // Stays apart from the codes the tests look for, 0 and 8, so a run that gave no exit code can't
  // pass for either.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Makes one shell word of any text, so that paths with spaces or special characters reach the
// command unchanged. Inside single quotes only the quote itself needs care: it closes the quoting,
// adds an escaped quote and opens the quoting again, so it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command with its output streams caught in files of the folder.
RunResult runCommand(const std::string& command, const fs::path& folder) {
  // Each command in the same folder overwrites these two files, which is why their content is read
  // into the result before returning. The redirections are added at the end of the command, so a
  // caller may already have put its own input redirection there.
  const fs::path out = folder / "command.out";
  const fs::path err = folder / "command.err";
  const int status =
      std::system((command + " >" + shellQuote(out.string()) + " 2>" + shellQuote(err.string())).c_str());
  RunResult result;
  // A status that is no normal exit, such as a shell ended by a signal, holds no exit code and is
  // given as -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readFile(out);
  result.err = readFile(err);
  return result;
}

// Starts the program through the shared test support and copies the result into RunResult. Within
// this namespace the short name means this function, so the one from the support code has to be
// called with its full name.
RunResult runVelmor(const std::vector<std::string>& arguments, const fs::path& folder) {
  const velmor::testing::ProcessResult run = velmor::testing::runVelmor(arguments, folder);
  RunResult result;
  result.exitCode = run.exitCode;
  result.out = run.output;
  result.err = run.errors;
  return result;
}

// The three tools are joined by &&, so one missing tool is enough for false, and the callers then
// skip their test instead of failing it. The braces make the redirection cover all three lookups,
// which would otherwise print the paths they find.
bool gdalInstalled() {
  return std::system("{ command -v gdalinfo && command -v gdallocationinfo && command -v gdal_translate; }"
                     " >/dev/null 2>&1") == 0;
}

// A fresh folder for one test's files, removed afterwards.
class RankMapRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name and the process number keep tests that run at the same time out of each
    // other's folders. A process number can come round again, so what an earlier process left
    // under the same name is removed before the folder is made.
    folder = fs::temp_directory_path() /
             ("velmor_rank_map_run_" + std::string(test->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The start of a file name and not a folder: the tests append the rest directly, so prefix +
    // "rank.txt" is the file run_rank.txt in the folder.
    prefix = (folder / "run_").string();
  }
  void TearDown() override { fs::remove_all(folder); }

  // Runs the small table and link file with the extra options, writing to prefix.
  RunResult runSmall(const std::vector<std::string>& options) {
    std::vector<std::string> arguments = options;
    // The options come first, then the three plain arguments in the order table, output prefix,
    // link file.
    arguments.insert(arguments.end(), {dataFolder + "table.txt", prefix, dataFolder + "links.txt"});
    return runVelmor(arguments, folder);
  }

  fs::path folder;
  std::string prefix;
};

// The cells of the rank text file, in order; no value for a no-data cell.
std::vector<std::optional<double>> readRankText(const std::string& name) {
  // The checks in this function are EXPECT and not ASSERT, because an ASSERT returns without a
  // value and can't stand in a function that returns one. After a failed check the reading
  // therefore goes on.
  std::istringstream text(readFile(name));
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line, "ID\tRank");
  std::vector<std::optional<double>> cells;
  while (std::getline(text, line)) {
    const size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    // The IDs must count up from 0 without gaps. The callers rely on it: they take the index in
    // the returned vector as the cell's number on the grid.
    EXPECT_EQ(std::stoul(line.substr(0, tab)), cells.size());
    const std::string value = line.substr(tab + 1);
    // Nothing after the tab marks a no-data cell. It must stay different from a rank of 0, which
    // is a real value and the worst one when ranks are rescaled.
    cells.push_back(value.empty() ? std::nullopt : std::optional<double>(std::stod(value)));
  }
  return cells;
}

// An ESRI ASCII grid as GDAL writes it: the header keys (lower case) and the values, top row first.
struct AsciiGrid {
  // The tests look keys up with at(), which throws when a key is missing, so a header line that
  // GDAL did not write fails the test instead of reading as 0.
  std::map<std::string, double> header;
  std::vector<double> values;
};

AsciiGrid readAsciiGrid(const fs::path& name) {
  std::istringstream text(readFile(name));
  AsciiGrid grid;
  std::string word;
  while (text >> word) {
    // A word that begins with a letter is a header key and the next word is its value; anything
    // else, digits or a minus sign first, is a cell. Line ends play no part, so the width of the
    // rows has to come from ncols.
    if (std::isalpha(static_cast<unsigned char>(word[0]))) {
      // Lower case makes the lookup independent of how the writer spells a key: NODATA_value is
      // found as nodata_value. The cast to unsigned char is needed because tolower is undefined
      // for negative values.
      for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      double value = 0;
      text >> value;
      grid.header[word] = value;
    } else {
      grid.values.push_back(std::stod(word));
    }
  }
  return grid;
}

// A decoded picture with its rows packed one after another, four bytes to a pixel and no padding.
struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // RGBA, top row first

  std::string colourAt(uint32_t x, uint32_t y) const {
    // The index is computed in size_t so that the product can't overflow 32 bits. In a picture 510
    // pixels wide, pixel x 1, y 2 starts at byte (2 * 510 + 1) * 4 = 4084. Nothing checks the
    // range here: x must be below width and y below height.
    const uint8_t* pixel = &pixels[(size_t{y} * width + x) * 4];
    return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]) + "," +
           std::to_string(pixel[3]);
  }
};

// Decodes a PNG file with libpng as 8-bit RGBA.
std::optional<Picture> decodePng(const std::string& name) {
  png_image image{};
  // libpng refuses the structure unless the version is set before the first call.
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, name.c_str()) == 0) return std::nullopt;
  // Set between the two read calls: the first one fills in the file's own format, and this one
  // asks the second to convert to RGBA. PNG_IMAGE_SIZE depends on it too, so the buffer may only
  // be sized afterwards.
  image.format = PNG_FORMAT_RGBA;
  Picture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels.assign(PNG_IMAGE_SIZE(image), 0);
  // A row stride of 0 means rows without padding, as colourAt expects them. A file that breaks off
  // in its pixel data is noticed only here, after the header has been read well.
  if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) return std::nullopt;
  return picture;
}

// The expected colours are written the way colourAt gives them, red, green, blue and alpha with
// commas, so that a failed check shows both as readable text.
const std::string brightYellow = "253,231,37,255";  // viridis at 1, #fde725
const std::string darkPurple = "68,1,84,255";       // viridis at 0, #440154
// The colour of a no-data cell: the alpha of 0 lets the background show through.
const std::string transparent = "0,0,0,0";

// The numbers of a JSON array that follows key in GDAL's JSON output.
std::vector<double> jsonNumbers(const std::string& json, const std::string& key) {
  std::vector<double> numbers;
  const size_t start = json.find("\"" + key + "\":[");
  // An absent key gives an empty list, which then fails the caller's comparison with the numbers
  // it expects.
  if (start == std::string::npos) return numbers;
  // The 4 counts the two quotes, the colon and the bracket around the key. For "size":[3,2] with
  // start 0 the text begins at 8, the closing bracket is at 11, and 11 - 0 - 4 - 4 = 3 characters
  // remain: 3,2. Line breaks between the numbers do no harm, since stod skips leading white space.
  std::istringstream items(json.substr(start + key.size() + 4, json.find(']', start) - start - key.size() - 4));
  std::string item;
  while (std::getline(items, item, ',')) numbers.push_back(std::stod(item));
  return numbers;
}

// Checks that GDAL opens prefix + "rank" through its header as a float32 raster of the given shape
// with the no-data value -9999, and that it reads every cell as the rank text file has it: the
// cell at row r and column c is read at pixel c, line r.
void expectGdalReadsTheGrid(const std::string& prefix, const fs::path& folder, size_t columns, size_t rows) {
  // A failed ASSERT in this helper ends the helper only, and the test that called it goes on with
  // its next statement.
  const RunResult info = runCommand("gdalinfo -json " + shellQuote(prefix + "rank"), folder);
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("\"driverShortName\":\"EHdr\""), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"type\":\"Float32\""), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"noDataValue\":-9999.0"), std::string::npos) << info.out;
  // GDAL gives the size as columns, then rows.
  EXPECT_EQ(jsonNumbers(info.out, "size"), (std::vector<double>{double(columns), double(rows)})) << info.out;

  const std::vector<std::optional<double>> cells = readRankText(prefix + "rank.txt");
  // Must hold before the loops below, which turn a cell's number into a place by dividing by the
  // number of columns.
  ASSERT_EQ(cells.size(), columns * rows);
  std::string locations;
  for (size_t cell = 0; cell < cells.size(); ++cell) {
    // GDAL takes the column before the row. On 3 columns cell 2 is "2 0" and cell 4 is "1 1", so
    // swapped axes or rows written bottom up would give the wrong values.
    locations += std::to_string(cell % columns) + " " + std::to_string(cell / columns) + "\n";
  }
  // The stream is a temporary that ends with this statement, so the file is written out and closed
  // before the command below reads it.
  std::ofstream(folder / "locations.txt") << locations;
  const RunResult values = runCommand("gdallocationinfo -valonly " + shellQuote(prefix + "rank") + " < " +
                                          shellQuote((folder / "locations.txt").string()),
                                      folder);
  ASSERT_EQ(values.exitCode, 0) << values.err;
  std::istringstream read(values.out);
  for (size_t cell = 0; cell < cells.size(); ++cell) {
    double value = 0;
    // The values come back in the order of the locations. One missing value would shift all that
    // follow, so the check stops at the first gap.
    ASSERT_TRUE(read >> value) << "no value for cell " << cell << " in: " << values.out;
    if (cells[cell]) {
      // The grid holds 32-bit floats and the text file decimal digits, so the two agree only to
      // within rounding. The no-data value is a whole number that a float holds exactly, and is
      // compared without a tolerance.
      EXPECT_NEAR(value, *cells[cell], 1e-6) << "cell " << cell;
    } else {
      EXPECT_EQ(value, -9999.0) << "cell " << cell;
    }
  }
}

TEST_F(RankMapRun, GdalOpensTheGridThroughItsHeader) {
  if (!gdalInstalled()) GTEST_SKIP() << "gdal-bin is not installed (scripts/setup.sh installs it)";
  const RunResult run = runSmall({"--grid-columns", "3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(fs::exists(prefix + "rank.hdr"));
  expectGdalReadsTheGrid(prefix, folder, 3, 2);
}

TEST_F(RankMapRun, GdalPlacesTheGridOnTheMap) {
  if (!gdalInstalled()) GTEST_SKIP() << "gdal-bin is not installed (scripts/setup.sh installs it)";
  // The options also cover the ways of writing a value: after an equals sign, with a plus sign,
  // and as a word of its own that begins with a minus sign and must not be taken for an option.
  const RunResult run = runSmall({"--grid-columns=3", "--cell-size=+0.25", "--origin", "-10.5,60"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  expectGdalReadsTheGrid(prefix, folder, 3, 2);

  const RunResult info = runCommand("gdalinfo -json " + shellQuote(prefix + "rank"), folder);
  // In GDAL's order: left edge, cell width, row rotation, top edge, column rotation, cell height.
  // The height is negative because y falls from row to row, so the origin is the top left corner
  // of the grid. These numbers are exact in binary, so plain equality works.
  EXPECT_EQ(jsonNumbers(info.out, "geoTransform"), (std::vector<double>{-10.5, 0.25, 0, 60, 0, -0.25}));

  // Converted to an ESRI ASCII grid (north up, top row first) the cells keep their places.
  const fs::path ascii = folder / "grid.asc";
  const RunResult translated =
      runCommand("gdal_translate -q -of AAIGrid " + shellQuote(prefix + "rank") + " " + shellQuote(ascii.string()),
                 folder);
  ASSERT_EQ(translated.exitCode, 0) << translated.err;
  const AsciiGrid grid = readAsciiGrid(ascii);
  EXPECT_EQ(grid.header.at("ncols"), 3.0);
  EXPECT_EQ(grid.header.at("nrows"), 2.0);
  EXPECT_DOUBLE_EQ(grid.header.at("xllcorner"), -10.5);
  EXPECT_DOUBLE_EQ(grid.header.at("yllcorner"), 59.5);  // 60 less two rows of 0.25
  EXPECT_DOUBLE_EQ(grid.header.at("cellsize"), 0.25);
  EXPECT_EQ(grid.header.at("nodata_value"), -9999.0);
  const std::vector<std::optional<double>> cells = readRankText(prefix + "rank.txt");
  ASSERT_EQ(grid.values.size(), cells.size());
  for (size_t cell = 0; cell < cells.size(); ++cell) {
    // The ASCII grid writes no-data cells as numbers, so an empty cell of the text file is
    // compared as -9999.
    EXPECT_NEAR(grid.values[cell], cells[cell].value_or(-9999.0), 1e-6) << "cell " << cell;
  }
}

TEST_F(RankMapRun, PictureShowsTheRanks) {
  const RunResult run = runSmall({"--grid-columns", "3"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::optional<Picture> picture = decodePng(prefix + "rank.png");
  ASSERT_TRUE(picture.has_value());
  // 3 columns and 2 rows, each cell 170 pixels square: 512 / 3 rounded down; the legend below.
  ASSERT_EQ(picture->width, 510u);
  // The cells take 2 * 170 = 340 pixels. The legend's height comes from the program's own
  // function, so a change to the legend's layout needs no change here.
  ASSERT_EQ(picture->height, 340u + velmor::legendHeight());

  const std::vector<std::optional<double>> cells = readRankText(prefix + "rank.txt");
  ASSERT_EQ(cells.size(), 6u);
  // Counted so that the test can't pass without having compared anything: cells with a rank in
  // between are skipped below, and without the counts a map of nothing else would go through.
  size_t bestCells = 0;
  size_t worstCells = 0;
  size_t noDataCells = 0;
  for (size_t cell = 0; cell < cells.size(); ++cell) {
    // The cell's top left pixel. Cell 4 is in column 1 of row 1, so it starts at 170,170 and ends
    // at 339,339, the last row of pixels above the legend.
    const uint32_t left = static_cast<uint32_t>(cell % 3) * 170;
    const uint32_t top = static_cast<uint32_t>(cell / 3) * 170;
    std::string expected;
    if (!cells[cell]) {
      expected = transparent;
      ++noDataCells;
    } else if (*cells[cell] == 1.0) {
      expected = brightYellow;
      ++bestCells;
    } else if (*cells[cell] == 0.0) {
      expected = darkPurple;
      ++worstCells;
    } else {
      // Ranks between 0 and 1 get a colour from inside the scale, which this test does not work
      // out.
      continue;
    }
    // The first pixel, the last pixel and the middle of the cell. The two corners show that the
    // cell fills its whole square, so a shift by one pixel would be noticed where it meets a cell
    // of another colour.
    for (const auto& [x, y] : {std::pair{left, top}, std::pair{left + 169, top + 169}, std::pair{left + 85, top + 85}}) {
      EXPECT_EQ(picture->colourAt(x, y), expected) << "cell " << cell << ", pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(bestCells, 1u);
  EXPECT_EQ(worstCells, 1u);
  EXPECT_EQ(noDataCells, 1u);
}

TEST_F(RankMapRun, LevelsAreDrawnWhenRescalingIsOff) {
  const RunResult run = runSmall({"--grid-columns", "3", "--no-rescale"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::optional<double>> cells = readRankText(prefix + "rank.txt");
  const std::optional<Picture> picture = decodePng(prefix + "rank.png");
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(cells.size(), 6u);
  // Without rescaling the best cells have level 1 and higher numbers are worse, so the dark end of
  // the scale belongs to the highest level found, and not to 0 as in the test above.
  double worstLevel = 1;
  for (const auto& cell : cells) worstLevel = cell ? std::max(worstLevel, *cell) : worstLevel;
  // With a single level the best and the worst would be the same cells, and the check for the dark
  // colour would never be reached.
  ASSERT_GT(worstLevel, 1.0);
  for (size_t cell = 0; cell < cells.size(); ++cell) {
    const uint32_t x = static_cast<uint32_t>(cell % 3) * 170 + 85;
    const uint32_t y = static_cast<uint32_t>(cell / 3) * 170 + 85;
    std::string expected;
    if (!cells[cell]) {
      expected = transparent;
    } else if (*cells[cell] == 1.0) {
      expected = brightYellow;
    } else if (*cells[cell] == worstLevel) {
      expected = darkPurple;
    } else {
      continue;
    }
    EXPECT_EQ(picture->colourAt(x, y), expected) << "cell " << cell;
  }
}

// Every line of the console output but the two with the date and time.
std::string withoutTimestamps(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::string kept;
  while (std::getline(lines, line)) {
    // Searching backwards from position 0 can only match at the start of the line, so a line that
    // merely contains these words is kept.
    if (line.rfind("Started on", 0) == 0 || line.rfind("Finished on", 0) == 0) continue;
    kept += line + "\n";
  }
  return kept;
}

TEST_F(RankMapRun, OtherOutputsStayTheSame) {
  // Both runs write to the same prefix, so that paths in their console output are the same. The
  // order matters for that reason: the absence of the header and the picture is checked, and the
  // first run's files are read into memory, before the second run replaces them.
  const RunResult plain = runSmall({});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_FALSE(fs::exists(prefix + "rank.hdr"));
  EXPECT_FALSE(fs::exists(prefix + "rank.png"));
  const std::string files[] = {"ranked.txt", "rank", "rank.txt"};
  std::map<std::string, std::string> plainFiles;
  for (const std::string& file : files) plainFiles[file] = readFile(prefix + file);

  const RunResult mapped = runSmall({"--grid-columns", "3", "--cell-size", "2", "--origin", "0,12"});
  ASSERT_EQ(mapped.exitCode, 0) << mapped.err;
  EXPECT_TRUE(fs::exists(prefix + "rank.hdr"));
  EXPECT_TRUE(fs::exists(prefix + "rank.png"));
  for (const std::string& file : files) EXPECT_EQ(readFile(prefix + file), plainFiles[file]) << file;
  EXPECT_EQ(withoutTimestamps(mapped.out), withoutTimestamps(plain.out));
  EXPECT_EQ(mapped.err, plain.err);
}

TEST_F(RankMapRun, GridThatDoesNotDivideIntoRowsStopsTheLinking) {
  const RunResult run = runSmall({"--grid-columns", "4"});
  EXPECT_EQ(run.exitCode, 8);
  // 6 cells in rows of 4 would leave 2 over.
  EXPECT_EQ(run.err, "Grid of 6 cells does not divide into rows of 4 columns\n");
  // The ranking's own file, ranked.txt, is not in this list: the test says only that nothing of
  // the linked grid is left.
  for (const char* file : {"rank", "rank.txt", "rank.hdr", "rank.png"}) {
    EXPECT_FALSE(fs::exists(prefix + file)) << file;
  }
}

// The program loads GDAL with its module only for a run that needs it: a copy without the module
// still ranks tables, and stops a grid run before any work with the places it looked in.
TEST_F(RankMapRun, ProgramWithoutItsModuleRanksButWritesNoGrid) {
  const fs::path alone = folder / "alone";
  fs::create_directories(alone);
  // Only the program itself is copied, so the new folder has no module next to it.
  fs::copy_file(VELMOR_BINARY, alone / "velmor");
  const std::string program = shellQuote((alone / "velmor").string());
  const std::string paths = " " + shellQuote(dataFolder + "table.txt") + " " + shellQuote(prefix) + " " +
                            shellQuote(dataFolder + "links.txt");

  const RunResult plain = runCommand(program + paths, folder);
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_TRUE(fs::exists(prefix + "rank.txt"));
  // Removed so that its absence after the next run shows that the next run wrote none.
  fs::remove(prefix + "rank.txt");

  const RunResult mapped = runCommand(program + " --grid-columns 3" + paths, folder);
  EXPECT_EQ(mapped.exitCode, 8);
  // The program names the places from its own file, whose path holds no symbolic link.
  const fs::path realAlone = fs::canonical(alone);
  const std::string place = (realAlone / "libvelmor_geo.so").string();
  // The second place is relative to the folder above the program's own, as in an installation with
  // bin and lib side by side. Here that is lib/velmor within the test's folder, which does not
  // exist either.
  const std::string installedPlace = (realAlone.parent_path() / "lib" / "velmor" / "libvelmor_geo.so").string();
  EXPECT_EQ(mapped.err, "Unable to find libvelmor_geo.so, which reads and writes rasters, at " + place + " or " +
                            installedPlace + "\n");
  // Together with the missing rank file this shows that the run stopped before its work began, and
  // not halfway.
  EXPECT_EQ(mapped.out.find("Started on"), std::string::npos);
  EXPECT_FALSE(fs::exists(prefix + "rank.txt"));

  // A file of that name that is no shared object stops the run with the loader's reason.
  std::ofstream(alone / "libvelmor_geo.so") << "not a module";
  const RunResult broken = runCommand(program + " --grid-columns 3" + paths, folder);
  EXPECT_EQ(broken.exitCode, 8);
  // Only the start is compared, because the reason after the colon is the system loader's own text
  // and differs between systems.
  EXPECT_EQ(broken.err.rfind("Unable to load " + place + ": ", 0), 0u) << broken.err;
}

TEST_F(RankMapRun, BadGridOptionsAreRejected) {
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  // First come values that are refused, then options that are given without the ones they need.
  // 2147483648 is one more than the largest number allowed. With both --cell-size and --origin but
  // no --grid-columns, the message names --cell-size, so the order of the program's checks is
  // fixed here too.
  const Case cases[] = {
      {{"--grid-columns", "0"}, "Invalid value for option --grid-columns: 0\nHint: --grid-columns takes a whole number from 1 to 2147483647"},
      {{"--grid-columns=-3"}, "Invalid value for option --grid-columns: -3\nHint: --grid-columns takes a whole number from 1 to 2147483647"},
      {{"--grid-columns", "2.5"}, "Invalid value for option --grid-columns: 2.5\nHint: --grid-columns takes a whole number from 1 to 2147483647"},
      {{"--grid-columns", "many"}, "Invalid value for option --grid-columns: many\nHint: --grid-columns takes a whole number from 1 to 2147483647"},
      {{"--grid-columns", "2147483648"}, "Invalid value for option --grid-columns: 2147483648\nHint: --grid-columns takes a whole number from 1 to 2147483647"},
      {{"--grid-columns", "3", "--cell-size", "0", "--origin", "0,0"}, "Invalid value for option --cell-size: 0\nHint: --cell-size takes a number above 0, such as 1000"},
      {{"--grid-columns", "3", "--cell-size", "-1", "--origin", "0,0"}, "Invalid value for option --cell-size: -1\nHint: --cell-size takes a number above 0, such as 1000"},
      {{"--grid-columns", "3", "--cell-size=abc", "--origin", "0,0"}, "Invalid value for option --cell-size: abc\nHint: --cell-size takes a number above 0, such as 1000"},
      {{"--grid-columns", "3", "--cell-size", "inf", "--origin", "0,0"}, "Invalid value for option --cell-size: inf\nHint: --cell-size takes a number above 0, such as 1000"},
      {{"--grid-columns", "3", "--cell-size", "1 ", "--origin", "0,0"}, "Invalid value for option --cell-size: 1 \nHint: --cell-size takes a number above 0, such as 1000"},
      {{"--grid-columns", "3", "--cell-size", "1", "--origin", "5"}, "Invalid value for option --origin: 5\nHint: --origin takes two numbers X,Y, such as 500000,5212000"},
      {{"--grid-columns", "3", "--cell-size", "1", "--origin", "1,2,3"}, "Invalid value for option --origin: 1,2,3\nHint: --origin takes two numbers X,Y, such as 500000,5212000"},
      {{"--grid-columns", "3", "--cell-size", "1", "--origin", "1;2"}, "Invalid value for option --origin: 1;2\nHint: --origin takes two numbers X,Y, such as 500000,5212000"},
      {{"--grid-columns", "3", "--cell-size", "1", "--origin", ",2"}, "Invalid value for option --origin: ,2\nHint: --origin takes two numbers X,Y, such as 500000,5212000"},
      {{"--grid-columns", "3", "--cell-size", "1", "--origin", "nan,2"}, "Invalid value for option --origin: nan,2\nHint: --origin takes two numbers X,Y, such as 500000,5212000"},
      {{"--cell-size", "2"}, "Option --cell-size needs --grid-columns"},
      {{"--origin", "1,2"}, "Option --origin needs --grid-columns"},
      {{"--cell-size", "2", "--origin", "1,2"}, "Option --cell-size needs --grid-columns"},
      {{"--grid-columns", "3", "--cell-size", "2"}, "Option --cell-size needs --origin"},
      {{"--grid-columns", "3", "--origin", "1,2"}, "Option --origin needs --cell-size"},
  };
  for (const Case& test : cases) {
    std::string shown;
    // The cases share one test, so the options are added to each failure message to tell which
    // case it was.
    for (const std::string& option : test.options) shown += option + " ";
    const RunResult run = runSmall(test.options);
    EXPECT_EQ(run.exitCode, 8) << shown;
    EXPECT_EQ(run.err, test.message + "\n") << shown;
    // The ranking's file must be missing as well: a bad option has to stop the run before the
    // table is ranked. The folder is not emptied between cases, so a file written by one case also
    // fails those after it.
    EXPECT_FALSE(fs::exists(prefix + "ranked.txt")) << shown;
  }
}

}  // namespace
