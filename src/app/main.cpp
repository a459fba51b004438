// velmor: ranks the cases of a percentile table by stochastic dominance and places the rank
// values on a grid. The run, phase by phase.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include <malloc.h>

#include "app/command_line.h"
#include "app/console.h"
#include "app/geo_functions.h"
#include "app/run_paths.h"
#include "app/run_report.h"
#include "app/version.h"
#include "input/group_file.h"
#include "input/read_input_raster.h"
#include "input/read_input_table.h"
#include "input/text_lines.h"
#include "output/link_outputs.h"
#include "output/output_file.h"
#include "output/rank_map_settings.h"
#include "output/ranked_list.h"
#include "prepare/prepare_rows.h"
#include "rank/final_ranks.h"
#include "rank/ranking.h"

namespace {

using namespace velmor;

constexpr int failureCode = 8;

int fail(const Error& error) {
  std::cerr << error.message << std::endl;
  return failureCode;
}

// Both files are opened before the line that announces them, so that a wrong path is reported
// before it; they are read after it.
MaybeError checkLinkFiles(const RunPaths& paths, InputLayout inputLayout) {
  LineReader reader;
  if (!reader.open(paths.linkFile)) return Error{"Unable to open link file " + paths.linkFile};
  if (inputLayout.hasGroupFile()) return checkGroupFile(paths.groupFile);
  return std::nullopt;
}

// With --like, the grid takes the template raster's shape, place and coordinate system.
MaybeError readTemplate(RankMapSettings& rankMap) {
  if (rankMap.likeRaster.empty()) return std::nullopt;
  TemplateRaster raster;
  if (MaybeError error = readTemplateRaster(rankMap.likeRaster, raster)) return error;
  takeTemplateRaster(rankMap, raster);
  return std::nullopt;
}

// The input phase: the table, or with --raster the raster, which also gives the grid and the link
// of every case to its pixel.
MaybeError readInput(const RunPaths& paths, CommandLine& commandLine, std::ostream& out, InputTable& table,
                     LinkInputs& linkInputs, std::vector<std::string>& warnings) {
  const RunSettings& settings = commandLine.settings;
  const unsigned threadCount = commandLine.threadCount;
  if (!commandLine.rasterInput) return readInputTable(paths.inputFile, settings, out, table, warnings, threadCount);
  RasterCases cases;
  if (MaybeError error = readInputRaster(paths.inputFile, settings, out, table, cases, threadCount)) return error;
  takeTemplateRaster(commandLine.rankMap, cases.grid);
  linkInputs.link = std::move(cases.link);
  return std::nullopt;
}

// The link and group files, checked, announced and read; a raster's cases were placed while it
// was read, so it is only announced.
MaybeError loadLinkInputs(const RunPaths& paths, const CommandLine& commandLine, size_t caseCount, std::ostream& out,
                          LinkInputs& linkInputs, std::vector<std::string>& warnings) {
  const RunSettings& settings = commandLine.settings;
  if (commandLine.rasterInput) {
    out << std::endl << "Loading link data from " << paths.inputFile << std::endl;
    return std::nullopt;
  }
  if (MaybeError error = checkLinkFiles(paths, settings.inputLayout)) return error;
  out << std::endl << "Loading link data from " << paths.linkFile << std::endl;
  return readLinkInputs(settings.inputLayout, caseCount, paths.linkFile, paths.groupFile, commandLine.rankMap,
                        settings.strictInput, linkInputs, warnings);
}

// Prints the warnings that the phase just run added to the run's list, from position first on.
void printWarnings(const std::vector<std::string>& warnings, size_t first) {
  for (size_t index = first; index < warnings.size(); ++index) std::cerr << warnings[index] << std::endl;
}

void warnAboutUnplacedCases(int64_t unplaced, int32_t lastLevel, const RunSettings& settings,
                            std::vector<std::string>& warnings) {
  if (unplaced != 0) warnings.push_back(unplacedCasesWarning(unplaced, lastLevel, settings.direction));
}

int run(const std::string& program, const std::vector<std::string>& arguments) {
  std::ostream& out = std::cout;
  removeTemporaryFilesOnSignals();
  out << "Velmor " << programVersion << " - SSD Ranking Utility" << std::endl;

  CommandLine commandLine;
  if (MaybeError error = parseCommandLine(arguments, commandLine)) return fail(*error);
  const RunSettings& settings = commandLine.settings;
  if (MaybeError error = checkOptionCombinations(commandLine)) return fail(*error);
  if (commandLine.showHelp) {
    printUsage(out);
    out << std::endl << optionHelpText() << std::flush;
    return 0;
  }
  if (commandLine.showVersion) return 0;

  if (commandLine.paths.empty()) printUsage(out);
  const RunPaths paths = takePaths(commandLine.paths, settings.inputLayout);
  const bool raster = commandLine.rasterInput;
  if (raster ? !hasEnoughRasterPaths(commandLine.paths) : !hasEnoughPaths(commandLine.paths, settings.inputLayout)) {
    out << "Insufficient number of arguments:" << std::endl;
    out << (raster ? rasterUsageLine() : "velmor.exe InputFile OutputPrefix LinkFile") << std::endl;
    return failureCode;
  }
  if (raster) {
    if (MaybeError error = checkNoLinkFile(commandLine.paths)) return fail(*error);
  }
  if (MaybeError error = checkPathLengths(paths, settings.inputLayout)) return fail(*error);
  // Told before the work rather than after the ranking.
  if (raster || commandLine.rankMap.gridColumns > 0 || !commandLine.rankMap.likeRaster.empty()) loadGeoModule();

  out << std::endl << "Started on ";
  printTimestamp(out, "\t");
  out << std::endl;

  RunRecord record;  // what the run report tells, gathered phase by phase
  record.commandLine = {program};
  record.commandLine.insert(record.commandLine.end(), arguments.begin(), arguments.end());
  std::vector<std::string> warningsGiven;  // every warning of the run, in order
  size_t warningsBefore = 0;
  if (MaybeError error = readTemplate(commandLine.rankMap)) return fail(*error);
  InputTable table;
  LinkInputs linkInputs;
  if (MaybeError error = readInput(paths, commandLine, out, table, linkInputs, warningsGiven)) return fail(*error);
  printWarnings(warningsGiven, warningsBefore);
  record.table = countTable(table);
  endPhase(record.times, "input");
  prepareRows(table.rows, settings.order, settings.transform, commandLine.threadCount);
  orientRows(table.rows, settings.direction);
  CaseVectors cases = makeCaseVectors(table.caseCount);
  RankingSettings ranking = rankingSettings(settings, table.caseCount, commandLine.engine, commandLine.threadCount);
  ranking.quiet = commandLine.quiet;

  warningsBefore = warningsGiven.size();
  if (MaybeError error = loadLinkInputs(paths, commandLine, cases.caseRank01.size(), out, linkInputs, warningsGiven)) {
    return fail(*error);
  }
  printWarnings(warningsGiven, warningsBefore);
  OutputFile rankedList;
  if (MaybeError error = createRankedList(rankedList, paths.outputPrefix)) return fail(*error);
  OutputFile report;
  if (!commandLine.reportFile.empty()) {
    if (MaybeError error = createRunReport(report, commandLine.reportFile)) return fail(*error);
  }
  endPhase(record.times, "prepare");

  out << "Ranking data by " << orderLabel(settings.order) << std::endl;
  const int32_t lastLevel = rankCases(cases, table.rows, ranking, out);
  record.levels = countLevels(cases, lastLevel);
  warningsBefore = warningsGiven.size();
  warnAboutUnplacedCases(record.levels.casesUnseparated, lastLevel, settings, warningsGiven);
  printWarnings(warningsGiven, warningsBefore);
  table = {};  // the prepared values are not needed past the ranking
  endPhase(record.times, "ranking");

  if (MaybeError error = writeRankedList(rankedList, cases)) return fail(*error);
  endPhase(record.times, "rankedList");
  if (!settings.noRescale) out << std::endl << "Rescaling the final rank values to [0;1]..." << std::endl;

  if (MaybeError error = linkOutputs(settings.inputLayout, std::move(cases.caseRank01), linkInputs,
                                     paths.outputPrefix, commandLine.rankMap, out, record.coverage)) {
    return fail(*error);
  }
  endPhase(record.times, "linking");
  if (!commandLine.reportFile.empty()) {
    if (MaybeError error = writeRunReport(report, commandLine, ranking, paths, warningsGiven, record)) return fail(*error);
  }
  // The ranked list and the report take their final names last, so a run that fails leaves the
  // earlier ones.
  if (MaybeError error = commitOutputFiles({&rankedList, &report})) return fail(*error);

  out << std::endl << std::endl << "Finished on";
  printTimestamp(out, " ");
  out << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Buffers of a megabyte or more (the per-case vectors of large tables) are mapped on their own
  // and go back to the system when freed. By default the threshold rises to the largest buffer
  // freed, and later ones come from the heaps: there the sweeps of a million-cell run, which make
  // and free such buffers on several threads, leave gaps that later ones do not fit, and its
  // peak memory grew by 30 MB over the last sweeps.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 2 << 20);
  try {
    return run(argc > 0 ? argv[0] : "velmor", std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    std::cerr << "Not enough memory to complete the run" << std::endl;
    return failureCode;
  } catch (const GeoModuleUnavailable& unavailable) {
    return fail(Error{unavailable.what()});
  }
}
