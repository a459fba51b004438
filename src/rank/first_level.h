#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/thread_pool.h"
#include "rank/compared_rows.h"
#include "rank/pool_windows.h"
#include "rank/ranking_settings.h"
#include "rank/sliding_windows.h"

namespace velmor {

// The first window level, kept from sweep to sweep by either method.
struct FirstLevel {
  // The run chooses the method as it goes (settings.firstLevel automatic), where the sliding
  // windows may serve: dominance is transitive (no value is NaN), as maximal members need.
  bool choosesMethod;
  bool sliding;
  PoolWindows poolWindows;
  SlidingWindows slidingWindows;
  std::vector<int32_t> leftPool;      // the cases placed since the sliding windows were last brought up to date
  std::vector<size_t> recentPlaced;   // per sweep, in a ring of the recent sweeps
  size_t recentPlacedSum;
  int32_t lastChange = 0;             // the sweep after which the method last changed
  // Where every case's level is known: the sliding windows are brought up to date for several
  // sweeps at once, whose survivors wait here from sweep firstAhead on.
  const std::vector<int32_t>* levelOf = nullptr;
  const CasesByLevel* levels = nullptr;
  std::vector<std::vector<int32_t>> survivorsAhead{};
  int32_t firstAhead = 0;
};

// Is strict dominance transitive on the rows? Not where a value is NaN, which passes every comparison.
bool isTransitive(const ComparedRows& compared);

// The first level of a pool holding every case: sliding windows when settings.firstLevel asks to
// follow the moving cases, or following says so, and dominance is transitive; filtered anew
// otherwise. transitive: isTransitive(compared), which the caller knows already.
FirstLevel startFirstLevel(const ComparedRows& compared, const RankingSettings& settings, bool transitive,
                           bool following = false);

// Where the levels are known: does a first level that starts at sweep follow the moving cases
// from the start, as the run would choose once the sweeps after it have placed their cases?
bool startsFollowing(const RankingSettings& settings, const CasesByLevel& levels, int32_t sweep, uint32_t windowSize);

// Tells the first level every case's level (levelOf, and by levels), on rows where strict
// dominance is transitive: from then on, while it follows the moving cases, it brings the sliding
// windows up to date several sweeps ahead (unless settings.firstLevel asks for one method
// throughout). Keeps references to levelOf and levels.
void knowLevels(FirstLevel& firstLevel, const RankingSettings& settings, const std::vector<int32_t>& levelOf,
                const CasesByLevel& levels);

// survivors1: the pool cases of sweep that no other case of their window dominates, in order.
void filterFirstLevel(FirstLevel& firstLevel, const ComparedRows& compared, const std::vector<int32_t>& caseFlag,
                      int32_t sweep, size_t windowSize, ThreadPool& workers, std::vector<int32_t>& survivors1);

// Takes the cases the sweep placed (their caseFlag already 0) out of the pool, changing the
// method when the recent sweeps call for the other.
void afterSweep(FirstLevel& firstLevel, const ComparedRows& compared, const RankingSettings& settings,
                const std::vector<int32_t>& caseFlag, const std::vector<int32_t>& placed, int32_t level,
                uint32_t windowSize);

}  // namespace velmor
