// The rank value of every link record: a copy of the case values, or their expansion through
// the group file of input layout 1.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input/group_file.h"
#include "output/record_rank.h"
#include "support/scratch_folder.h"

namespace velmor {
namespace {

const std::vector<float> threeCases = {1.0f, 0.5f, 0.25f};

TEST(BuildRecordRank, CopiesTheCaseValuesInLayouts0And2) {
  for (const int32_t layout : {0, 2}) {
    std::ostringstream console;
    std::vector<float> recordRank;
    // The group file is not read in these layouts, even when one is named.
    ASSERT_FALSE(buildRecordRank(InputLayout{layout}, threeCases, "/nonexistent/groups.txt", console, recordRank));
    EXPECT_EQ(recordRank, threeCases) << "layout " << layout;
    EXPECT_EQ(console.str(), "") << "layout " << layout;
  }
}

struct GroupCase {
  const char* name;
  std::string content;
  std::vector<float> recordRank;
};

// Three cases with the rank values 1, 0.5 and 0.25.
const GroupCase groupCases[] = {
    {"one identifier per case", "0\n\n1\n\n2\n", {1.0f, 0.5f, 0.25f}},
    {"identifiers in any order", "2\n\n0\n\n1\n", {0.5f, 0.25f, 1.0f}},
    {"an identifier listed twice keeps the later case", "0\n1\n\n1\n\n", {1.0f, 0.5f}},
    {"unlisted identifiers get 0, not no-data", "3\n\n5\n", {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f}},
    {"two empty lines in a row skip a case", "0\n\n\n1\n", {1.0f, 0.25f}},
    {"comment lines neither add nor end a group", "# case 0\n0\n// still case 0\n 7 is a comment\n1\n\n2\n",
     {1.0f, 1.0f, 0.5f}},
    {"CR LF line ends; a lone CR line ends a group", "0\r\n\r\n1\r\n\r\n2", {1.0f, 0.5f, 0.25f}},
    {"trailing text after the identifier", "0 first\n\n1abc\n", {1.0f, 0.5f}},
    {"trailing empty lines after the last group", "0\n\n1\n\n2\n\n\n\n", {1.0f, 0.5f, 0.25f}},
    {"a line of any length", "1" + std::string(150000, ' ') + "\n\n0\n", {0.5f, 1.0f}},
    {"no identifier at all", "# nothing\n\n\n", {}},
    {"empty file", "", {}},
};

TEST(BuildRecordRank, ExpandsTheGroupsInLayout1) {
  const testing::ScratchFolder folder;
  for (const GroupCase& groupCase : groupCases) {
    const std::string path = folder.write("groups.txt", groupCase.content);
    std::ostringstream console;
    std::vector<float> recordRank;
    const MaybeError error = buildRecordRank(InputLayout{1}, threeCases, path, console, recordRank);
    ASSERT_FALSE(error) << groupCase.name << ": " << error->message;
    EXPECT_EQ(recordRank, groupCase.recordRank) << groupCase.name;
    EXPECT_EQ(console.str(), "\n3\n") << groupCase.name;  // an empty line, then the number of groups
  }
}

struct GroupFailure {
  const char* name;
  std::string content;
  std::string message;
};

TEST(BuildRecordRank, ReportsTheFirstProblemOfTheGroupFile) {
  const testing::ScratchFolder folder;
  const GroupFailure failures[] = {
      {"negative identifier", "0\n\n# c\n-4\n", "Invalid identifier in group file {path}, line 4: -4"},
      {"more groups than cases", "0\n\n1\n\n2\n\n3\n", "Group file {path} has more groups than cases (3)"},
      {"a negative identifier is reported first on its line", "0\n\n1\n\n2\n\n-1\n",
       "Invalid identifier in group file {path}, line 7: -1"},
  };
  for (const GroupFailure& failure : failures) {
    const std::string path = folder.write("groups.txt", failure.content);
    std::ostringstream console;
    std::vector<float> recordRank;
    const MaybeError error = buildRecordRank(InputLayout{1}, threeCases, path, console, recordRank);
    std::string expected = failure.message;
    expected.replace(expected.find("{path}"), 6, path);
    ASSERT_TRUE(error) << failure.name;
    EXPECT_EQ(error->message, expected) << failure.name;
  }
}

TEST(BuildRecordRank, ReportsAGroupFileThatCannotBeOpened) {
  const testing::ScratchFolder folder;
  for (const std::string& path : {folder.missing("absent.txt"), folder.path().string()}) {
    std::ostringstream console;
    std::vector<float> recordRank;
    const MaybeError error = buildRecordRank(InputLayout{1}, threeCases, path, console, recordRank);
    ASSERT_TRUE(error) << path;
    EXPECT_EQ(error->message, "Unable to open group file " + path);
    EXPECT_EQ(console.str(), "") << "nothing is printed before the group file has been read";

    const MaybeError checked = checkGroupFile(path);
    ASSERT_TRUE(checked) << path;
    EXPECT_EQ(checked->message, "Unable to open group file " + path);
  }
}

TEST(CheckGroupFile, AcceptsAReadableFile) {
  const testing::ScratchFolder folder;
  EXPECT_FALSE(checkGroupFile(folder.write("groups.txt", "0\n")));
}

}  // namespace
}  // namespace velmor
