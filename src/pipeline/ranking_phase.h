#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_data.h"
#include "input/read_input_table.h"
#include "pipeline/run_hooks.h"
#include "pipeline/run_options.h"
#include "pipeline/run_report.h"
#include "rank/process_ranking.h"
#include "rank/ranking.h"

namespace velmor {

// The cases of a run as the ranking leaves them.
struct RankedCases {
  CaseVectors cases;
  RankingSettings ranking;  // as the ranking runs: window size, workers, hooks; once ranked, the engine that ran
  int32_t lastLevel = 0;
  LevelCounts levels;
};

// Prepares the table's rows in place for the order, transform and direction of the options (the
// noise of every run is the noise of a new process), and gives the case vectors and the ranking
// settings, which take the hooks' stop request and sweep listener. Prints nothing. Fails when a
// case's values, shifted or summed, pass the single-precision range, which would tie it with others.
MaybeError prepareCases(InputTable& table, const RunOptions& options, const RunHooks& hooks, RankedCases& ranked);

// Prints "Ranking data by" with the order's name to out, ranks the prepared rows with the chosen
// engine (its progress display to out as well), counts the cases of each level, and appends the
// warning about cases no sweep placed to warnings. Over several processes every process calls it,
// and processWork gets the work of each on process 0.
// Over several processes the rows are moved into the ranking and table keeps none.
void rankPreparedCases(InputTable& table, std::ostream& out, RankedCases& ranked, std::vector<std::string>& warnings,
                       std::vector<ProcessWork>* processWork = nullptr);

// Over several processes, once each has read its input or failed: the first failure of any
// process, the same on every process. On one process, its own error.
MaybeError agreeOnInput(const ProcessGroup* processes, MaybeError error);

// Over several processes, once each has prepared its rows or failed: the first failure of any
// process (its own error, or values that the ranking over processes cannot order), the same on
// every process, or else an error when they read inputs of different sizes. On one process, its
// own error.
MaybeError agreeToRank(const ProcessGroup* processes, const InputTable& table, MaybeError error);

}  // namespace velmor
