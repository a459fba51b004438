// The fast engine must reproduce the reference engines exactly: levels, rank values, flags and
// every console byte (which holds the survivor counts and so the windows), for every order,
// direction, window size and thread count.
#include "rank/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "prepare/window_size.h"
#include "reference/prepare_values.h"
#include "reference/ranking_run.h"
#include "support/random_tables.h"

namespace velmor {
namespace {

using testing::makeRandomTable;
using testing::preparedRows;
using testing::RandomTable;

struct EngineResult {
  CaseVectors cases;
  std::string console;
  int32_t lastLevel;
};

EngineResult runReference(const RandomTable& table, const RankingSettings& settings) {
  ValueMatrix values = table.values;
  ValueMatrix weighted;
  if (settings.order.isWeighted()) {
    weighted.assign(values.size(), std::vector<float>(static_cast<size_t>(table.caseCount)));
  }
  prepareValues(values, weighted, table.caseCount, settings.order, Transform{0});
  EngineResult result{makeCaseVectors(table.caseCount), {}, 0};
  std::ostringstream out;
  result.lastLevel = rankByReference(result.cases, values, weighted, settings, out);
  result.console = out.str();
  return result;
}

EngineResult runFast(const RandomTable& table, const RankingSettings& settings) {
  const CaseRows rows = preparedRows(table, settings.order, settings.direction);
  EngineResult result{makeCaseVectors(table.caseCount), {}, 0};
  std::ostringstream out;
  result.lastLevel = rankCases(result.cases, rows, settings, out);
  result.console = out.str();
  return result;
}

// The run's settings, for a failure's trace.
std::string describe(const RandomTable& table, const RankingSettings& run) {
  return std::to_string(table.caseCount) + " cases, " + std::to_string(table.values.size()) + " variables, order " +
         std::to_string(run.order.number) + ", direction " + std::to_string(run.direction.number) + ", window " +
         std::to_string(run.windowSize) + ", threads " + std::to_string(run.threadCount) +
         (run.firstLevel == FirstLevelMethod::followMovingCases ? ", following the moving cases" : "") +
         (run.firstLevel == FirstLevelMethod::followAhead ? ", following them ahead" : "");
}

void expectSameResults(const EngineResult& actual, const EngineResult& expected) {
  ASSERT_EQ(actual.lastLevel, expected.lastLevel);
  ASSERT_EQ(actual.cases.caseNo, expected.cases.caseNo);
  ASSERT_EQ(actual.cases.caseRank, expected.cases.caseRank);
  ASSERT_EQ(actual.cases.caseRank01, expected.cases.caseRank01);
  ASSERT_EQ(actual.cases.caseFlag, expected.cases.caseFlag);
  ASSERT_EQ(actual.console, expected.console);
}

TEST(FastRanking, MatchesTheReferenceOnRandomTables) {
  std::mt19937 random(20261215);
  constexpr int tableCount = 1500;
  for (int index = 0; index < tableCount; ++index) {
    const RandomTable table = makeRandomTable(random);
    RankingSettings run;
    run.order.number = std::uniform_int_distribution<int32_t>(1, 4)(random);
    const std::vector<int32_t> directions =
        run.order.isWeighted() ? std::vector<int32_t>{0, 2} : std::vector<int32_t>{0, 1, 2, 3};
    run.direction.number = directions[std::uniform_int_distribution<size_t>(0, directions.size() - 1)(random)];
    run.windowSize = std::uniform_int_distribution<uint32_t>(0, 30)(random);
    if (run.windowSize == 0) run.windowSize = deriveWindowSize(0, table.caseCount);
    run.noRescale = std::bernoulli_distribution(0.5)(random);
    run.threadCount = std::uniform_int_distribution<unsigned>(1, 4)(random);
    run.takeOverAbove = 0;  // strict runs share their sweeps among the workers wherever they can

    const EngineResult expected = runReference(table, run);
    for (const FirstLevelMethod method :
         {FirstLevelMethod::automatic, FirstLevelMethod::followMovingCases, FirstLevelMethod::followAhead}) {
      run.firstLevel = method;
      SCOPED_TRACE("table " + std::to_string(index) + ": " + describe(table, run));
      ASSERT_NO_FATAL_FAILURE(expectSameResults(runFast(table, run), expected));
    }
  }
}

// Cases nearly in a chain, a case or two to a level, with some repeated: the sweeps place few cases
// for the window size, so the run turns to following the cases that move from window to window,
// and near the end, as the window shrinks, back to filtering anew. In a strict direction on two or
// three workers the levels are known early: the calling thread's sweeps go on ahead from there and
// so do those the other workers take over, through the window's shrinking at the end.
TEST(FastRanking, MatchesTheReferenceWhileFollowingTheMovingCases) {
  std::mt19937 random(17);
  for (int index = 0; index < 6; ++index) {
    const int32_t caseCount = std::uniform_int_distribution<int32_t>(1500, 2000)(random);
    const size_t variableCount = std::uniform_int_distribution<size_t>(1, 6)(random);
    RandomTable table{ValueMatrix(variableCount, std::vector<float>(static_cast<size_t>(caseCount))), caseCount};
    std::vector<int32_t> height(static_cast<size_t>(caseCount));
    for (size_t c = 0; c < height.size(); ++c) height[c] = static_cast<int32_t>(c);
    std::shuffle(height.begin(), height.end(), random);
    std::bernoulli_distribution repeat(0.05);
    for (size_t c = 0; c < height.size(); ++c) {
      const size_t source = c > 0 && repeat(random) ? random() % c : c;
      for (std::vector<float>& variable : table.values) {
        variable[c] = source == c ? static_cast<float>(height[c] + static_cast<int32_t>(random() % 2)) : variable[source];
      }
    }
    RankingSettings run;
    run.order.number = std::uniform_int_distribution<int32_t>(1, 4)(random);
    const std::vector<int32_t> directions =
        run.order.isWeighted() ? std::vector<int32_t>{0, 2} : std::vector<int32_t>{0, 1, 2, 3};
    run.direction.number = directions[random() % directions.size()];
    run.windowSize = 25;
    run.threadCount = std::uniform_int_distribution<unsigned>(1, 3)(random);
    run.takeOverAbove = 0;
    const EngineResult expected = runReference(table, run);
    for (const FirstLevelMethod method : {FirstLevelMethod::automatic, FirstLevelMethod::followAhead}) {
      run.firstLevel = method;
      SCOPED_TRACE("table " + std::to_string(index) + ": " + describe(table, run));
      ASSERT_NO_FATAL_FAILURE(expectSameResults(runFast(table, run), expected));
    }
  }
}

// A NaN passes every comparison, so dominance is not transitive there and the first window level
// is filtered anew every sweep, whatever the settings ask.
TEST(FastRanking, MatchesTheReferenceWhereAValueIsNaN) {
  std::mt19937 random(16);
  for (int index = 0; index < 200; ++index) {
    RandomTable table = makeRandomTable(random);
    if (table.values.empty()) continue;
    std::vector<float>& variable = table.values[random() % table.values.size()];
    variable[random() % variable.size()] = std::numeric_limits<float>::quiet_NaN();
    RankingSettings run;
    run.order.number = 1;
    run.direction.number = std::uniform_int_distribution<int32_t>(0, 3)(random);
    run.windowSize = std::uniform_int_distribution<uint32_t>(1, 30)(random);
    const EngineResult expected = runReference(table, run);
    for (const FirstLevelMethod method : {FirstLevelMethod::automatic, FirstLevelMethod::followMovingCases}) {
      run.firstLevel = method;
      SCOPED_TRACE("table " + std::to_string(index) + ": " + describe(table, run));
      ASSERT_NO_FATAL_FAILURE(expectSameResults(runFast(table, run), expected));
    }
  }
}

// Values near the largest float: the sums of a row pass float's range, and the window levels
// after the first, which keep the sums as floats, must still rule out only cases that cannot
// dominate.
TEST(FastRanking, MatchesTheReferenceWhereSumsPassTheFloatRange) {
  std::mt19937 random(18);
  for (int index = 0; index < 200; ++index) {
    RandomTable table = makeRandomTable(random);
    for (std::vector<float>& variable : table.values) {
      for (float& value : variable) value *= 4e37f;
    }
    RankingSettings run;
    run.order.number = 1;
    run.direction.number = std::uniform_int_distribution<int32_t>(0, 3)(random);
    run.windowSize = std::uniform_int_distribution<uint32_t>(1, 30)(random);
    run.threadCount = std::uniform_int_distribution<unsigned>(1, 3)(random);
    SCOPED_TRACE("table " + std::to_string(index) + ": " + describe(table, run));
    ASSERT_NO_FATAL_FAILURE(expectSameResults(runFast(table, run), runReference(table, run)));
  }
}

// Values 0 to 9 in four variables: few levels, so that each sweep places many cases and the first
// level's windows are filtered anew; with 66,000 cases they are split over the workers.
RandomTable manyCases(int32_t caseCount) {
  std::mt19937 random(20261216);
  RandomTable table{ValueMatrix(4, std::vector<float>(static_cast<size_t>(caseCount))), caseCount};
  std::uniform_int_distribution<int> value(0, 9);
  for (std::vector<float>& variable : table.values) {
    for (float& v : variable) v = static_cast<float>(value(random));
  }
  return table;
}

TEST(FastRanking, GivesTheSameResultsOnEveryThreadCount) {
  std::mt19937 random(7);
  RandomTable small = makeRandomTable(random);
  while (small.caseCount < 300 || small.values.size() < 4) small = makeRandomTable(random);
  const RandomTable large = manyCases(66000);
  struct Case {
    const RandomTable& table;
    int32_t direction;
    uint32_t windowSize;
  };
  for (const Case& run : {Case{small, 2, 300}, Case{large, 0, 25}, Case{large, 2, 25}}) {
    RankingSettings settings;
    settings.direction.number = run.direction;
    settings.windowSize = run.windowSize;
    settings.threadCount = 1;
    const EngineResult single = runFast(run.table, settings);
    for (unsigned threads = 2; threads <= 4; ++threads) {
      settings.threadCount = threads;
      const EngineResult several = runFast(run.table, settings);
      const std::string label = std::to_string(run.table.caseCount) + " cases, direction " +
                                std::to_string(run.direction) + ", " + std::to_string(threads) + " threads";
      EXPECT_EQ(several.cases.caseRank, single.cases.caseRank) << label;
      EXPECT_EQ(several.console, single.console) << label;
    }
  }
}

}  // namespace
}  // namespace velmor
