// The rank grid and the rank text file: number forms, the no-data test, file names, and whole
// files on failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "output/rank_files.h"
#include "support/committed_results.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::filesIn;

// Runs writeRankFiles inside testing::writeCommitted, so one returned error covers the writing of
// both files and their move to the final names. The tests below read prefix + "rank" and prefix +
// "rank.txt" only after this call has returned.
MaybeError writeAndCommit(const std::vector<float>& grid, const std::string& prefix) {
  return testing::writeCommitted(prefix, [&grid](ResultSet& results) { return writeRankFiles(grid, results, 1); });
}

// One row per cell: the row's index becomes the cell number in the text file, so adding or moving
// a row needs no other change.
struct ValueText {
  float value;
  const char* text;  // after the tab of the cell's line
};

// Six significant digits in general notation, as a text stream writes a double by default.
const ValueText valueTexts[] = {
    {1.0f, "1"},
    {0.0f, "0"},
    {0.5f, "0.5"},
    {0.75f, "0.75"},
    {1.0f / 3.0f, "0.333333"},
    {2.0f / 3.0f, "0.666667"},
    {0.1f, "0.1"},
    {3.0f, "3"},                  // a level, when rescaling is off
    {123.456f, "123.456"},
    {0.000015f, "1.5e-05"},       // exponent form below 0.0001
    {0.0001f, "0.0001"},
    {0.00001f, "1e-05"},
    {100000.0f, "100000"},
    {999999.0f, "999999"},
    {1000000.0f, "1e+06"},        // and from 1000000 on
    {2500000.0f, "2.5e+06"},
    {1234567.0f, "1.23457e+06"},
    {-9999.5f, "-9999.5"},        // near the no-data value but not equal to it
    {-9999.0f, ""},               // a rank value equal to the no-data value is written as no data
};

// Builds the grid and the expected text from the same table in one pass, so cell 4 holds 1/3 and
// its line must read 4, a tab and 0.333333.
TEST(WriteRankFiles, WritesEachValueInTheStreamDefaultForm) {
  const testing::ScratchFolder folder;
  std::vector<float> grid;
  std::string expectedText = "ID\tRank\n";
  for (size_t cell = 0; cell < std::size(valueTexts); ++cell) {
    grid.push_back(valueTexts[cell].value);
    expectedText += std::to_string(cell) + "\t" + valueTexts[cell].text + "\n";
    // The no-data row is left out of this cross-check: a stream would print -9999, while the file
    // has nothing after the tab.
    if (valueTexts[cell].value != -9999.0f) {
      std::ostringstream stream;
      // The cast to double matters for the expected form: 0.1f widens to about 0.100000001, and
      // six significant digits bring it back to 0.1.
      stream << static_cast<double>(valueTexts[cell].value);
      EXPECT_EQ(stream.str(), valueTexts[cell].text) << "the table itself agrees with the stream";
    }
  }
  const std::string prefix = (folder.path() / "a_").string();
  ASSERT_FALSE(writeAndCommit(grid, prefix));
  EXPECT_EQ(readFile(prefix + "rank.txt"), expectedText);
  // Each cell takes four bytes in the grid, the no-data cell too, so a cell's offset is four times
  // its number.
  EXPECT_EQ(readFile(prefix + "rank").size(), 4 * grid.size());
}

TEST(WriteRankFiles, WritesLittleEndianSinglePrecisionValues) {
  const testing::ScratchFolder folder;
  const std::string prefix = (folder.path() / "a_").string();
  ASSERT_FALSE(writeAndCommit({2500000.0f, 0.000015f, -9999.5f, -9999.0f, 1.0f / 3.0f}, prefix));
  // Lowest byte first: 2500000 is 0x4A189680 and is stored as 80 96 18 4A. The rows for -9999.5
  // and -9999 differ only in their second byte, 3E against 3C, which shows that the near value is
  // not turned into no data. The explicit length 20 is needed because the bytes hold zeros;
  // without it the string would end after the first eight.
  const std::string expected("\x80\x96\x18\x4A"
                             "\x82\xA8\x7B\x37"
                             "\x00\x3E\x1C\xC6"
                             "\x00\x3C\x1C\xC6"
                             "\xAB\xAA\xAA\x3E",
                             20);
  EXPECT_EQ(readFile(prefix + "rank"), expected);
}

