#include "rank/sort_ranking.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/thread_pool.h"
#include "rank/block_order.h"
#include "rank/dominance_kernel.h"
#include "rank/final_ranks.h"
#include "rank/first_failing.h"
#include "rank/progress.h"
#include "rank/sort_levels.h"
#include "rank/sorted_cases.h"

namespace velmor {
namespace {

// A batch of cases, consecutive in the order: searched on the workers, then placed, then joined
// to their levels.
struct Batch {
  explicit Batch(size_t limit) : samples(limit * sampleCount), level(limit), previousInLevel(limit), members(limit) {}

  size_t start = 0;  // the position of its first case in the order
  size_t count = 0;
  const int32_t* cases = nullptr;
  std::vector<float> samples;           // sampleCount values per case
  std::vector<size_t> level;            // the level found, then the level joined
  std::vector<size_t> previousInLevel;  // the case of the batch placed before it in the same level, or noCase
  BatchChains members;                  // per level, the case of the batch placed there last
};

// The cases follow each other in the order of the sort, their rows anywhere in memory: the row of
// the case this many positions on is fetched while one is searched (about 15% less time at
// 3,000,000 cases), and while one is placed.
constexpr size_t rowPrefetchDistance = 4;

// While the cases of a batch join their levels, the levels are fetched ahead: the level's record
// this many cases on, the end of its members, where the case joins, half as many. At ten million
// cases the levels fill hundreds of megabytes.
constexpr size_t levelPrefetchDistance = 8;

// Cases searched against the same levels in one job of the workers; with one worker, none share
// a search. Larger batches cost fewer jobs, but more searches again for cases placed earlier in
// the batch, one after the other. With the placing beside the search, 256 took 0.9 of the time
// of 128 at 10,000,000 cases, 512 no less than 256.
size_t batchSize(const ThreadPool& workers) { return workers.workerCount() == 1 ? 1 : 256; }

// A hundredth of the cases passed while a batch was placed: cases placed and levels so far.
struct Hundredth {
  size_t placed;
  size_t levels;
};

// The search for every case's level: what it compares, the levels found so far and the batches
// in flight. The cases are placed one after the other, which one worker must do alone; so while
// a batch is placed, the other workers search the next one against the levels as they stood
// before, and the placing checks the members of the batch before it as well as its own.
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
  size_t progressStep;
  // The members of the levels as they stood before the batch being placed: read by every worker
  // and left alone until the job is done.
  SortLevels<LevelMember> levels{};
  // While a batch is placed: the levels that hold a case placed so far.
  size_t levelCount = 0;
  std::vector<Hundredth> hundredths{};

  // Does the row of case c dominate the case whose row and sample are given? A dominator is at
  // least as large on the sampled values too, so most cases are ruled out by their samples alone.
  bool caseDominates(int32_t c, const float* sampleOfC, const float* row, const float* sample) const;
  // Could a member of the level dominate the case with this sample? Not if the sample is above the
  // level's bound anywhere.
  bool boundAdmits(size_t level, const float* sample) const;
  // Does a member of the level dominate the case? Only if the level's bound admits its sample;
  // then the members' rows are tested, newest first, since they joined in dominance order and are
  // the closest to the case tested.
  bool levelDominates(size_t level, const float* row, const float* sample) const;
  // Could a case that the batch placed in the level dominate the case with this sample?
  bool batchBoundAdmits(const Batch& batch, size_t level, const float* sample) const;
  // Does a case that the batch placed in the level dominate the case?
  bool batchMemberDominates(const Batch& batch, size_t level, const float* row, const float* sample) const;

  // Starts reading the row of case c into the cache.
  void prefetchRow(int32_t c) const;
  // Start reading the record, or the end of the members, of the level that the case at position i
  // of the batch joins, if there is such a case and the level exists.
  void prefetchLevelRecord(const Batch& batch, size_t i) const;
  void prefetchLevelEnd(const Batch& batch, size_t i) const;
  // Does the case at position i of the batch hold the same values as the case before it?
  bool repeatsPrevious(const Batch& batch, size_t i) const { return sorted.repeatsPrevious[batch.start + i] != 0; }

