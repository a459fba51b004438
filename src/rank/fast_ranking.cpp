#include "rank/fast_ranking.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/thread_pool.h"
#include "rank/final_ranks.h"
#include "rank/pool_windows.h"
#include "rank/sliding_windows.h"
#include "rank/sort_ranking.h"
#include "rank/sweep_ranges.h"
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

// Is strict dominance transitive on the rows? Not where a value is NaN, which passes every comparison.
bool isTransitive(const ComparedRows& compared) {
  return compared.rows.variableCount > 0 &&
         std::none_of(compared.sums.begin(), compared.sums.end(), [](double sum) { return std::isnan(sum); });
}

// transitive: isTransitive(compared), which the caller knows already.
FirstLevel startFirstLevel(const ComparedRows& compared, const RankingSettings& settings, bool transitive) {
  const size_t count = compared.rows.caseCount;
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

// What a run of consecutive sweeps keeps from one sweep to the next.
struct Sweeper {
  Engine engine;
  FirstLevel firstLevel;
  std::vector<int32_t>& caseFlag;  // per case: 1 while it is in the pool
  size_t poolSize;
  uint32_t windowSize;
  std::vector<int32_t> survivors1{}, survivors2{}, survivors3{}, placed{};
};

Engine startEngine(const ComparedRows& compared, ThreadPool& workers) {
  const size_t count = compared.rows.caseCount;
  return Engine{.rows = compared.rows,
                .blockCount = compared.blockCount,
                .dominatesRow = compared.dominates,
                .blockOrder = compared.blockOrder,
                .pool = workers,
                .sums = compared.sums,
                .sumsUsable = compared.sumsUsable,
                .known = std::vector<KnownDominators>(count),
                .memberStamp = std::vector<uint32_t>(count, 0)};
}

// Sweeps the pool once: the survivor counts of its window levels and the cases placed, which
// leave the pool with the level.
SweepCounts sweep(Sweeper& sweeper, const ComparedRows& compared, int32_t level, std::vector<int32_t>& caseRank) {
  SweepCounts counts;
  filterFirstLevel(sweeper.firstLevel, compared, sweeper.caseFlag, sweeper.windowSize, sweeper.engine.pool,
                   sweeper.survivors1);
  counts.survived1 = static_cast<uint32_t>(sweeper.survivors1.size());
  sweeper.windowSize = std::min(sweeper.windowSize, counts.survived1);
  filterWindows(sweeper.engine, sweeper.survivors1, sweeper.windowSize, sweeper.survivors2);
  counts.survived2 = static_cast<uint32_t>(sweeper.survivors2.size());
  filterWindows(sweeper.engine, sweeper.survivors2, sweeper.windowSize, sweeper.survivors3);
  counts.survived3 = static_cast<uint32_t>(sweeper.survivors3.size());
  filterWindows(sweeper.engine, sweeper.survivors3, 0, sweeper.placed);
  for (const int32_t c : sweeper.placed) {
    caseRank[static_cast<size_t>(c)] = level;
    sweeper.caseFlag[static_cast<size_t>(c)] = 0;
  }
  counts.placed = static_cast<int32_t>(sweeper.placed.size());
  sweeper.poolSize -= sweeper.placed.size();
  return counts;
}

// Tells each sweep, in order, to settings.sweepDone and the progress line, as it ends.
struct SweepReport {
  const RankingSettings& settings;
  std::ostream& out;
  size_t caseCount;
  size_t remaining = caseCount;
  int32_t level = 0;  // the last sweep told
  SweepCounts last{};
  ProgressPacer pacer{};

  // False when the sweeps end here: it placed no case, or settings.keepGoing says stop.
  bool tell(int32_t sweepLevel, const SweepCounts& counts) {
    level = sweepLevel;
    last = counts;
    if (settings.sweepDone) settings.sweepDone(level, counts);
    if (remaining == caseCount) printProgressHeader(out);
    remaining -= static_cast<size_t>(counts.placed);
    if (counts.placed == 0) return false;
    if (!settings.quiet) {
      printProgressLine(out, progressTexts(settings.order), level,
                        100.0 - static_cast<double>(remaining) * 100.0 / static_cast<double>(caseCount), counts);
      pacer.pace(out);
    }
    return !settings.keepGoing || settings.keepGoing();
  }

  // The closing line: the last sweep's survivor counts, no case placed after it.
  void close() {
    last.placed = 0;
    printFinalProgressLine(out, progressTexts(settings.order), level, last);
  }
};

void rankInTurn(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings, bool transitive,
                ThreadPool& workers, SweepReport& report) {
  const size_t count = compared.rows.caseCount;
  Sweeper sweeper{.engine = startEngine(compared, workers),
                  .firstLevel = startFirstLevel(compared, settings, transitive),
                  .caseFlag = cases.caseFlag,
                  .poolSize = count,
                  .windowSize = std::min(settings.windowSize, static_cast<uint32_t>(count))};
  for (int32_t level = 1; sweeper.poolSize != 0; ++level) {
    const SweepCounts counts = sweep(sweeper, compared, level, cases.caseRank);
    if (!report.tell(level, counts)) break;
    afterSweep(sweeper.firstLevel, compared, settings, cases.caseFlag, sweeper.placed, level, sweeper.windowSize);
  }
}

// Takes the cases with a level below `level` out of the pool of a new first window level, on
// rows where strict dominance is transitive.
void startFirstLevelAt(Sweeper& sweeper, const ComparedRows& compared, const RankingSettings& settings,
                       const std::vector<int32_t>& levelOf, int32_t level) {
  sweeper.firstLevel = {};  // the last range's windows go before the new ones are built
  std::vector<int32_t> placedBefore;
  placedBefore.reserve(static_cast<size_t>(
      std::count_if(levelOf.begin(), levelOf.end(), [level](int32_t caseLevel) { return caseLevel < level; })));
  for (size_t c = 0; c < levelOf.size(); ++c) {
    const bool inPool = levelOf[c] >= level;
    sweeper.caseFlag[c] = inPool ? 1 : 0;
    if (!inPool) placedBefore.push_back(static_cast<int32_t>(c));
  }
  sweeper.firstLevel = startFirstLevel(compared, settings, true);
  if (sweeper.firstLevel.sliding) {
    sweeper.firstLevel.leftPool = std::move(placedBefore);
  } else {
    removeFromPool(sweeper.firstLevel.poolWindows, placedBefore);
  }
  sweeper.poolSize = levelOf.size() - placedBefore.size();
  sweeper.windowSize = std::min(settings.windowSize, static_cast<uint32_t>(levelOf.size()));
}

// The sweeps shared among the workers. In a strict direction without NaN the cases each sweep
// places are exactly those no case of the pool dominates, so a case's level is its level in the
// non-dominated sort, which one worker finds while the calling thread sweeps from the first
// level on. Then any sweep can start on its own pool: the workers take over the later halves of
// each other's ranges of sweeps (sweep_ranges.h), and the calling thread tells the sweeps in
// order as their counts come in. A range may start only where the window size cannot have
// shrunk before it: while the pool holds more than windowSize * (windowSize - 1) cases, every one
// of its windows keeps a survivor, so the first level keeps at least windowSize.
// Needs rows on which strict dominance is transitive.
void rankSharingSweeps(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings,
                       ThreadPool& workers, SweepReport& report) {
  const size_t count = compared.rows.caseCount;
  SweepRanges ranges;
  SweepRange& firstRange = ranges.first();
  std::vector<int32_t> levelOf;
  enum LevelState : int { finding, known, unknown };
  std::atomic<int> levelState{finding};
  std::atomic<bool> sortTaken{false};
  std::atomic<bool> firstTaken{false};
  std::atomic<bool> sweepsOver{false};  // the last pool ran out, or the run stops
  const std::thread::id caller = std::this_thread::get_id();
  bool going = true;  // on the calling thread: settings.keepGoing has not said stop

  // On the calling thread: tells the sweeps whose counts are in; false when the run stops.
  const auto tellFinished = [&] {
    for (;;) {
      SweepRange* range = ranges.holding(report.level + 1);
      if (range == nullptr) return true;
      const auto index = static_cast<size_t>(report.level + 1 - range->begin);
      if (index >= static_cast<size_t>(range->finished.load(std::memory_order_acquire))) return true;
      if (!report.tell(report.level + 1, range->counts[index])) return false;
    }
  };
  const auto runRange = [&](SweepRange& range, Sweeper& sweeper, bool onCaller) {
    for (int32_t level = 0; ranges.claim(range, level);) {
      const SweepCounts counts = sweep(sweeper, compared, level, cases.caseRank);
      const auto index = static_cast<size_t>(level - range.begin);
      // Only the first range, on the calling thread, grows as it goes; the others come sized.
      if (index == range.counts.size()) range.counts.push_back(counts);
      else range.counts[index] = counts;
      range.finished.store(static_cast<int32_t>(index) + 1, std::memory_order_release);
      if (sweeper.poolSize == 0) {
        ranges.endAt(range, level + 1);
        sweepsOver.store(true, std::memory_order_relaxed);
      }
      if (onCaller && going && !tellFinished()) {
        going = false;
        ranges.stop();
        sweepsOver.store(true, std::memory_order_relaxed);
      }
      afterSweep(sweeper.firstLevel, compared, settings, sweeper.caseFlag, sweeper.placed, level, sweeper.windowSize);
    }
  };
  const auto learnLevels = [&] {
    bool found = false;
    try {
      found = sortLevels(compared, [&sweepsOver] { return !sweepsOver.load(std::memory_order_relaxed); }, levelOf);
    } catch (...) {
      levelState.store(unknown);
      levelState.notify_all();
      throw;
    }
    if (found) {
      const auto lastLevel = static_cast<size_t>(*std::max_element(levelOf.begin(), levelOf.end()));
      std::vector<uint64_t> poolBefore(lastLevel + 1, 0);
      for (const int32_t level : levelOf) ++poolBefore[static_cast<size_t>(level)];
      // From the cases placed at each level to the cases left before it.
      uint64_t left = count;
      for (size_t level = 1; level <= lastLevel; ++level) left -= std::exchange(poolBefore[level], left);
      const uint64_t window = std::min<uint64_t>(settings.windowSize, count);
      int32_t lastBegin = 1;
      while (static_cast<size_t>(lastBegin) < lastLevel && poolBefore[static_cast<size_t>(lastBegin)] > window * (window - 1)) {
        ++lastBegin;
      }
      ranges.allowTakeOver(poolBefore, lastBegin, settings.takeOverAbove);
    }
    levelState.store(found ? known : unknown);
    levelState.notify_all();
  };
  const auto work = [&](bool onCaller) {
    ThreadPool oneWorker(1);
    // The case vectors' flags are set from the levels at the end: until then the calling
    // thread's sweeps may use them.
    std::vector<int32_t> ownFlags;
    // Made when first needed: a worker that searches the levels first does not hold its
    // sweeper's memory beside the search's.
    std::optional<Sweeper> sweeper;
    const auto startSweeper = [&] {
      if (!onCaller) ownFlags.assign(count, 1);
      sweeper.emplace(Sweeper{.engine = startEngine(compared, oneWorker),
                              .firstLevel = {},
                              .caseFlag = onCaller ? cases.caseFlag : ownFlags,
                              .poolSize = count,
                              .windowSize = std::min(settings.windowSize, static_cast<uint32_t>(count))});
    };
    if (onCaller && !firstTaken.exchange(true)) {
      startSweeper();
      sweeper->firstLevel = startFirstLevel(compared, settings, true);
      runRange(firstRange, *sweeper, true);
    }
    if (!sortTaken.exchange(true)) learnLevels();
    levelState.wait(finding);
    if (levelState.load() == unknown) return;
    while (SweepRange* range = ranges.takeOver()) {
      if (!sweeper) startSweeper();
      startFirstLevelAt(*sweeper, compared, settings, levelOf, range->begin);
      runRange(*range, *sweeper, onCaller);
    }
  };
  auto task = [&](size_t) { work(std::this_thread::get_id() == caller); };
  workers.run(workers.workerCount(), task);
  if (!firstTaken.load()) work(true);  // the other workers took every part
  if (going) tellFinished();
  for (size_t c = 0; c < count; ++c) {
    // A stopped run leaves the sweeps it did not tell unfinished.
    if (cases.caseRank[c] > report.level) cases.caseRank[c] = 0;
    cases.caseFlag[c] = cases.caseRank[c] == 0 ? 1 : 0;
  }
}

}  // namespace

int32_t rankFast(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings,
                 std::ostream& out) {
  const size_t count = compared.rows.caseCount;
  ThreadPool workers(settings.threadCount);
  for (size_t u = 0; u < count; ++u) {
    cases.caseNo[u] = static_cast<int32_t>(u);
    cases.caseRank[u] = 0;
    cases.caseFlag[u] = 1;
  }
  SweepReport report{.settings = settings, .out = out, .caseCount = count};
  const bool transitive = isTransitive(compared);
  if (count > 1 && settings.direction.isStrict() && transitive && workers.workerCount() > 1) {
    rankSharingSweeps(cases, compared, settings, workers, report);
  } else {
    rankInTurn(cases, compared, settings, transitive, workers, report);
  }
  assignFinalRanks(cases, report.level, settings.noRescale);
  report.close();
  return report.level;
}

}  // namespace velmor