TEST(WriteRankFiles, AGridWithoutCellsGivesAnEmptyGridAndTheHeader) {
  const testing::ScratchFolder folder;
  const std::string prefix = (folder.path() / "a_").string();
  ASSERT_FALSE(writeAndCommit({}, prefix));
  EXPECT_EQ(readFile(prefix + "rank"), "");
  EXPECT_EQ(readFile(prefix + "rank.txt"), "ID\tRank\n");
}

TEST(WriteRankFiles, ManyCellsAreAllWritten) {
  const testing::ScratchFolder folder;
  const std::string prefix = (folder.path() / "a_").string();
  const std::vector<float> grid(30000, 0.25f);  // far more text than one write chunk
  ASSERT_FALSE(writeAndCommit(grid, prefix));
  const std::string text = readFile(prefix + "rank.txt");
  // One line break for the header and one for each of the 30000 cells.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30001);
  // The twelve characters start with the line break of the line before, so the check also proves
  // that cell 29999 begins a line of its own.
  EXPECT_EQ(text.substr(text.size() - 12), "\n29999\t0.25\n");
  EXPECT_EQ(readFile(prefix + "rank").size(), 4u * 30000);
}

TEST(WriteRankFiles, ReplacesEarlierFilesAndLeavesNothingElse) {
  const testing::ScratchFolder folder;
  folder.write("a_rank", "an earlier grid");
  folder.write("a_rank.txt", "an earlier text");
  const std::string prefix = (folder.path() / "a_").string();
  ASSERT_FALSE(writeAndCommit({0.5f}, prefix));
  // 0.5 is 0x3F000000, so three zero bytes come first; without the length 4 the expected string
  // would be empty.
  EXPECT_EQ(readFile(prefix + "rank"), std::string("\x00\x00\x00\x3F", 4));
  EXPECT_EQ(readFile(prefix + "rank.txt"), "ID\tRank\n0\t0.5\n");
  // The folder listing would show any working file left behind after the commit.
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"a_rank", "a_rank.txt"}));
}

// The file names are appended to the prefix as plain text, so after a separator they stand alone
// as rank and rank.txt.
TEST(WriteRankFiles, APrefixEndingInASeparatorNamesAFolder) {
  const testing::ScratchFolder folder;
  const std::string prefix = folder.path().string() + "/";
  ASSERT_FALSE(writeAndCommit({1.0f}, prefix));
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"rank", "rank.txt"}));
}

TEST(WriteRankFiles, ReportsAGridThatCannotBeCreated) {
  const testing::ScratchFolder folder;
  const std::string prefix = (folder.path() / "missing" / "a_").string();
  const MaybeError error = writeAndCommit({1.0f}, prefix);
  ASSERT_TRUE(error);
  // With the folder missing, the message names the grid and not the text file, and the listing
  // below shows that nothing was created in the parent folder.
  EXPECT_EQ(error->message, "Unable to create output grid " + prefix + "rank");
  EXPECT_TRUE(filesIn(folder.path()).empty());
}

TEST(WriteRankFiles, AWriteFailureIsReportedAndKeepsTheEarlierFiles) {
  const testing::ScratchFolder folder;
  folder.write("a_rank", "old");
  folder.write("a_rank.txt", "old");
  const std::string prefix = (folder.path() / "a_").string();
  // Declared outside the block so that the error outlives the size limit, which covers the write
  // alone and not the checks after it.
  MaybeError error;
  {
    // The 8-byte grid fits; its 18-byte text does not.
    const testing::FileSizeLimit full(8);
    error = writeAndCommit({1.0f, 0.5f}, prefix);
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Unable to write output file " + prefix + "rank.txt");
  // The new grid fitted within the limit, yet the old one must remain: the two files change
  // together or not at all, so a grid never stands beside the text of another run.
  EXPECT_EQ(readFile(prefix + "rank"), "old");
  EXPECT_EQ(readFile(prefix + "rank.txt"), "old");
  EXPECT_EQ(filesIn(folder.path()), (std::vector<std::string>{"a_rank", "a_rank.txt"}));
}

}  // namespace
}  // namespace velmor
