// The ranking entry: a quiet ranking gives the same results and prints nothing, with either
// engine; the automatic engine sorts only where that changes no result and no count is shown.
#include "rank/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/random_tables.h"

namespace velmor {
namespace {

using testing::makeRandomTable;
using testing::preparedRows;
using testing::RandomTable;

struct EngineCase {
  const char* name;
  RankingEngine engine;
};

TEST(Ranking, QuietLeavesOutTheWholeProgressDisplay) {
  const EngineCase engines[] = {{"windows", RankingEngine::windows}, {"sort", RankingEngine::sort}};
  for (const EngineCase& engine : engines) {
    std::mt19937 random(41);
    int runsWithProgressLines = 0;
    for (int index = 0; index < 200; ++index) {
      const RandomTable table = makeRandomTable(random);
      RankingSettings settings;
      settings.engine = engine.engine;
      settings.order.number = std::uniform_int_distribution<int32_t>(1, 4)(random);
      settings.direction.number = std::bernoulli_distribution(0.5)(random) ? 2 : 0;
      if (engine.engine == RankingEngine::sort) settings.direction.number = 2;
      settings.windowSize = std::uniform_int_distribution<uint32_t>(1, 30)(random);
      settings.threadCount = 1;
      const CaseRows rows = preparedRows(table, settings.order, settings.direction);
      SCOPED_TRACE(std::string(engine.name) + " engine, table " + std::to_string(index) + ", order " +
                   std::to_string(settings.order.number) + ", direction " + std::to_string(settings.direction.number));

      CaseVectors shown = makeCaseVectors(table.caseCount);
      std::ostringstream shownConsole;
      const int32_t shownLevels = rankCases(shown, rows, settings, shownConsole);
      settings.quiet = true;
      CaseVectors quiet = makeCaseVectors(table.caseCount);
      std::ostringstream quietConsole;
      const int32_t quietLevels = rankCases(quiet, rows, settings, quietConsole);

      ASSERT_EQ(quietLevels, shownLevels);
      ASSERT_EQ(quiet.caseRank, shown.caseRank);
      ASSERT_EQ(quiet.caseRank01, shown.caseRank01);
      ASSERT_EQ(quiet.caseFlag, shown.caseFlag);
      ASSERT_EQ(quietConsole.str(), "");
      if (shownConsole.str().find_first_of("\b\r") != std::string::npos) ++runsWithProgressLines;
    }
    EXPECT_GT(runsWithProgressLines, 100) << engine.name << ": too few runs showed progress lines to compare";
  }
}

// Neither the header nor the closing line is left: both engines' quiet consoles are empty.
TEST(Ranking, QuietRunPrintsNothing) {
  const ValueMatrix values = {{3, 2, 1, 2}};
  const RandomTable table{values, 4};
  RankingSettings settings;
  settings.direction.number = 2;
  settings.quiet = true;
  const CaseRows rows = preparedRows(table, settings.order, settings.direction);
  for (const RankingEngine engine : {RankingEngine::windows, RankingEngine::sort}) {
    settings.engine = engine;
    CaseVectors cases = makeCaseVectors(4);
    std::ostringstream console;
    EXPECT_EQ(rankCases(cases, rows, settings, console), 3);
    EXPECT_EQ(console.str(), "");
  }
}

struct AutomaticCase {
  const char* name;
  int32_t direction;
  bool quiet;
  bool withNaN;
  RankingEngine expected;
};

// The automatic engine sorts where the levels are the non-dominated fronts (a strict direction,
// no NaN) and no window count is shown; the results are the windowed run's in every case.
TEST(Ranking, AutomaticEngineSortsOnlyWhereNothingChanges) {
  const AutomaticCase cases[] = {
      {"quiet strict", 2, true, false, RankingEngine::sort},
      {"quiet strict, smaller better", 3, true, false, RankingEngine::sort},
      {"strict with the display shown", 2, false, false, RankingEngine::windows},
      {"quiet weak", 0, true, false, RankingEngine::windows},
      {"quiet strict with a NaN", 2, true, true, RankingEngine::windows},
  };
  std::mt19937 random(5);
  for (const AutomaticCase& c : cases) {
    SCOPED_TRACE(c.name);
    RandomTable table = makeRandomTable(random);
    while (table.caseCount < 3 || table.values.empty()) table = makeRandomTable(random);
    if (c.withNaN) table.values[0][1] = std::numeric_limits<float>::quiet_NaN();
    RankingSettings settings;
    settings.direction.number = c.direction;
    settings.quiet = c.quiet;
    settings.windowSize = 4;
    const CaseRows rows = preparedRows(table, settings.order, settings.direction);
    EXPECT_EQ(chosenEngine(settings, compareRows(rows, settings.direction.isStrict())), RankingEngine::windows);

    settings.engine = RankingEngine::automatic;
    CaseVectors automatic = makeCaseVectors(table.caseCount);
    std::ostringstream automaticConsole;
    RankingEngine ran = RankingEngine::automatic;
    const int32_t automaticLevels = rankCases(automatic, rows, settings, automaticConsole, &ran);
    EXPECT_EQ(ran, c.expected);
    settings.engine = RankingEngine::windows;
    CaseVectors windowed = makeCaseVectors(table.caseCount);
    std::ostringstream windowedConsole;
    EXPECT_EQ(rankCases(windowed, rows, settings, windowedConsole), automaticLevels);
    EXPECT_EQ(automatic.caseRank, windowed.caseRank);
    EXPECT_EQ(automatic.caseRank01, windowed.caseRank01);
    EXPECT_EQ(automatic.caseFlag, windowed.caseFlag);
    if (c.quiet) {
      EXPECT_EQ(automaticConsole.str(), "");
    }
  }
}

// A chain: case c dominates every later case, so each sweep places one case.
RandomTable chainTable(int32_t caseCount) {
  ValueMatrix values(3, std::vector<float>(static_cast<size_t>(caseCount)));
  for (size_t m = 0; m < values.size(); ++m) {
    for (int32_t c = 0; c < caseCount; ++c) values[m][static_cast<size_t>(c)] = static_cast<float>(caseCount - c + m);
  }
  return RandomTable{values, caseCount};
}

// The windowed run tells every sweep's counts, the same as its progress lines show, and stops
// when asked; what it placed until then keeps its levels. With several workers the sweeps are
// shared among them and told in order all the same, and a stop leaves the later sweeps untold.
TEST(Ranking, SweepDoneHearsEverySweepAndKeepGoingStopsBetweenThem) {
  const RandomTable table = chainTable(2000);
  std::vector<SweepCounts> sweepsOfOne;
  for (const unsigned threadCount : {1u, 2u, 4u}) {
    SCOPED_TRACE(std::to_string(threadCount) + " workers");
    RankingSettings settings;
    settings.direction.number = 2;
    settings.windowSize = 10;
    settings.threadCount = threadCount;
    settings.takeOverAbove = 0;
    const CaseRows rows = preparedRows(table, settings.order, settings.direction);
    std::vector<SweepCounts> sweeps;
    settings.sweepDone = [&sweeps](int32_t level, const SweepCounts& counts) {
      EXPECT_EQ(level, static_cast<int32_t>(sweeps.size()) + 1);
      sweeps.push_back(counts);
    };
    CaseVectors whole = makeCaseVectors(2000);
    std::ostringstream console;
    ASSERT_EQ(rankCases(whole, rows, settings, console), 2000);
    ASSERT_EQ(sweeps.size(), 2000u);
    EXPECT_EQ(sweeps[0].survived1, 200u);  // one survivor per window of 10
    EXPECT_EQ(sweeps[0].placed, 1);
    EXPECT_EQ(sweeps[1999].survived1, 1u);
    if (threadCount == 1) sweepsOfOne = sweeps;
    for (size_t sweep = 0; sweep < 2000; ++sweep) {
      ASSERT_EQ(sweeps[sweep].survived1, sweepsOfOne[sweep].survived1) << "sweep " << sweep + 1;
      ASSERT_EQ(sweeps[sweep].survived2, sweepsOfOne[sweep].survived2) << "sweep " << sweep + 1;
      ASSERT_EQ(sweeps[sweep].survived3, sweepsOfOne[sweep].survived3) << "sweep " << sweep + 1;
    }
    EXPECT_NE(console.str().find(" N(points):\t200\t20\t2\t1  "), std::string::npos);

    int asked = 0;
    settings.keepGoing = [&asked] { return ++asked < 1500; };
    settings.sweepDone = {};
    CaseVectors stopped = makeCaseVectors(2000);
    EXPECT_EQ(rankCases(stopped, rows, settings, console), 1500);
    EXPECT_EQ(asked, 1500);
    for (size_t c = 0; c < 2000; ++c) {
      ASSERT_EQ(stopped.caseRank[c], std::min(whole.caseRank[c], 1500)) << "case " << c;
      ASSERT_EQ(stopped.caseFlag[c], c < 1500 ? 0 : 1) << "case " << c;
    }
  }
}

// The sorting engine is asked after each batch of cases that passed a hundredth of them: with one
// worker a batch is one case, with more a batch is 256 cases, so the table is long enough for
// several. The cases placed until then keep their levels.
TEST(Ranking, KeepGoingStopsTheSortingEngine) {
  const RandomTable table = chainTable(2000);
  for (const unsigned threadCount : {1u, 2u}) {
    RankingSettings settings;
    settings.engine = RankingEngine::sort;
    settings.direction.number = 2;
    settings.quiet = true;
    settings.threadCount = threadCount;
    const CaseRows rows = preparedRows(table, settings.order, settings.direction);
    int asked = 0;
    settings.keepGoing = [&asked] { return ++asked < 5; };
    CaseVectors stopped = makeCaseVectors(2000);
    std::ostringstream console;
    const int32_t lastLevel = rankCases(stopped, rows, settings, console);
    EXPECT_EQ(asked, 5) << threadCount << " workers";
    if (threadCount == 1) {
      EXPECT_EQ(lastLevel, 100);  // five hundredths of the chain placed
    }
    EXPECT_LT(lastLevel, 2000) << threadCount << " workers";
    for (size_t c = 0; c < 2000; ++c) {
      ASSERT_EQ(stopped.caseRank[c], std::min(static_cast<int32_t>(c) + 1, lastLevel)) << "case " << c;
    }
  }
}

}  // namespace
}  // namespace velmor
