#include "rank/first_level.h"

#include <algorithm>
#include <cmath>

namespace velmor {
namespace {

// The first window level is kept up to date from sweep to sweep by one of two methods. Filtering
// the changed windows anew (pool_windows.h) costs a pass over the pool each sweep; keeping each
// window's maximal members (sliding_windows.h) costs work for every case that moves from one
// window to the next, as many as the cases placed before each window. So the run takes the
// second while the recent sweeps placed few cases for the window size, and the first otherwise;
// each change of method builds the other anew, so the shares that decide lie apart.
constexpr size_t recentSweeps = 16;
struct MethodShares {
  double slideBelow;  // of the window size, placed cases a sweep
  double filterAbove;
};
constexpr MethodShares sweepAtATime{.slideBelow = 0.06, .filterAbove = 0.12};
// Going ahead of the sweeps, where the levels are known, follows the moving cases for less.
constexpr MethodShares goingAhead{.slideBelow = 0.08, .filterAbove = 0.16};

// Sweeps brought up to date at once where the levels are known: each window is fetched from
// memory once for them all.
constexpr size_t sweepsAhead = 256;

// The placed share of the window size over the recent sweeps at which the method changes.
double placedShare(size_t recentPlacedSum, size_t windowSize) {
  return static_cast<double>(recentPlacedSum) / (recentSweeps * static_cast<double>(windowSize));
}

// Puts the cases placed in sweep `level` into the ring of the recent sweeps, in place of the oldest.
void notePlaced(std::vector<size_t>& recentPlaced, size_t& recentPlacedSum, int32_t level, size_t placed) {
  size_t& oldestPlaced = recentPlaced[static_cast<size_t>(level) % recentSweeps];
  recentPlacedSum = recentPlacedSum - oldestPlaced + placed;
  oldestPlaced = placed;
}

// Does the method change after sweep `level`, the recent sweeps up to it having placed
// recentPlacedSum cases?
bool changesMethod(const FirstLevel& firstLevel, int32_t level, size_t recentPlacedSum, size_t windowSize) {
  if (!firstLevel.choosesMethod || level - firstLevel.lastChange < static_cast<int32_t>(recentSweeps)) return false;
  const double share = placedShare(recentPlacedSum, windowSize);
  const MethodShares shares = firstLevel.levelOf != nullptr ? goingAhead : sweepAtATime;
  return firstLevel.sliding ? share > shares.filterAbove : share < shares.slideBelow;
}

// How many sweeps from `sweep` on to bring up to date at once, going ahead: up to sweepsAhead,
// and not past the sweep after which afterSweep will change the method (known from the levels),
// as the sweeps after it would be lost.
size_t sweepsToGoAhead(const FirstLevel& firstLevel, int32_t sweep, size_t windowSize) {
  const CasesByLevel& levels = *firstLevel.levels;
  const size_t most = std::min(sweepsAhead, static_cast<size_t>(levels.lastLevel() - sweep + 1));
  if (!firstLevel.choosesMethod) return most;
  std::vector<size_t> recentPlaced = firstLevel.recentPlaced;
  size_t recentPlacedSum = firstLevel.recentPlacedSum;
  for (size_t k = 0; k < most; ++k) {
    const int32_t level = sweep + static_cast<int32_t>(k);
    notePlaced(recentPlaced, recentPlacedSum, level, levels.of(level).size());
    if (changesMethod(firstLevel, level, recentPlacedSum, windowSize)) return k + 1;
  }
  return most;
}

}  // namespace

bool isTransitive(const ComparedRows& compared) {
  return compared.rows.variableCount > 0 &&
         std::none_of(compared.sums.begin(), compared.sums.end(), [](double sum) { return std::isnan(sum); });
}

FirstLevel startFirstLevel(const ComparedRows& compared, const RankingSettings& settings, bool transitive,
                           bool following) {
  const size_t count = compared.rows.caseCount;
  const bool sliding = transitive && (following || settings.firstLevel == FirstLevelMethod::followMovingCases ||
                                      settings.firstLevel == FirstLevelMethod::followAhead);
  FirstLevel firstLevel{.choosesMethod = transitive && settings.firstLevel == FirstLevelMethod::automatic,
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

bool startsFollowing(const RankingSettings& settings, const CasesByLevel& levels, int32_t sweep,
                     uint32_t windowSize) {
  if (settings.firstLevel != FirstLevelMethod::automatic) return false;
  const int32_t last = std::min(levels.lastLevel(), sweep + static_cast<int32_t>(recentSweeps) - 1);
  const auto end = static_cast<size_t>(last) + 1;
  const auto placed = static_cast<double>(levels.start[end] - levels.start[static_cast<size_t>(sweep)]);
  return placed < goingAhead.slideBelow * static_cast<double>(recentSweeps) * windowSize;
}

void knowLevels(FirstLevel& firstLevel, const RankingSettings& settings, const std::vector<int32_t>& levelOf,
                const CasesByLevel& levels) {
  const FirstLevelMethod method = settings.firstLevel;
  if (method != FirstLevelMethod::automatic && method != FirstLevelMethod::followAhead) return;
  firstLevel.levelOf = &levelOf;
  firstLevel.levels = &levels;
}

void filterFirstLevel(FirstLevel& firstLevel, const ComparedRows& compared, const std::vector<int32_t>& caseFlag,
                      int32_t sweep, size_t windowSize, ThreadPool& workers, std::vector<int32_t>& survivors1) {
  if (firstLevel.sliding && firstLevel.levelOf != nullptr) {
    auto k = static_cast<size_t>(sweep - firstLevel.firstAhead);
    // The windows of the survivors waiting are the sliding windows as last brought up to date.
    if (sweep < firstLevel.firstAhead || k >= firstLevel.survivorsAhead.size() ||
        windowSize != firstLevel.slidingWindows.windowSize) {
      firstLevel.survivorsAhead.resize(sweepsToGoAhead(firstLevel, sweep, windowSize));
      filterSlidingWindowsAhead(firstLevel.slidingWindows, compared, *firstLevel.levelOf, *firstLevel.levels, sweep,
                                windowSize, firstLevel.survivorsAhead);
      firstLevel.firstAhead = sweep;
      k = 0;
    }
    survivors1.swap(firstLevel.survivorsAhead[k]);
    return;
  }
  if (firstLevel.sliding) {
    filterSlidingWindows(firstLevel.slidingWindows, compared, firstLevel.leftPool, windowSize, workers, survivors1);
  } else {
    filterPoolWindows(firstLevel.poolWindows, compared, caseFlag, windowSize, workers, survivors1);
  }
}

void afterSweep(FirstLevel& firstLevel, const ComparedRows& compared, const RankingSettings& settings,
                const std::vector<int32_t>& caseFlag, const std::vector<int32_t>& placed, int32_t level,
                uint32_t windowSize) {
  notePlaced(firstLevel.recentPlaced, firstLevel.recentPlacedSum, level, placed.size());
  if (changesMethod(firstLevel, level, firstLevel.recentPlacedSum, windowSize)) {
    firstLevel.sliding = !firstLevel.sliding;
    firstLevel.lastChange = level;
    firstLevel.survivorsAhead.clear();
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

}  // namespace velmor
