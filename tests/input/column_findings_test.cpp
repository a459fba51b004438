// Findings per column, held only for the columns that have one.
#include "input/column_findings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

struct Occurrence {
  uint64_t fileLine;
  size_t column;
  const char* token;
};

// Each column counts as its own finding would, the first occurrence keeping its place and token;
// the columns stand in the order they were first found.
TEST(ColumnFindings, CountsPerColumnSparsely) {
  const Occurrence occurrences[] = {
      {3, 999999, "NA"}, {3, 7, "x"}, {4, 7, "y"}, {5, 999999, "z"}, {5, 2, "-"}, {9, 7, "w"},
  };
  ColumnFindings found;
  for (const Occurrence& o : occurrences) countColumnFinding(found, o.fileLine, o.column, o.token);
  ASSERT_EQ(found.findings.size(), 3u);
  const struct {
    size_t column;
    uint64_t count;
    uint64_t fileLine;
    std::string token;
  } expected[] = {{999999, 2, 3, "NA"}, {7, 3, 3, "x"}, {2, 1, 5, "-"}};
  for (size_t index = 0; index < found.findings.size(); ++index) {
    SCOPED_TRACE(index);
    const Finding& finding = found.findings[index];
    EXPECT_EQ(finding.column, expected[index].column);
    EXPECT_EQ(finding.count, expected[index].count);
    EXPECT_EQ(finding.fileLine, expected[index].fileLine);
    EXPECT_EQ(finding.token, expected[index].token);
  }

  clearColumnFindings(found);
  EXPECT_TRUE(found.findings.empty());
  countColumnFinding(found, 12, 7, "again");
  ASSERT_EQ(found.findings.size(), 1u);
  EXPECT_EQ(found.findings[0].count, 1u);
  EXPECT_EQ(found.findings[0].token, "again");
}

}  // namespace
}  // namespace velmor
