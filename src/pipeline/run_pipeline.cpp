#include "pipeline/run_pipeline.h"

#include <ostream>
#include <utility>

#include "pipeline/report_path.h"
#include "pipeline/run_phases.h"
#include "pipeline/run_report.h"

namespace velmor {
namespace {

// A stream without a buffer drops what it is given.
struct Console {
  std::ostream nowhere{nullptr};
  std::ostream& out;

  explicit Console(const RunHooks& hooks) : out(hooks.out != nullptr ? *hooks.out : nowhere) {}
};

// The warnings of a run: all of them for the report, each told once its phase has ended.
struct Warnings {
  const RunHooks& hooks;
  std::vector<std::string> given{};
  size_t told = 0;

  void tellNew() {
    for (; told < given.size(); ++told) {
      if (hooks.warning) hooks.warning(given[told]);
    }
  }
};

// What follows the input phase of a run without files: the preparation and the ranking.
MaybeError rankTable(InputTable& table, const RunOptions& options, const RunHooks& hooks, std::ostream& out,
                     RankedCases& ranked) {
  Warnings warnings{hooks};
  if (MaybeError error = prepareCases(table, options, hooks, ranked)) return error;
  rankPreparedCases(table, out, ranked, warnings.given);
  warnings.tellNew();
  return std::nullopt;
}

}  // namespace

MaybeError runPipeline(const RunOptions& options, const GeoFunctions* geo, const RunHooks& hooks) {
  if (MaybeError error = checkReportPath(options)) return error;
  Console console(hooks);
  std::ostream& out = console.out;
  RunRecord record;  // what the run report tells, gathered phase by phase
  Warnings warnings{hooks};

  if (MaybeError error = checkOutputPrefix(options, warnings.given)) return error;
  ResultSet results{.outputPrefix = options.paths.outputPrefix, .reportName = options.reportFile};
  if (MaybeError error = lockResultSet(results)) return error;
  startInputDigests(options, record.digests);
  RunInput input{.table = {}, .linkInputs = {}, .rankMap = options.rankMap};
  // A warning given before the input failed (a raster read as a table) may tell why it failed.
  MaybeError inputError = readRunInput(options, geo, out, input, warnings.given, record.digests);
  warnings.tellNew();
  if (inputError) return inputError;
  record.table = countTable(input.table);
  endPhase(record.times, "input");

  RankedCases ranked;
  if (MaybeError error = prepareCases(input.table, options, hooks, ranked)) return error;
  if (MaybeError error =
          loadLinkInputs(options, ranked.cases.caseRank01.size(), out, input, warnings.given, record.digests)) {
    return error;
  }
  warnings.tellNew();
  if (MaybeError error = createResultFiles(options, results)) return error;
  endPhase(record.times, "prepare");

  rankPreparedCases(input.table, out, ranked, warnings.given);
  record.levels = ranked.levels;
  warnings.tellNew();
  input.table = {};  // the prepared values are not needed past the ranking
  endPhase(record.times, "ranking");

  return writeResults(options, geo, ranked, input, results, warnings.given, out, record);
}

MaybeError rankArray(const ArrayTable& array, const RunOptions& options, const RunHooks& hooks, RankedCases& ranked) {
  InputTable table;
  if (MaybeError error = readInputArray(array, options.settings, table, options.threadCount)) return error;
  Console console(hooks);
  return rankTable(table, options, hooks, console.out, ranked);
}

MaybeError rankRaster(const RunOptions& options, const GeoFunctions& geo, const RunHooks& hooks, RankedCases& ranked,
                      RasterCases& raster) {
  Console console(hooks);
  InputTable table;
  Warnings warnings{hooks};
  MaybeError error = geo.readInputRaster(options.paths.inputFile, options.settings, console.out, table, raster,
                                         warnings.given, options.threadCount);
  warnings.tellNew();
  if (error) return error;
  return rankTable(table, options, hooks, console.out, ranked);
}

}  // namespace velmor
