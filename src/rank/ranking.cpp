#include "rank/ranking.h"

#include "core/thread_pool.h"
#include "prepare/window_size.h"
#include "rank/compared_rows.h"
#include "rank/fast_ranking.h"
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

int32_t rankCases(CaseVectors& cases, const CaseRows& rows, const RankingSettings& settings, std::ostream& out) {
  const ComparedRows compared = compareRows(rows, settings.direction.isStrict());
  if (settings.engine == RankingEngine::sort) return rankBySorting(cases, compared, settings, out);
  return rankFast(cases, compared, settings, out);
}

}  // namespace velmor
