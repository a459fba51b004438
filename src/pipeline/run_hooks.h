#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "core/process_group.h"
#include "rank/progress.h"

namespace velmor {

// What a front end hears from a run while it goes, and how it stops one. Every hook is called on
// the thread that started the run.
struct RunHooks {
  // The phase lines, the table summary and the progress display; null: nothing is printed.
  std::ostream* out = nullptr;
  // What out writes to: on a terminal the progress line is erased before each redraw.
  ConsoleKind outKind = ConsoleKind::fileOrPipe;
  // Each warning, once the phase that gave it has ended. Empty: nobody listens.
  std::function<void(const std::string& warning)> warning{};
  // Asked between sweeps (the sorting engine: after each batch that passed a hundredth of the
  // cases): false stops the ranking there, leaving its results unfinished. Empty: never stops.
  std::function<bool()> keepGoing{};
  // Told the level and the counts of each sweep of the windowed run as it ends. Empty: nobody listens.
  std::function<void(int32_t level, const SweepCounts& counts)> sweepDone{};
  // The processes that run the ranking together (mpirun). Null: this process alone.
  const ProcessGroup* processes = nullptr;
};

}  // namespace velmor
