#include "rank/sort_ranking.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/thread_pool.h"
#include "rank/block_order.h"
#include "rank/dominance_kernel.h"
#include "rank/final_ranks.h"
#include "rank/first_failing.h"
#include "rank/progress.h"
#include "rank/sorted_cases.h"

namespace velmor {
namespace {

// The cases of the batch being placed, by position in the batch.
struct Batch {
  std::vector<float> samples;           // sampleCount values per case
  std::vector<size_t> level;            // the level found, then the level joined
  std::vector<size_t> previousInLevel;  // the case placed before it in the same level, or noCase
};


// The cases follow each other in the order of the sort, their rows anywhere in memory: the row of
// the case this many positions on is fetched while one is searched (about 15% less time at
// 3,000,000 cases), and while one is placed.
constexpr size_t rowPrefetchDistance = 4;

// While the cases of a batch are placed, the levels they were found in are fetched ahead: the
// level's record this many cases on, the end of its members, where the case may join, half as
// many. At ten million cases the levels fill hundreds of megabytes.
constexpr size_t levelPrefetchDistance = 8;

// Cases searched against the same levels in one job of the workers; with one worker, none share
// a search. Larger batches cost fewer jobs, but more searches again for cases placed earlier in
// the batch, one after the other.
size_t batchSize(const ThreadPool& workers) { return workers.workerCount() == 1 ? 1 : 128; }

// The search for every case's level: what it compares, the levels found so far and the batch
// being placed.
struct LevelSearch {
  const CaseRows& rows;
  const std::vector<uint32_t>& blockOrder;
  ThreadPool& workers;
  int32_t* levelOf;
  size_t count;
  std::vector<int32_t> levelAt;  // per position of the order, once placed: its level, from 0
  DominanceKernel dominates, atLeast;  // the strict test of the rows, the weak one of the samples
  size_t blockCount;
  std::vector<size_t> sampled;
  std::vector<uint32_t> sampleOrder;
  SortedCases sorted;
  size_t batchLimit;
  Batch batch;
  size_t progressStep;
  std::vector<SortLevel> levels{};
  BatchChains batchMembers;
  size_t batchStart = 0;
  size_t batchCount = 0;
  const int32_t* batchCases = nullptr;

  // Does the row of case c dominate the case whose row and sample are given? A dominator is at
  // least as large on the sampled values too, so most cases are ruled out by their samples alone.
  bool caseDominates(int32_t c, const float* sampleOfC, const float* row, const float* sample) const;
  // Does a member of the level dominate the case? The levels keep their members' samples side by
  // side. Members are tried newest first, since they joined in dominance order and are the
  // closest to the case tested.
  bool levelDominates(const SortLevel& level, const float* row, const float* sample) const;
  // Does a case that this batch placed earlier in the level dominate the case?
  bool batchMemberDominates(size_t level, const float* row, const float* sample) const;

  // Starts reading the row of case c into the cache.
  void prefetchRow(int32_t c) const;
  // Start reading the record, or the end of the members, of the level found for the case at
  // position i of the batch, if there is such a case and level.
  void prefetchLevelRecord(size_t i) const;
  void prefetchLevelEnd(size_t i) const;
  // Does the case at position i of the batch hold the same values as the case before it?
  bool repeatsPrevious(size_t i) const { return sorted.repeatsPrevious[batchStart + i] != 0; }

