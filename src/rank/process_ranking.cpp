#include "rank/process_ranking.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "core/thread_pool.h"
#include "rank/block_order.h"
#include "rank/dominance_kernel.h"
#include "rank/final_ranks.h"
#include "rank/first_failing.h"
#include "rank/progress.h"
#include "rank/sorted_cases.h"

namespace velmor {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// firstFailingNear (first_failing.h) one probe at a time, so that the probes of a batch's searches
// can be answered together: tell each probe's outcome until done; then result is the first level
// that failed. Same probes, same result.
class SteppedSearch {
 public:
  void start(size_t low, size_t high, size_t guess) {
    low_ = low;
    high_ = high;
    if (low >= high) {
      stage_ = Stage::done;
      return;
    }
    probe_ = std::clamp(guess, low, high - 1);
    stage_ = Stage::guess;
  }
  void finish(size_t result) {
    low_ = result;
    stage_ = Stage::done;
  }
  bool done() const { return stage_ == Stage::done; }
  size_t probe() const { return probe_; }
  size_t result() const { return low_; }

  void tell(bool holds) {
    switch (stage_) {
      case Stage::guess:
        step_ = 1;
        if (holds) {
          low_ = probe_ + 1;
          stage_ = Stage::up;
          nextUp();
        } else {
          high_ = probe_;
          stage_ = Stage::down;
          nextDown();
        }
        break;
      case Stage::up:
        if (!holds) {
          high_ = probe_;
          nextHalf();
        } else {
          low_ = probe_ + 1;
          step_ *= 2;
          nextUp();
        }
        break;
      case Stage::down:
        if (holds) {
          low_ = probe_ + 1;
          nextHalf();
        } else {
          high_ = probe_;
          step_ *= 2;
          nextDown();
        }
        break;
      case Stage::halves:
        if (holds) {
          low_ = probe_ + 1;
        } else {
          high_ = probe_;
        }
        nextHalf();
        break;
      case Stage::done:
        break;
    }
  }

 private:
  enum class Stage : uint8_t { guess, up, down, halves, done };

  void nextUp() {
    if (low_ >= high_) return nextHalf();
    probe_ = std::min(low_ + step_ - 1, high_ - 1);
  }
  void nextDown() {
    if (high_ <= low_) return nextHalf();
    probe_ = high_ - std::min(step_, high_ - low_);
  }
  void nextHalf() {
    stage_ = low_ < high_ ? Stage::halves : Stage::done;
    probe_ = low_ + (high_ - low_) / 2;
  }

  size_t low_ = 0;
  size_t high_ = 0;
  size_t probe_ = 0;
  size_t step_ = 1;
  Stage stage_ = Stage::done;
};

// Per level, on the owner of the batch being placed: the last case of the batch it placed there.
struct BatchMembers {
  size_t batchNumber = 0;  // the batch that placed a case in the level last, from 1
  size_t newest = 0;
};

constexpr size_t noCase = SIZE_MAX;

// Cases per batch: each batch costs two broadcasts and a reduction per probe of its longest search,
// and its owner places its cases among themselves alone while the others wait. A 10^9-case run
// takes about 60,000 batches.
size_t batchCaseCount(size_t count) { return std::clamp<size_t>(count / 16384, 1024, 65536); }

// The search of every case's level over the processes, as this process sees it.
struct ProcessSearch {
  const CaseRows& rows;
  const ProcessGroup& group;
  ThreadPool& workers;
  ProcessWork& work;
  DominanceKernel dominates, atLeast;
  const std::vector<uint32_t>& blockOrder;
  size_t blockCount;
  std::vector<uint32_t> sampleOrder = naturalBlockOrder(sampleBlocks);
  std::vector<size_t> sampled = sampledPositions(rows);
  SortedCases sorted;
  size_t count = rows.caseCount;
  std::vector<size_t> shareStart{};  // the first position of each process's share, and the count
  CaseRows own{};                    // this process's rows, in the order of the sort
  std::vector<int32_t> ownLevels{};  // their levels, from 1
  std::vector<SortLevel> levels{};   // this process's members of every level (positions in own)
  std::vector<BatchMembers> batchMembers{};
  size_t batchNumber = 0;

