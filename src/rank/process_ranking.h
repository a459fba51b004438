#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "core/process_group.h"
#include "core/run_data.h"
#include "rank/ranking_settings.h"

namespace velmor {

// What one process did in a ranking over several.
struct ProcessWork {
  uint64_t cases = 0;            // the cases it owned
  uint64_t batches = 0;          // the batches it owned
  uint64_t collectives = 0;      // the collective calls it took part in (every process the same)
  uint64_t rowsSent = 0;         // the rows it broadcast to the others
  uint64_t rowsReceived = 0;     // the rows it received from them
  uint64_t dominanceTests = 0;   // of a case of a batch against one of its level members or, as
                                 // the batch's owner, against a case of the batch
  double communicationSeconds = 0;
  double searchSeconds = 0;
};

// The strict levels of rankBySorting over the processes of group, each with settings.threadCount
// workers. Each process brings its share of the prepared rows (rows, oriented, cases firstCase
// on; moved in and freed once sent on). The rows are spread over the processes in the order of
// the sort, each process a run of it, and each keeps, per level, its own members. The cases are
// placed batch by batch, each batch a run of one process's cases, whose rows it broadcasts: every
// probe of the searches of a batch's cases is one reduction over the batch, in which each process
// tests its members of the probed level; the owner then places the batch's cases among themselves
// and broadcasts their levels. The levels are those of one process for any number of processes.
// Process 0 gathers them into cases (sized to the count of all cases), prints the sorting
// engine's progress display (unless settings.quiet) and gets the work of every process in work.
// Returns the last level on every process.
int32_t rankAcrossProcesses(CaseVectors& cases, CaseRows rows, size_t firstCase, const RankingSettings& settings,
                            const ProcessGroup& group, std::ostream& out, std::vector<ProcessWork>& work);

}  // namespace velmor
