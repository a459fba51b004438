// The rank value and the level of every link record: a copy of the case values, or their
// expansion through the group file of input layout 1.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input/group_file.h"
#include "output/link_outputs.h"
#include "output/record_rank.h"
#include "support/scratch_folder.h"

namespace velmor {
namespace {

// Three different values that a float holds exactly: a record's value tells which case it came
// from, and EXPECT_EQ can compare without a tolerance.
const std::vector<float> threeCases = {1.0f, 0.5f, 0.25f};

TEST(BuildRecordRank, CopiesTheCaseValuesInLayouts0And2) {
  for (const int32_t layout : {0, 2}) {
    std::ostringstream console;
    std::vector<float> recordRank;
    // Group records do not count in these layouts.
    const GroupRecords groups{{{0, 5}}, 6};
    // If the pair {0, 5} and the count of 6 were used, six values would come back; the three case
    // values show that both layouts pass them through.
    buildRecordRank(InputLayout{layout}, threeCases, groups, console, recordRank);
    EXPECT_EQ(recordRank, threeCases) << "layout " << layout;
    EXPECT_EQ(console.str(), "") << "layout " << layout;
  }
}

// Levels take the records' way to the grid as the rank values do; a cell without a record, and a
// record no case names, hold no level (0).
TEST(LevelGrid, PlacesTheCaseLevelsThroughTheRecords) {
  const std::vector<int32_t> levels = {1, 2, 3};
  // Without groups each case is its own record, and cellIndex gives the record's cell: levels 1, 2
  // and 3 go to cells 4, 0 and 2, which leaves cells 1 and 3 at 0.
  LinkInputs direct{.groups = {}, .link = {.gridSize = 5, .headerCount = 5, .cellIndex = {4, 0, 2}}};
  EXPECT_EQ(levelGrid(InputLayout{0}, levels, direct), (std::vector<int32_t>{2, 0, 3, 0, 1}));
  // Layout 1: case 0 stands for records 1 and 3, case 2 for record 0; record 2 is named by none.
  LinkInputs grouped{.groups = {{{0, 1}, {0, 3}, {2, 0}}, 4},
                     .link = {.gridSize = 5, .headerCount = 5, .cellIndex = {0, 1, 2, 3}}};
  // Records 0 to 3 get the levels 3, 1, 0 and 1 from their cases, and cellIndex puts each record
  // in the cell of its own number; cell 4 is the one without a record.
  EXPECT_EQ(levelGrid(InputLayout{1}, levels, grouped), (std::vector<int32_t>{3, 1, 0, 1, 0}));
}

// A group file's text and what must come of it in both modes of reading. Warning and error are
// either both empty or both set, as strict checks refuse just what the other mode warns about.
struct GroupCase {
  const char* name;
  std::string content;
  // Indexed by identifier, so its length is also the expected recordCount, one more than the
  // highest identifier: identifiers 3 and 5 make six values, four of them 0.
  std::vector<float> recordRank;
  std::string warning;  // {path} stands for the file; empty for none
  std::string error;    // the warning as --strict-input's error
};

// Three cases with the rank values 1, 0.5 and 0.25.
const GroupCase groupCases[] = {
    {"one identifier per case", "0\n\n1\n\n2\n", {1.0f, 0.5f, 0.25f}, "", ""},
    {"identifiers in any order", "2\n\n0\n\n1\n", {0.5f, 0.25f, 1.0f}, "", ""},
    {"an identifier listed twice keeps the later case", "0\n1\n\n1\n\n", {1.0f, 0.5f},
     "Warning: identifier listed twice in group file {path}, line 4: 1 (the record takes the value of the later "
     "case; 1 such line in the file)",
     "Identifier listed twice in group file {path}, line 4: 1"},
    {"the first line that repeats an identifier is named, every repeat counted", "2\n0\n\n0\n2\n\n2\n",
     {0.5f, 0.0f, 0.25f},
     "Warning: identifier listed twice in group file {path}, line 4: 0 (the record takes the value of the later "
     "case; 3 such lines in the file)",
     "Identifier listed twice in group file {path}, line 4: 0"},
    {"unlisted identifiers get 0, not no-data", "3\n\n5\n", {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f}, "", ""},
    {"two empty lines in a row skip a case", "0\n\n\n1\n", {1.0f, 0.25f}, "", ""},
    {"comment lines neither add nor end a group", "# case 0\n0\n// still case 0\n 7 is a comment\n1\n\n2\n",
     {1.0f, 1.0f, 0.5f}, "", ""},
    {"CR LF line ends; a lone CR line ends a group", "0\r\n\r\n1\r\n\r\n2", {1.0f, 0.5f, 0.25f}, "", ""},
    {"trailing text after the identifier: read as far as it goes, and told", "0 first\n\n1abc\n", {1.0f, 0.5f},
     "Warning: identifier not a whole number in group file {path}, line 1: 0 first (read as 0; 2 such lines in the "
     "file)",
     "Identifier not a whole number in group file {path}, line 1: 0 first"},
    {"trailing empty lines after the last group", "0\n\n1\n\n2\n\n\n\n", {1.0f, 0.5f, 0.25f}, "", ""},
    {"a line of any length", "1" + std::string(150000, ' ') + "\n\n0\n", {0.5f, 1.0f}, "", ""},
    {"no identifier at all", "# nothing\n\n\n", {}, "", ""},
    {"empty file", "", {}, "", ""},
};

// Replaces the first {path} only, which is enough as a message names the file once. Text without
// it, such as the empty error of an accepted file, comes back as it is.
std::string withPath(std::string text, const std::string& path) {
  if (const size_t at = text.find("{path}"); at != std::string::npos) text.replace(at, 6, path);
  return text;
}

TEST(ReadGroupFile, ExpandsTheGroupsInLayout1) {
  const testing::ScratchFolder folder;
  for (const GroupCase& groupCase : groupCases) {
    SCOPED_TRACE(groupCase.name);
    const std::string path = folder.write("groups.txt", groupCase.content);
    GroupRecords groups;
    std::vector<std::string> warnings;
    const MaybeError error = readGroupFile(path, threeCases.size(), false, groups, warnings);
    // The message is streamed only when the assertion fails, that is when there is an error to
    // dereference.
    ASSERT_FALSE(error) << error->message;
    EXPECT_EQ(groups.recordCount, groupCase.recordRank.size());
    std::ostringstream console;
    std::vector<float> recordRank;
    buildRecordRank(InputLayout{1}, threeCases, groups, console, recordRank);
    EXPECT_EQ(recordRank, groupCase.recordRank);
    // The number is 3 for every entry, the empty file included, so it follows the case values and
    // not the groups that the file holds.
    EXPECT_EQ(console.str(), "\n3\n");  // an empty line, then the number of groups
    const std::vector<std::string> expected =
        groupCase.warning.empty() ? std::vector<std::string>{}
                                  : std::vector<std::string>{withPath(groupCase.warning, path)};
    // A file gives one warning at most: further lines of the same kind are counted in its text, as
    // in "3 such lines", and not told one by one.
    EXPECT_EQ(warnings, expected);

    // With strict checks the warning is the error.
    GroupRecords strictGroups;
    std::vector<std::string> strictWarnings;
    const MaybeError strictError = readGroupFile(path, threeCases.size(), true, strictGroups, strictWarnings);
    EXPECT_EQ(strictError.has_value(), !groupCase.error.empty());
    if (strictError) {
      EXPECT_EQ(strictError->message, withPath(groupCase.error, path));
    }
    // Strict reading tells a problem in the error alone, and a file without a problem leaves the
    // list empty as well.
    EXPECT_TRUE(strictWarnings.empty());
  }
}

struct GroupFailure {
  const char* name;
  std::string content;
  std::string message;
};

TEST(ReadGroupFile, ReportsTheFirstProblem) {
  const testing::ScratchFolder folder;
  const GroupFailure failures[] = {
      {"negative identifier", "0\n\n# c\n-4\n", "Invalid identifier in group file {path}, line 4: -4"},
      {"more groups than cases", "0\n\n1\n\n2\n\n3\n", "Group file {path} has more groups than cases (3)"},
      {"a negative identifier is reported first on its line", "0\n\n1\n\n2\n\n-1\n",
       "Invalid identifier in group file {path}, line 7: -1"},
      {"an error goes before a repeated identifier", "0\n0\n\n-1\n",
       "Invalid identifier in group file {path}, line 4: -1"},
  };
  for (const GroupFailure& failure : failures) {
    const std::string path = folder.write("groups.txt", failure.content);
    for (const bool strictInput : {false, true}) {
      GroupRecords groups;
      std::vector<std::string> warnings;
      const MaybeError error = readGroupFile(path, threeCases.size(), strictInput, groups, warnings);
      ASSERT_TRUE(error) << failure.name;
      EXPECT_EQ(error->message, withPath(failure.message, path)) << failure.name;
    }
  }
}

TEST(ReadGroupFile, ReportsAGroupFileThatCannotBeOpened) {
  const testing::ScratchFolder folder;
  // The second path is the folder itself: it exists but is no file to read, and must give the same
  // message as an absent file.
  for (const std::string& path : {folder.missing("absent.txt"), folder.path().string()}) {
    GroupRecords groups;
    std::vector<std::string> warnings;
    const MaybeError error = readGroupFile(path, threeCases.size(), false, groups, warnings);
    ASSERT_TRUE(error) << path;
    EXPECT_EQ(error->message, "Unable to open group file " + path);

    // The check takes the path alone and must use the same words as the reading, whichever of the
    // two meets the file first.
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
