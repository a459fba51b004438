// The fast engine must reproduce the reference engines exactly: levels, rank values, flags and
// every console byte (which holds the survivor counts and so the windows), for every order,
// direction, window size and thread count.
#include "rank/fast_ranking.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "prepare/prepare_values.h"
#include "prepare/window_size.h"
#include "rank/ranking_run.h"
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

struct RunCase {
  int32_t order;
  int32_t direction;
  uint32_t windowSize;
  int32_t noRescale;
  unsigned threads;
};

EngineResult runReference(const RandomTable& table, const RunCase& run) {
  ValueMatrix values = table.values;
  ValueMatrix weighted;
  if (run.order == 4) weighted.assign(values.size(), std::vector<float>(static_cast<size_t>(table.caseCount)));
  prepareValues(values, weighted, table.caseCount, run.order, 0);
  EngineResult result{makeCaseVectors(table.caseCount), {}, 0};
  std::ostringstream out;
  const auto variableCount = static_cast<int32_t>(values.size());
  result.lastLevel =
      run.order == 4
          ? rankByTsd(result.cases, values, weighted, variableCount, table.caseCount, run.windowSize, run.noRescale,
                      run.direction == 2 ? TsdTest::strict : TsdTest::weak, out)
          : rankByDominance(result.cases, values, variableCount, table.caseCount, run.windowSize, run.noRescale,
                            run.direction, out);
  result.console = out.str();
  return result;
}

EngineResult runFast(const RandomTable& table, const RunCase& run) {
  const CaseRows rows = preparedRows(table, run.order, run.direction);
  EngineResult result{makeCaseVectors(table.caseCount), {}, 0};
  std::ostringstream out;
  const FastRankingSettings settings{run.windowSize, run.noRescale, run.direction >= 2, run.threads,
                                     run.order == 4 ? tsdProgressTexts : dominanceProgressTexts};
  result.lastLevel = rankFast(result.cases, rows, settings, out);
  result.console = out.str();
  return result;
}

TEST(FastRanking, MatchesTheReferenceOnRandomTables) {
  std::mt19937 random(20261215);
  constexpr int tableCount = 1500;
  for (int index = 0; index < tableCount; ++index) {
    const RandomTable table = makeRandomTable(random);
    RunCase run{};
    run.order = std::uniform_int_distribution<int32_t>(1, 4)(random);
    const std::vector<int32_t> directions = run.order == 4 ? std::vector<int32_t>{0, 2} : std::vector<int32_t>{0, 1, 2, 3};
    run.direction = directions[std::uniform_int_distribution<size_t>(0, directions.size() - 1)(random)];
    run.windowSize = std::uniform_int_distribution<uint32_t>(0, 30)(random);
    if (run.windowSize == 0) deriveWindowSize(run.windowSize, table.caseCount);
    run.noRescale = std::uniform_int_distribution<int32_t>(0, 1)(random);
    run.threads = std::uniform_int_distribution<unsigned>(1, 4)(random);

    const EngineResult expected = runReference(table, run);
    const EngineResult actual = runFast(table, run);
    SCOPED_TRACE("table " + std::to_string(index) + ": " + std::to_string(table.caseCount) + " cases, " +
                 std::to_string(table.values.size()) + " variables, order " + std::to_string(run.order) +
                 ", direction " + std::to_string(run.direction) + ", window " + std::to_string(run.windowSize) +
                 ", threads " + std::to_string(run.threads));
    ASSERT_EQ(actual.lastLevel, expected.lastLevel);
    ASSERT_EQ(actual.cases.caseNo, expected.cases.caseNo);
    ASSERT_EQ(actual.cases.caseRank, expected.cases.caseRank);
    ASSERT_EQ(actual.cases.caseRank01, expected.cases.caseRank01);
    ASSERT_EQ(actual.cases.caseFlag, expected.cases.caseFlag);
    ASSERT_EQ(actual.console, expected.console);
  }
}

TEST(FastRanking, GivesTheSameResultsOnEveryThreadCount) {
  std::mt19937 random(7);
  RandomTable table = makeRandomTable(random);
  while (table.caseCount < 300 || table.values.size() < 4) table = makeRandomTable(random);
  const EngineResult single = runFast(table, RunCase{2, 2, 300, 0, 1});
  for (unsigned threads = 2; threads <= 4; ++threads) {
    const EngineResult several = runFast(table, RunCase{2, 2, 300, 0, threads});
    EXPECT_EQ(several.cases.caseRank, single.cases.caseRank) << threads << " threads";
    EXPECT_EQ(several.console, single.console) << threads << " threads";
  }
}

}  // namespace
}  // namespace velmor
