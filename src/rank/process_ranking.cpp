#include "rank/process_ranking.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <numeric>
#include <span>

#include "core/thread_pool.h"
#include "rank/block_order.h"
#include "rank/compared_rows.h"
#include "rank/dominance_kernel.h"
#include "rank/final_ranks.h"
#include "rank/first_failing.h"
#include "rank/progress.h"
#include "rank/sort_levels.h"
#include "rank/sorted_cases.h"

namespace velmor {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Cases per batch: each batch costs three broadcasts and a reduction per probe of its longest
// search (about 30 at a million cases), and the larger it is, the more of its cases its owner
// places alone among the batch's earlier cases while the others wait (at a million cases over
// four processes, 2,048 cases a batch took 12% fewer tests than 16,384 and half the collectives of
// 1,024). A 10^9-case run takes about 15,000 batches.
size_t batchCaseCount(size_t count) { return std::clamp<size_t>(count / 4096, 2048, 65536); }

// What a process holds of the cases once they are spread over the processes in the order of the
// sort: its share, a run of that order.
struct OwnCases {
  CaseRows rows{};                    // in the order of the sort
  std::vector<int32_t> cases{};       // the case of each row
  std::vector<uint8_t> repeats{};     // 1: the row holds the values of the row before it in the order
  std::vector<size_t> shareStart{};   // the first position of each process's share, and the count
};

// The search of every case's level over the processes, as this process sees it.
struct ProcessSearch {
  const OwnCases& own;
  const ProcessGroup& group;
  ThreadPool& workers;
  ProcessWork& work;
  DominanceKernel dominates, atLeast;
  const std::vector<uint32_t>& blockOrder;
  size_t blockCount;
  std::vector<uint32_t> sampleOrder = naturalBlockOrder(sampleBlocks);
  std::vector<size_t> sampled = sampledPositions(own.rows);
  size_t stride = own.rows.stride;
  std::vector<int32_t> ownLevels = std::vector<int32_t>(own.rows.caseCount, 0);  // from 1
  SortLevels<SampledMember> levels{};  // this process's members of every level (positions in own)
  BatchChains batchMembers;

  // The batch being placed: positions [batchStart, batchStart + batchCount) of owner's share.
  int owner = 0;
  size_t batchStart = 0;
  size_t batchCount = 0;
  const float* batchRows = nullptr;  // own rows, or received
  std::vector<float> receivedRows{};
  std::vector<uint8_t> batchRepeats{};
  std::vector<float> batchSamples{};
  std::vector<SteppedSearch> searches{};
  std::vector<int32_t> batchLevels{};  // from 0
  std::vector<size_t> previousInLevel{};
  int32_t levelBeforeBatch = 0;  // the level of the case before the batch, from 0

