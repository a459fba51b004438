#include "pipeline/run_pipeline.h"

#include <ostream>
#include <utility>

#include "input/link_inputs.h"
#include "output/link_outputs.h"
#include "output/output_file.h"
#include "output/ranked_list.h"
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

// The input phase: the table, or the raster, which also gives the grid and the link of every
// case to its pixel; with --like the template raster first.
MaybeError readRunInput(const RunOptions& options, const GeoFunctions* geo, std::ostream& out, InputTable& table,
                        RankMapSettings& rankMap, LinkInputs& linkInputs, std::vector<std::string>& warnings) {
  if (!rankMap.likeRaster.empty()) {
    TemplateRaster raster;
    if (MaybeError error = geo->readTemplateRaster(rankMap.likeRaster, raster)) return error;
    takeTemplateRaster(rankMap, raster);
  }
  const std::string& inputFile = options.paths.inputFile;
  if (!options.rasterInput) {
    return readInputTable(inputFile, options.settings, out, table, warnings, options.threadCount);
  }
  RasterCases cases;
  if (MaybeError error = geo->readInputRaster(inputFile, options.settings, out, table, cases, options.threadCount)) {
    return error;
  }
  takeTemplateRaster(rankMap, cases.grid);
  linkInputs.link = std::move(cases.link);
  return std::nullopt;
}

// The link and group files, checked, announced and read, and the grid checked against the map's
// shape; a raster's cases were placed while it was read, so it is only announced.
MaybeError loadLinkInputs(const RunOptions& options, const RankMapSettings& rankMap, size_t caseCount,
                          std::ostream& out, LinkInputs& linkInputs, std::vector<std::string>& warnings) {
  const RunPaths& paths = options.paths;
  if (options.rasterInput) {
    out << std::endl << "Loading link data from " << paths.inputFile << std::endl;
    return std::nullopt;
  }
  const InputLayout inputLayout = options.settings.inputLayout;
  // Both files are opened before the line that announces them, so that a wrong path is reported
  // before it; they are read after it.
  if (MaybeError error = checkLinkInputs(inputLayout, paths.linkFile, paths.groupFile)) return error;
  out << std::endl << "Loading link data from " << paths.linkFile << std::endl;
  if (MaybeError error = readLinkInputs(inputLayout, caseCount, paths.linkFile, paths.groupFile,
                                        options.settings.strictInput, linkInputs, warnings)) {
    return error;
  }
  if (rankMap.gridColumns > 0) return checkGridShape(linkInputs.link.gridSize, rankMap, paths.linkFile);
  return std::nullopt;
}

// What follows the input phase of a run without files: the preparation and the ranking.
void rankTable(InputTable& table, const RunOptions& options, const RunHooks& hooks, std::ostream& out,
               RankedCases& ranked) {
  Warnings warnings{hooks};
  prepareCases(table, options, hooks, ranked);
  rankPreparedCases(table, out, ranked, warnings.given);
  warnings.tellNew();
}

}  // namespace

MaybeError runPipeline(const RunOptions& options, const GeoFunctions* geo, const RunHooks& hooks) {
  Console console(hooks);
  std::ostream& out = console.out;
  RunRecord record;  // what the run report tells, gathered phase by phase
  Warnings warnings{hooks};
  RankMapSettings rankMap = options.rankMap;  // with the grid of a template or input raster

  InputTable table;
  LinkInputs linkInputs;
  if (MaybeError error = readRunInput(options, geo, out, table, rankMap, linkInputs, warnings.given)) return error;
  warnings.tellNew();
  record.table = countTable(table);
  endPhase(record.times, "input");
  RankedCases ranked;
  prepareCases(table, options, hooks, ranked);

  if (MaybeError error = loadLinkInputs(options, rankMap, ranked.cases.caseRank01.size(), out, linkInputs,
                                        warnings.given)) {
    return error;
  }
  warnings.tellNew();
  OutputFile rankedList;
  if (MaybeError error = createRankedList(rankedList, options.paths.outputPrefix)) return error;
  OutputFile report;
  if (!options.reportFile.empty()) {
    if (MaybeError error = createRunReport(report, options.reportFile)) return error;
  }
  endPhase(record.times, "prepare");

  rankPreparedCases(table, out, ranked, warnings.given);
  record.levels = ranked.levels;
  warnings.tellNew();
  table = {};  // the prepared values are not needed past the ranking
  endPhase(record.times, "ranking");

  if (MaybeError error = writeRankedList(rankedList, ranked.cases)) return error;
  endPhase(record.times, "rankedList");
  if (!options.settings.noRescale) out << std::endl << "Rescaling the final rank values to [0;1]..." << std::endl;

  if (MaybeError error = linkOutputs(options.settings.inputLayout, std::move(ranked.cases.caseRank01), linkInputs,
                                     options.paths.outputPrefix, rankMap, geo, out, record.coverage)) {
    return error;
  }
  endPhase(record.times, "linking");
  if (!options.reportFile.empty()) {
    if (MaybeError error = writeRunReport(report, options, ranked.ranking, warnings.given, record)) return error;
  }
  return commitOutputFiles({&rankedList, &report});
}

MaybeError rankArray(const ArrayTable& array, const RunOptions& options, const RunHooks& hooks, RankedCases& ranked) {
  InputTable table;
  if (MaybeError error = readInputArray(array, options.settings, table, options.threadCount)) return error;
  Console console(hooks);
  rankTable(table, options, hooks, console.out, ranked);
  return std::nullopt;
}

MaybeError rankRaster(const RunOptions& options, const GeoFunctions& geo, const RunHooks& hooks, RankedCases& ranked,
                      RasterCases& raster) {
  Console console(hooks);
  InputTable table;
  if (MaybeError error = geo.readInputRaster(options.paths.inputFile, options.settings, console.out, table, raster,
                                             options.threadCount)) {
    return error;
  }
  rankTable(table, options, hooks, console.out, ranked);
  return std::nullopt;
}

}  // namespace velmor
