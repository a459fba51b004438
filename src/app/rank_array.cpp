/*
 * Ranks the cases of an array or of a raster's pixels and hands the results back in memory. Both
 * entries turn their options into command line arguments and have them parsed, read their input
 * into an InputTable, then pass it to one shared function that prepares and orients the rows,
 * ranks them and fills the result. An error in the options or the input returns before any
 * ranking. A null progress stream is replaced by one that drops its text, and makes the ranking
 * quiet.
 */
#include "app/rank_array.h"

#include "app/command_line.h"
#include "app/run_paths.h"
#include "app/run_report.h"
#include "input/read_input_raster.h"
#include "prepare/prepare_rows.h"
#include "prepare/random_unit.h"
#include "rank/final_ranks.h"
#include "rank/ranking.h"

namespace velmor {
namespace {

// The options as the command line would give them, so that one parser checks both.
std::vector<std::string> optionArguments(const ArrayOptions& options) {
  std::vector<std::string> arguments = {
      "--order",     std::to_string(options.order),     "--direction", std::to_string(options.direction),
      "--window",    std::to_string(options.window),    "--transform", std::to_string(options.transform),
      "--engine",    options.engine,                    "--threads",   std::to_string(options.threads)};
  // A switch without a value, so it is given only when rescaling is off.
  if (!options.rescale) arguments.emplace_back("--no-rescale");
  return arguments;
}

// The options of a ranking, checked as the command line's are.
MaybeError checkedOptions(const ArrayOptions& options, CommandLine& commandLine) {
  // The combinations are checked only once the arguments have parsed, so a parsing error is the
  // one reported first.
  if (MaybeError error = parseCommandLine(optionArguments(options), commandLine)) return error;
  return checkOptionCombinations(commandLine);
}

// What follows the input phase: the preparation and the ranking of the table's rows.
void rankTable(InputTable& table, const CommandLine& commandLine, const std::function<bool()>& keepGoing,
               std::ostream& out, bool quiet, ArrayRanking& result) {
  const RunSettings& settings = commandLine.settings;
  restartRandomSequence();  // the noise of every ranking is the noise of a run of the program
  prepareRows(table.rows, settings.order, settings.transform, commandLine.threadCount);
  orientRows(table.rows, settings.direction);
  result.cases = makeCaseVectors(table.caseCount);
  RankingSettings ranking = rankingSettings(settings, table.caseCount, commandLine.engine, commandLine.threadCount);
  ranking.quiet = quiet;
  ranking.keepGoing = keepGoing;
  // Sweeps are appended here and a warning below, without clearing either list, so the caller
  // should pass a fresh result.
  ranking.sweepDone = [&result](int32_t, const SweepCounts& counts) { result.sweeps.push_back(counts); };

  out << "Ranking data by " << orderLabel(settings.order) << std::endl;
  result.lastLevel = rankCases(result.cases, table.rows, ranking, out);
  out.flush();
  // Counted after the ranking because it needs both the filled case vectors and the last level
  // reached.
  result.unseparated = countLevels(result.cases, result.lastLevel).casesUnseparated;
  if (result.unseparated != 0) {
    result.warnings.push_back(unplacedCasesWarning(result.unseparated, result.lastLevel, settings.direction));
  }
}

}  // namespace

MaybeError rankArray(const ArrayTable& array, const ArrayOptions& options, const std::function<bool()>& keepGoing,
                     std::ostream* progress, ArrayRanking& result) {
  CommandLine commandLine;
  if (MaybeError error = checkedOptions(options, commandLine)) return error;
  InputTable table;
  if (MaybeError error = readInputArray(array, commandLine.settings, table, commandLine.threadCount)) return error;
  std::ostream nowhere(nullptr);  // a stream without a buffer drops what it is given
  rankTable(table, commandLine, keepGoing, progress != nullptr ? *progress : nowhere, progress == nullptr, result);
  // A ranking stopped by keepGoing ends here too, without an error: the caller has to remember
  // that it asked for the stop.
  return std::nullopt;
}

MaybeError rankRaster(const std::string& path, const ArrayOptions& options, const std::function<bool()>& keepGoing,
                      std::ostream* progress, RasterRanking& result) {
  CommandLine commandLine;
  if (MaybeError error = checkedOptions(options, commandLine)) return error;
  // Set up before the read, because the raster's reader prints to the same stream as the ranking.
  std::ostream nowhere(nullptr);
  std::ostream& out = progress != nullptr ? *progress : nowhere;
  InputTable table;
  RasterCases cases;
  if (MaybeError error = readInputRaster(path, commandLine.settings, out, table, cases, commandLine.threadCount)) {
    return error;
  }
  // Moved out rather than copied, since the ranking needs only the table; cases no longer holds
  // them afterwards.
  result.grid = std::move(cases.grid);
  result.cellIndex = std::move(cases.link.cellIndex);
  rankTable(table, commandLine, keepGoing, out, progress == nullptr, result.ranking);
  return std::nullopt;
}

}  // namespace velmor
