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

// A run on files up to the ranking, as runPipeline makes it on the process that writes the results.
struct FileRun {
  const RunOptions& options;
  const RunHooks& hooks;
  std::ostream& out;
  Warnings warnings{hooks};
  RunRecord record{};  // what the run report tells, gathered phase by phase
  ResultSet results{.outputPrefix = options.paths.outputPrefix, .reportName = options.reportFile};
  RunInput input{.table = {}, .linkInputs = {}, .rankMap = options.rankMap};
  RankedCases ranked{};
};

// The checks of the paths and the input phase.
MaybeError readInput(FileRun& run, const GeoFunctions* geo) {
  const RunOptions& options = run.options;
  if (MaybeError error = checkReportPath(options)) return error;
  if (MaybeError error = checkOutputPrefix(options, run.warnings.given)) return error;
  if (MaybeError error = lockResultSet(run.results)) return error;
  startInputDigests(options, run.record.digests);
  // A warning given before the input failed (a raster read as a table) may tell why it failed.
  MaybeError inputError =
      readRunInput(options, geo, run.out, run.input, run.warnings.given, run.record.digests, run.hooks.processes);
  run.warnings.tellNew();
  if (inputError) return inputError;
  run.record.table = countTable(run.input.table);
  endPhase(run.record.times, "input");
  return std::nullopt;
}

// Every phase after the input and before the ranking: the preparation, the link inputs and the
// result files created.
MaybeError prepareRun(FileRun& run) {
  const RunOptions& options = run.options;
  if (MaybeError error = prepareCases(run.input.table, options, run.hooks, run.ranked)) return error;
  if (MaybeError error = loadLinkInputs(options, run.ranked.cases.caseRank01.size(), run.out, run.input,
                                        run.warnings.given, run.record.digests)) {
    return error;
  }
  run.warnings.tellNew();
  if (MaybeError error = createResultFiles(options, run.results)) return error;
  endPhase(run.record.times, "prepare");
  return std::nullopt;
}

}  // namespace

MaybeError runPipeline(const RunOptions& options, const GeoFunctions* geo, const RunHooks& hooks) {
  Console console(hooks);
  std::ostream& out = console.out;
  FileRun run{.options = options, .hooks = hooks, .out = out};
  // The other processes wait for this one's word once each has read its input, and again before
  // they rank with it.
  if (MaybeError error = agreeOnInput(hooks.processes, readInput(run, geo))) return error;
  if (MaybeError error = agreeToRank(hooks.processes, run.input.table, prepareRun(run))) return error;
  RunRecord& record = run.record;
  RankedCases& ranked = run.ranked;
  RunInput& input = run.input;
  Warnings& warnings = run.warnings;

  rankPreparedCases(input.table, out, ranked, warnings.given, &record.processes);
  record.levels = ranked.levels;
  warnings.tellNew();
  input.table = {};  // the prepared values are not needed past the ranking
  endPhase(record.times, "ranking");

  return writeResults(options, geo, ranked, input, run.results, warnings.given, out, record);
}

MaybeError joinRanking(const RunOptions& options, const GeoFunctions* geo, const RunHooks& hooks) {
  std::ostream nowhere(nullptr);
  RunInput input{.table = {}, .linkInputs = {}, .rankMap = options.rankMap};
  std::vector<std::string> warnings;  // process 0 gives them
  InputDigests noDigests;
  RankedCases ranked;
  if (MaybeError error = agreeOnInput(hooks.processes, readRunInput(options, geo, nowhere, input, warnings, noDigests,
                                                                    hooks.processes))) {
    return error;
  }
  if (MaybeError error = agreeToRank(hooks.processes, input.table, prepareCases(input.table, options, hooks, ranked))) {
    return error;
  }
  rankPreparedCases(input.table, nowhere, ranked, warnings);
  return std::nullopt;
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
                                         warnings.given, options.threadCount, nullptr);
  warnings.tellNew();
  if (error) return error;
  return rankTable(table, options, hooks, console.out, ranked);
}

}  // namespace velmor
