// Ranges of sweeps must tile the sweeps without a gap or an overlap however they are taken
// over, split where the work left is halved, and never start past the last allowed sweep.
#include "rank/sweep_ranges.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velmor {
namespace {

// Ten sweeps whose pools hold 100, 90, ... 10 cases: 550 cases swept in all.
std::vector<uint64_t> tenSweeps() { return {0, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10}; }

std::vector<int32_t> claimAll(SweepRanges& ranges, SweepRange& range) {
  std::vector<int32_t> sweeps;
  for (int32_t sweep = 0; ranges.claim(range, sweep);) sweeps.push_back(sweep);
  return sweeps;
}

TEST(SweepRanges, NothingIsTakenOverBeforeTheLevelsAreKnown) {
  SweepRanges ranges;
  EXPECT_EQ(ranges.takeOver(), nullptr);
  int32_t sweep = 0;
  ASSERT_TRUE(ranges.claim(ranges.first(), sweep));
  EXPECT_EQ(sweep, 1);
  ranges.endAt(ranges.first(), 3);
  ASSERT_TRUE(ranges.claim(ranges.first(), sweep));
  EXPECT_EQ(sweep, 2);
  EXPECT_FALSE(ranges.claim(ranges.first(), sweep));
}

struct TakeOverCase {
  const char* name;
  int32_t claimedFirst;  // sweeps the first range's worker claimed before
  int32_t lastBegin;
  double takeOverAbove;
  int32_t expectedBegin;  // 0: nothing taken over
};

TEST(SweepRanges, TakesOverTheLaterHalfOfTheWorkLeft) {
  const TakeOverCase cases[] = {
      // 550 left: the first 4 sweeps hold 340, the first 3 only 270.
      {"from the start", 0, 10, 0, 5},
      // Sweeps 3 on hold 360: 3 and 4 hold 150, with 5 they hold 210.
      {"after two sweeps", 2, 10, 0, 6},
      {"no later than the last allowed start", 0, 3, 0, 3},
      {"not past the sweep being claimed", 0, 1, 0, 0},
      // The later half from sweep 5 holds 210 cases, 3.5 sweeps of its pool of 60.
      {"worth 3.5 sweeps of its pool", 0, 10, 3.5, 5},
      {"not worth 4 sweeps of its pool", 0, 10, 4, 0},
      {"nothing left to take", 10, 10, 0, 0},
  };
  for (const TakeOverCase& test : cases) {
    SCOPED_TRACE(test.name);
    SweepRanges ranges;
    SweepRange& first = ranges.first();
    int32_t sweep = 0;
    for (int32_t k = 0; k < test.claimedFirst; ++k) ASSERT_TRUE(ranges.claim(first, sweep));
    ranges.allowTakeOver(tenSweeps(), test.lastBegin, test.takeOverAbove);
    SweepRange* taken = ranges.takeOver();
    if (test.expectedBegin == 0) {
      EXPECT_EQ(taken, nullptr);
      continue;
    }
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->begin, test.expectedBegin);
    EXPECT_EQ(taken->end, 11);
    EXPECT_EQ(taken->counts.size(), static_cast<size_t>(11 - test.expectedBegin));
    EXPECT_EQ(first.end, test.expectedBegin);
    EXPECT_EQ(ranges.holding(test.expectedBegin - 1), &first);
    EXPECT_EQ(ranges.holding(test.expectedBegin), taken);
    EXPECT_EQ(ranges.holding(11), nullptr);
  }
}

// Workers taking over from each other until nothing is worth it still run every sweep once.
TEST(SweepRanges, RangesTakenOverInTurnRunEverySweepOnce) {
  SweepRanges ranges;
  ranges.allowTakeOver(tenSweeps(), 10, 0);
  std::vector<int> runs(11, 0);
  int32_t sweep = 0;
  ASSERT_TRUE(ranges.claim(ranges.first(), sweep));
  ++runs[static_cast<size_t>(sweep)];
  std::vector<SweepRange*> taken;
  while (SweepRange* range = ranges.takeOver()) taken.push_back(range);
  EXPECT_GE(taken.size(), 3u);
  for (const int32_t claimed : claimAll(ranges, ranges.first())) ++runs[static_cast<size_t>(claimed)];
  for (SweepRange* range : taken) {
    for (const int32_t claimed : claimAll(ranges, *range)) ++runs[static_cast<size_t>(claimed)];
  }
  for (int32_t k = 1; k <= 10; ++k) EXPECT_EQ(runs[static_cast<size_t>(k)], 1) << "sweep " << k;
}

TEST(SweepRanges, AStoppedRunClaimsAndTakesOverNothing) {
  SweepRanges ranges;
  ranges.allowTakeOver(tenSweeps(), 10, 0);
  ranges.stop();
  int32_t sweep = 0;
  EXPECT_FALSE(ranges.claim(ranges.first(), sweep));
  EXPECT_EQ(ranges.takeOver(), nullptr);
}

}  // namespace
}  // namespace velmor
