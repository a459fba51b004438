// The raster header, the colour map and the map picture of the rank grid.
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "support/committed_results.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "geo/map_legend.h"
#include "geo/rank_map_png.h"
#include "output/colour_map.h"
#include "output/grid_header.h"
#include "output/rank_files.h"
#include "output/rank_map_settings.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

constexpr Rgb darkEnd{68, 1, 84};       // viridis at 0, #440154
constexpr Rgb brightEnd{253, 231, 37};  // viridis at 1, #fde725


// All other settings keep their defaults; tests that need a cell size, an origin or levels set
// them on the returned copy.
RankMapSettings columns(int32_t count) {
  RankMapSettings settings;
  settings.gridColumns = count;
  return settings;
}

// Reads four bytes, so the pointer must be at the red byte of an RGBA pixel. Going through
// std::to_string prints the bytes as numbers, where streaming a uint8_t would print a character.
std::string colourText(const uint8_t* pixel) {
  return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]) + "," +
         std::to_string(pixel[3]);
}

// Gives the same format as the overload for pixels, so a drawn pixel and an expected colour
// compare as strings. The alpha is passed separately because the colour is given by red, green and
// blue alone.
std::string colourText(Rgb colour, int alpha) {
  return std::to_string(colour.red) + "," + std::to_string(colour.green) + "," + std::to_string(colour.blue) +
         "," + std::to_string(alpha);
}

TEST(GridColumns, GridMustBeAPositiveMultipleOfTheColumns) {
  struct Case {
    int32_t gridSize;
    int32_t columns;
    const char* message;  // empty when the grid divides
  };
  // A remainder test alone would not satisfy these cases: 0 cells leave no remainder with 1 column
  // and must still be refused. With more columns than cells the remainder is the grid itself, as 6
  // % 7 = 6.
  const Case cases[] = {
      {6, 3, ""},
      {6, 6, ""},
      {6, 1, ""},
      {120, 10, ""},
      {6, 4, "Grid of 6 cells does not divide into rows of 4 columns"},
      {6, 7, "Grid of 6 cells does not divide into rows of 7 columns"},
      {1, 2, "Grid of 1 cells does not divide into rows of 2 columns"},
      {0, 1, "Grid of 0 cells does not divide into rows of 1 columns"},
  };
  for (const Case& test : cases) {
    RankMapSettings settings;
    settings.gridColumns = test.columns;
    // Both counts are equal here, so the outcome depends on the division into rows alone.
    const MaybeError error =
        checkGridShape(LinkData{.gridSize = test.gridSize, .headerCount = test.gridSize}, settings, "links.txt");
    SCOPED_TRACE(std::to_string(test.gridSize) + " cells, " + std::to_string(test.columns) + " columns");
    if (std::string(test.message).empty()) {
      EXPECT_FALSE(error.has_value());
    } else {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->message, test.message);
    }
  }
}

// The link file of a --like raster must describe exactly its cells; the message names the file's
// own count, and a hint the rank values that made the grid larger than the file says.
TEST(GridColumns, LikeRasterMessageNamesTheLinkFilesOwnCellCount) {
  struct Case {
    LinkData link;
    const char* message;  // empty when the grid fits
    const char* hint;     // empty when there is none
  };
  // The raster has 300 x 200 = 60000 cells. In the last case the file's own count fits it, but
  // 70000 rank values do not, so the message shows 60000 on both sides and only the hint tells the
  // cause. The third case has no surplus of rank values, hence no hint.
  const Case cases[] = {
      {{.gridSize = 60000, .headerCount = 60000}, "", ""},
      {{.gridSize = 48983, .headerCount = 120},
       "Link file links.txt describes 120 cells, raster region.tif has 60000 (300 columns x 200 rows)",
       "the input gives 48983 rank values, more than the 120 cells of the link file: is it the link file of this "
       "input?"},
      {{.gridSize = 120, .headerCount = 120},
       "Link file links.txt describes 120 cells, raster region.tif has 60000 (300 columns x 200 rows)", ""},
      {{.gridSize = 70000, .headerCount = 60000},
       "Link file links.txt describes 60000 cells, raster region.tif has 60000 (300 columns x 200 rows)",
       "the input gives 70000 rank values, more than the 60000 cells of the link file: is it the link file of this "
       "input?"},
  };
  for (const Case& test : cases) {
    RankMapSettings settings;
    settings.likeRaster = "region.tif";
    settings.gridColumns = 300;
    settings.gridRows = 200;
    const MaybeError error = checkGridShape(test.link, settings, "links.txt");
    SCOPED_TRACE(std::to_string(test.link.gridSize) + " cells, " + std::to_string(test.link.headerCount) + " described");
    if (std::string(test.message).empty()) {
      EXPECT_FALSE(error.has_value());
      // Goes on to the next case, as there is no error whose message and hints could be read.
      continue;
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, test.message);
    // The whole list is compared, so a hint where none belongs fails just like a missing or a
    // wrong one.
    EXPECT_EQ(error->hints, std::string(test.hint).empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{test.hint});
  }
}