  // Makes the next batch: up to batchLimit cases of order, from position start.
  void startBatch(size_t start);
  // For each case of the batch, on the workers: its sample, and the first level that held none
  // of its dominators before the batch.
  void searchBatch();
  // searchBatch for the cases of the batch in [begin, end).
  void searchCases(size_t begin, size_t end);
  // Case after case: the level each case of the batch joins, once the cases placed earlier in
  // the batch are searched too, and the case joins it. Calls hundredthPlaced(cases placed, levels
  // so far) each time a hundredth of the cases is placed; returns whether it did.
  template <typename HundredthPlaced>
  bool placeBatch(HundredthPlaced& hundredthPlaced);
  // placeBatch for the case at position i of the batch, which repeats no case before it.
  void placeCase(size_t i);
  // levelOf for the cases placed, the first `placed` of the order, on the workers.
  void writeLevels(size_t placed);
};

// The search of compared's cases on workers, its levels written into levelOf: no batch yet.
LevelSearch startLevelSearch(const ComparedRows& compared, ThreadPool& workers, int32_t* levelOf) {
  const CaseRows& rows = compared.rows;
  const size_t count = rows.caseCount;
  const size_t batchLimit = std::min(batchSize(workers), std::max<size_t>(count, 1));
  return LevelSearch{.rows = rows,
                     .blockOrder = compared.blockOrder,
                     .workers = workers,
                     .levelOf = levelOf,
                     .count = count,
                     .levelAt = std::vector<int32_t>(count),
                     .dominates = compared.dominates,
                     .atLeast = weakDominanceKernel(),
                     .blockCount = compared.blockCount,
                     .sampled = sampledPositions(rows),
                     .sampleOrder = naturalBlockOrder(sampleBlocks),
                     .sorted = dominatorsFirstOrder(rows, compared.sums, workers),
                     .batchLimit = batchLimit,
                     .batch = Batch{std::vector<float>(batchLimit * sampleCount), std::vector<size_t>(batchLimit),
                                    std::vector<size_t>(batchLimit)},
                     .progressStep = std::max<size_t>(count / 100, 1),
                     .batchMembers = BatchChains(batchLimit)};
}

inline bool LevelSearch::caseDominates(int32_t c, const float* sampleOfC, const float* row, const float* sample) const {
  return atLeast(sampleOfC, sample, sampleOrder.data(), sampleBlocks) &&
         dominates(rows.row(static_cast<size_t>(c)), row, blockOrder.data(), blockCount);
}

inline bool LevelSearch::levelDominates(const SortLevel& level, const float* row, const float* sample) const {
  for (size_t member = level.size(); member-- > 0;) {
    if (caseDominates(level[member].caseNo, level[member].sample, row, sample)) return true;
  }
  return false;
}

inline bool LevelSearch::batchMemberDominates(size_t level, const float* row, const float* sample) const {
  for (size_t j = batchMembers.newest(level); j != noCase; j = batch.previousInLevel[j]) {
    if (caseDominates(batchCases[j], &batch.samples[j * sampleCount], row, sample)) return true;
  }
  return false;
}

void LevelSearch::prefetchRow(int32_t c) const {
  const auto* row = reinterpret_cast<const char*>(rows.row(static_cast<size_t>(c)));
  for (size_t offset = 0; offset < rows.stride * sizeof(float); offset += 64) __builtin_prefetch(row + offset);
}

void LevelSearch::prefetchLevelRecord(size_t i) const {
  if (i < batchCount && batch.level[i] < levels.size()) __builtin_prefetch(&levels[batch.level[i]]);
}

void LevelSearch::prefetchLevelEnd(size_t i) const {
  if (i >= batchCount || batch.level[i] >= levels.size()) return;
  const SortLevel& level = levels[batch.level[i]];
  __builtin_prefetch(level.data() + level.size());
}

void LevelSearch::startBatch(size_t start) {
  batchStart = start;
  batchCount = std::min(batchLimit, count - batchStart);
  batchCases = &sorted.order[batchStart];
  batchMembers.startBatch();
}

void LevelSearch::searchBatch() {
  const auto searchPart = [this](size_t, size_t begin, size_t end) { searchCases(begin, end); };
  forEachPart(workers, batchCount, std::min(batchCount, size_t{8} * workers.workerCount()), searchPart);
}

void LevelSearch::searchCases(size_t begin, size_t end) {
  for (size_t i = begin; i < end; ++i) {
    if (batchStart + i + rowPrefetchDistance < count) prefetchRow(sorted.order[batchStart + i + rowPrefetchDistance]);
    if (repeatsPrevious(i)) continue;
    const float* row = rows.row(static_cast<size_t>(batchCases[i]));
    float* sample = &batch.samples[i * sampleCount];
    for (size_t k = 0; k < sampled.size(); ++k) sample[k] = row[sampled[k]];
    // Most cases join one of the newest levels, whose members are the most recently placed.
    batch.level[i] = firstFailingNear(0, levels.size(), levels.size() - 1, [&](size_t level) {
      return levelDominates(levels[level], row, sample);
    });
  }
}

void LevelSearch::placeCase(size_t i) {
  const float* row = rows.row(static_cast<size_t>(batchCases[i]));
  const float* sample = &batch.samples[i * sampleCount];
  // The cases of a batch lie close in the order, often each dominating the next: a case's level
  // is mostly near the level of the case before it.
  const size_t guess = i > 0 ? std::max(batch.level[i], batch.level[i - 1]) : batch.level[i];
  const size_t level = firstFailingNear(batch.level[i], levels.size(), guess, [&](size_t searched) {
    return batchMemberDominates(searched, row, sample);
  });
  if (level == levels.size()) levels.emplace_back();
  batch.previousInLevel[i] = batchMembers.add(level, i);
  batch.level[i] = level;
}

template <typename HundredthPlaced>
bool LevelSearch::placeBatch(HundredthPlaced& hundredthPlaced) {
  bool passedHundredth = false;
  for (size_t i = 0; i < batchCount; ++i) {
    prefetchLevelRecord(i + levelPrefetchDistance);
    prefetchLevelEnd(i + levelPrefetchDistance / 2);
    if (i + rowPrefetchDistance < batchCount) prefetchRow(batchCases[i + rowPrefetchDistance]);
    const size_t index = batchStart + i;
    if (repeatsPrevious(i)) {
      // The level of the case before it, placed just now or in the batch before.
      batch.level[i] = static_cast<size_t>(levelAt[index - 1]);
    } else {
      placeCase(i);
      addMember(levels[batch.level[i]], batchCases[i], &batch.samples[i * sampleCount]);
    }
    levelAt[index] = static_cast<int32_t>(batch.level[i]);
    if ((index + 1) % progressStep == 0 && index + 1 < count) {
      passedHundredth = true;
      hundredthPlaced(index + 1, levels.size());
    }
  }
  return passedHundredth;
}

void LevelSearch::writeLevels(size_t placed) {
  const auto writePart = [this](size_t, size_t begin, size_t end) {
    for (size_t p = begin; p < end; ++p) levelOf[static_cast<size_t>(sorted.order[p])] = levelAt[p] + 1;
  };
  forEachPart(workers, placed, std::min(placed, partsPerWorker * workers.workerCount()), writePart);
}

// Gives every case its level, from 1, into levelOf (sized to the case count), on the workers:
// calls hundredthPlaced(cases placed, levels so far) on the calling thread each time a hundredth
// of the cases is placed, and keepGoing() after each batch of cases that passed one; stops there
// when it says false. Returns the number of levels found.
template <typename HundredthPlaced, typename KeepGoing>
int32_t findLevels(const ComparedRows& compared, ThreadPool& workers, HundredthPlaced&& hundredthPlaced,
                   KeepGoing&& keepGoing, int32_t* levelOf) {
  LevelSearch search = startLevelSearch(compared, workers, levelOf);
  // A case's level is one past the highest level of its dominators, all of which come before it;
  // a level that holds a dominator of a case is preceded only by such levels. The cases are
  // placed batch by batch, in order: the workers search, for each case of a batch, the levels as
  // they stood before the batch; then, case after case, the levels from the one found on are
  // searched again for cases placed earlier in the batch, and the case joins its level.
  size_t placed = 0;
  while (placed < search.count) {
    search.startBatch(placed);
    search.searchBatch();
    const bool passedHundredth = search.placeBatch(hundredthPlaced);
    placed += search.batchCount;
    if (passedHundredth && !keepGoing()) break;
  }
  search.writeLevels(placed);
  return static_cast<int32_t>(search.levels.size());
}

}  // namespace

int32_t rankBySorting(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings,
                      std::ostream& out) {
  const size_t count = compared.rows.caseCount;
  for (size_t u = 0; u < count; ++u) {
    cases.caseNo[u] = static_cast<int32_t>(u);
    cases.caseFlag[u] = 0;
  }
  ThreadPool workers(settings.threadCount);
  const auto printProgress = [&](size_t placed, size_t levels) {
    if (settings.quiet) return;
    printSortProgressLine(out, settings.console, static_cast<int32_t>(levels),
                          static_cast<double>(placed) * 100.0 / static_cast<double>(count));
    out.flush();  // a hundred lines at most
  };
  const auto keepGoing = [&settings] { return !settings.keepGoing || settings.keepGoing(); };
  const int32_t lastLevel = findLevels(compared, workers, printProgress, keepGoing, cases.caseRank.data());
  assignFinalRanks(cases, lastLevel, settings.noRescale);
  if (!settings.quiet) printSortFinalLine(out, settings.console, lastLevel);
  return lastLevel;
}

bool sortLevels(const ComparedRows& compared, const std::function<bool()>& keepGoing, std::vector<int32_t>& levelOf) {
  ThreadPool oneWorker(1);
  levelOf.assign(compared.rows.caseCount, 0);
  bool stopped = false;
  const auto askKeepGoing = [&] {
    stopped = !keepGoing();
    return !stopped;
  };
  findLevels(compared, oneWorker, [](size_t, size_t) {}, askKeepGoing, levelOf.data());
  return !stopped;
}

}  // namespace velmor
