// The ranking over several processes must give, on process 0, exactly the levels, rank values and
// console of the sorting engine on one process. The processes here are threads of this one, whose
// collectives meet at a barrier, so that the engine runs under the sanitizers too.
#include "rank/process_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/thread_pool.h"
#include "rank/ranking.h"
#include "support/random_tables.h"
#include "support/thread_processes.h"

namespace velmor {
namespace {

using testing::makeRandomTable;
using testing::preparedRows;
using testing::RandomTable;
using testing::runOnThreadProcesses;

// What process 0 gives.
struct Ranked {
  CaseVectors cases;
  int32_t lastLevel = 0;
  std::string console{};
  // One entry per process after a run over several; the one-process run leaves it empty.
  std::vector<ProcessWork> work{};
};

// Ranks rows over processCount threads, each ranking as one process of a group with its share of
// the rows.
Ranked rankOverThreads(const CaseRows& rows, RankingSettings settings, int processCount) {
  // Sized before the threads start, so each writes its own element without a lock and no element
  // moves meanwhile.
  std::vector<Ranked> ranked(static_cast<size_t>(processCount));
  runOnThreadProcesses(processCount, [&](const ProcessGroup& group) {
    const auto rank = static_cast<size_t>(group.rank);
    // A share ends where the next rank's begins, so no row is lost or ranked twice. With fewer
    // rows than processes some shares are empty.
    const size_t first = partStart(rows.caseCount, static_cast<size_t>(processCount), rank);
    const size_t count = partStart(rows.caseCount, static_cast<size_t>(processCount), rank + 1) - first;
    CaseRows shareRows;
    // The share takes the variable count and weighting of the whole table, so its rows have the
    // same layout and one copy can move the whole block.
    shapeCaseRows(shareRows, count, rows.variableCount, rows.weighted);
    std::copy(rows.row(first), rows.row(first + count), shareRows.row(0));
    Ranked& own = ranked[static_cast<size_t>(group.rank)];
    // Only process 0 gets room for results, and for all the cases, not just its share.
    own.cases = makeCaseVectors(group.rank == 0 ? static_cast<int32_t>(rows.caseCount) : 0);
    std::ostringstream console;
    // Every thread must make this call, since the collectives inside wait for the whole group. The
    // first argument after the rows places the share within the whole table.
    own.lastLevel = rankAcrossProcesses(own.cases, std::move(shareRows), first, settings, group, console, own.work);
    own.console = console.str();
  });
  // The last level is the one result checked on every process; the others hold no cases to
  // compare.
  for (const Ranked& other : ranked) EXPECT_EQ(other.lastLevel, ranked[0].lastLevel);
  return std::move(ranked[0]);
}

// Takes the settings by value, so choosing the sorting engine here leaves the caller's settings as
// they were.
Ranked rankOnOneProcess(const CaseRows& rows, RankingSettings settings) {
  Ranked ranked{.cases = makeCaseVectors(static_cast<int32_t>(rows.caseCount))};
  settings.engine = RankingEngine::sort;
  std::ostringstream console;
  ranked.lastLevel = rankCases(ranked.cases, rows, settings, console);
  ranked.console = console.str();
  return ranked;
}

// A failed ASSERT leaves only this function; the calling test goes on to its next statement.
void expectSameRanking(const Ranked& over, const Ranked& one) {
  ASSERT_EQ(over.lastLevel, one.lastLevel);
  ASSERT_EQ(over.cases.caseNo, one.cases.caseNo);
  ASSERT_EQ(over.cases.caseRank, one.cases.caseRank);
  ASSERT_EQ(over.cases.caseRank01, one.cases.caseRank01);
  ASSERT_EQ(over.cases.caseFlag, one.cases.caseFlag);
  ASSERT_EQ(over.console, one.console);
}

TEST(ProcessRanking, GivesTheLevelsOfOneProcessOnRandomTables) {
  std::mt19937 random(33);
  for (int index = 0; index < 300; ++index) {
    const RandomTable table = makeRandomTable(random);
    RankingSettings settings;
    settings.order.number = std::uniform_int_distribution<int32_t>(1, 4)(random);
    // Weighted orders take direction 2 alone, the others 2 or 3. A weighted order skips the coin
    // toss, so a change here shifts all later draws from the generator.
    settings.direction.number = settings.order.isWeighted() || std::bernoulli_distribution(0.5)(random) ? 2 : 3;
    settings.noRescale = std::bernoulli_distribution(0.5)(random);
    settings.quiet = std::bernoulli_distribution(0.3)(random);
    settings.threadCount = 1;
    const int processCount = std::uniform_int_distribution<int>(1, 5)(random);
    const CaseRows rows = preparedRows(table, settings.order, settings.direction);
    SCOPED_TRACE("table " + std::to_string(index) + ": " + std::to_string(table.caseCount) + " cases, " +
                 std::to_string(table.values.size()) + " variables, " + std::to_string(processCount) + " processes");
    expectSameRanking(rankOverThreads(rows, settings, processCount), rankOnOneProcess(rows, settings));
  }
}

// Several batches per process, whose cases dominate one another across batch and share borders,
// with runs of equal rows that cross them.
TEST(ProcessRanking, GivesTheLevelsOfOneProcessOverManyBatches) {
  std::mt19937 random(5);
  const size_t caseCount = 5000;
  const size_t variableCount = 9;
  RandomTable table{ValueMatrix(variableCount, std::vector<float>(caseCount)), static_cast<int32_t>(caseCount)};
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (size_t c = 0; c < caseCount; ++c) {
    // Rows 45 to 49 each copy the row before, so they all equal row 44. This needs the cases in
    // the outer loop, filled in rising order; row 0 is never a repeat, so c - 1 stays in range.
    const bool repeat = c % 50 >= 45;  // five equal rows in every fifty
    // The mean climbs from 0 to 6.99 over 700 rows and then starts again. Against noise of 0.3
    // that climb makes rows late in a ramp dominate many early ones, in every share.
    const float mean = static_cast<float>(c % 700) * 0.01f;
    for (size_t m = 0; m < variableCount; ++m) {
      table.values[m][c] = repeat ? table.values[m][c - 1] : mean + static_cast<float>(m) * 0.1f + noise(random) * 0.3f;
    }
  }
  RankingSettings settings;
  settings.direction.number = 2;
  settings.threadCount = 2;
  const CaseRows rows = preparedRows(table, settings.order, settings.direction);
  const Ranked one = rankOnOneProcess(rows, settings);
  // Guards the data itself: with few levels the comparisons below would prove little.
  ASSERT_GT(one.lastLevel, 20);
  for (const int processCount : {2, 3, 4}) {
    SCOPED_TRACE(std::to_string(processCount) + " processes");
    const Ranked over = rankOverThreads(rows, settings, processCount);
    expectSameRanking(over, one);
    ASSERT_EQ(over.work.size(), static_cast<size_t>(processCount));
    uint64_t cases = 0;
    uint64_t sent = 0;
    uint64_t received = 0;
    for (const ProcessWork& work : over.work) {
      cases += work.cases;
      sent += work.rowsSent;
      received += work.rowsReceived;
      // A collective needs every process, so the counts must agree.
      EXPECT_EQ(work.collectives, over.work[0].collectives);
      EXPECT_GT(work.dominanceTests, 0u);
    }
    EXPECT_EQ(cases, caseCount);
    // Only the totals must match; a single process may send more rows than it receives.
    EXPECT_EQ(sent, received);
  }
}

}  // namespace
}  // namespace velmor
