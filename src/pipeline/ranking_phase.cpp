#include "pipeline/ranking_phase.h"

#include <optional>
#include <string>

#include "prepare/prepare_rows.h"
#include "prepare/random_unit.h"
#include "rank/final_ranks.h"

namespace velmor {

MaybeError prepareCases(InputTable& table, const RunOptions& options, const RunHooks& hooks, RankedCases& ranked) {
  const RunSettings& settings = options.settings;
  restartRandomSequence();
  if (const std::optional<size_t> overflow =
          prepareRows(table.rows, settings.order, settings.transform, options.threadCount)) {
    return Error{"Value out of range in case " + std::to_string(*overflow) +
                 " once prepared: shifted by the smallest value or summed for the order, it passes 3.4e38"};
  }
  orientRows(table.rows, settings.direction);
  ranked.cases = makeCaseVectors(table.caseCount);
  ranked.ranking = rankingSettings(settings, table.caseCount, options.engine, options.threadCount);
  ranked.ranking.quiet = options.quiet;
  ranked.ranking.console = hooks.outKind;
  ranked.ranking.keepGoing = hooks.keepGoing;
  ranked.ranking.sweepDone = hooks.sweepDone;
  return std::nullopt;
}

void rankPreparedCases(const InputTable& table, std::ostream& out, RankedCases& ranked,
                       std::vector<std::string>& warnings) {
  out << "Ranking data by " << ranked.ranking.order.consoleName() << " ..." << std::endl;
  RankingEngine engineRan = ranked.ranking.engine;
  ranked.lastLevel = rankCases(ranked.cases, table.rows, ranked.ranking, out, &engineRan);
  ranked.ranking.engine = engineRan;
  out.flush();
  ranked.levels = countLevels(ranked.cases, ranked.lastLevel);
  if (ranked.levels.casesUnseparated != 0) {
    warnings.push_back(unplacedCasesWarning(ranked.levels.casesUnseparated, ranked.lastLevel, ranked.ranking.direction));
  }
}

}  // namespace velmor
