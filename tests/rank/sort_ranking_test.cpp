// The sorting engine must give exactly the levels, rank values and flags of the windowed run in
// every strict direction and order.
#include "rank/sort_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "rank/ranking.h"
#include "rank/sort_levels.h"
#include "rank/sorted_cases.h"
#include "reference/value_matrices.h"
#include "support/random_tables.h"

namespace velmor {
namespace {

using testing::makeRandomTable;
using testing::preparedRows;
using testing::RandomTable;

TEST(SortRanking, MatchesTheWindowedRunOnRandomTables) {
  std::mt19937 random(99);
  for (int index = 0; index < 2000; ++index) {
    const RandomTable table = makeRandomTable(random);
    RankingSettings settings;
    settings.order.number = std::uniform_int_distribution<int32_t>(1, 4)(random);
    settings.direction.number = settings.order.isWeighted() || std::bernoulli_distribution(0.5)(random) ? 2 : 3;
    settings.noRescale = std::bernoulli_distribution(0.5)(random);
    settings.windowSize = std::uniform_int_distribution<uint32_t>(1, 30)(random);
    settings.threadCount = 1;
    const CaseRows rows = preparedRows(table, settings.order, settings.direction);
    SCOPED_TRACE("table " + std::to_string(index) + ": " + std::to_string(table.caseCount) + " cases, " +
                 std::to_string(table.values.size()) + " variables, order " + std::to_string(settings.order.number) +
                 ", direction " + std::to_string(settings.direction.number));

    CaseVectors windowed = makeCaseVectors(table.caseCount);
    std::ostringstream windowedConsole;
    const int32_t windowedLevels = rankCases(windowed, rows, settings, windowedConsole);
    CaseVectors sorted = makeCaseVectors(table.caseCount);
    std::ostringstream sortedConsole;
    settings.engine = RankingEngine::sort;
    settings.threadCount = 2;
    const int32_t sortedLevels = rankCases(sorted, rows, settings, sortedConsole);

    ASSERT_EQ(sortedLevels, windowedLevels);
    ASSERT_EQ(sorted.caseNo, windowed.caseNo);
    ASSERT_EQ(sorted.caseRank, windowed.caseRank);
    ASSERT_EQ(sorted.caseRank01, windowed.caseRank01);
    ASSERT_EQ(sorted.caseFlag, windowed.caseFlag);
  }
}

// Ranks the values with the windowed run on one worker, then with the sorting engine on each
// number of workers: the same levels, rank values and flags, and the same console on each.
void expectSortedLikeWindowed(const ValueMatrix& values, int32_t direction, uint32_t windowSize,
                              std::initializer_list<unsigned> threadCounts) {
  const auto count = static_cast<int32_t>(values[0].size());
  const CaseRows rows = toCaseRows(values, {}, values[0].size());
  RankingSettings settings;
  settings.direction.number = direction;
  settings.windowSize = windowSize;
  settings.threadCount = 1;
  CaseVectors windowed = makeCaseVectors(count);
  std::ostringstream windowedConsole;
  rankCases(windowed, rows, settings, windowedConsole);
  settings.engine = RankingEngine::sort;
  std::string firstConsole;
  for (const unsigned threads : threadCounts) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    CaseVectors sorted = makeCaseVectors(count);
    std::ostringstream sortedConsole;
    settings.threadCount = threads;
    rankCases(sorted, rows, settings, sortedConsole);
    EXPECT_EQ(sorted.caseRank, windowed.caseRank);
    EXPECT_EQ(sorted.caseRank01, windowed.caseRank01);
    EXPECT_EQ(sorted.caseFlag, windowed.caseFlag);
    if (firstConsole.empty()) firstConsole = sortedConsole.str();
    EXPECT_EQ(sortedConsole.str(), firstConsole);
  }
}

// Thousands of cases, so that the cases are placed in many batches: nearly ordered ones, where a
// case's dominators are often its neighbours in the sort, and spread ones with wide levels. Every
// number of workers gives the windowed run's levels and console.
TEST(SortRanking, GivesTheSameResultsOnEveryThreadCount) {
  std::mt19937 random(18);
  for (const int spread : {1, 6}) {
    ValueMatrix values(8, std::vector<float>(5000));
    for (size_t c = 0; c < values[0].size(); ++c) {
      const int base = std::uniform_int_distribution<int>(0, 60)(random);
      for (std::vector<float>& variable : values) {
        variable[c] = static_cast<float>(base + std::uniform_int_distribution<int>(0, spread)(random));
      }
    }
    SCOPED_TRACE("spread " + std::to_string(spread));
    expectSortedLikeWindowed(values, 2, 100, {1u, 2u, 3u, 8u});
  }
}

// A short chain of cases beside a long one, the two incomparable and their sums interleaved: a
// case of the short chain belongs far below the newest level, which the long chain has reached.
TEST(SortRanking, FindsLevelsFarBelowTheNewest) {
  constexpr size_t longChain = 4000;
  constexpr size_t shortChain = 1000;
  ValueMatrix values(8, std::vector<float>(longChain + shortChain, 0.0f));
  std::vector<size_t> place(longChain + shortChain);
  for (size_t c = 0; c < place.size(); ++c) place[c] = c;
  std::shuffle(place.begin(), place.end(), std::mt19937(5));
  for (size_t i = 0; i < longChain; ++i) {
    for (size_t k = 0; k < 4; ++k) values[k][place[i]] = static_cast<float>(10000 - i);
  }
  for (size_t j = 0; j < shortChain; ++j) {
    for (size_t k = 4; k < 8; ++k) values[k][place[longChain + j]] = static_cast<float>(10000 - 4 * j);
  }
  expectSortedLikeWindowed(values, 2, 100, {1u, 2u, 3u});
}

// Repeated rows (barren cells) take the level of their first copy without a search: runs of copies
// longer than a batch, copies that start a batch, copies far apart in case order and copies of
// cases on every level give the windowed run's levels on every number of workers.
TEST(SortRanking, RepeatedRowsTakeTheLevelOfTheirCopies) {
  std::mt19937 random(7);
  ValueMatrix values(6, std::vector<float>(3000));
  const std::vector<float> zeros(values.size(), 0.0f);
  std::vector<std::vector<float>> distinct;
  for (int row = 0; row < 40; ++row) {
    std::vector<float> drawn;
    for (size_t k = 0; k < values.size(); ++k) drawn.push_back(static_cast<float>(std::uniform_int_distribution<int>(0, 9)(random)));
    distinct.push_back(drawn);
  }
  for (size_t c = 0; c < values[0].size(); ++c) {
    // A third zeros, a third copies of forty rows, a third rows of their own.
    const int kind = std::uniform_int_distribution<int>(0, 2)(random);
    for (size_t k = 0; k < values.size(); ++k) {
      values[k][c] = kind == 0   ? zeros[k]
                     : kind == 1 ? distinct[static_cast<size_t>(std::uniform_int_distribution<int>(0, 39)(random))][k]
                                 : static_cast<float>(std::uniform_int_distribution<int>(0, 40)(random));
    }
  }
  for (const int32_t direction : {2, 3}) {
    SCOPED_TRACE("direction " + std::to_string(direction));
    expectSortedLikeWindowed(values, direction, 50, {1u, 2u, 3u});
  }
}

// The line is rewritten at every whole percent of the cases placed, and closed once.
TEST(SortRanking, ProgressShowsLevelsAndShareOfCasesPlaced) {
  const ValueMatrix values = {{3, 2, 1, 2}};
  const CaseRows rows = toCaseRows(values, {}, 4);
  CaseVectors cases = makeCaseVectors(4);
  std::ostringstream console;
  EXPECT_EQ(rankBySorting(cases, compareRows(rows, true), RankingSettings{}, console), 3);
  EXPECT_EQ(console.str(),
            "\r Rank 1 - 25.0% done  \r Rank 2 - 50.0% done  \r Rank 2 - 75.0% done  \r Rank 3 - 100% done    \n");
  EXPECT_EQ(cases.caseRank, (std::vector<int32_t>{1, 2, 3, 2}));
}

TEST(SortRanking, NoCaseGivesLevelZero) {
  CaseVectors cases = makeCaseVectors(0);
  std::ostringstream console;
  const CaseRows rows;
  EXPECT_EQ(rankBySorting(cases, compareRows(rows, true), RankingSettings{}, console), 0);
  EXPECT_EQ(console.str(), "\r Rank 0 - 100% done    \n");
}

// A batch's chains by level: levels far apart that fall on the same slot of the table keep their
// own chains and bounds, and a new batch starts with none.
TEST(BatchChains, KeepsEachLevelsChainAndBoundUntilTheNextBatch) {
  BatchChains chains(4);  // a table of 8 slots
  chains.startBatch();
  const size_t levels[] = {3, 11, 3, 19, 11, 4};
  const size_t before[] = {noCase, noCase, 0, noCase, 1, noCase};
  const float samples[] = {5, 1, 2, 7, 4, 6};  // the first value of each case's sample
  const auto sampleOf = [](float first) {
    std::array<float, sampleCount> sample{};
    sample[0] = first;
    return sample;
  };
  for (size_t i = 0; i < std::size(levels); ++i) {
    EXPECT_EQ(chains.add(levels[i], i, sampleOf(samples[i]).data()), before[i]) << "case " << i;
  }
  for (const auto& [level, newest, bound] : {std::tuple{3, 2, 5.0f}, {11, 4, 4.0f}, {19, 3, 7.0f}, {4, 5, 6.0f}}) {
    EXPECT_EQ(chains.newest(static_cast<size_t>(level)), static_cast<size_t>(newest)) << "level " << level;
    ASSERT_NE(chains.samplesBound(static_cast<size_t>(level)), nullptr) << "level " << level;
    EXPECT_EQ(chains.samplesBound(static_cast<size_t>(level))[0], bound) << "level " << level;
  }
  EXPECT_EQ(chains.newest(27), noCase);
  EXPECT_EQ(chains.samplesBound(27), nullptr);
  chains.startBatch();
  for (const size_t level : {3, 4, 11, 19}) {
    EXPECT_EQ(chains.newest(level), noCase) << "level " << level;
    EXPECT_EQ(chains.samplesBound(level), nullptr) << "level " << level;
  }
  EXPECT_EQ(chains.add(19, 0, sampleOf(3).data()), noCase);
  EXPECT_EQ(chains.newest(19), 0u);
  EXPECT_EQ(chains.samplesBound(19)[0], 3.0f);
}

// Members added to many levels in a random order, some levels opened empty: each level keeps its
// members (and their samples, where it keeps them) in the order they joined, through every move
// to a larger place and every reuse of a place given up by another level.
template <typename Member>
void checkMembersKeptInOrder() {
  std::mt19937 random(7);
  SortLevels<Member> levels;
  std::vector<std::vector<int32_t>> expected;
  for (int32_t caseNo = 0; caseNo < 200000; ++caseNo) {
    if (caseNo % 5000 == 0) {
      expected.resize(expected.size() + 3);
      levels.resize(expected.size());
    }
    // Mostly the newest levels, as in a run, now and then an old one.
    const size_t newest = expected.size() + (random() % 4 == 0 ? 1 : 0);
    const size_t level = random() % 8 == 0 ? random() % newest : newest - 1 - random() % std::min<size_t>(newest, 3);
    if (level == expected.size()) expected.emplace_back();
    float sample[sampleCount];
    std::fill_n(sample, sampleCount, static_cast<float>(caseNo));
    levels.add(level, caseNo, sample);
    expected[level].push_back(caseNo);
  }
  ASSERT_EQ(levels.size(), expected.size());
  for (size_t level = 0; level < expected.size(); ++level) {
    const std::span<const Member> members = levels.members(level);
    ASSERT_EQ(members.size(), expected[level].size()) << "level " << level;
    for (size_t m = 0; m < members.size(); ++m) {
      ASSERT_EQ(members[m].caseNo, expected[level][m]) << "level " << level << ", member " << m;
      if constexpr (std::is_same_v<Member, SampledMember>) {
        ASSERT_EQ(members[m].sample[sampleCount - 1], static_cast<float>(expected[level][m])) << "level " << level;
      }
    }
  }
}

TEST(SortLevels, KeepsEachLevelsMembersInOrderThroughEveryMove) {
  checkMembersKeptInOrder<LevelMember>();
  checkMembersKeptInOrder<SampledMember>();
}

// A level's bound is its members' largest sample at each position, a NaN counting as infinite (it
// rules no dominator out); a level without members bounds nothing from below.
TEST(SortLevels, BoundsEachSampledPositionByTheLargestMemberValue) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float infinity = std::numeric_limits<float>::infinity();
  SortLevels<LevelMember> levels;
  levels.resize(2);
  float sample[sampleCount];
  std::fill_n(sample, sampleCount, -1.0f);
  sample[0] = 3.0f;
  sample[1] = nan;
  levels.add(1, 0, sample);
  std::fill_n(sample, sampleCount, -2.0f);
  sample[0] = 5.0f;
  sample[2] = -0.5f;
  levels.add(1, 1, sample);
  const float* bound = levels.samplesBound(1);
  EXPECT_EQ(bound[0], 5.0f);
  EXPECT_EQ(bound[1], infinity);
  EXPECT_EQ(bound[2], -0.5f);
  for (size_t k = 3; k < sampleCount; ++k) EXPECT_EQ(bound[k], -1.0f) << "position " << k;
  for (size_t k = 0; k < sampleCount; ++k) EXPECT_EQ(levels.samplesBound(0)[k], -infinity) << "position " << k;
}

}  // namespace
}  // namespace velmor
