// Input that reads but bends the data, kind by kind: the run warns and writes the same result
// files as it always did; with --strict-input it stops with the warning as its error before the
// ranking, and creates no file. The fixtures are tests/data/input_checks/<kind>/: the table, the
// link file (and group file), and the console and result files of the run without the check.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/velmor_process.h"

namespace {

namespace fs = std::filesystem;
using velmor::testing::filesIn;
using velmor::testing::readFile;

// VELMOR_TEST_DATA is a macro set by the build, so the fixtures are found whatever folder the test
// is started from.
const fs::path fixtures = fs::path(VELMOR_TEST_DATA) / "input_checks";

// One kind of faulty input and what both runs say about it. warning and error are held without
// their last line end, which the test adds.
struct InputCheckCase {
  const char* kind;          // the fixture folder
  std::string warning;       // the run's standard error; {in} stands for the folder
  std::string error;         // with --strict-input
  const char* stopsAfter;    // the strict run's console ends with the line that begins so
  // When false, only the strict run takes place and warning is not looked at.
  bool runsWithoutCheck = true;
};

// The strict error is the first warning without its account of what the run made of the data. In
// comma_table_read_as_tabs the plain run gives three warnings and a hint, the strict run only the
// first of them, without "read as 1" and the count of 5. Faults in the table stop the console at
// "Started on", those in the link or group file at "Loading link data from".
const InputCheckCase inputCheckCases[] = {
    {"value_not_a_number",
     "Warning: value not a number in {in}/table.txt, line 2, column 2: nan (read as 0; 10 such values in the file)",
     "Value not a number in {in}/table.txt, line 2, column 2: nan", "Started on"},
    {"text_after_a_number",
     "Warning: value not a number in {in}/table.txt, line 2, column 2: 1,5 (read as 1; layout 0 separates values by "
     "tabs, not commas: see --layout; 3 such values in the file)",
     "Value not a number in {in}/table.txt, line 2, column 2: 1,5 (layout 0 separates values by tabs, not commas: "
     "see --layout)",
     "Started on"},
    {"comma_table_read_as_tabs",
     "Warning: value not a number in {in}/table.csv, line 2, column 1: 1,2,3 (read as 1; layout 0 separates values "
     "by tabs, not commas: see --layout; 5 such values in the file)\n"
     "Warning: table {in}/table.csv is one column under layout 0, but its first row splits at commas into 3 numbers "
     "(ranked by that one column; layout 1 separates values by commas)\n"
     "Hint: --layout 1 reads it (it takes no header line: the first line is a case)\n"
     "Warning: only one variable varies in {in}/table.csv (the levels are the order of its values)",
     "Value not a number in {in}/table.csv, line 2, column 1: 1,2,3 (layout 0 separates values by tabs, not commas: "
     "see --layout)",
     "Started on"},
    {"space_table_read_as_tabs",
     "Warning: value not a number in {in}/table.txt, line 2, column 1: 1 2 3 (read as 1; layout 0 separates values "
     "by tabs, not spaces: see --layout; 5 such values in the file)\n"
     "Warning: table {in}/table.txt is one column under layout 0, but its first row splits at spaces into 3 numbers "
     "(ranked by that one column; layout 2 separates values by spaces)\n"
     "Hint: --layout 2 reads it (after a header line)\n"
     "Warning: only one variable varies in {in}/table.txt (the levels are the order of its values)",
     "Value not a number in {in}/table.txt, line 2, column 1: 1 2 3 (layout 0 separates values by tabs, not spaces: "
     "see --layout)",
     "Started on"},
    {"row_lengths",
     "Warning: row length differs from the header in {in}/table.txt, line 3: 2 values instead of 3 (missing values "
     "read as 0; 2 such rows in the file)",
     "Row length differs from the header in {in}/table.txt, line 3: 2 values instead of 3", "Started on"},
    {"indented_row",
     "Warning: indented row skipped as a comment in {in}/table.txt, line 3 (the rows after it move up one case; "
     "lines beginning with a space are comments; 1 such line in the file)",
     "Indented row skipped as a comment in {in}/table.txt, line 3 (lines beginning with a space are comments)",
     "Started on"},
    {"link_without_header",
     "Warning: link file {in}/link.txt places 4 of 5 records: record 4 lies on no cell (is the header line "
     "missing?)",
     "Link file {in}/link.txt places 4 of 5 records: record 4 lies on no cell (is the header line missing?)",
     "Loading link data from"},
    {"link_separated_by_spaces",
     "Warning: link file {in}/link.txt places 0 of 5 records: records 0 to 4 lie on no cell (its header line holds "
     "no cell count after a tab)",
     "Link file {in}/link.txt places 0 of 5 records: records 0 to 4 lie on no cell (its header line holds no cell "
     "count after a tab)",
     "Loading link data from"},
    {"link_fewer_lines_than_records",
     "Warning: link file {in}/link.txt places 3 of 5 records: records 3 to 4 lie on no cell",
     "Link file {in}/link.txt places 3 of 5 records: records 3 to 4 lie on no cell", "Loading link data from"},
    {"link_line_without_cell",
     "Warning: line without a cell index in link file {in}/link.txt, line 4 (it places no record; 1 such line in "
     "the file)",
     "Line without a cell index in link file {in}/link.txt, line 4", "Loading link data from"},
    {"link_cell_twice",
     "Warning: cell index taken twice in link file {in}/link.txt, line 4: 1 (the later record stays in the cell; 1 "
     "such line in the file)",
     "Cell index taken twice in link file {in}/link.txt, line 4: 1", "Loading link data from"},
    // Without the check this run writes two files of 8 GB; the link reader's test has the warning.
    {"link_cell_count_far_above_records", "",
     "Cell count far above the records in link file {in}/link.txt, line 1: 2000000000 for 5 records",
     "Loading link data from", false},
    {"group_identifier_twice",
     "Warning: identifier listed twice in group file {in}/groups.txt, line 8: 1 (the record takes the value of the "
     "later case; 1 such line in the file)",
     "Identifier listed twice in group file {in}/groups.txt, line 8: 1", "Loading link data from"},
};

// The search goes on behind the inserted path, so a folder whose own name held {in} could not make
// the loop endless. With folder /d, "a {in}/t" is replaced at 2 and searched again from 4.
std::string withFolder(std::string text, const std::string& folder) {
  for (size_t at = text.find("{in}"); at != std::string::npos; at = text.find("{in}", at + folder.size())) {
    text.replace(at, 4, folder);
  }
  return text;
}

// Start and end times differ from run to run, so they are masked before the comparison: "1/2/3 at
// 4:05:06" becomes "<time>". Only the program's output passes through here; expected_stdout must
// already hold the mask. The pattern is static, so it is compiled once.
std::string maskTimestamps(const std::string& text) {
  static const std::regex timestamp(R"(\d+/\d+/\d+ at \d+:\d+:\d+)");
  return std::regex_replace(text, timestamp, "<time>");
}

// The paths of the fixture, with --layout 1 and the group file when it has one.
std::vector<std::string> fixtureArguments(const fs::path& folder) {
  // The files present decide the command line: groups.txt switches to layout 1, and table.csv is
  // taken before table.txt. A new fixture folder therefore needs no change here as long as it
  // keeps these names.
  const bool grouped = fs::exists(folder / "groups.txt");
  const fs::path table = folder / (fs::exists(folder / "table.csv") ? "table.csv" : "table.txt");
  std::vector<std::string> arguments;
  if (grouped) arguments = {"--layout", "1"};
  // Order matters for these arguments: table, output prefix, link file, then the group file if
  // there is one. The prefix is relative, so the results land in the folder the run is started in.
  arguments.insert(arguments.end(), {table.string(), "run_", (folder / "link.txt").string()});
  if (grouped) arguments.push_back((folder / "groups.txt").string());
  return arguments;
}

class InputChecks : public ::testing::TestWithParam<InputCheckCase> {};

// Runs a fixture up to twice, plain and strict, each in a scratch folder of its own. The strict
// console is checked against a leading part of the same expected_stdout, so one recorded file
// serves both runs.
TEST_P(InputChecks, WarnOrStopBeforeTheRanking) {
  const InputCheckCase& c = GetParam();
  const fs::path folder = fixtures / c.kind;
  const std::string in = folder.string();
  const std::string expectedOutput = withFolder(readFile(folder / "expected_stdout"), in);
  // Stops at once when the recorded console is empty, since both comparisons below rest on it.
  ASSERT_FALSE(expectedOutput.empty()) << "no expected_stdout in " << in;
  std::vector<std::string> arguments = fixtureArguments(folder);

  if (c.runsWithoutCheck) {
    const velmor::testing::ScratchFolder output;
    const velmor::testing::ProcessResult run = velmor::testing::runVelmor(arguments, output.path());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The whole stream must match, so an additional warning on the same fixture fails the case.
    EXPECT_EQ(run.errors, withFolder(c.warning, in) + "\n");
    EXPECT_EQ(maskTimestamps(run.output), expectedOutput);
    const std::vector<std::string> expectedFiles = filesIn(folder / "expected");
    // The lists of names are compared first, which catches a file too many as well as one missing;
    // the loop then compares the contents byte for byte.
    EXPECT_EQ(filesIn(output.path()), expectedFiles);
    for (const std::string& name : expectedFiles) {
      EXPECT_EQ(readFile(output.path() / name), readFile(folder / "expected" / name)) << name << " differs";
    }
  }

  // The option goes in front, leaving the order of the table, prefix and link file as it was.
  arguments.insert(arguments.begin(), "--strict-input");
  // A second folder, new and empty: the check for created files at the end would otherwise find
  // the results of the plain run.
  const velmor::testing::ScratchFolder output;
  const velmor::testing::ProcessResult strict = velmor::testing::runVelmor(arguments, output.path());
  EXPECT_EQ(strict.exitCode, 8);
  EXPECT_EQ(strict.errors, withFolder(c.error, in) + "\n");
  // The line feed in front ties the match to the beginning of a line, so the text does not match
  // in the middle of one. It also means that the very first line of the console cannot be found
  // this way.
  const size_t lastLine = expectedOutput.find(std::string("\n") + c.stopsAfter);
  ASSERT_NE(lastLine, std::string::npos) << c.stopsAfter;
  // Expects the console up to and including the stopping line. For "A\nStarted on x\nB\n" lastLine
  // is 1, the next line feed is at 14, and the first 15 characters are kept. The search starts at
  // lastLine + 1, as from lastLine it would find the same line feed again.
  EXPECT_EQ(maskTimestamps(strict.output), expectedOutput.substr(0, expectedOutput.find('\n', lastLine + 1) + 1));
  // Looks at the whole folder and not at known names, so a result file left empty or half written
  // counts as well.
  EXPECT_TRUE(filesIn(output.path()).empty()) << "the strict run created a file";
}

INSTANTIATE_TEST_SUITE_P(Kinds, InputChecks, ::testing::ValuesIn(inputCheckCases),
                         [](const ::testing::TestParamInfo<InputCheckCase>& info) {
                           // GoogleTest takes only letters, digits and underscores in these names
                           // and wants each one once, so the fixture folders have to be named that
                           // way.
                           return std::string(info.param.kind);
                         });

}  // namespace