  // Makes the batch the next one: up to batchLimit cases of the order, from position start.
  void startBatch(Batch& batch, size_t start) const;
  // For each case of the batch in [begin, end): its sample, and the first level that holds none of
  // its dominators.
  void searchCases(Batch& batch, size_t begin, size_t end) const;
  // Case after case, the level each case of `placing` joins: searched again from the level found
  // for it on, among the members of `before` (the batch placed before it, not yet in the levels
  // it was searched against) and those `placing` placed already. Notes each hundredth of the cases
  // passed.
  void placeBatch(Batch& placing, const Batch& before);
  // placeBatch for the case at position i of the batch, which repeats no case before it.
  void placeCase(Batch& placing, const Batch& before, size_t i);
  // One job of the workers: places `placing` and searches `next`.
  void placeAndSearch(Batch& placing, const Batch& before, Batch& next);
  // The cases of the batch placed join their levels, in their order.
  void joinLevels(const Batch& batch);
  // levelOf for the cases placed, the first `placed` of the order, on the workers.
  void writeLevels(size_t placed);
};

// The search of compared's cases on workers, its levels written into levelOf: no batch yet.
LevelSearch startLevelSearch(const ComparedRows& compared, ThreadPool& workers, int32_t* levelOf) {
  const CaseRows& rows = compared.rows;
  const size_t count = rows.caseCount;
  LevelSearch search{.rows = rows,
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
                     .batchLimit = std::min(batchSize(workers), std::max<size_t>(count, 1)),
                     .progressStep = std::max<size_t>(count / 100, 1)};
  search.levels.reserve(count);  // a level per case at most
  return search;
}

inline bool LevelSearch::caseDominates(int32_t c, const float* sampleOfC, const float* row, const float* sample) const {
  return atLeast(sampleOfC, sample, sampleOrder.data(), sampleBlocks) &&
         dominates(rows.row(static_cast<size_t>(c)), row, blockOrder.data(), blockCount);
}

inline bool LevelSearch::boundAdmits(size_t level, const float* sample) const {
  return atLeast(levels.samplesBound(level), sample, sampleOrder.data(), sampleBlocks);
}

inline bool LevelSearch::levelDominates(size_t level, const float* row, const float* sample) const {
  if (!boundAdmits(level, sample)) return false;
  const std::span<const LevelMember> members = levels.members(level);
  for (size_t member = members.size(); member-- > 0;) {
    const float* memberRow = rows.row(static_cast<size_t>(members[member].caseNo));
    if (dominates(memberRow, row, blockOrder.data(), blockCount)) return true;
  }
  return false;
}

inline bool LevelSearch::batchBoundAdmits(const Batch& batch, size_t level, const float* sample) const {
  const float* bound = batch.members.samplesBound(level);
  return bound != nullptr && atLeast(bound, sample, sampleOrder.data(), sampleBlocks);
}

inline bool LevelSearch::batchMemberDominates(const Batch& batch, size_t level, const float* row,
                                              const float* sample) const {
  for (size_t j = batch.members.newest(level); j != noCase; j = batch.previousInLevel[j]) {
    if (caseDominates(batch.cases[j], &batch.samples[j * sampleCount], row, sample)) return true;
  }
  return false;
}

void LevelSearch::prefetchRow(int32_t c) const {
  const auto* row = reinterpret_cast<const char*>(rows.row(static_cast<size_t>(c)));
  for (size_t offset = 0; offset < rows.stride * sizeof(float); offset += 64) __builtin_prefetch(row + offset);
}

void LevelSearch::prefetchLevelRecord(const Batch& batch, size_t i) const {
  if (i < batch.count && batch.level[i] < levels.size()) levels.prefetchRecord(batch.level[i]);
}

void LevelSearch::prefetchLevelEnd(const Batch& batch, size_t i) const {
  if (i < batch.count && batch.level[i] < levels.size()) levels.prefetchEnd(batch.level[i]);
}

void LevelSearch::startBatch(Batch& batch, size_t start) const {
  batch.start = start;
  batch.count = std::min(batchLimit, count - start);
  batch.cases = sorted.order.data() + start;
  batch.members.startBatch();
}

void LevelSearch::searchCases(Batch& batch, size_t begin, size_t end) const {
  for (size_t i = begin; i < end; ++i) {
    if (batch.start + i + rowPrefetchDistance < count) prefetchRow(sorted.order[batch.start + i + rowPrefetchDistance]);
    if (repeatsPrevious(batch, i)) continue;
    const float* row = rows.row(static_cast<size_t>(batch.cases[i]));
    float* sample = &batch.samples[i * sampleCount];
    for (size_t k = 0; k < sampled.size(); ++k) sample[k] = row[sampled[k]];
    // Most cases join one of the newest levels, whose members are the most recently placed. A
    // level whose bound rules the case out holds none of its dominators, and every level below
    // the case's holds one, so its bound admits the case: a search by the bounds alone ends at a
    // level that fails (or past the newest), which is the case's level if the level below it
    // holds a dominator. That one test of members replaces one for each level tried that holds;
    // otherwise the members are searched below.
    size_t level = firstFailingNear(0, levels.size(), levels.size() - 1, [&](size_t searched) {
      return boundAdmits(searched, sample);
    });
    if (level > 0 && !levelDominates(level - 1, row, sample)) {
      level = firstFailingNear(0, level - 1, level - 1, [&](size_t searched) {
        return levelDominates(searched, row, sample);
      });
    }
    batch.level[i] = level;
  }
}

void LevelSearch::placeCase(Batch& placing, const Batch& before, size_t i) {
  const float* row = rows.row(static_cast<size_t>(placing.cases[i]));
  const float* sample = &placing.samples[i * sampleCount];
  // The cases of a batch lie close in the order, often each dominating the next: a case's level
  // is mostly near the level of the case before it.
  const size_t guess = i > 0 ? std::max(placing.level[i], placing.level[i - 1]) : placing.level[i];
  // As in the search: by the bounds of the batches' cases alone, then confirmed by the level below.
  const size_t low = placing.level[i];
  const auto membersDominate = [&](size_t searched) {
    return batchMemberDominates(before, searched, row, sample) || batchMemberDominates(placing, searched, row, sample);
  };
  size_t level = firstFailingNear(low, levelCount, guess, [&](size_t searched) {
    return batchBoundAdmits(before, searched, sample) || batchBoundAdmits(placing, searched, sample);
  });
  if (level > low && !membersDominate(level - 1)) level = firstFailingNear(low, level - 1, guess, membersDominate);
  if (level == levelCount) ++levelCount;
  placing.previousInLevel[i] = placing.members.add(level, i, sample);
  placing.level[i] = level;
}

void LevelSearch::placeBatch(Batch& placing, const Batch& before) {
  for (size_t i = 0; i < placing.count; ++i) {
    if (i + rowPrefetchDistance < placing.count) prefetchRow(placing.cases[i + rowPrefetchDistance]);
    const size_t index = placing.start + i;
    if (repeatsPrevious(placing, i)) {
      // The level of the case before it, placed just now or in a batch before.
      placing.level[i] = static_cast<size_t>(levelAt[index - 1]);
    } else {
      placeCase(placing, before, i);
    }
    levelAt[index] = static_cast<int32_t>(placing.level[i]);
    if ((index + 1) % progressStep == 0 && index + 1 < count) hundredths.push_back({index + 1, levelCount});
  }
}

void LevelSearch::placeAndSearch(Batch& placing, const Batch& before, Batch& next) {
  levelCount = levels.size();
  hundredths.clear();
  const size_t searchParts = std::min(next.count, size_t{8} * workers.workerCount());
  auto task = [&](size_t part) {
    if (part == 0) {
      placeBatch(placing, before);
    } else {
      searchCases(next, partStart(next.count, searchParts, part - 1), partStart(next.count, searchParts, part));
    }
  };
  workers.run(1 + searchParts, task);
}

void LevelSearch::joinLevels(const Batch& batch) {
  for (size_t i = 0; i < batch.count; ++i) {
    prefetchLevelRecord(batch, i + levelPrefetchDistance);
    prefetchLevelEnd(batch, i + levelPrefetchDistance / 2);
    if (repeatsPrevious(batch, i)) continue;
    levels.add(batch.level[i], batch.cases[i], &batch.samples[i * sampleCount]);
  }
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
  // in the cases before any one, a level that holds a dominator of a case is preceded only by
  // such levels. So a search among fewer of the cases before it finds no higher level, and the
  // members added since are searched from there on. The cases are placed batch by batch, in
  // order: a batch is searched while the batch before it is placed, against the levels without
  // either; then it is placed, case after case, from the level found on, among the members of
  // the batch before it and of its own placed earlier.
  std::array<Batch, 3> batches{Batch(search.batchLimit), Batch(search.batchLimit), Batch(search.batchLimit)};
  Batch* before = &batches[0];
  Batch* placing = &batches[1];
  Batch* next = &batches[2];
  search.startBatch(*placing, 0);
  search.placeAndSearch(*before, *next, *placing);  // nothing to place yet: searches the first batch
  size_t placed = 0;
  while (placing->count > 0) {
    search.startBatch(*next, placed + placing->count);
    search.placeAndSearch(*placing, *before, *next);
    for (const Hundredth& hundredth : search.hundredths) hundredthPlaced(hundredth.placed, hundredth.levels);
    search.joinLevels(*placing);
    placed += placing->count;
    if (!search.hundredths.empty() && !keepGoing()) break;
    std::swap(before, placing);
    std::swap(placing, next);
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