TEST(GridHeader, ShapeTypeAndNoData) {
  // The rows come from the first argument and the columns from the settings. Without a cell size
  // the text ends after NODATA, with no placement lines.
  EXPECT_EQ(gridHeaderText(12, columns(10)),
            "NROWS 12\nNCOLS 10\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\nBYTEORDER I\nLAYOUT BIL\nNODATA -9999\n");
}

TEST(GridHeader, PlacesTheCentreOfTheUpperLeftCell) {
  struct Case {
    double cellSize;
    MapPoint origin;
    const char* placement;
  };
  // The origin is the corner, the header wants the centre, half a cell to the right and down: 100
  // + 0.25 = 100.25 and 50 - 0.25 = 49.75. The last case also requires plain decimals, 0.00001 and
  // not an exponent.
  const Case cases[] = {
      {0.5, {100, 50}, "ULXMAP 100.25\nULYMAP 49.75\nXDIM 0.5\nYDIM 0.5\n"},
      {1000, {-20000, 7000}, "ULXMAP -19500\nULYMAP 6500\nXDIM 1000\nYDIM 1000\n"},
      {0.1, {0, 0}, "ULXMAP 0.05\nULYMAP -0.05\nXDIM 0.1\nYDIM 0.1\n"},
      {0.00001, {5.5, 45}, "ULXMAP 5.500005\nULYMAP 44.999995\nXDIM 0.00001\nYDIM 0.00001\n"},
  };
  for (const Case& test : cases) {
    RankMapSettings settings = columns(3);
    settings.cellSize = test.cellSize;
    settings.origin = test.origin;
    const std::string text = gridHeaderText(2, settings);
    // The placement lines are appended to the usual header and must leave these lines as they are.
    const std::string shape =
        "NROWS 2\nNCOLS 3\nNBANDS 1\nNBITS 32\nPIXELTYPE FLOAT\nBYTEORDER I\nLAYOUT BIL\nNODATA -9999\n";
    EXPECT_EQ(text, shape + test.placement) << "cell size " << test.cellSize;
  }
}

// The header of a grid of four rows, committed.
MaybeError writeHeader(const RankMapSettings& settings, const std::string& prefix) {
  return testing::writeCommitted(prefix, [&settings](ResultSet& results) {
    return writeGridHeader(4, settings, std::nullopt, results);
  });
}

TEST(GridHeader, WrittenNextToTheGrid) {
  testing::ScratchFolder folder;
  const std::string prefix = folder.missing("run_");
  ASSERT_FALSE(writeHeader(columns(5), prefix).has_value());
  // The file must hold exactly the text of gridHeaderText for the same four rows, so the content
  // checks above apply to the written file too.
  EXPECT_EQ(readFile(prefix + "rank.hdr"), gridHeaderText(4, columns(5)));
}

TEST(GridHeader, CreateAndWriteFailuresAreReported) {
  testing::ScratchFolder folder;
  const std::string missing = folder.missing("no_such_folder/run_");
  const MaybeError createError = writeHeader(columns(1), missing);
  ASSERT_TRUE(createError.has_value());
  EXPECT_EQ(createError->message, "Unable to create output header " + missing + "rank.hdr");

  const std::string prefix = folder.missing("full_");
  MaybeError writeError;
  {
    // The header is far longer than this limit, so creating the file can succeed but writing it
    // whole cannot.
    const testing::FileSizeLimit full(8);
    writeError = writeHeader(columns(1), prefix);
  }
  ASSERT_TRUE(writeError.has_value());
  EXPECT_EQ(writeError->message, "Unable to write output file " + prefix + "rank.hdr");
  EXPECT_TRUE(fs::is_empty(folder.path())) << "a file was left behind";
}

