#pragma once

#include <cstdint>
#include <functional>

#include "core/process_group.h"
#include "core/run_settings.h"
#include "rank/progress.h"

namespace velmor {

// The ranking engine: the windowed run, or (strict directions) the non-dominated sort, or
// whichever gives the same results faster (chosenEngine).
enum class RankingEngine { windows, sort, automatic };

// How the windowed run keeps its first window level from sweep to sweep: by whichever method
// suits the recent sweeps, and several sweeps ahead once every case's level is known (a strict
// direction), or always by one (for tests and measurements; a NaN among the values always filters
// anew): followAhead follows the moving cases one sweep at a time until the levels are known.
enum class FirstLevelMethod { automatic, filterAnew, followMovingCases, followAhead };

// What the ranking needs to know of a run.
struct RankingSettings {
  RankingEngine engine = RankingEngine::windows;
  Order order;                 // order 4 has its own progress texts
  Direction direction;         // only its strictness: the rows come oriented
  uint32_t windowSize = 25;    // as derived, or any size above 0
  bool noRescale = false;
  unsigned threadCount = 0;    // 0: one per core
  bool quiet = false;          // no progress display at all: no header, no progress line, no closing line
  ConsoleKind console = ConsoleKind::fileOrPipe;  // where the progress display goes: a terminal's is erased before each redraw
  FirstLevelMethod firstLevel = FirstLevelMethod::automatic;
  // In a strict direction the windowed run shares its sweeps among the workers: one takes over
  // the later half of another's when that half costs at least this many sweeps of the pool at its
  // start (a new start costs about a dozen). Tests lower it to share small runs.
  double takeOverAbove = 64.0;
  // Asked between sweeps (by the sorting engine after each batch that passed a hundredth of the
  // cases), on the calling thread: false stops the ranking there and leaves the case vectors
  // unfinished. Empty: never stops.
  std::function<bool()> keepGoing{};
  // Told the level and the counts of every sweep of the windowed run as it ends, a last one that
  // places no case included. Empty: nobody listens.
  std::function<void(int32_t level, const SweepCounts& counts)> sweepDone{};
  // The processes that rank together; with more than one, by sorting (rankAcrossProcesses).
  // Null: this process alone.
  const ProcessGroup* processes = nullptr;
};

}  // namespace velmor
