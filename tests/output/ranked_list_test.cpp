// The ranked list: its lines, its name, and whole files on failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/run_data.h"
#include "output/output_file.h"
#include "output/ranked_list.h"
#include "support/committed_results.h"
#include "support/file_size_limit.h"
#include "support/scratch_folder.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::filesIn;

// The case number is the index, and the length of levels sets the number of cases; values must be
// at least as long, since it is read at each index.
CaseVectors casesWith(const std::vector<int32_t>& levels, const std::vector<float>& values) {
  CaseVectors cases = makeCaseVectors(static_cast<int32_t>(levels.size()));
  for (size_t u = 0; u < levels.size(); ++u) {
    cases.caseNo[u] = static_cast<int32_t>(u);
    cases.caseRank[u] = levels[u];
    cases.caseRank01[u] = values[u];
  }
  return cases;
}

// Writes the list under prefix and gives it its final name.
MaybeError writeWholeList(const std::string& prefix, const CaseVectors& cases, unsigned threadCount = 1) {
  return testing::writeCommittedFile(prefix, ResultFile::rankedList, [&](OutputFile& file) {
    return writeRankedList(file, cases, threadCount);
  });
}

// The lines follow the case number and are not sorted by rank: case 0 with rank 2 stands before
// case 1 with rank 1.
TEST(RankedList, WritesOneLinePerCaseInCaseOrder) {
  const testing::ScratchFolder folder;
  const std::string prefix = (folder.path() / "run_").string();
  // Rank values in the stream default form; the no-data value of the grid means nothing here.
  const CaseVectors cases = casesWith({2, 1, 4, 3, 12, 7}, {0.666667f, 1.0f, 0.0f, 1.0f / 3.0f, 0.000015f, -9999.0f});
  ASSERT_FALSE(writeWholeList(prefix, cases));
  EXPECT_EQ(readFile(prefix + "ranked.txt"),
            "No\tRank\tRank01\n"
            "0\t2\t0.666667\n"
            "1\t1\t1\n"
            "2\t4\t0\n"
            "3\t3\t0.333333\n"
            "4\t12\t1.5e-05\n"
            "5\t7\t-9999\n");
}

// The lines are formatted in parts on the workers, a few parts a worker between two writes: more
// lines than one such round still come out whole and in case order on any number of workers.
TEST(RankedList, ManyCasesGiveTheSameLinesOnEveryWorkerCount) {
  const testing::ScratchFolder folder;
  // Not a multiple of 3, so three workers cannot all get the same number of lines.
  constexpr size_t count = 300007;
  std::vector<int32_t> levels(count);
  std::vector<float> values(count);
  std::string expected = "No\tRank\tRank01\n";
  for (size_t u = 0; u < count; ++u) {
    // Levels repeat every 997 cases and values every 1000, so the pairs shift against each other
    // and the line lengths vary. Case 999 gets level 3 and value 1, for instance. Parts that were
    // lost, repeated or put in the wrong order would change the text.
    levels[u] = static_cast<int32_t>(u % 997 + 1);
    values[u] = static_cast<float>(u % 1000) / 999.0f;
    char line[64];
    // %g prints six significant digits like a stream's default form, which gives an expected text
    // made without the writer under test.
    std::snprintf(line, sizeof line, "%zu\t%d\t%g\n", u, levels[u], static_cast<double>(values[u]));
    expected += line;
  }
  const CaseVectors cases = casesWith(levels, values);
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(threads) + " workers");
    // Each worker count writes under its own prefix, so the second run cannot pass on the file of
    // the first.
    const std::string prefix = (folder.path() / ("run" + std::to_string(threads) + "_")).string();
    ASSERT_FALSE(writeWholeList(prefix, cases, threads));
    // Compared as a bool, since EXPECT_EQ would print both texts of 300008 lines on a failure.
    EXPECT_TRUE(readFile(prefix + "ranked.txt") == expected);
  }
}

