/*
 * Sets up the cases, chooses between sharing whole sweeps among workers and running them in turn,
 * then turns the levels into final ranks. Both paths leave the last level in the report, which the
 * final ranks and the return value use.
 */
#include "rank/fast_ranking.h"

#include "core/thread_pool.h"
#include "rank/final_ranks.h"
#include "rank/first_level.h"
#include "rank/shared_sweeps.h"
#include "rank/sweep_loop.h"

namespace velmor {

int32_t rankFast(CaseVectors& cases, const ComparedRows& compared, const RankingSettings& settings,
                 std::ostream& out) {
  const size_t count = compared.rows.caseCount;
  ThreadPool workers(settings.threadCount);
  // The vectors are written by index, so they must already hold count entries.
  for (size_t u = 0; u < count; ++u) {
    cases.caseNo[u] = static_cast<int32_t>(u);
    cases.caseRank[u] = 0;
    cases.caseFlag[u] = 1;
  }
  SweepReport report{.settings = settings, .out = out, .caseCount = count};
  const bool transitive = isTransitive(compared);
  if (count > 1 && settings.direction.isStrict() && transitive && workers.workerCount() > 1) {
    rankSharingSweeps(cases, compared, settings, workers, report);
  } else {
    rankInTurn(cases, compared, settings, transitive, workers, report);
  }
  assignFinalRanks(cases, report.level, settings.noRescale);
  report.close();
  return report.level;
}

}  // namespace velmor
