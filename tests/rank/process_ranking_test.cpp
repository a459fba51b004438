// The ranking over several processes must give, on process 0, exactly the levels, rank values and
// console of the sorting engine on one process. The processes here are threads of this one, whose
// collectives meet at a barrier, so that the engine runs under the sanitizers too.
#include "rank/process_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <bit>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/thread_pool.h"
#include "rank/ranking.h"
#include "support/random_tables.h"

namespace velmor {
namespace {

using testing::makeRandomTable;
using testing::preparedRows;
using testing::RandomTable;

// The processes of one test, as threads: each collective leaves its buffer in its thread's slot,
// waits for all, reads the others' and waits again before any buffer changes.
struct ThreadWorld {
  int size = 1;
  std::barrier<> meeting{1};
  std::vector<const void*> slots;
  std::vector<uint64_t> values;
};

ThreadWorld world;
thread_local int threadRank = 0;

void meet() { world.meeting.arrive_and_wait(); }

void orBytes(uint8_t* bytes, size_t count) {
  world.slots[static_cast<size_t>(threadRank)] = bytes;
  meet();
  std::vector<uint8_t> combined(count, 0);
  for (const void* slot : world.slots) {
    for (size_t k = 0; k < count; ++k) combined[k] |= static_cast<const uint8_t*>(slot)[k];
  }
  meet();
  std::copy(combined.begin(), combined.end(), bytes);
}

void broadcast(void* data, size_t bytes, int root) {
  world.slots[static_cast<size_t>(threadRank)] = data;
  meet();
  if (threadRank != root && bytes > 0) std::memcpy(data, world.slots[static_cast<size_t>(root)], bytes);
  meet();
}

uint64_t maximum(uint64_t value) {
  world.values[static_cast<size_t>(threadRank)] = value;
  meet();
  const uint64_t largest = *std::max_element(world.values.begin(), world.values.end());
  meet();
  return largest;
}

double smallest(double value) {
  world.values[static_cast<size_t>(threadRank)] = std::bit_cast<uint64_t>(value);
  meet();
  double least = value;
  for (const uint64_t other : world.values) least = std::min(least, std::bit_cast<double>(other));
  meet();
  return least;
}

void allGather(const void* mine, size_t bytes, void* all) {
  world.slots[static_cast<size_t>(threadRank)] = mine;
  meet();
  for (size_t r = 0; r < world.slots.size(); ++r) {
    if (bytes > 0) std::memcpy(static_cast<char*>(all) + r * bytes, world.slots[r], bytes);
  }
  meet();
}

// Each process's send buffer and counts are left in the slots; process p reads its run from each.
std::vector<const uint64_t*> countSlots;

void exchange(const void* send, const uint64_t* sendCounts, void* receive, const uint64_t* receiveCounts,
              size_t recordBytes) {
  const auto rank = static_cast<size_t>(threadRank);
  world.slots[rank] = send;
  countSlots[rank] = sendCounts;
  meet();
  auto* into = static_cast<char*>(receive);
  for (size_t r = 0; r < world.slots.size(); ++r) {
    size_t runStart = 0;
    for (size_t p = 0; p < rank; ++p) runStart += countSlots[r][p];
    if (receiveCounts[r] * recordBytes == 0) continue;  // the buffers of no bytes may be null
    std::memcpy(into, static_cast<const char*>(world.slots[r]) + runStart * recordBytes, receiveCounts[r] * recordBytes);
    into += receiveCounts[r] * recordBytes;
  }
  meet();
}

void gatherInt32(const int32_t* values, size_t count, int32_t* gathered, const size_t* counts) {
  world.slots[static_cast<size_t>(threadRank)] = values;
  meet();
  if (threadRank == 0) {
    for (size_t r = 0; r < world.slots.size(); ++r) {
      gathered = std::copy_n(static_cast<const int32_t*>(world.slots[r]), counts[r], gathered);
    }
  }
  meet();
  (void)count;
}

void gatherDoubles(const double* values, size_t count, double* gathered) {
  world.slots[static_cast<size_t>(threadRank)] = values;
  meet();
  if (threadRank == 0) {
    for (size_t r = 0; r < world.slots.size(); ++r) {
      gathered = std::copy_n(static_cast<const double*>(world.slots[r]), count, gathered);
    }
  }
  meet();
}

// What process 0 gives.
struct Ranked {
  CaseVectors cases;
  int32_t lastLevel = 0;
  std::string console{};
  std::vector<ProcessWork> work{};
};

// Ranks rows over processCount threads, each ranking as one process of a group with its share of
// the rows.
Ranked rankOverThreads(const CaseRows& rows, RankingSettings settings, int processCount) {
  world.size = processCount;
  world.slots.assign(static_cast<size_t>(processCount), nullptr);
  world.values.assign(static_cast<size_t>(processCount), 0);
  countSlots.assign(static_cast<size_t>(processCount), nullptr);
  std::destroy_at(&world.meeting);
  std::construct_at(&world.meeting, processCount);
  std::vector<Ranked> ranked(static_cast<size_t>(processCount));
  std::vector<int32_t> lastLevels(static_cast<size_t>(processCount));
  std::vector<std::thread> threads;
  for (int rank = 0; rank < processCount; ++rank) {
    threads.emplace_back([&, rank] {
      threadRank = rank;
      const ProcessGroup group{.rank = rank,
                               .size = processCount,
                               .orBytes = orBytes,
                               .broadcast = broadcast,
                               .maximum = maximum,
                               .smallest = smallest,
                               .allGather = allGather,
                               .exchange = exchange,
                               .gatherInt32 = gatherInt32,
                               .gatherDoubles = gatherDoubles};
      const CaseShare share{static_cast<size_t>(rank), static_cast<size_t>(processCount)};
      const size_t first = partStart(rows.caseCount, share.partCount, share.part);
      const size_t count = partStart(rows.caseCount, share.partCount, share.part + 1) - first;
      CaseRows shareRows;
      shapeCaseRows(shareRows, count, rows.variableCount, rows.weighted);
      std::copy(rows.row(first), rows.row(first + count), shareRows.row(0));
      Ranked& own = ranked[static_cast<size_t>(rank)];
      own.cases = makeCaseVectors(rank == 0 ? static_cast<int32_t>(rows.caseCount) : 0);
      std::ostringstream console;
      own.lastLevel = rankAcrossProcesses(own.cases, std::move(shareRows), first, settings, group, console, own.work);
      own.console = console.str();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const Ranked& other : ranked) EXPECT_EQ(other.lastLevel, ranked[0].lastLevel);
  return std::move(ranked[0]);
}

Ranked rankOnOneProcess(const CaseRows& rows, RankingSettings settings) {
  Ranked ranked{.cases = makeCaseVectors(static_cast<int32_t>(rows.caseCount))};
  settings.engine = RankingEngine::sort;
  std::ostringstream console;
  ranked.lastLevel = rankCases(ranked.cases, rows, settings, console);
  ranked.console = console.str();
  return ranked;
}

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
    const bool repeat = c % 50 >= 45;  // five equal rows in every fifty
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
      EXPECT_EQ(work.collectives, over.work[0].collectives);
      EXPECT_GT(work.dominanceTests, 0u);
    }
    EXPECT_EQ(cases, caseCount);
    EXPECT_EQ(sent, received);
  }
}

}  // namespace
}  // namespace velmor