// The header does not depend on there being a case, so an empty run still gives a file that a
// table reader can open.
TEST(RankedList, NoCaseGivesTheHeaderOnly) {
  const testing::ScratchFolder folder;
  const std::string prefix = (folder.path() / "run_").string();
  ASSERT_FALSE(writeWholeList(prefix, casesWith({}, {})));
  EXPECT_EQ(readFile(prefix + "ranked.txt"), "No\tRank\tRank01\n");
}

TEST(RankedList, ManyCasesAreAllWritten) {
  const testing::ScratchFolder folder;
  const std::string prefix = (folder.path() / "run_").string();
  const CaseVectors cases = casesWith(std::vector<int32_t>(20000, 3), std::vector<float>(20000, 0.5f));
  ASSERT_FALSE(writeWholeList(prefix, cases));
  const std::string text = readFile(prefix + "ranked.txt");
  // The header line plus 20000 cases.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20001);
  // Thirteen characters, from the line break that ends case 19998 to the one that ends the file,
  // so the last line is whole and nothing follows it.
  EXPECT_EQ(text.substr(text.size() - 13), "\n19999\t3\t0.5\n");
}

// Goes through create, write and commit one by one, because writeWholeList would hide the state
// between the write and the commit.
TEST(RankedList, KeepsItsFinalNameUntilCommitted) {
  const testing::ScratchFolder folder;
  folder.write("run_ranked.txt", "an earlier list");
  const std::string prefix = (folder.path() / "run_").string();
  ResultSet results{.outputPrefix = prefix};
  ASSERT_FALSE(createResultFile(results, ResultFile::rankedList));
  ASSERT_FALSE(writeRankedList(resultFile(results, ResultFile::rankedList), casesWith({1}, {1.0f}), 1));
  // The write has already succeeded here, yet a reader of the final name still sees the earlier
  // list; only the commit below replaces it.
  EXPECT_EQ(readFile(prefix + "ranked.txt"), "an earlier list");
  ASSERT_FALSE(commitResultSet(results));
  EXPECT_EQ(readFile(prefix + "ranked.txt"), "No\tRank\tRank01\n0\t1\t1\n");
  // After the commit the final name is the only entry, so no working file stays beside it.
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"run_ranked.txt"});
}

TEST(RankedList, APrefixEndingInASeparatorNamesAFolder) {
  const testing::ScratchFolder folder;
  ASSERT_FALSE(writeWholeList(folder.path().string() + "/", casesWith({1}, {1.0f})));
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{"ranked.txt"});
}

TEST(RankedList, ReportsAFileThatCannotBeCreated) {
  const testing::ScratchFolder folder;
  const std::string prefix = (folder.path() / "missing" / "run_").string();
  ResultSet results{.outputPrefix = prefix};
  // The missing folder is reported at creation, before any line is formatted, so a caller can stop
  // early.
  const MaybeError error = createResultFile(results, ResultFile::rankedList);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "Unable to create output file " + prefix + "ranked.txt");
  EXPECT_TRUE(filesIn(folder.path()).empty());
}

TEST(RankedList, AWriteFailureIsReportedAndLeavesNoFile) {
  const testing::ScratchFolder folder;
  const std::string prefix = (folder.path() / "run_").string();
  // Lives until the end of the test, so the empty folder found below is the work of the failed
  // write and not of this object's end.
  ResultSet results{.outputPrefix = prefix};
  ASSERT_FALSE(createResultFile(results, ResultFile::rankedList));
  MaybeError error;
  {
    // The header takes 15 bytes, so the failure comes before the first case line can be complete.
    const testing::FileSizeLimit full(8);  // less than the header line
    error = writeRankedList(resultFile(results, ResultFile::rankedList), casesWith({1, 2}, {1.0f, 0.0f}), 1);
  }
  ASSERT_TRUE(error);
  // The message gives the final name, the one the user knows, although the file never got that
  // far.
  EXPECT_EQ(error->message, "Unable to write output file " + prefix + "ranked.txt");
  EXPECT_TRUE(filesIn(folder.path()).empty());
}

}  // namespace
}  // namespace velmor
