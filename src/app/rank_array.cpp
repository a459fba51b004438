#include "app/rank_array.h"

#include "app/command_line.h"
#include "app/run_paths.h"
#include "app/run_report.h"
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
  if (!options.rescale) arguments.emplace_back("--no-rescale");
  return arguments;
}

}  // namespace

MaybeError rankArray(const ArrayTable& array, const ArrayOptions& options, const std::function<bool()>& keepGoing,
                      std::ostream* progress, ArrayRanking& result) {
  CommandLine commandLine;
  if (MaybeError error = parseCommandLine(optionArguments(options), commandLine)) return error;
  if (MaybeError error = checkOptionCombinations(commandLine)) return error;
  const RunSettings& settings = commandLine.settings;

  InputTable table;
  if (MaybeError error = readInputArray(array, settings, table, commandLine.threadCount)) return error;
  restartRandomSequence();  // the noise of every ranking is the noise of a run of the program
  prepareRows(table.rows, settings.order, settings.transform, commandLine.threadCount);
  orientRows(table.rows, settings.direction);
  result.cases = makeCaseVectors(table.caseCount);
  RankingSettings ranking = rankingSettings(settings, table.caseCount, commandLine.engine, commandLine.threadCount);
  ranking.quiet = progress == nullptr;
  ranking.keepGoing = keepGoing;
  ranking.sweepDone = [&result](int32_t, const SweepCounts& counts) { result.sweeps.push_back(counts); };

  std::ostream nowhere(nullptr);  // a stream without a buffer drops what it is given
  std::ostream& out = progress != nullptr ? *progress : nowhere;
  out << "Ranking data by " << orderLabel(settings.order) << std::endl;
  result.lastLevel = rankCases(result.cases, table.rows, ranking, out);
  out.flush();
  result.unseparated = countLevels(result.cases, result.lastLevel).casesUnseparated;
  if (result.unseparated != 0) {
    result.warnings.push_back(unplacedCasesWarning(result.unseparated, result.lastLevel, settings.direction));
  }
  return std::nullopt;
}

}  // namespace velmor
