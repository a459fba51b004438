// The result set: the lock of its output prefix and the messages of files it cannot create.
#include "output/result_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace velmor {
namespace {

TEST(PrefixLock, HeldByOneSetAtATimeAndRemovedWithIt) {
  const testing::ScratchFolder folder;
  const std::string prefix = (folder.path() / "run_").string();
  {
    // The enclosing block bounds the life of the sets in it: the lock goes when they are destroyed
    // at the closing brace, and the check for an empty folder after the block relies on that.
    ResultSet first{.outputPrefix = prefix};
    ASSERT_FALSE(lockResultSet(first));
    // The lock file's name is the prefix with velmor.lock added, so it stands beside the results.
    EXPECT_EQ(testing::filesIn(folder.path()), std::vector<std::string>{"run_velmor.lock"});
    ResultSet second{.outputPrefix = prefix};
    const MaybeError held = lockResultSet(second);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->message, "Output prefix " + prefix + " is in use by another run (lock file " + prefix +
                                 "velmor.lock)");
    // The prefix run_b_ begins with run_ and lies in the same folder, but it has a lock file of
    // its own, run_b_velmor.lock, so the two sets do not conflict.
    ResultSet other{.outputPrefix = prefix + "b_"};
    EXPECT_FALSE(lockResultSet(other));
  }
  EXPECT_TRUE(testing::filesIn(folder.path()).empty());
  // Nothing of the earlier lock may stand in the way of a later set with the same prefix.
  ResultSet again{.outputPrefix = prefix};
  EXPECT_FALSE(lockResultSet(again));
}

// Where no lock file can be made, creating the results tells why.
TEST(PrefixLock, AMissingFolderIsLeftToTheResults) {
  const testing::ScratchFolder folder;
  ResultSet results{.outputPrefix = (folder.path() / "missing" / "run_").string()};
  EXPECT_FALSE(lockResultSet(results));
  EXPECT_TRUE(testing::filesIn(folder.path()).empty());
}

TEST(ResultSet, EachFileNamesItselfWhenItCannotBeCreated) {
  const testing::ScratchFolder folder;
  // The folder "missing" is not made, so every creation below has to fail and give its message.
  const std::string prefix = (folder.path() / "missing" / "run_").string();
  // The report's name is given whole, while the names of the other files are built from the
  // prefix.
  ResultSet results{.outputPrefix = prefix, .reportName = prefix + "report.json"};
  const std::vector<std::pair<ResultFile, std::string>> expected = {
      {ResultFile::rankGrid, "Unable to create output grid " + prefix + "rank"},
      {ResultFile::rankText, "Unable to create output text file " + prefix + "rank.txt"},
      {ResultFile::gridHeader, "Unable to create output header " + prefix + "rank.hdr"},
      {ResultFile::gridProjection, "Unable to create output header " + prefix + "rank.prj"},
      {ResultFile::map, "Unable to create output map " + prefix + "rank.png"},
      {ResultFile::mapWorldFile, "Unable to create output map " + prefix + "rank.pgw"},
      {ResultFile::mapAuxiliary, "Unable to create output map " + prefix + "rank.png.aux.xml"},
      {ResultFile::geoTiff, "Unable to create output raster " + prefix + "rank.tif"},
      {ResultFile::rankStyle, "Unable to create output style " + prefix + "rank.qml"},
      {ResultFile::levelGeoTiff, "Unable to create output raster " + prefix + "level.tif"},
      {ResultFile::report, "Unable to create report file " + prefix + "report.json"},
      {ResultFile::rankedList, "Unable to create output file " + prefix + "ranked.txt"},
  };
  // Ties the table to the number of result files: when that number changes without a matching
  // entry above, the test stops here.
  ASSERT_EQ(expected.size(), resultFileCount);
  for (const auto& [file, message] : expected) {
    const MaybeError error = createResultFile(results, file);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, message);
  }
}

}  // namespace
}  // namespace velmor