  // The batch being placed: positions [batchStart, batchStart + batchCount) of owner's share.
  int owner = 0;
  size_t batchStart = 0;
  size_t batchCount = 0;
  const float* batchRows = nullptr;  // own's rows, or received
  std::vector<float> receivedRows{};
  std::vector<float> batchSamples{};
  std::vector<SteppedSearch> searches{};
  std::vector<int32_t> batchLevels{};  // from 0
  std::vector<size_t> previousInLevel{};
  int32_t levelBeforeBatch = 0;  // the level of the case before the batch, from 0

  const float* batchRow(size_t i) const { return batchRows + i * rows.stride; }
  const float* batchSample(size_t i) const { return &batchSamples[i * sampleCount]; }
  bool repeatsPrevious(size_t i) const { return sorted.repeatsPrevious[batchStart + i] != 0; }
  bool owns() const { return owner == group.rank; }

  template <typename Collective>
  void communicate(const Collective& collective) {
    const Clock::time_point start = Clock::now();
    collective();
    work.communicationSeconds += secondsSince(start);
    ++work.collectives;
  }

  bool ownMemberDominates(size_t level, const float* row, const float* sample, uint64_t& tests) const;
  bool batchMemberDominates(size_t level, size_t i, uint64_t& tests) const;
  void startBatch(size_t start, size_t end);
  void searchBatch();
  void probeRound(const std::vector<size_t>& active, std::vector<uint8_t>& holds);
  void placeBatch();
  void joinBatch();
};

bool ProcessSearch::ownMemberDominates(size_t level, const float* row, const float* sample, uint64_t& tests) const {
  const SortLevel& members = levels[level];
  for (size_t m = members.members.size(); m-- > 0;) {
    ++tests;
    if (atLeast(&members.samples[m * sampleCount], sample, sampleOrder.data(), sampleBlocks) &&
        dominates(own.row(static_cast<size_t>(members.members[m])), row, blockOrder.data(), blockCount)) {
      return true;
    }
  }
  return false;
}

bool ProcessSearch::batchMemberDominates(size_t level, size_t i, uint64_t& tests) const {
  if (batchMembers[level].batchNumber != batchNumber) return false;
  for (size_t j = batchMembers[level].newest; j != noCase; j = previousInLevel[j]) {
    ++tests;
    if (atLeast(batchSample(j), batchSample(i), sampleOrder.data(), sampleBlocks) &&
        dominates(batchRow(j), batchRow(i), blockOrder.data(), blockCount)) {
      return true;
    }
  }
  return false;
}

void ProcessSearch::startBatch(size_t start, size_t end) {
  ++batchNumber;
  batchStart = start;
  batchCount = end - start;
  const size_t floats = batchCount * rows.stride;
  if (owns()) {
    float* ownRows = own.row(start - shareStart[static_cast<size_t>(group.rank)]);
    communicate([&] { group.broadcast(ownRows, floats * sizeof(float), owner); });
    batchRows = ownRows;
    work.rowsSent += batchCount * static_cast<uint64_t>(group.size - 1);
    ++work.batches;
  } else {
    receivedRows.resize(floats);
    communicate([&] { group.broadcast(receivedRows.data(), floats * sizeof(float), owner); });
    batchRows = receivedRows.data();
    work.rowsReceived += batchCount;
  }
  batchSamples.assign(batchCount * sampleCount, 0.0f);
  for (size_t i = 0; i < batchCount; ++i) {
    const float* row = batchRow(i);
    for (size_t k = 0; k < sampled.size(); ++k) batchSamples[i * sampleCount + k] = row[sampled[k]];
  }
}

// The first level that held none of each case's dominators before the batch, for every case of
// the batch at once: each round answers one probe of every unfinished search, every process
// testing its own members of the probed level.
void ProcessSearch::searchBatch() {
  searches.assign(batchCount, SteppedSearch{});
  std::vector<size_t> active;
  for (size_t i = 0; i < batchCount; ++i) {
    if (repeatsPrevious(i)) continue;
    // Most cases join one of the newest levels.
    searches[i].start(0, levels.size(), levels.size() - 1);
    if (!searches[i].done()) active.push_back(i);
  }
  std::vector<uint8_t> holds;
  while (!active.empty()) {
    probeRound(active, holds);
    size_t kept = 0;
    for (size_t k = 0; k < active.size(); ++k) {
      SteppedSearch& search = searches[active[k]];
      search.tell(holds[k] != 0);
      if (!search.done()) active[kept++] = active[k];
    }
    active.resize(kept);
  }
}

void ProcessSearch::probeRound(const std::vector<size_t>& active, std::vector<uint8_t>& holds) {
  const Clock::time_point start = Clock::now();
  holds.assign(active.size(), 0);
  const size_t partCount = partCountFor(workers, active.size());
  std::vector<uint64_t> tests(partCount, 0);
  forEachPart(workers, active.size(), partCount, [&](size_t part, size_t begin, size_t end) {
    for (size_t k = begin; k < end; ++k) {
      const size_t i = active[k];
      holds[k] = ownMemberDominates(searches[i].probe(), batchRow(i), batchSample(i), tests[part]) ? 1 : 0;
    }
  });
  for (const uint64_t partTests : tests) work.dominanceTests += partTests;
  work.searchSeconds += secondsSince(start);
  communicate([&] { group.orBytes(holds.data(), holds.size()); });
}

// On the owner, case after case: the level each case joins, once the cases placed earlier in the
// batch are searched too.
void ProcessSearch::placeBatch() {
  const Clock::time_point start = Clock::now();
  batchLevels.assign(batchCount, 0);
  previousInLevel.assign(batchCount, noCase);
  size_t levelCount = levels.size();
  for (size_t i = 0; i < batchCount; ++i) {
    if (repeatsPrevious(i)) {
      batchLevels[i] = i > 0 ? batchLevels[i - 1] : levelBeforeBatch;
      continue;
    }
    const size_t found = searches[i].result();
    const size_t level = firstFailingNear(found, levelCount, found, [&](size_t searched) {
      return batchMemberDominates(searched, i, work.dominanceTests);
    });
    if (level == levelCount) {
      ++levelCount;
      batchMembers.resize(levelCount);
    }
    BatchMembers& members = batchMembers[level];
    previousInLevel[i] = members.batchNumber == batchNumber ? members.newest : noCase;
    members = {batchNumber, i};
    batchLevels[i] = static_cast<int32_t>(level);
  }
  work.searchSeconds += secondsSince(start);
}

void ProcessSearch::joinBatch() {
  batchLevels.resize(batchCount);  // placed by the owner, received elsewhere
  communicate([&] { group.broadcast(batchLevels.data(), batchCount * sizeof(int32_t), owner); });
  size_t levelCount = levels.size();
  for (const int32_t level : batchLevels) levelCount = std::max(levelCount, static_cast<size_t>(level) + 1);
  levels.resize(levelCount);
  batchMembers.resize(levelCount);
  levelBeforeBatch = batchLevels[batchCount - 1];
  if (!owns()) return;
  const size_t firstOwn = batchStart - shareStart[static_cast<size_t>(group.rank)];
  for (size_t i = 0; i < batchCount; ++i) {
    const auto level = static_cast<size_t>(batchLevels[i]);
    ownLevels[firstOwn + i] = batchLevels[i] + 1;
    if (repeatsPrevious(i)) continue;
    levels[level].members.push_back(static_cast<int32_t>(firstOwn + i));
    levels[level].samples.insert(levels[level].samples.end(), batchSample(i), batchSample(i) + sampleCount);
  }
}

// This process's share of the rows, copied in the order of the sort so that its searches read
// them one after the other.
void copyOwnRows(ProcessSearch& search) {
  const size_t first = search.shareStart[static_cast<size_t>(search.group.rank)];
  const size_t ownCount = search.shareStart[static_cast<size_t>(search.group.rank) + 1] - first;
  const CaseRows& rows = search.rows;
  shapeUnfilledCaseRows(search.own, ownCount, rows.variableCount, rows.weighted);
  forEachPart(search.workers, ownCount, partCountFor(search.workers, ownCount), [&](size_t, size_t begin, size_t end) {
    for (size_t p = begin; p < end; ++p) {
      const float* row = rows.row(static_cast<size_t>(search.sorted.order[first + p]));
      std::memcpy(search.own.row(p), row, rows.stride * sizeof(float));
    }
  });
  search.ownLevels.assign(ownCount, 0);
}

// Every process's levels into cases.caseRank on process 0.
void gatherLevels(ProcessSearch& search, CaseVectors& cases) {
  const ProcessGroup& group = search.group;
  const auto rank = static_cast<size_t>(group.rank);
  const int32_t* ownCases = search.sorted.order.data() + search.shareStart[rank];
  std::vector<size_t> counts(static_cast<size_t>(group.size));
  for (size_t r = 0; r < counts.size(); ++r) counts[r] = search.shareStart[r + 1] - search.shareStart[r];
  std::vector<int32_t> caseOrder(group.rank == 0 ? search.count : 0);
  std::vector<int32_t> levelOrder(caseOrder.size());
  const size_t ownCount = search.ownLevels.size();
  search.communicate([&] { group.gatherInt32(ownCases, ownCount, caseOrder.data(), counts.data()); });
  search.communicate([&] { group.gatherInt32(search.ownLevels.data(), ownCount, levelOrder.data(), counts.data()); });
  for (size_t p = 0; p < caseOrder.size(); ++p) cases.caseRank[static_cast<size_t>(caseOrder[p])] = levelOrder[p];
}

// Every process's work into work, on process 0.
void gatherWork(const ProcessGroup& group, const ProcessWork& own, std::vector<ProcessWork>& work) {
  const std::array<double, 8> fields{static_cast<double>(own.cases),        static_cast<double>(own.batches),
                                     static_cast<double>(own.collectives),  static_cast<double>(own.rowsSent),
                                     static_cast<double>(own.rowsReceived), static_cast<double>(own.dominanceTests),
                                     own.communicationSeconds,              own.searchSeconds};
  std::vector<double> gathered(group.rank == 0 ? fields.size() * static_cast<size_t>(group.size) : 0);
  group.gatherDoubles(fields.data(), fields.size(), gathered.data());
  work.clear();
  for (size_t at = 0; at < gathered.size(); at += fields.size()) {
    const double* f = &gathered[at];
    work.push_back({static_cast<uint64_t>(f[0]), static_cast<uint64_t>(f[1]), static_cast<uint64_t>(f[2]),
                    static_cast<uint64_t>(f[3]), static_cast<uint64_t>(f[4]), static_cast<uint64_t>(f[5]), f[6],
                    f[7]});
  }
}

}  // namespace