TEST(MapScale, LargestFactorWithinTheLongestSide) {
  struct Case {
    int32_t columns;
    int32_t rows;
    int32_t scale;
  };
  // The factor is 512 divided by the longer side, rounded down: 512 / 12 = 42, 512 / 3 = 170. The
  // step from 2 to 1 lies between 256 and 257 cells. Sides over 512 would give 0 and are held at
  // 1, so a large grid keeps one pixel per cell.
  const Case cases[] = {
      {10, 12, 42}, {12, 10, 42}, {1, 1, 512}, {3, 2, 170}, {100, 100, 5},
      {256, 1, 2},  {257, 1, 1},  {512, 512, 1}, {600, 3, 1}, {3, 5000, 1},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(mapScale(test.columns, test.rows), test.scale) << test.columns << " x " << test.rows;
  }
}

TEST(ColourMap, ViridisFromDarkPurpleToBrightYellow) {
  const auto& table = viridisTable();
  EXPECT_EQ(colourText(table.front(), 255), colourText(darkEnd, 255));
  EXPECT_EQ(colourText(table.back(), 255), colourText(brightEnd, 255));
  EXPECT_EQ(colourText(table[128], 255), "33,145,140,255");  // #21918c, the middle of the map
  // Lightness rises along the map: the green channel never falls, and no step is a jump.
  for (size_t index = 1; index < table.size(); ++index) {
    EXPECT_GE(table[index].green, table[index - 1].green) << "entry " << index;
    // Red and blue do not run one way: red goes from 68 down to 33 in the middle and up to 253 at
    // the end. So the size of the step is limited, not its sign.
    EXPECT_LE(std::abs(table[index].red - table[index - 1].red), 3) << "entry " << index;
    EXPECT_LE(std::abs(table[index].blue - table[index - 1].blue), 3) << "entry " << index;
  }
}

TEST(ColourMap, PositionsPickTheNearestEntry) {
  const auto& table = viridisTable();
  struct Case {
    double position;
    size_t entry;
  };
  // The entry is the position times 255, rounded: 0.5 gives 127.5 and so 128, 0.25 gives 63.75 and
  // so 64, 0.75 gives 191.25 and so 191. Positions outside 0 to 1 take the nearer end of the
  // table.
  const Case cases[] = {{0.0, 0}, {1.0, 255}, {-0.5, 0}, {3.0, 255}, {0.5, 128}, {0.25, 64}, {0.75, 191}, {0.001, 0}};
  for (const Case& test : cases) {
    EXPECT_EQ(colourText(viridisColour(test.position), 255), colourText(table[test.entry], 255))
        << "position " << test.position;
  }
}

TEST(RankMapPicture, CellsAsSquaresNoDataTransparent) {
  // 2 rows of 3 columns: best, no data, worst / half, NaN, quarter.
  const std::vector<float> grid = {1.0f, noDataValue, 0.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.25f};
  // With a scale of 2 each cell becomes 2 x 2 pixels, so the map itself covers 6 x 4 pixels in the
  // upper left of the picture.
  const RankMapPicture picture = drawRankMap(grid, columns(3), 2);
  // The legend is wider than this map: the picture takes its width, transparent beside the map.
  ASSERT_EQ(picture.width, legendWidth(legendText(valueRange(grid), columns(3))));
  ASSERT_EQ(picture.height, 4u + legendHeight());
  ASSERT_EQ(picture.pixels.size(), size_t{picture.width} * picture.height * 4u);
  // One colour per cell in row-major order. The no-data value and NaN must both come out as fully
  // transparent black.
  const std::string expected[] = {colourText(brightEnd, 255), "0,0,0,0", colourText(darkEnd, 255),
                                  colourText(viridisColour(0.5), 255), "0,0,0,0",
                                  colourText(viridisColour(0.25), 255)};
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      // Integer division leads from the pixel back to its cell: pixel 5,3 gives (3 / 2) * 3 + 5 /
      // 2 = 5, the quarter. From x = 6 on the number names no cell of that row, which is why it is
      // used only where x < 6.
      const size_t cell = (y / 2) * 3 + x / 2;
      EXPECT_EQ(colourText(&picture.pixels[(size_t{y} * picture.width + x) * 4]), x < 6 ? expected[cell] : "0,0,0,0")
          << "pixel " << x << "," << y;
    }
  }
}

