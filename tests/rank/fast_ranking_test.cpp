// The fast engine must reproduce the reference engines exactly: levels, rank values, flags and
// every console byte (which holds the survivor counts and so the windows), for every order,
// direction, window size and thread count.
#include "rank/ranking.h"

#include <gtest/gtest.h>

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

    const EngineResult expected = runReference(table, run);
    const EngineResult actual = runFast(table, run);
    SCOPED_TRACE("table " + std::to_string(index) + ": " + std::to_string(table.caseCount) + " cases, " +
                 std::to_string(table.values.size()) + " variables, order " + std::to_string(run.order.number) +
                 ", direction " + std::to_string(run.direction.number) + ", window " + std::to_string(run.windowSize) +
                 ", threads " + std::to_string(run.threadCount));
    ASSERT_EQ(actual.lastLevel, expected.lastLevel);
    ASSERT_EQ(actual.cases.caseNo, expected.cases.caseNo);
    ASSERT_EQ(actual.cases.caseRank, expected.cases.caseRank);
    ASSERT_EQ(actual.cases.caseRank01, expected.cases.caseRank01);
    ASSERT_EQ(actual.cases.caseFlag, expected.cases.caseFlag);
    ASSERT_EQ(actual.console, expected.console);
  }
}

// A NaN passes every comparison, so dominance is not transitive there and the first window level
// is filtered anew every sweep.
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
    const EngineResult actual = runFast(table, run);
    SCOPED_TRACE("table " + std::to_string(index) + ", direction " + std::to_string(run.direction.number) +
                 ", window " + std::to_string(run.windowSize));
    ASSERT_EQ(actual.cases.caseRank, expected.cases.caseRank);
    ASSERT_EQ(actual.console, expected.console);
  }
}

TEST(FastRanking, GivesTheSameResultsOnEveryThreadCount) {
  std::mt19937 random(7);
  RandomTable table = makeRandomTable(random);
  while (table.caseCount < 300 || table.values.size() < 4) table = makeRandomTable(random);
  RankingSettings settings;
  settings.direction.number = 2;
  settings.windowSize = 300;
  settings.threadCount = 1;
  const EngineResult single = runFast(table, settings);
  for (unsigned threads = 2; threads <= 4; ++threads) {
    settings.threadCount = threads;
    const EngineResult several = runFast(table, settings);
    EXPECT_EQ(several.cases.caseRank, single.cases.caseRank) << threads << " threads";
    EXPECT_EQ(several.console, single.console) << threads << " threads";
  }
}

// Enough windows that each sweep brings the first window level up to date on several workers.
TEST(FastRanking, GivesTheSameResultsOnEveryThreadCountWithManyWindows) {
  std::mt19937 random(20261216);
  constexpr int32_t caseCount = 12000;
  RandomTable table{ValueMatrix(5, std::vector<float>(caseCount)), caseCount};
  std::uniform_int_distribution<int> value(0, 9);
  for (std::vector<float>& variable : table.values) {
    for (float& v : variable) v = static_cast<float>(value(random));
  }
  for (const int32_t direction : {0, 2}) {
    RankingSettings settings;
    settings.direction.number = direction;
    settings.windowSize = 2;
    settings.threadCount = 1;
    const EngineResult single = runFast(table, settings);
    for (unsigned threads = 2; threads <= 3; ++threads) {
      settings.threadCount = threads;
      const EngineResult several = runFast(table, settings);
      EXPECT_EQ(several.cases.caseRank, single.cases.caseRank) << "direction " << direction << ", " << threads << " threads";
      EXPECT_EQ(several.console, single.console) << "direction " << direction << ", " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace velmor
