#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/error.h"
#include "geo/geo_functions.h"
#include "input/raster_grid.h"
#include "input/read_input_array.h"
#include "pipeline/ranking_phase.h"
#include "pipeline/run_hooks.h"
#include "pipeline/run_options.h"

namespace velmor {

// A whole run on files, phase by phase: reads the input (the table, or the raster with
// options.rasterInput, with --like the template raster first), prepares the rows, checks and reads
// the link inputs, creates the ranked list and the report, ranks, writes the ranked list, links the
// rank values to the grid and writes its files, and then the report; the ranked list and the report
// take their final names last, so that a run that fails leaves the earlier ones. Prints every line
// between "Started on" and "Finished on" to hooks.out, the warnings through hooks.warning. The
// options come checked (finishOptions, checkPathLengths); geo may be null only when the run needs
// none of its functions (needsGeoFunctions). Stops at the first error and gives it.
// Over several processes (hooks.processes) this is process 0's part: it waits, before the ranking,
// for the others' word (joinRanking) and gives the first error of any.
MaybeError runPipeline(const RunOptions& options, const GeoFunctions* geo, const RunHooks& hooks);

// The part of every other process in a run over several: the input read and prepared as process 0
// reads it, without a word, then the ranking together; process 0 writes the results. Gives the
// first error of any process before the ranking, which process 0 tells.
MaybeError joinRanking(const RunOptions& options, const GeoFunctions* geo, const RunHooks& hooks);

// The run on an array in place of a table, up to the ranking: the same screening (no variable
// names), preparation and ranking, the ranking's lines to hooks.out.
MaybeError rankArray(const ArrayTable& array, const RunOptions& options, const RunHooks& hooks, RankedCases& ranked);

// The raster run up to the ranking: the raster at options.paths.inputFile read as the program reads
// it (its summary to hooks.out), then the same preparation and ranking. Gives where its cases lie.
MaybeError rankRaster(const RunOptions& options, const GeoFunctions& geo, const RunHooks& hooks, RankedCases& ranked,
                      RasterCases& raster);

}  // namespace velmor
