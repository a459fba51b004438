#include "rank/fast_ranking.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/thread_pool.h"
#include "rank/final_ranks.h"
#include "rank/pool_windows.h"
#include "rank/sliding_windows.h"
#include "rank/progress.h"

namespace velmor {
namespace {

// Below this many pair tests a level is not worth waking the other workers for.
constexpr double parallelWork = 65536.0;

// Runs of windows per worker: a few, so that one that loses its processor to another program
// holds the others up less.
constexpr size_t partsPerWorker = 4;

// The first window level is kept up to date from sweep to sweep by one of two methods. Filtering
// the changed windows anew (pool_windows.h) costs a pass over the pool each sweep; keeping each
// window's maximal members (sliding_windows.h) costs work for every case that moves from one
// window to the next, as many as the cases placed before each window. So the run takes the
// second while the recent sweeps placed few cases for the window size, and the first otherwise;
// each change of method builds the other anew, so the shares that decide lie apart.
constexpr size_t recentSweeps = 16;
constexpr double slideBelowShare = 0.06;  // of the window size, placed cases a sweep
constexpr double filterAboveShare = 0.12;

// The last two cases found to dominate a case; -1: none yet.
struct KnownDominators {
  int32_t last = -1;
  int32_t earlier = -1;
};

struct Engine {
  const CaseRows& rows;
  size_t blockCount;
  DominanceKernel dominatesRow;
  const std::vector<uint32_t>& blockOrder;
  ThreadPool& pool;
  const std::vector<double>& sums;
  bool sumsUsable;
  std::vector<KnownDominators> known;
  std::vector<uint32_t> memberStamp;  // the stamp of the last set the case was put in
  uint32_t stamp = 0;
  std::vector<double> setSums{};     // the sums of the set being filtered, by position
  std::vector<uint8_t> dominated{};  // per position of the set being filtered: decided by memory
  std::vector<int32_t> staged{};     // each part's survivors, from the part's first position
  std::vector<size_t> partSurvivors{};
};

// One window of a set: positions [begin, end), holding exactly the set's members from case
// firstCase to case lastCase, since every set is in ascending case order.
struct Window {
  size_t begin;
  size_t end;
  int32_t firstCase;
  int32_t lastCase;
};

// Marks the members of a new set and lines up their sums, so that the scans read them in order.
void enterSet(Engine& engine, const std::vector<int32_t>& set) {
  if (++engine.stamp == 0) {  // after 2^32 sets: old stamps could pass for new ones
    std::fill(engine.memberStamp.begin(), engine.memberStamp.end(), 0u);
    engine.stamp = 1;
  }
  for (size_t p = 0; p < set.size(); ++p) {
    const auto c = static_cast<size_t>(set[p]);
    engine.memberStamp[c] = engine.stamp;
    engine.setSums[p] = engine.sums[c];
  }
}

bool isMember(const Engine& engine, int32_t c) {
  return engine.memberStamp[static_cast<size_t>(c)] == engine.stamp;
}

// Is a remembered dominator of case c in the window? Free of branches: which way it goes is
// hard to predict.
bool knownDominatorInWindow(const Engine& engine, size_t c, const Window& window) {
  const KnownDominators known = engine.known[c];
  const auto first = static_cast<uint32_t>(window.firstCase);
  const uint32_t span = static_cast<uint32_t>(window.lastCase) - first;
  const bool lastIn = static_cast<uint32_t>(known.last) - first <= span;  // -1 wraps far outside
  const bool earlierIn = static_cast<uint32_t>(known.earlier) - first <= span;
  const bool lastMember = isMember(engine, lastIn ? known.last : window.firstCase);
  const bool earlierMember = isMember(engine, earlierIn ? known.earlier : window.firstCase);
  return (lastIn & lastMember) | (earlierIn & earlierMember);
}

// Is the entry at position p dominated by another entry of its window, once its remembered
// dominators are ruled out? Remembers the dominator it finds.
bool scanForDominator(Engine& engine, const std::vector<int32_t>& set, const Window& window, size_t p) {
  const auto c = static_cast<size_t>(set[p]);
  const float* row = engine.rows.row(c);
  const double sum = engine.setSums[p];
  for (size_t q = window.begin; q < window.end; ++q) {
    if ((engine.sumsUsable && engine.setSums[q] < sum) || q == p) continue;
    const int32_t j = set[q];
    if (engine.dominatesRow(engine.rows.row(static_cast<size_t>(j)), row, engine.blockOrder.data(), engine.blockCount)) {
      engine.known[c] = {.last = j, .earlier = engine.known[c].last};
      return true;
    }
  }
  return false;
}

// Stages the entries among positions [from, to) of window that no other entry of the window
// dominates, in order, from position `from` of the staging area; returns how many there are.
size_t filterPart(Engine& engine, const std::vector<int32_t>& set, const Window& window, size_t from, size_t to) {
  for (size_t p = from; p < to; ++p) {
    engine.dominated[p] = knownDominatorInWindow(engine, static_cast<size_t>(set[p]), window) ? 1 : 0;
  }
  size_t kept = 0;
  for (size_t p = from; p < to; ++p) {
    if (engine.dominated[p] == 0 && !scanForDominator(engine, set, window, p)) engine.staged[from + kept++] = set[p];
  }
  return kept;
}

Window windowAt(const std::vector<int32_t>& set, size_t begin, size_t end) {
  return {begin, end, set[begin], set[end - 1]};
}

// The entries of set that no other entry of their window dominates, in order, windows being
// consecutive slices of windowSize entries (0: the whole set).
void filterWindows(Engine& engine, const std::vector<int32_t>& set, size_t windowSize,
                   std::vector<int32_t>& survivors) {
  const size_t count = set.size();
  survivors.clear();
  if (count == 0) return;
  if (engine.rows.variableCount == 0) {  // with nothing to compare nothing dominates
    survivors = set;
    return;
  }
  const size_t window = windowSize == 0 ? count : std::min(windowSize, count);
  // A slice is one window, or, when the set is a single window (a final comparison), a share of
  // it. The workers take runs of neighbouring slices, a few per worker, so that each writes
  // whole stretches of the engine's arrays.
  const bool oneWindow = window == count;
  const size_t runCount = partsPerWorker * engine.pool.workerCount();
  const size_t sliceCount = oneWindow ? runCount : (count + window - 1) / window;
  const auto sliceStart = [count, window, oneWindow, sliceCount](size_t slice) {
    return oneWindow ? partStart(count, sliceCount, slice) : std::min(slice * window, count);
  };
  engine.dominated.resize(count);
  engine.staged.resize(count);
  engine.setSums.resize(count);
  engine.partSurvivors.resize(sliceCount);
  enterSet(engine, set);
  const auto filter = [&engine, &set, count, oneWindow, &sliceStart](size_t slice) {
    const size_t from = sliceStart(slice);
    const size_t to = sliceStart(slice + 1);
    if (from == to) {
      engine.partSurvivors[slice] = 0;
      return;
    }
    const Window whole = oneWindow ? windowAt(set, 0, count) : windowAt(set, from, to);
    engine.partSurvivors[slice] = filterPart(engine, set, whole, from, to);
  };
  if (static_cast<double>(count) * static_cast<double>(window) >= parallelWork) {
    forEachPart(engine.pool, sliceCount, std::min(sliceCount, runCount), [&filter](size_t, size_t begin, size_t end) {
      for (size_t slice = begin; slice < end; ++slice) filter(slice);
    });
  } else {
    for (size_t slice = 0; slice < sliceCount; ++slice) filter(slice);
  }
  for (size_t slice = 0; slice < sliceCount; ++slice) {
    const auto staged = engine.staged.begin() + static_cast<std::ptrdiff_t>(sliceStart(slice));
    survivors.insert(survivors.end(), staged, staged + static_cast<std::ptrdiff_t>(engine.partSurvivors[slice]));
  }
}

// The first window level, kept from sweep to sweep by either method.
struct FirstLevel {
  bool transitive;  // maximal members need it: no value is NaN
  bool sliding;
  PoolWindows poolWindows;
  SlidingWindows slidingWindows;
  std::vector<int32_t> leftPool;      // the cases placed since the sliding windows were last brought up to date
  std::vector<size_t> recentPlaced;   // per sweep, in a ring of recentSweeps
  size_t recentPlacedSum;
  int32_t lastChange = 0;             // the sweep after which the method last changed
};

FirstLevel startFirstLevel(const ComparedRows& compared, const RankingSettings& settings) {
  const size_t count = compared.rows.caseCount;
  const bool transitive = compared.rows.variableCount > 0 &&
                          std::none_of(compared.sums.begin(), compared.sums.end(), [](double sum) { return std::isnan(sum); });
  const bool sliding = transitive && settings.firstLevel == FirstLevelMethod::followMovingCases;
  FirstLevel firstLevel{.transitive = transitive,
                        .sliding = sliding,
                        .poolWindows = sliding ? PoolWindows{} : startPoolWindows(count),
                        .slidingWindows = {},
                        .leftPool = {},
                        // As many placed as cases: no change of method in the first sweeps.
                        .recentPlaced = std::vector<size_t>(recentSweeps, count),
                        .recentPlacedSum = recentSweeps * count};
  if (sliding) startSlidingWindows(firstLevel.slidingWindows, compared, !settings.direction.isStrict());
  return firstLevel;
}

// survivors1: the pool cases that no other case of their window dominates, in order.
void filterFirstLevel(FirstLevel& firstLevel, const ComparedRows& compared, const std::vector<int32_t>& caseFlag,
                      size_t windowSize, ThreadPool& workers, std::vector<int32_t>& survivors1) {
  if (firstLevel.sliding) {
    filterSlidingWindows(firstLevel.slidingWindows, compared, firstLevel.leftPool, windowSize, workers, survivors1);
  } else {
    filterPoolWindows(firstLevel.poolWindows, compared, caseFlag, windowSize, workers, survivors1);
  }
}

// Takes the cases the sweep placed (their caseFlag already 0) out of the pool, changing the
// method when the recent sweeps call for the other.
void afterSweep(FirstLevel& firstLevel, const ComparedRows& compared, const RankingSettings& settings,
                const std::vector<int32_t>& caseFlag, const std::vector<int32_t>& placed, int32_t level,
                uint32_t windowSize) {
  size_t& oldestPlaced = firstLevel.recentPlaced[static_cast<size_t>(level) % recentSweeps];
  firstLevel.recentPlacedSum = firstLevel.recentPlacedSum - oldestPlaced + placed.size();
  oldestPlaced = placed.size();
  const double placedShare =
      static_cast<double>(firstLevel.recentPlacedSum) / (recentSweeps * static_cast<double>(windowSize));
  const bool mayChange = firstLevel.transitive && settings.firstLevel == FirstLevelMethod::automatic &&
                         level - firstLevel.lastChange >= static_cast<int32_t>(recentSweeps);
  if (mayChange && (firstLevel.sliding ? placedShare > filterAboveShare : placedShare < slideBelowShare)) {
    firstLevel.sliding = !firstLevel.sliding;
    firstLevel.lastChange = level;
    std::vector<int32_t>& placedSoFar = firstLevel.leftPool;
    placedSoFar.clear();
    for (size_t u = 0; u < caseFlag.size(); ++u) {
      if (caseFlag[u] == 0) placedSoFar.push_back(static_cast<int32_t>(u));
    }
    if (firstLevel.sliding) {  // the sliding windows take the cases placed so far at their first update
      firstLevel.poolWindows = PoolWindows{};
      startSlidingWindows(firstLevel.slidingWindows, compared, !settings.direction.isStrict());
    } else {  // the sliding windows keep their memory for a return
      firstLevel.poolWindows = startPoolWindows(caseFlag.size());
      removeFromPool(firstLevel.poolWindows, placedSoFar);
    }
  } else if (firstLevel.sliding) {
    firstLevel.leftPool = placed;
  } else {
    removeFromPool(firstLevel.poolWindows, placed);
  }
}

}  // namespace

int32_t rankFast(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings,
                 std::ostream& out) {
  const size_t count = compared.rows.caseCount;
  ThreadPool workers(settings.threadCount);
  Engine engine{.rows = compared.rows,
                .blockCount = compared.blockCount,
                .dominatesRow = compared.dominates,
                .blockOrder = compared.blockOrder,
                .pool = workers,
                .sums = compared.sums,
                .sumsUsable = compared.sumsUsable,
                .known = std::vector<KnownDominators>(count),
                .memberStamp = std::vector<uint32_t>(count, 0)};
  const ProgressTexts& texts = progressTexts(settings.order);

  FirstLevel firstLevel = startFirstLevel(compared, settings);
  for (size_t u = 0; u < count; ++u) {
    cases.caseNo[u] = static_cast<int32_t>(u);
    cases.caseRank[u] = 0;
    cases.caseFlag[u] = 1;
  }
  std::vector<int32_t> survivors1, survivors2, survivors3, placed;
  int32_t level = 0;
  int32_t assignedInSweep = 0;
  auto remaining = static_cast<uint32_t>(count);
  uint32_t windowSize = std::min(settings.windowSize, static_cast<uint32_t>(count));
  SweepCounts counts;
  ProgressPacer pacer;

  while (remaining != 0) {
    ++level;
    filterFirstLevel(firstLevel, compared, cases.caseFlag, windowSize, workers, survivors1);
    counts.survived1 = static_cast<uint32_t>(survivors1.size());
    windowSize = std::min(windowSize, counts.survived1);
    filterWindows(engine, survivors1, windowSize, survivors2);
    counts.survived2 = static_cast<uint32_t>(survivors2.size());
    filterWindows(engine, survivors2, windowSize, survivors3);
    counts.survived3 = static_cast<uint32_t>(survivors3.size());

    filterWindows(engine, survivors3, 0, placed);
    for (const int32_t c : placed) {
      cases.caseRank[static_cast<size_t>(c)] = level;
      cases.caseFlag[static_cast<size_t>(c)] = 0;
    }
    assignedInSweep = static_cast<int32_t>(placed.size());
    if (settings.sweepDone) settings.sweepDone(level, {counts.survived1, counts.survived2, counts.survived3, assignedInSweep});

    if (count == remaining) printProgressHeader(out);
    remaining -= static_cast<uint32_t>(assignedInSweep);
    if (assignedInSweep == 0) break;
    counts.placed = assignedInSweep;
    if (!settings.quiet) {
      printProgressLine(out, texts, level,
                        100.0 - static_cast<double>(remaining) * 100.0 / static_cast<double>(count), counts);
      pacer.pace(out);
    }
    assignedInSweep = 0;
    afterSweep(firstLevel, compared, settings, cases.caseFlag, placed, level, windowSize);
    if (settings.keepGoing && !settings.keepGoing()) break;
  }

  assignFinalRanks(cases, level, settings.noRescale);
  counts.placed = assignedInSweep;
  printFinalProgressLine(out, texts, level, counts);
  return level;
}

}  // namespace velmor
