/*
 * Checks how assignFinalRanks turns the levels left by the sweeps into final levels and rank
 * values. Each row of a table gives the levels, flags, last sweep and rescale setting; one
 * parameterised test loads them into a CaseVectors, makes a single call and compares all four
 * vectors with what the row expects. Floats are compared exactly, so an expected value must be
 * rounded the way the function rounds it.
 */
#include "rank/final_ranks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace velmor {
namespace {

struct FinalCase {
  std::string name;
  std::vector<int32_t> ranks;  // 0 for a case no sweep placed
  std::vector<int32_t> flags;
  // May lie above every level in ranks: {1, 0, 2} with 3 here puts the unplaced case on level 3.
  int32_t lastLevel;
  int32_t noRescale;
  std::vector<int32_t> expectedRanks;
  std::vector<float> expectedRank01;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FinalCase; otherwise a failure prints the struct's raw bytes.
void PrintTo(const FinalCase& entry, std::ostream* out) { *out << entry.name; }

class FinalRanksTable : public testing::TestWithParam<FinalCase> {};

TEST_P(FinalRanksTable, GivesRankValues) {
  const FinalCase& entry = GetParam();
  const auto count = static_cast<int32_t>(entry.ranks.size());
  CaseVectors cases = makeCaseVectors(count);
  for (int32_t u = 0; u < count; ++u) cases.caseNo[static_cast<size_t>(u)] = u;
  cases.caseRank = entry.ranks;
  cases.caseFlag = entry.flags;
  // No row expects -7, so an entry the call leaves unwritten fails the comparison.
  cases.caseRank01.assign(entry.ranks.size(), -7.0f);
  assignFinalRanks(cases, entry.lastLevel, entry.noRescale);
  EXPECT_EQ(cases.caseRank, entry.expectedRanks);
  EXPECT_EQ(cases.caseRank01, entry.expectedRank01);
  EXPECT_EQ(cases.caseFlag, entry.flags);
  for (int32_t u = 0; u < count; ++u) EXPECT_EQ(cases.caseNo[static_cast<size_t>(u)], u);
}

// 1 - 1/3 and 1 - 2/3 computed in double precision and rounded once.
const float twoThirds = static_cast<float>(1.0 - 1.0 / 3.0);
const float oneThird = static_cast<float>(1.0 - 2.0 / 3.0);

// Rescaled values run from 1 on the lowest level present to 0 on the last: level 3 of 2 to 4 gives
// 1 - (3 - 2) / (4 - 2) = 0.5. With a single level that divisor is zero, and the rows expect 1.
INSTANTIATE_TEST_SUITE_P(
    FinalRanks, FinalRanksTable,
    testing::Values(
        FinalCase{"FiveLevels", {3, 1, 5, 2, 4}, {0, 0, 0, 0, 0}, 5, 0, {3, 1, 5, 2, 4}, {0.5f, 1, 0, 0.75f, 0.25f}},
        FinalCase{"ThreeLevels", {1, 2, 3}, {0, 0, 0}, 3, 0, {1, 2, 3}, {1, 0.5f, 0}},
        FinalCase{"FourLevelsRoundedOnce", {1, 2, 3, 4}, {0, 0, 0, 0}, 4, 0, {1, 2, 3, 4}, {1, twoThirds, oneThird, 0}},
        FinalCase{"TwoLevels", {1, 2, 2, 1}, {0, 0, 0, 0}, 2, 0, {1, 2, 2, 1}, {1, 0, 0, 1}},
        FinalCase{"LevelsFromTheLowestPresent", {2, 3, 4}, {0, 0, 0}, 4, 0, {2, 3, 4}, {1, 0.5f, 0}},
        FinalCase{"NoRescaleGivesLevels", {1, 3, 2}, {0, 0, 0}, 3, 1, {1, 3, 2}, {1, 3, 2}},
        FinalCase{"NoRescaleUnplacedGetLastLevel", {1, 0, 2}, {0, 1, 0}, 3, 1, {1, 3, 2}, {1, 3, 2}},
        // Cases no sweep placed get the number of the last sweep, the worst value, and keep flag 1.
        FinalCase{"UnplacedGetLastLevel", {1, 0, 2, 0}, {0, 1, 0, 1}, 3, 0, {1, 3, 2, 3}, {1, 0, 0.5f, 0}},
        FinalCase{"AllUnplacedOnFirstSweep", {0, 0}, {1, 1}, 1, 0, {1, 1}, {1, 1}},
        // Every case on one level: all on the best level present.
        FinalCase{"AllOnOneLevel", {1, 1, 1}, {0, 0, 0}, 1, 0, {1, 1, 1}, {1, 1, 1}},
        FinalCase{"AllOnLevelTwo", {2, 2}, {0, 0}, 2, 0, {2, 2}, {1, 1}},
        FinalCase{"OneCase", {1}, {0}, 1, 0, {1}, {1}},
        FinalCase{"NoCase", {}, {}, 0, 0, {}, {}},
        FinalCase{"NoCaseNoRescale", {}, {}, 0, 1, {}, {}}),
    [](const testing::TestParamInfo<FinalCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmor
