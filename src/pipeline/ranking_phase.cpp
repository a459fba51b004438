/*
 * Takes a table that has been read through preparation, agreement between processes and ranking to
 * the counted levels. prepareCases changes the rows in place and fills RankedCases with the
 * settings that rankPreparedCases later runs on, so it has to come first. With several processes,
 * the two agree functions turn a failure on one of them into the same error on all.
 */
#include "pipeline/ranking_phase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <string>

#include "prepare/prepare_rows.h"
#include "prepare/random_unit.h"
#include "rank/final_ranks.h"

namespace velmor {

MaybeError prepareCases(InputTable& table, const RunOptions& options, const RunHooks& hooks, RankedCases& ranked) {
  const RunSettings& settings = options.settings;
  // Must come before prepareRows, so that a second run in the same process gets the same noise as
  // the first.
  restartRandomSequence();
  if (const std::optional<size_t> overflow =
          prepareRows(table.rows, settings.order, settings.transform, options.threadCount, hooks.processes)) {
    // The index counts from this process's first row, and firstCase moves it to the place in the
    // whole input: 4 with a firstCase of 1000 gives case 1004. ranked has not been touched yet.
    return Error{"Value out of range in case " + std::to_string(table.firstCase + *overflow) +
                 " once prepared: shifted by the smallest value or summed for the order, it passes 3.4e38"};
  }
  orientRows(table.rows, settings.direction);
  // Over several processes process 0 gathers the levels and writes the results.
  const bool holdsResults = !sharesWork(hooks.processes) || hooks.processes->rank == 0;
  ranked.cases = makeCaseVectors(holdsResults ? table.caseCount : 0);
  ranked.ranking = rankingSettings(settings, table.caseCount, options.engine, options.threadCount);
  ranked.ranking.quiet = options.quiet;
  ranked.ranking.console = hooks.outKind;
  ranked.ranking.keepGoing = hooks.keepGoing;
  ranked.ranking.sweepDone = hooks.sweepDone;
  // Only the pointer is kept, so the process group must outlive the ranking.
  ranked.ranking.processes = hooks.processes;
  return std::nullopt;
}

MaybeError agreeOnInput(const ProcessGroup* processes, MaybeError error) {
  return firstError(processes, std::move(error));
}

MaybeError agreeToRank(const ProcessGroup* processes, const InputTable& table, MaybeError error) {
  if (!sharesWork(processes)) return error;
  // Without NaN the order of the sort places every dominator first; with one, only the windows
  // rank, and they run on one process.
  const auto& values = table.rows.data;
  // A process that already failed keeps its own error and skips the scan.
  if (!error && std::any_of(values.begin(), values.end(), [](float value) { return std::isnan(value); })) {
    error = Error{"A value of the prepared rows is not a number (NaN): ranking over " +
                      std::to_string(processes->size) + " processes needs values that order",
                  {"the windows rank such rows, on one process: run it with mpirun -np 1, or without mpirun"}};
  }
  // Failures are shared before sizes are compared, so the processes leave here together and none
  // starts a comparison that a failed one does not join.
  if (MaybeError first = firstError(*processes, error)) return first;
  if (MaybeError different = checkSameInput(*processes, static_cast<uint64_t>(table.caseCount), "cases")) {
    return different;
  }
  return checkSameInput(*processes, table.rows.variableCount, "values per case");
}

void rankPreparedCases(InputTable& table, std::ostream& out, RankedCases& ranked, std::vector<std::string>& warnings,
                       std::vector<ProcessWork>* processWork) {
  out << "Ranking data by " << ranked.ranking.order.consoleName() << " ..." << std::endl;
  if (const ProcessGroup* processes = ranked.ranking.processes; sharesWork(processes)) {
    std::vector<ProcessWork> work;
    // work only takes the result when the caller gave no processWork.
    ranked.lastLevel = rankAcrossProcesses(ranked.cases, std::move(table.rows), table.firstCase, ranked.ranking,
                                           *processes, out, processWork != nullptr ? *processWork : work);
    // The ranking across processes sorts whatever engine was chosen, and later readers of the
    // settings should see the engine that ran.
    ranked.ranking.engine = RankingEngine::sort;
  } else {
    // Starts as the chosen engine, which may be auto, and is passed by address so that rankCases
    // can put the one it used in its place.
    RankingEngine engineRan = ranked.ranking.engine;
    ranked.lastLevel = rankCases(ranked.cases, table.rows, ranked.ranking, out, &engineRan);
    ranked.ranking.engine = engineRan;
  }
  out.flush();
  ranked.levels = countLevels(ranked.cases, ranked.lastLevel);
  if (ranked.levels.casesUnseparated != 0) {
    warnings.push_back(unplacedCasesWarning(ranked.levels.casesUnseparated, ranked.lastLevel, ranked.ranking.direction));
  }
}

}  // namespace velmor
