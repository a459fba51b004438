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
// 3,000,000 cases).
constexpr size_t rowPrefetchDistance = 4;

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
  DominanceKernel dominates, atLeast;  // the strict test of the rows, the weak one of the samples
  size_t blockCount;
  std::vector<size_t> sampled;
  std::vector<uint32_t> sampleOrder;
  SortedCases sorted;
  size_t batchLimit;
  Batch batch;
  size_t progressStep;
  std::vector<SortLevel> levels{};
  std::vector<BatchMembers> batchMembers{};  // per level
  size_t batchNumber = 0;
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
  // the batch are searched too. Calls hundredthPlaced(cases placed, levels so far) each time a
  // hundredth of the cases is placed; returns whether it did.
  template <typename HundredthPlaced>
  bool placeBatch(HundredthPlaced& hundredthPlaced);
  // placeBatch for the case at position i of the batch, which repeats no case before it.
  void placeCase(size_t i);
  // Adds the batch's cases to their levels, on the workers, each worker the levels of its own share.
  void joinBatch();
  // joinBatch for the levels numbered share modulo shareCount.
  void joinShare(size_t share, size_t shareCount);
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
                     .dominates = compared.dominates,
                     .atLeast = weakDominanceKernel(),
                     .blockCount = compared.blockCount,
                     .sampled = sampledPositions(rows),
                     .sampleOrder = naturalBlockOrder(sampleBlocks),
                     .sorted = dominatorsFirstOrder(rows, compared.sums, workers),
                     .batchLimit = batchLimit,
                     .batch = Batch{std::vector<float>(batchLimit * sampleCount), std::vector<size_t>(batchLimit),
                                    std::vector<size_t>(batchLimit)},
                     .progressStep = std::max<size_t>(count / 100, 1)};
}

inline bool LevelSearch::caseDominates(int32_t c, const float* sampleOfC, const float* row, const float* sample) const {
  return atLeast(sampleOfC, sample, sampleOrder.data(), sampleBlocks) &&
         dominates(rows.row(static_cast<size_t>(c)), row, blockOrder.data(), blockCount);
}

inline bool LevelSearch::levelDominates(const SortLevel& level, const float* row, const float* sample) const {
  for (size_t member = level.members.size(); member-- > 0;) {
    if (caseDominates(level.members[member], &level.samples[member * sampleCount], row, sample)) return true;
  }
  return false;
}

inline bool LevelSearch::batchMemberDominates(size_t level, const float* row, const float* sample) const {
  if (batchMembers[level].batchNumber != batchNumber) return false;
  for (size_t j = batchMembers[level].newest; j != noCase; j = batch.previousInLevel[j]) {
    if (caseDominates(batchCases[j], &batch.samples[j * sampleCount], row, sample)) return true;
  }
  return false;
}

void LevelSearch::prefetchRow(int32_t c) const {
  const auto* row = reinterpret_cast<const char*>(rows.row(static_cast<size_t>(c)));
  for (size_t offset = 0; offset < rows.stride * sizeof(float); offset += 64) __builtin_prefetch(row + offset);
}

void LevelSearch::startBatch(size_t start) {
  batchStart = start;
  batchCount = std::min(batchLimit, count - batchStart);
  batchCases = &sorted.order[batchStart];
  ++batchNumber;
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
  // Few cases have a dominator among the cases placed just before them.
  const size_t level = firstFailingNear(batch.level[i], levels.size(), batch.level[i], [&](size_t searched) {
    return batchMemberDominates(searched, row, sample);
  });
  if (level == levels.size()) {
    levels.emplace_back();
    batchMembers.emplace_back();
  }
  BatchMembers& members = batchMembers[level];
  batch.previousInLevel[i] = members.batchNumber == batchNumber ? members.newest : noCase;
  members = {batchNumber, i};
  batch.level[i] = level;
}

template <typename HundredthPlaced>
bool LevelSearch::placeBatch(HundredthPlaced& hundredthPlaced) {
  bool passedHundredth = false;
  for (size_t i = 0; i < batchCount; ++i) {
    if (repeatsPrevious(i)) {
      // The level of the case before it, placed just now or in the batch before, which has joined it.
      batch.level[i] = i > 0 ? batch.level[i - 1] : static_cast<size_t>(levelOf[sorted.order[batchStart - 1]] - 1);
    } else {
      placeCase(i);
    }
    const size_t index = batchStart + i;
    if ((index + 1) % progressStep == 0 && index + 1 < count) {
      passedHundredth = true;
      hundredthPlaced(index + 1, levels.size());
    }
  }
  return passedHundredth;
}

void LevelSearch::joinBatch() {
  const size_t shareCount = std::min(batchCount, size_t{workers.workerCount()});
  auto join = [this, shareCount](size_t share) { joinShare(share, shareCount); };
  workers.run(shareCount, join);
}

void LevelSearch::joinShare(size_t share, size_t shareCount) {
  for (size_t i = 0; i < batchCount; ++i) {
    const size_t level = batch.level[i];
    if (level % shareCount != share) continue;
    levelOf[static_cast<size_t>(batchCases[i])] = static_cast<int32_t>(level + 1);
    if (repeatsPrevious(i)) continue;
    levels[level].members.push_back(batchCases[i]);
    levels[level].samples.insert(levels[level].samples.end(), &batch.samples[i * sampleCount],
                                 &batch.samples[(i + 1) * sampleCount]);
  }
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
  // searched again for cases placed earlier in the batch; then the workers add the batch's cases
  // to their levels, each worker the levels of its own share.
  for (size_t batchStart = 0; batchStart < search.count; batchStart += search.batchLimit) {
    search.startBatch(batchStart);
    search.searchBatch();
    const bool passedHundredth = search.placeBatch(hundredthPlaced);
    search.joinBatch();
    if (passedHundredth && !keepGoing()) break;
  }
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
