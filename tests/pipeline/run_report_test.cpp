// What the driver gathers for the run report: the cases of each level and the phase times.
#include "pipeline/run_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmor {
namespace {

// caseRank and caseFlag have one entry per case. Levels count from 1, so casesPerLevel[0] belongs
// to level 1 and its length equals lastLevel.
struct LevelCase {
  const char* name;
  std::vector<int32_t> caseRank;
  std::vector<int32_t> caseFlag;
  int32_t lastLevel;
  std::vector<int64_t> casesPerLevel;
  // Part of the last level's count, not an addition to it: levels 1, 3, 2, 3, 3 give the counts 1,
  // 1, 3, and the two flagged cases are among those three.
  int64_t casesUnseparated;
};

TEST(RunReport, CountLevels) {
  const LevelCase cases[] = {
      {"no case", {}, {}, 0, {}, 0},
      {"every case placed", {1, 2, 1, 3, 2}, {0, 0, 0, 0, 0}, 3, {2, 2, 1}, 0},
      {"cases left over are counted in the last level", {1, 3, 2, 3, 3}, {0, 1, 0, 0, 1}, 3, {1, 1, 3}, 2},
      {"every case left over", {1, 1}, {1, 1}, 1, {2}, 2},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    CaseVectors vectors = makeCaseVectors(static_cast<int32_t>(c.caseRank.size()));
    vectors.caseRank = c.caseRank;
    vectors.caseFlag = c.caseFlag;
    const LevelCounts counts = countLevels(vectors, c.lastLevel);
    EXPECT_EQ(counts.casesPerLevel, c.casesPerLevel);
    EXPECT_EQ(counts.casesUnseparated, c.casesUnseparated);
  }
}

TEST(RunReport, PhasesFollowEachOther) {
  PhaseTimes times;
  endPhase(times, "first");
  endPhase(times, "second");
  ASSERT_EQ(times.seconds.size(), 2u);
  EXPECT_EQ(times.seconds[0].first, "first");
  EXPECT_EQ(times.seconds[1].first, "second");
  // Zero is allowed, as two calls in a row may fall within one tick of the clock.
  EXPECT_GE(times.seconds[0].second, 0.0);
  EXPECT_GE(times.seconds[1].second, 0.0);
  EXPECT_GE(times.lastEnd, times.start);
}

}  // namespace
}  // namespace velmor