int32_t rankAcrossProcesses(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings,
                            const ProcessGroup& group, std::ostream& out, std::vector<ProcessWork>& work) {
  const CaseRows& rows = compared.rows;
  const size_t count = rows.caseCount;
  for (size_t u = 0; u < cases.caseNo.size(); ++u) {
    cases.caseNo[u] = static_cast<int32_t>(u);
    cases.caseFlag[u] = 0;
  }
  ThreadPool workers(settings.threadCount);
  ProcessWork ownWork;
  ProcessSearch search{.rows = rows,
                       .group = group,
                       .workers = workers,
                       .work = ownWork,
                       .dominates = compared.dominates,
                       .atLeast = weakDominanceKernel(),
                       .blockOrder = compared.blockOrder,
                       .blockCount = compared.blockCount,
                       .sorted = dominatorsFirstOrder(rows, compared.sums, workers)};
  const auto processCount = static_cast<size_t>(group.size);
  for (size_t r = 0; r <= processCount; ++r) search.shareStart.push_back(partStart(count, processCount, r));
  copyOwnRows(search);
  ownWork.cases = search.ownLevels.size();

  const bool printing = group.rank == 0 && !settings.quiet;
  const size_t progressStep = std::max<size_t>(count / 100, 1);
  size_t levelsSoFar = 0;
  const size_t batchLimit = batchCaseCount(count);
  for (size_t start = 0; start < count;) {
    while (search.shareStart[static_cast<size_t>(search.owner) + 1] <= start) ++search.owner;
    const size_t end = std::min(start + batchLimit, search.shareStart[static_cast<size_t>(search.owner) + 1]);
    search.startBatch(start, end);
    search.searchBatch();
    if (search.owns()) search.placeBatch();
    search.joinBatch();
    for (size_t i = 0; printing && i < search.batchCount; ++i) {
      levelsSoFar = std::max(levelsSoFar, static_cast<size_t>(search.batchLevels[i]) + 1);
      const size_t placed = start + i + 1;
      if (placed % progressStep == 0 && placed < count) {
        printSortProgressLine(out, settings.console, static_cast<int32_t>(levelsSoFar),
                              static_cast<double>(placed) * 100.0 / static_cast<double>(count));
        out.flush();
      }
    }
    start = end;
  }
  const auto lastLevel = static_cast<int32_t>(search.levels.size());
  gatherLevels(search, cases);
  gatherWork(group, ownWork, work);
  if (group.rank == 0) {
    assignFinalRanks(cases, lastLevel, settings.noRescale);
    if (!settings.quiet) printSortFinalLine(out, settings.console, lastLevel);
  }
  return lastLevel;
}

}  // namespace velmor