  const float* batchRow(size_t i) const { return batchRows + i * stride; }
  const float* batchSample(size_t i) const { return &batchSamples[i * sampleCount]; }
  bool repeatsPrevious(size_t i) const { return batchRepeats[i] != 0; }
  bool owns() const { return owner == group.rank; }
  size_t firstOwn() const { return own.shareStart[static_cast<size_t>(group.rank)]; }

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
  const std::span<const SampledMember> members = levels.members(level);
  for (size_t m = members.size(); m-- > 0;) {
    ++tests;
    if (atLeast(members[m].sample, sample, sampleOrder.data(), sampleBlocks) &&
        dominates(own.rows.row(static_cast<size_t>(members[m].caseNo)), row, blockOrder.data(), blockCount)) {
      return true;
    }
  }
  return false;
}

bool ProcessSearch::batchMemberDominates(size_t level, size_t i, uint64_t& tests) const {
  for (size_t j = batchMembers.newest(level); j != noCase; j = previousInLevel[j]) {
    ++tests;
    if (atLeast(batchSample(j), batchSample(i), sampleOrder.data(), sampleBlocks) &&
        dominates(batchRow(j), batchRow(i), blockOrder.data(), blockCount)) {
      return true;
    }
  }
  return false;
}

void ProcessSearch::startBatch(size_t start, size_t end) {
  batchMembers.startBatch();
  batchStart = start;
  batchCount = end - start;
  const size_t floats = batchCount * stride;
  batchRepeats.resize(batchCount);
  if (owns()) {
    const size_t first = start - firstOwn();
    // Read only: the broadcast sends from the root's buffer.
    auto* ownRows = const_cast<float*>(own.rows.row(first));
    communicate([&] { group.broadcast(ownRows, floats * sizeof(float), owner); });
    batchRows = ownRows;
    std::copy_n(&own.repeats[first], batchCount, batchRepeats.begin());
    work.rowsSent += batchCount * static_cast<uint64_t>(group.size - 1);
    ++work.batches;
  } else {
    receivedRows.resize(floats);
    communicate([&] { group.broadcast(receivedRows.data(), floats * sizeof(float), owner); });
    batchRows = receivedRows.data();
    work.rowsReceived += batchCount;
  }
  communicate([&] { group.broadcast(batchRepeats.data(), batchCount, owner); });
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
    if (level == levelCount) ++levelCount;
    previousInLevel[i] = batchMembers.add(level, i, batchSample(i));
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
  levelBeforeBatch = batchLevels[batchCount - 1];
  if (!owns()) return;
  const size_t first = batchStart - firstOwn();
  for (size_t i = 0; i < batchCount; ++i) {
    const auto level = static_cast<size_t>(batchLevels[i]);
    ownLevels[first + i] = batchLevels[i] + 1;
    if (repeatsPrevious(i)) continue;
    levels.add(level, static_cast<int32_t>(first + i), batchSample(i));
  }
}

// Every process's levels into cases.caseRank on process 0.
void gatherLevels(ProcessSearch& search, CaseVectors& cases) {
  const ProcessGroup& group = search.group;
  const std::vector<size_t>& shareStart = search.own.shareStart;
  std::vector<size_t> counts(static_cast<size_t>(group.size));
  for (size_t r = 0; r < counts.size(); ++r) counts[r] = shareStart[r + 1] - shareStart[r];
  const size_t count = group.rank == 0 ? shareStart.back() : 0;
  std::vector<int32_t> caseOrder(count);
  std::vector<int32_t> levelOrder(count);
  const size_t ownCount = search.ownLevels.size();
  search.communicate([&] { group.gatherInt32(search.own.cases.data(), ownCount, caseOrder.data(), counts.data()); });
  search.communicate([&] { group.gatherInt32(search.ownLevels.data(), ownCount, levelOrder.data(), counts.data()); });
  for (size_t p = 0; p < count; ++p) cases.caseRank[static_cast<size_t>(caseOrder[p])] = levelOrder[p];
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

// A row's sum and case, which travel with it.
struct RowKey {
  double sum;
  int64_t caseIndex;  // noCaseIndex for no row
};

constexpr int64_t noCaseIndex = -1;

// Rows every process contributes to the choice of the splitters: the more, the more even the
// shares.
constexpr size_t samplesPerProcess = 256;

// Rows of every process, sorted, which cut the order of the sort into one share per process:
// process p takes the rows that sort after splitter p - 1 and not after splitter p.
struct Splitters {
  std::vector<RowKey> keys;
  std::vector<float> rows;  // stride values each
};

Splitters chooseSplitters(const CaseRows& rows, const std::vector<double>& sums, size_t firstCase,
                          const ProcessGroup& group) {
  const size_t stride = rows.stride;
  const size_t processCount = static_cast<size_t>(group.size);
  std::vector<RowKey> keys(samplesPerProcess, RowKey{0.0, noCaseIndex});
  std::vector<float> values(samplesPerProcess * stride, 0.0f);
  const size_t sampleCount = std::min(samplesPerProcess, rows.caseCount);
  for (size_t k = 0; k < sampleCount; ++k) {
    const size_t c = partStart(rows.caseCount, sampleCount, k);
    keys[k] = {sums[c], static_cast<int64_t>(firstCase + c)};
    std::copy_n(rows.row(c), stride, values.data() + k * stride);
  }
  Splitters all{std::vector<RowKey>(keys.size() * processCount), std::vector<float>(values.size() * processCount)};
  group.allGather(keys.data(), keys.size() * sizeof(RowKey), all.keys.data());
  group.allGather(values.data(), values.size() * sizeof(float), all.rows.data());
  std::vector<size_t> samples;
  for (size_t k = 0; k < all.keys.size(); ++k) {
    if (all.keys[k].caseIndex != noCaseIndex) samples.push_back(k);
  }
  std::sort(samples.begin(), samples.end(), [&](size_t a, size_t b) {
    return sortsBefore(all.keys[a].sum, all.rows.data() + a * stride, all.keys[a].caseIndex, all.keys[b].sum,
                       all.rows.data() + b * stride, all.keys[b].caseIndex, stride);
  });
  Splitters splitters;
  for (size_t p = 1; p < processCount && !samples.empty(); ++p) {
    const size_t k = samples[partStart(samples.size(), processCount, p)];
    splitters.keys.push_back(all.keys[k]);
    splitters.rows.insert(splitters.rows.end(), all.rows.data() + k * stride, all.rows.data() + (k + 1) * stride);
  }
  return splitters;
}

// The process whose share holds the row.
size_t destination(const Splitters& splitters, double sum, const float* row, int64_t caseIndex, size_t stride) {
  size_t low = 0;
  size_t high = splitters.keys.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const RowKey& key = splitters.keys[middle];
    if (sortsBefore(key.sum, splitters.rows.data() + middle * stride, key.caseIndex, sum, row, caseIndex, stride)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

// Spreads the rows of every process (rows, cases firstCase on, with their sums) over the processes
// in the order of the sort, each process a run of it (a sample sort): each row goes to the process
// whose share holds it, then each process sorts what it received. Frees rows once they are sent.
OwnCases spreadCases(CaseRows rows, const std::vector<double>& sums, size_t firstCase, const ProcessGroup& group,
                     ThreadPool& workers, ProcessWork& work) {
  const size_t stride = rows.stride;
  const size_t processCount = static_cast<size_t>(group.size);
  const auto rank = static_cast<size_t>(group.rank);
  const Splitters splitters = chooseSplitters(rows, sums, firstCase, group);
  work.collectives += 2;

  std::vector<uint32_t> goesTo(rows.caseCount);
  forEachPart(workers, rows.caseCount, partCountFor(workers, rows.caseCount), [&](size_t, size_t begin, size_t end) {
    for (size_t c = begin; c < end; ++c) {
      goesTo[c] = static_cast<uint32_t>(
          destination(splitters, sums[c], rows.row(c), static_cast<int64_t>(firstCase + c), stride));
    }
  });
  std::vector<uint64_t> sendCounts(processCount, 0);
  for (const uint32_t p : goesTo) ++sendCounts[p];
  std::vector<uint64_t> allCounts(processCount * processCount);
  group.allGather(sendCounts.data(), processCount * sizeof(uint64_t), allCounts.data());
  std::vector<uint64_t> receiveCounts(processCount);
  for (size_t p = 0; p < processCount; ++p) receiveCounts[p] = allCounts[p * processCount + rank];

  // The rows in runs by destination, each run in case order.
  std::vector<size_t> runStart(processCount + 1, 0);
  for (size_t p = 0; p < processCount; ++p) runStart[p + 1] = runStart[p] + sendCounts[p];
  CaseRows sent;
  shapeUnfilledCaseRows(sent, rows.caseCount, rows.variableCount, rows.weighted);
  std::vector<RowKey> sentKeys(rows.caseCount);
  for (size_t c = 0; c < rows.caseCount; ++c) {
    const size_t at = runStart[goesTo[c]]++;
    std::copy_n(rows.row(c), stride, sent.row(at));
    sentKeys[at] = {sums[c], static_cast<int64_t>(firstCase + c)};
  }
  const size_t variableCount = rows.variableCount;
  const bool weighted = rows.weighted;
  rows = {};
  goesTo = {};

  const uint64_t receivedCount = std::accumulate(receiveCounts.begin(), receiveCounts.end(), uint64_t{0});
  CaseRows received;
  shapeUnfilledCaseRows(received, receivedCount, variableCount, weighted);
  std::vector<RowKey> receivedKeys(receivedCount);
  const Clock::time_point start = Clock::now();
  // Rows without values (no variable varies) have nothing to send.
  if (stride > 0) {
    group.exchange(sent.data.data(), sendCounts.data(), received.data.data(), receiveCounts.data(), stride * sizeof(float));
  }
  group.exchange(sentKeys.data(), sendCounts.data(), receivedKeys.data(), receiveCounts.data(), sizeof(RowKey));
  work.communicationSeconds += secondsSince(start);
  work.collectives += 3;
  work.rowsSent += sent.caseCount - sendCounts[rank];
  work.rowsReceived += receivedCount - receiveCounts[rank];
  sent = {};
  sentKeys = {};

  std::vector<double> receivedSums(receivedCount);
  for (size_t c = 0; c < receivedCount; ++c) receivedSums[c] = receivedKeys[c].sum;
  SortedCases sorted = dominatorsFirstOrder(received, receivedSums, workers);
  OwnCases own;
  shapeUnfilledCaseRows(own.rows, receivedCount, variableCount, weighted);
  own.cases.resize(receivedCount);
  forEachPart(workers, receivedCount, partCountFor(workers, receivedCount), [&](size_t, size_t begin, size_t end) {
    for (size_t p = begin; p < end; ++p) {
      const auto c = static_cast<size_t>(sorted.order[p]);
      std::copy_n(received.row(c), stride, own.rows.row(p));
      own.cases[p] = static_cast<int32_t>(receivedKeys[c].caseIndex);
    }
  });
  own.repeats = std::move(sorted.repeatsPrevious);

  // The first row repeats the last row of the share before it when both hold the same values.
  std::vector<RowKey> lastKeys(processCount);
  std::vector<float> lastRows(processCount * stride, 0.0f);
  const RowKey ownLast = receivedCount == 0 ? RowKey{0.0, noCaseIndex}
                                            : RowKey{receivedSums[static_cast<size_t>(sorted.order.back())], 0};
  std::vector<float> ownLastRow(stride, 0.0f);
  if (receivedCount > 0) std::copy_n(own.rows.row(receivedCount - 1), stride, ownLastRow.data());
  group.allGather(&ownLast, sizeof(RowKey), lastKeys.data());
  group.allGather(ownLastRow.data(), stride * sizeof(float), lastRows.data());
  work.collectives += 2;
  if (receivedCount > 0) {
    const double firstSum = receivedSums[static_cast<size_t>(sorted.order.front())];
    for (size_t p = rank; p-- > 0;) {
      if (lastKeys[p].caseIndex == noCaseIndex) continue;
      const float* last = lastRows.data() + p * stride;
      own.repeats[0] = lastKeys[p].sum == firstSum && std::equal(last, last + stride, own.rows.row(0)) ? 1 : 0;
      break;
    }
  }

  std::vector<uint64_t> shareCounts(processCount);
  group.allGather(&receivedCount, sizeof(uint64_t), shareCounts.data());
  ++work.collectives;
  own.shareStart.assign(processCount + 1, 0);
  for (size_t p = 0; p < processCount; ++p) own.shareStart[p + 1] = own.shareStart[p] + shareCounts[p];
  return own;
}

}  // namespace

int32_t rankAcrossProcesses(CaseVectors& cases, CaseRows rows, size_t firstCase, const RankingSettings& settings,
                            const ProcessGroup& group, std::ostream& out, std::vector<ProcessWork>& work) {
  for (size_t u = 0; u < cases.caseNo.size(); ++u) {
    cases.caseNo[u] = static_cast<int32_t>(u);
    cases.caseFlag[u] = 0;
  }
  ThreadPool workers(settings.threadCount);
  ProcessWork ownWork;
  ComparedRows compared = compareRows(rows, true, settings.threadCount);
  const std::vector<uint32_t> blockOrder = std::move(compared.blockOrder);
  const std::vector<double> sums = std::move(compared.sums);
  const OwnCases own = spreadCases(std::move(rows), sums, firstCase, group, workers, ownWork);
  const size_t count = own.shareStart.back();
  ProcessSearch search{.own = own,
                       .group = group,
                       .workers = workers,
                       .work = ownWork,
                       .dominates = compared.dominates,
                       .atLeast = weakDominanceKernel(),
                       .blockOrder = blockOrder,
                       .blockCount = compared.blockCount,
                       .batchMembers = BatchChains(batchCaseCount(count))};
  ownWork.cases = own.rows.caseCount;

  const bool printing = group.rank == 0 && !settings.quiet;
  const size_t progressStep = std::max<size_t>(count / 100, 1);
  size_t levelsSoFar = 0;
  const size_t batchLimit = batchCaseCount(count);
  for (size_t start = 0; start < count;) {
    while (own.shareStart[static_cast<size_t>(search.owner) + 1] <= start) ++search.owner;
    const size_t end = std::min(start + batchLimit, own.shareStart[static_cast<size_t>(search.owner) + 1]);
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