TEST(RankMapPicture, LevelsRunFromLevelOneToTheLargestLevel) {
  RankMapSettings settings = columns(5);
  settings.valuesAreLevels = true;
  const std::vector<float> grid = {1.0f, 2.0f, 3.0f, noDataValue, 5.0f};
  const RankMapPicture picture = drawRankMap(grid, settings, 1);
  ASSERT_EQ(picture.height, 1u + legendHeight());
  EXPECT_EQ(colourText(&picture.pixels[0]), colourText(brightEnd, 255));
  // At scale 1 each cell is one pixel of four bytes, so offset 4 is the second cell. With 5 as the
  // largest level, level 2 stands at (5 - 2) / (5 - 1) = 0.75 of the colour map and level 5 at 0.
  EXPECT_EQ(colourText(&picture.pixels[4]), colourText(viridisColour(0.75), 255));
  EXPECT_EQ(colourText(&picture.pixels[8]), colourText(viridisColour(0.5), 255));
  EXPECT_EQ(colourText(&picture.pixels[12]), "0,0,0,0");
  EXPECT_EQ(colourText(&picture.pixels[16]), colourText(darkEnd, 255));

  // A single level is the best level.
  settings.gridColumns = 2;
  // When the largest level is 1 the same fraction would be 0 / 0, so this grid needs an answer of
  // its own.
  const RankMapPicture single = drawRankMap({1.0f, 1.0f}, settings, 1);
  EXPECT_EQ(colourText(&single.pixels[0]), colourText(brightEnd, 255));
  EXPECT_EQ(colourText(&single.pixels[4]), colourText(brightEnd, 255));
}

TEST(MapLegend, SaysWhatWasRankedAndWhatTheEndsOfTheBarMean) {
  struct Case {
    const char* name;
    std::vector<float> grid;
    bool levels;
    int32_t order;
    int32_t direction;
    LegendText expected;
  };
  // The directions 0 to 3 cover both choices: odd numbers mean smaller values better, 2 and 3
  // strict dominance. For levels the worst end is the largest number. No-data cells do not count
  // towards the ends, so the first grid starts at 0, and a grid with nothing else has empty end
  // labels but keeps its caption.
  const Case cases[] = {
      {"rank values", {0.25f, noDataValue, 1.0f, 0.0f}, false, 2, 0,
       {"Ranked by SSD, larger values better, weak dominance", "0 (worst)", "1 (best)",
        "Transparent: no case in the cell"}},
      {"levels", {3.0f, 1.0f, 7.0f}, true, 4, 2,
       {"Ranked by TSD, larger values better, strict dominance", "level 7 (worst)", "level 1 (best)",
        "Transparent: no case in the cell"}},
      {"smaller better on integrals", {0.5f, 0.75f}, false, 3, 3,
       {"Ranked by SSD on integrals, smaller values better, strict dominance", "0.5 (worst)", "0.75 (best)",
        "Transparent: no case in the cell"}},
      {"no case on the grid", {noDataValue}, false, 1, 1,
       {"Ranked by FSD, smaller values better, weak dominance", "", "", "Transparent: no case in the cell"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    RankMapSettings settings = columns(1);
    settings.valuesAreLevels = test.levels;
    settings.order = Order{test.order};
    settings.direction = Direction{test.direction};
    // The range is taken from the grid first, and the text is then made from that range and the
    // settings alone.
    const LegendText text = legendText(valueRange(test.grid), settings);
    EXPECT_EQ(text.caption, test.expected.caption);
    EXPECT_EQ(text.lowest, test.expected.lowest);
    EXPECT_EQ(text.highest, test.expected.highest);
    EXPECT_EQ(text.noData, test.expected.noData);
  }
}

TEST(MapLegend, ColourBarRunsFromTheWorstToTheBestColourOnAWhiteStrip) {
  const std::vector<float> grid = {0.0f, 1.0f};
  const RankMapPicture picture = drawRankMap(grid, columns(2), 1);
  // The map is one row of cells at scale 1, so the strip starts at row 1. Row 0 must stay out of
  // the loop: its cells already have both end colours, which would satisfy the search without any
  // bar, and the pixels beside the map are transparent.
  const uint32_t top = 1;
  // Every pixel of the strip is opaque; the bar's row holds both ends of the colour map.
  bool sawDark = false;
  bool sawBright = false;
  for (uint32_t y = top; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      const uint8_t* pixel = &picture.pixels[(size_t{y} * picture.width + x) * 4];
      ASSERT_EQ(pixel[3], 255) << "pixel " << x << "," << y;
      sawDark = sawDark || colourText(pixel) == colourText(darkEnd, 255);
      sawBright = sawBright || colourText(pixel) == colourText(brightEnd, 255);
    }
  }
  EXPECT_TRUE(sawDark);
  EXPECT_TRUE(sawBright);
}

// Reads a PNG file with libpng as 8-bit RGBA.
bool decodePng(const std::string& name, RankMapPicture& picture) {
  png_image image{};
  // libpng checks the version before it reads anything, so it has to be set on the zeroed
  // structure first.
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, name.c_str()) == 0) return false;
  // Must stand between the two read calls: the first fills in the file's own format, and replacing
  // it asks the second to convert to four bytes per pixel. PNG_IMAGE_SIZE depends on the format
  // too, so the buffer is sized only afterwards.
  image.format = PNG_FORMAT_RGBA;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels.assign(PNG_IMAGE_SIZE(image), 0);
  // No background colour and no colour table are needed for RGBA, and a row stride of 0 means
  // packed rows, the layout drawRankMap uses. A result of 0 is a failed read.
  return png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
}

