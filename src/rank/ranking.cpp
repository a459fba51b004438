#include "rank/ranking.h"

#include "core/thread_pool.h"
#include "prepare/window_size.h"
#include "rank/compared_rows.h"
#include "rank/fast_ranking.h"
#include "rank/first_level.h"
#include "rank/sort_ranking.h"

namespace velmor {

RankingSettings rankingSettings(const RunSettings& settings, int32_t caseCount, RankingEngine engine,
                                unsigned threadCount) {
  return RankingSettings{.engine = engine,
                         .order = settings.order,
                         .direction = settings.direction,
                         .windowSize = deriveWindowSize(settings.windowSize, caseCount),
                         .noRescale = settings.noRescale,
                         .threadCount = threadCount};
}

int rankingThreadCount(const RankingSettings& settings) {
  return static_cast<int>(workerCount(settings.threadCount));
}

RankingEngine chosenEngine(const RankingSettings& settings, const ComparedRows& compared) {
  if (settings.engine != RankingEngine::automatic) return settings.engine;
  // Strict dominance on rows without NaN is transitive: the windows then place each case on its
  // level of the non-dominated sort, and only their counts tell them apart.
  // The scan for NaN comes last: a run that shows its counts needs none.
  const bool sortable = settings.quiet && settings.direction.isStrict() && isTransitive(compared);
  return sortable ? RankingEngine::sort : RankingEngine::windows;
}

int32_t rankCases(CaseVectors& cases, const CaseRows& rows, const RankingSettings& settings, std::ostream& out,
                  RankingEngine* engineRan) {
  const ComparedRows compared = compareRows(rows, settings.direction.isStrict(), settings.threadCount);
  const RankingEngine engine = chosenEngine(settings, compared);
  if (engineRan != nullptr) *engineRan = engine;
  if (engine == RankingEngine::sort) return rankBySorting(cases, compared, settings, out);
  return rankFast(cases, compared, settings, out);
}

}  // namespace velmor
