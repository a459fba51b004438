#include "rank/shared_sweeps.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "rank/first_level.h"
#include "rank/sort_ranking.h"
#include "rank/sweep_ranges.h"

namespace velmor {
namespace {

// Takes the cases with a level below `level` out of the pool of a new first window level, on
// rows where strict dominance is transitive.
void startFirstLevelAt(Sweeper& sweeper, const ComparedRows& compared, const RankingSettings& settings,
                       const std::vector<int32_t>& levelOf, const CasesByLevel& levels, int32_t level) {
  sweeper.firstLevel = {};  // the last range's windows go before the new ones are built
  for (size_t c = 0; c < levelOf.size(); ++c) sweeper.caseFlag[c] = levelOf[c] >= level ? 1 : 0;
  const size_t placedBefore = levels.start[static_cast<size_t>(level)];
  sweeper.poolSize = levelOf.size() - placedBefore;
  sweeper.windowSize = std::min(settings.windowSize, static_cast<uint32_t>(levelOf.size()));
  sweeper.firstLevel =
      startFirstLevel(compared, settings, true, startsFollowing(settings, levels, level, sweeper.windowSize));
  knowLevels(sweeper.firstLevel, settings, levelOf, levels);
  std::vector<int32_t> left;
  left.reserve(placedBefore);
  for (size_t c = 0; c < levelOf.size(); ++c) {
    if (levelOf[c] < level) left.push_back(static_cast<int32_t>(c));
  }
  if (sweeper.firstLevel.sliding) {
    sweeper.firstLevel.leftPool = std::move(left);
  } else {
    removeFromPool(sweeper.firstLevel.poolWindows, left);
  }
}

// What one worker keeps from one range of sweeps to the next.
struct RangeWorker {
  bool onCaller;
  ThreadPool oneWorker{1};
  // The case vectors' flags are set from the levels at the end: until then the calling
  // thread's sweeps may use them.
  std::vector<int32_t> ownFlags{};
  // Made when first needed: a worker that searches the levels first does not hold its
  // sweeper's memory beside the search's.
  std::optional<Sweeper> sweeper{};
};

// What the workers of rankSharingSweeps share.
struct SharedSweeps {
  enum LevelState : int { finding, known, unknown };

  CaseVectors& cases;
  const ComparedRows& compared;
  const RankingSettings& settings;
  SweepReport& report;
  size_t count;
  std::thread::id caller;
  SweepRanges ranges{};
  SweepRange& firstRange = ranges.first();
  std::vector<int32_t> levelOf{};
  CasesByLevel levels{};  // once the levels are known
  std::atomic<int> levelState{finding};
  std::atomic<bool> sortTaken{false};
  std::atomic<bool> firstTaken{false};
  std::atomic<bool> sweepsOver{false};  // the last pool ran out, or the run stops
  bool going = true;  // on the calling thread: settings.keepGoing has not said stop

  // On the calling thread: tells the sweeps whose counts are in; false when the run stops.
  bool tellFinished();
  // Runs the sweeps of range that its worker claims, writing their counts.
  void runRange(SweepRange& range, Sweeper& sweeper, bool onCaller);
  // Finds every case's level and lets the workers take over ranges, or tells them the levels
  // stay unknown.
  void learnLevels();
  // The worker's sweeper: on the calling thread it keeps the case vectors' flags, elsewhere its own.
  void startOwnSweeper(RangeWorker& worker);
  // One worker's share: the first range (the calling thread), the levels (whoever comes first),
  // then the ranges it takes over.
  void work(bool onCaller);
};

bool SharedSweeps::tellFinished() {
  for (;;) {
    SweepRange* range = ranges.holding(report.level + 1);
    if (range == nullptr) return true;
    const auto index = static_cast<size_t>(report.level + 1 - range->begin);
    if (index >= static_cast<size_t>(range->finished.load(std::memory_order_acquire))) return true;
    if (!report.tell(report.level + 1, range->counts[index])) return false;
  }
}

void SharedSweeps::runRange(SweepRange& range, Sweeper& sweeper, bool onCaller) {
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
    // The range the calling thread started before the levels were known.
    if (sweeper.firstLevel.levelOf == nullptr && levelState.load(std::memory_order_acquire) == known) {
      knowLevels(sweeper.firstLevel, settings, levelOf, levels);
    }
  }
}

void SharedSweeps::learnLevels() {
  bool found = false;
  try {
    found = sortLevels(compared, [this] { return !sweepsOver.load(std::memory_order_relaxed); }, levelOf);
  } catch (...) {
    levelState.store(unknown);
    levelState.notify_all();
    throw;
  }
  if (found) {
    levels = casesByLevel(levelOf);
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
}

void SharedSweeps::startOwnSweeper(RangeWorker& worker) {
  if (!worker.onCaller) worker.ownFlags.assign(count, 1);
  worker.sweeper.emplace(
      startSweeper(compared, settings, worker.oneWorker, worker.onCaller ? cases.caseFlag : worker.ownFlags));
}

void SharedSweeps::work(bool onCaller) {
  RangeWorker worker{.onCaller = onCaller};
  if (onCaller && !firstTaken.exchange(true)) {
    startOwnSweeper(worker);
    worker.sweeper->firstLevel = startFirstLevel(compared, settings, true);
    runRange(firstRange, *worker.sweeper, true);
  }
  if (!sortTaken.exchange(true)) learnLevels();
  levelState.wait(finding);
  if (levelState.load() == unknown) return;
  while (SweepRange* range = ranges.takeOver()) {
    if (!worker.sweeper) startOwnSweeper(worker);
    startFirstLevelAt(*worker.sweeper, compared, settings, levelOf, levels, range->begin);
    runRange(*range, *worker.sweeper, onCaller);
  }
}

}  // namespace

void rankSharingSweeps(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings,
                       ThreadPool& workers, SweepReport& report) {
  SharedSweeps shared{.cases = cases,
                      .compared = compared,
                      .settings = settings,
                      .report = report,
                      .count = compared.rows.caseCount,
                      .caller = std::this_thread::get_id()};
  auto task = [&shared](size_t) { shared.work(std::this_thread::get_id() == shared.caller); };
  workers.run(workers.workerCount(), task);
  if (!shared.firstTaken.load()) shared.work(true);  // the other workers took every part
  if (shared.going) shared.tellFinished();
  const size_t count = compared.rows.caseCount;
  for (size_t c = 0; c < count; ++c) {
    // A stopped run leaves the sweeps it did not tell unfinished.
    if (cases.caseRank[c] > report.level) cases.caseRank[c] = 0;
    cases.caseFlag[c] = cases.caseRank[c] == 0 ? 1 : 0;
  }
}

}  // namespace velmor
