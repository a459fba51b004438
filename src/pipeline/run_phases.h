#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "geo/geo_functions.h"
#include "input/link_inputs.h"
#include "input/read_input_table.h"
#include "output/rank_map_settings.h"
#include "output/result_set.h"
#include "pipeline/ranking_phase.h"
#include "pipeline/run_options.h"
#include "pipeline/run_report.h"

namespace velmor {

// The phases of a run on files that runPipeline strings together around the ranking phase
// (ranking_phase.h). Each takes what the one before gave and prints its own lines to out;
// warnings are appended to warnings, for the caller to tell.

// What the input phase gives: the rows and their counts, where the cases lie, and the grid.
struct RunInput {
  InputTable table;
  LinkInputs linkInputs;   // a raster's cases at once; the link files' after loadLinkInputs
  RankMapSettings rankMap; // the options', with the grid of a --like raster or of the input raster
};

// The input phase: with --like the template raster, then the table (screened, loaded and
// summarised by readInputTable) or the raster, which also gives the grid and the link of every
// case to its pixel. geo may be null for a table without a --like raster.
// The table's digest, when digests.input holds one, is taken from the reads of the table.
// Over processes that share the work, each reads its own part of the table or raster and keeps
// the rows of its cases alone.
MaybeError readRunInput(const RunOptions& options, const GeoFunctions* geo, std::ostream& out, RunInput& input,
                        std::vector<std::string>& warnings, InputDigests& digests,
                        const ProcessGroup* processes = nullptr);

// The link and group files, checked, announced and read, and the grid checked against the map's
// shape; a raster's cases were placed while it was read, so it is only announced.
// The digests of the link and group files, where digests holds them, are taken from their reads.
MaybeError loadLinkInputs(const RunOptions& options, size_t caseCount, std::ostream& out, RunInput& input,
                          std::vector<std::string>& warnings, InputDigests& digests);

// The output prefix, before any work: a dot in its file name where a raster header is written,
// or an existing folder's name without its '/', appended to warnings (or with strict input checks
// the first as the error).
MaybeError checkOutputPrefix(const RunOptions& options, std::vector<std::string>& warnings);

// The ranked list and the report, created under temporary names before the ranking, so that a
// path that cannot be written fails before the work.
MaybeError createResultFiles(const RunOptions& options, ResultSet& results);

// The writing phase, one writer: the ranked list, the rescaling line, the linking phase with its
// grid files (through geo when the grid has a shape), then the report, all into the result set,
// which then takes its final names at once: a run that fails leaves the earlier set whole. Takes
// the rank values out of ranked. Records the phases' times in record.
MaybeError writeResults(const RunOptions& options, const GeoFunctions* geo, RankedCases& ranked,
                        const RunInput& input, ResultSet& results, const std::vector<std::string>& warnings,
                        std::ostream& out, RunRecord& record);

}  // namespace velmor
