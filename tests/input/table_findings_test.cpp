// What the input phase says about a whole table: a row that another layout splits, and what the
// screening left to rank.
#include "input/table_findings.h"

#include <gtest/gtest.h>

#include <string>

namespace velmor {
namespace {

TEST(TableFindings, AnotherLayoutSplitsTheOneToken) {
  struct Case {
    const char* token;
    int32_t inputLayout;
    int32_t fits;     // -1: no layout splits it into numbers
    size_t numbers;
  };
  const Case cases[] = {
      {"1,5.5,3", 0, 1, 3},
      {"1 5.5 3", 0, 2, 3},
      {"1\t2", 1, 0, 2},
      {"1\t2", 2, 0, 2},
      {"1 2", 1, 2, 2},
      {"1,2", 2, 1, 2},
      {"1, 2, 3", 0, 1, 3},    // spaces around the numbers are no part of them
      {"1;2;3", 0, -1, 0},     // no layout separates by semicolons
      {"1,NA,3", 0, -1, 0},    // not all numbers
      {"12", 0, -1, 0},
      {"P10,P50", 0, -1, 0},   // names, not numbers
      {"1,2", 1, -1, 0},       // the layout's own separator split it already
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.token) + " in layout " + std::to_string(c.inputLayout));
    const std::optional<OtherLayoutRow> row = otherLayoutSplit(c.token, InputLayout{c.inputLayout});
    ASSERT_EQ(row.has_value(), c.fits >= 0);
    if (!row) continue;
    EXPECT_EQ(row->layout.number, c.fits);
    EXPECT_EQ(row->numbers, c.numbers);
  }
}

TEST(TableFindings, ScreeningThatLeavesLittleToRank) {
  struct Case {
    int32_t variableCount;
    int32_t caseCount;
    const char* warning;  // empty for none
  };
  const Case cases[] = {
      {1, 100, "Warning: only one variable varies in t.txt (the levels are the order of its values)"},
      {0, 2, "Warning: no variable varies in t.txt (every case is on level 1)"},
      {0, 1, ""},  // one case varies in nothing by itself
      {0, 0, ""},
      {2, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.variableCount) + " variables, " + std::to_string(c.caseCount) + " cases");
    const std::vector<FindingReport> reports = screeningReports("t.txt", c.variableCount, c.caseCount);
    ASSERT_EQ(reports.size(), std::string(c.warning).empty() ? 0u : 1u);
    if (!reports.empty()) {
      EXPECT_EQ(warningLine(reports.front()), c.warning);
    }
  }
}

// A whole row read as one token is shown cut short, so that the warning stays one short line.
TEST(TableFindings, ALongTokenIsShownCutShort) {
  TableFindings findings;
  const std::string row = "0,0.000,0.100,0.200,0.300,0.400,0.500,0.600,0.700,0.800,0.900,1.000";
  countFinding(findings.notNumbers, 2, 0, row);
  countFinding(findings.notNumbers, 3, 0, "7,abc");
  const std::vector<FindingReport> reports = tableFindingReports("t.csv", InputLayout{0}, 1, findings);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(warningLine(reports.front()),
            "Warning: value not a number in t.csv, line 2, column 1: 0,0.000,0.100,0.200,0.300,0.400,0.500... (read "
            "as 0; layout 0 separates values by tabs, not commas: see --layout; 2 such values in the file)");
  EXPECT_EQ(errorLine(reports.front()),
            "Value not a number in t.csv, line 2, column 1: 0,0.000,0.100,0.200,0.300,0.400,0.500... (layout 0 "
            "separates values by tabs, not commas: see --layout)");
}

}  // namespace
}  // namespace velmor