// The map picture alone, committed.
MaybeError writeMap(const std::vector<float>& grid, const RankMapSettings& settings, const std::string& prefix) {
  return testing::writeCommittedFile(prefix, ResultFile::map, [&](OutputFile& picture) {
    return writeRankMapPng(grid, settings, {.picture = &picture});
  });
}

TEST(RankMapPng, DecodesToTheDrawnPicture) {
  testing::ScratchFolder folder;
  const std::string prefix = folder.missing("run_");
  const std::vector<float> grid = {1.0f, noDataValue, 0.0f, 0.5f, 0.75f, 0.25f};
  ASSERT_FALSE(writeMap(grid, columns(3), prefix).has_value());

  RankMapPicture decoded;
  ASSERT_TRUE(decodePng(prefix + "rank.png", decoded));
  // The writer picks the scale itself. For 3 x 2 cells it is 512 / 3 = 170, which gives a map of
  // 510 x 340 pixels, so the expected picture is drawn at that scale.
  const RankMapPicture drawn = drawRankMap(grid, columns(3), 170);
  // The width is the map's own, so at this size the legend no longer widens the picture as it does
  // for a small map.
  EXPECT_EQ(decoded.width, 510u);
  EXPECT_EQ(decoded.height, 340u + legendHeight());
  // Compared as one condition, so a mismatch does not print pixel bytes.
  EXPECT_TRUE(decoded.pixels == drawn.pixels);
}

TEST(RankMapPng, CreateAndWriteFailuresAreReported) {
  testing::ScratchFolder folder;
  const std::vector<float> grid = {1.0f, 0.0f};
  const std::string missing = folder.missing("no_such_folder/run_");
  const MaybeError createError = writeMap(grid, columns(2), missing);
  ASSERT_TRUE(createError.has_value());
  EXPECT_EQ(createError->message, "Unable to create output map " + missing + "rank.png");

  const std::string prefix = folder.missing("full_");
  MaybeError writeError;
  {
    // The PNG signature alone takes 8 bytes, so a complete picture cannot fit.
    const testing::FileSizeLimit full(8);
    writeError = writeMap(grid, columns(2), prefix);
  }
  ASSERT_TRUE(writeError.has_value());
  EXPECT_EQ(writeError->message, "Unable to write output file " + prefix + "rank.png");
  // The folder served both halves, so neither the failed creation nor the broken-off write may
  // have left anything in it.
  EXPECT_TRUE(fs::is_empty(folder.path())) << "a file was left behind";
}

}  // namespace
}  // namespace velmor
