// Doubtful input: counting its occurrences across the parts of a file, and the warning and
// error lines a report becomes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input_findings.h"

namespace velmor {
namespace {

TEST(Finding, KeepsTheFirstOccurrenceAndCountsEveryOne) {
  Finding finding;
  countFinding(finding, 7, 2, "NA");
  // The second call has the smaller column but comes later, and changes the count alone.
  countFinding(finding, 9, 0, "abc");
  EXPECT_EQ(finding.count, 2u);
  EXPECT_EQ(finding.fileLine, 7u);
  EXPECT_EQ(finding.token, "NA");

  Finding sameLineEarlierColumn;
  countFinding(sameLineEarlierColumn, 7, 1, "x");
  addFinding(finding, sameLineEarlierColumn);
  EXPECT_EQ(finding.count, 3u);
  EXPECT_EQ(finding.column, 1u);
  EXPECT_EQ(finding.token, "x");

  Finding later;
  countFinding(later, 12, 0, "y");
  addFinding(finding, later);
  EXPECT_EQ(finding.count, 4u);
  EXPECT_EQ(finding.token, "x");

  // A finding without occurrences adds nothing, so parts that found none can be merged without a
  // check first.
  addFinding(finding, Finding{});
  EXPECT_EQ(finding.count, 4u);
}

struct LineCase {
  FindingReport report;
  std::string warning;
  std::string error;
};

TEST(FindingReport, WarningAndErrorLines) {
  // The four strings of a report are the message, its effect, a hint and a count. The warning puts
  // those of the last three that are not empty in brackets; the error keeps only the hint.
  const LineCase cases[] = {
      {{"Value not a number in t.txt, line 3, column 2: NA", "read as 0", "", "4 such values in the file"},
       "Warning: value not a number in t.txt, line 3, column 2: NA (read as 0; 4 such values in the file)",
       "Value not a number in t.txt, line 3, column 2: NA"},
      {{"Link file l.txt places 2 of 3 records: record 2 lies on no cell", "", "is the header line missing?", ""},
       "Warning: link file l.txt places 2 of 3 records: record 2 lies on no cell (is the header line missing?)",
       "Link file l.txt places 2 of 3 records: record 2 lies on no cell (is the header line missing?)"},
      {{"Something in f", "", "", ""}, "Warning: something in f", "Something in f"},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(warningLine(c.report), c.warning);
    EXPECT_EQ(errorLine(c.report), c.error);
  }
  EXPECT_EQ(suchCount(1, "line"), "1 such line in the file");
  EXPECT_EQ(suchCount(2, "row"), "2 such rows in the file");
}

TEST(FindingReport, StrictChecksTurnTheFirstIntoTheError) {
  const std::vector<FindingReport> reports = {{"First in f", "", "", ""}, {"Second in f", "", "", ""}};
  std::vector<std::string> warnings = {"Warning: earlier"};
  // Warnings are appended, so one already there keeps its place.
  EXPECT_FALSE(giveFindings(reports, false, warnings));
  EXPECT_EQ(warnings, (std::vector<std::string>{"Warning: earlier", "Warning: first in f", "Warning: second in f"}));

  warnings = {};
  // With strict checks the first report becomes the error, and neither report is added as a
  // warning.
  const MaybeError error = giveFindings(reports, true, warnings);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message, "First in f");
  EXPECT_TRUE(warnings.empty());
  EXPECT_FALSE(giveFindings({}, true, warnings));
}

}  // namespace
}  // namespace velmor
