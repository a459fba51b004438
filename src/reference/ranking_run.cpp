/*
 * Ranks cases by peeling off one dominance level per sweep. rankByReference picks an engine, the
 * engine shapes its sets and hands runSweeps the two steps that differ, gathering a case and
 * assigning a front. Each sweep rebuilds the pool from the cases that have no level yet, narrows
 * it through the window levels and writes the level of the final survivors back to the case
 * vectors, which decide what the next sweep gathers. The window size carries over from sweep to
 * sweep, and the final ranks are derived only once the sweeps have ended.
 */
#include "reference/ranking_run.h"

#include "rank/final_ranks.h"
#include "rank/progress.h"
#include "reference/work_set.h"

namespace velmor {
namespace {

// The sets one sweep moves its cases through.
template <typename Set>
struct SweepSets {
  Set pool, window1, window2, window3, survivors1, survivors2, survivors3;
};

// Cuts source into consecutive windows of windowSize entries (the last one takes the rest),
// runs the front assignment on each and appends, in order, the entries that survive it.
template <typename Set, typename AssignFront>
void filterWindows(const Set& source, Set& window, Set& target, uint32_t windowSize, const int32_t& level,
                   AssignFront assign) {
  const size_t count = setSize(source);
  uint32_t fill = 0;
  for (size_t g = 0; g < count; ++g) {
    if (source.flag[g] == 1 && source.rank[g] == 0) {
      appendEntry(window, source, g, source.rank[g], source.flag[g]);
      ++fill;
    }
    // With 7 entries and a window of 3, windows close after entries 3, 6 and 7. The second
    // condition closes the shorter last window, and with windowSize 0 it is the only one that
    // fires, because fill is at least 1 after each entry taken.
    if (fill == windowSize || g + 1 == count) {
      fill = 0;
      assign(level, window);
      for (size_t e = 0; e < setSize(window); ++e) {
        // Rank 0 and flag 1 make the survivor look unexamined again; with the level left on it,
        // the next window level would pass over it.
        if (window.rank[e] > 0) appendEntry(target, window, e, 0, 1);
      }
      clearSet(window);
    }
  }
}

// The sweep loop shared by both engines. gatherCase appends case u to the pool; assign is the
// front assignment.
template <typename Set, typename GatherCase, typename AssignFront>
int32_t runSweeps(CaseVectors& cases, SweepSets<Set>& sets, int32_t caseCount, uint32_t windowSize,
                  bool noRescale, const ProgressTexts& texts, GatherCase gatherCase, AssignFront assign,
                  std::ostream& out) {
  const auto count = static_cast<size_t>(caseCount);
  for (size_t u = 0; u < count; ++u) {
    cases.caseRank[u] = 0;
    cases.caseFlag[u] = 1;
    cases.caseNo[u] = static_cast<int32_t>(u);
  }
  int32_t level = 0;
  int32_t assignedInSweep = 0;
  uint32_t remaining = static_cast<uint32_t>(caseCount);
  // A size of 0 is left alone here and by the shrinking below, as no count is smaller, so it means
  // one undivided window in every sweep.
  if (count < windowSize) windowSize = static_cast<uint32_t>(count);
  SweepCounts counts;

  while (remaining != 0) {
    clearSet(sets.pool);
    for (size_t u = 0; u < count; ++u) {
      if (cases.caseFlag[u] == 1 && cases.caseRank[u] == 0) gatherCase(sets.pool, static_cast<int32_t>(u));
    }
    if (setSize(sets.pool) == 0) break;
    ++level;

    filterWindows(sets.pool, sets.window1, sets.survivors1, windowSize, level, assign);
    counts.survived1 = static_cast<uint32_t>(setSize(sets.survivors1));
    // The window only ever shrinks, to what survived the first level.
    if (counts.survived1 < windowSize) windowSize = counts.survived1;
    filterWindows(sets.survivors1, sets.window2, sets.survivors2, windowSize, level, assign);
    clearSet(sets.survivors1);
    counts.survived2 = static_cast<uint32_t>(setSize(sets.survivors2));
    filterWindows(sets.survivors2, sets.window3, sets.survivors3, windowSize, level, assign);
    clearSet(sets.survivors2);

    counts.survived3 = static_cast<uint32_t>(setSize(sets.survivors3));
    // Survivors of different windows may not have met yet, so they are compared once more as a
    // single set.
    assign(level, sets.survivors3);
    for (size_t e = 0; e < setSize(sets.survivors3); ++e) {
      // Entries dominated here are not written back: their cases keep rank 0 and flag 1 and return
      // to the pool in the next sweep.
      if (sets.survivors3.rank[e] <= 0) continue;
      const auto caseIndex = static_cast<size_t>(sets.survivors3.caseNo[e]);
      cases.caseRank[caseIndex] = sets.survivors3.rank[e];
      cases.caseFlag[caseIndex] = sets.survivors3.flag[e];
      ++assignedInSweep;
    }
    clearSet(sets.survivors3);

    // Nothing has been subtracted yet in the first sweep, and a sweep that places nothing ends the
    // loop, so the header is printed once.
    if (count == remaining) printProgressHeader(out);
    remaining -= static_cast<uint32_t>(assignedInSweep);
    // Equal cases dominate each other under a weak test, so a sweep can place nothing. Another one
    // would not get further, and without this exit the loop would not end.
    if (assignedInSweep == 0) break;
    counts.placed = assignedInSweep;
    // With 50 of 200 cases remaining this gives 100 - 50 * 100 / 200 = 75.
    const double percentDone = 100.0 - static_cast<double>(remaining) * 100.0 / static_cast<double>(count);
    printProgressLine(out, texts, ConsoleKind::fileOrPipe, level, percentDone, counts);
    assignedInSweep = 0;
  }

  assignFinalRanks(cases, level, noRescale);
  // Every way out of the loop leaves assignedInSweep at 0, so the final line reports no placed
  // cases beside the survivor counts of the last sweep.
  counts.placed = assignedInSweep;
  printFinalProgressLine(out, texts, ConsoleKind::fileOrPipe, level, counts);
  return level;
}

}  // namespace

int32_t rankByDominance(CaseVectors& cases, const ValueMatrix& valueMatrix, int32_t variableCount,
                        int32_t caseCount, uint32_t windowSize, bool noRescale, Direction direction,
                        std::ostream& out) {
  SweepSets<WorkSet> sets;
  // The pool takes its variables from variableCount and the other sets from the matrix. The two
  // must agree, because appending reads as many source variables as the target has.
  shapeSet(sets.pool, static_cast<size_t>(variableCount), static_cast<size_t>(caseCount));
  for (WorkSet* set : {&sets.window1, &sets.window2, &sets.window3, &sets.survivors1, &sets.survivors2,
                       &sets.survivors3}) {
    shapeSet(*set, valueMatrix.size(), 0);
  }
  return runSweeps(
      cases, sets, caseCount, windowSize, noRescale, dominanceProgressTexts,
      [&valueMatrix](WorkSet& pool, int32_t u) { appendCase(pool, u, valueMatrix); },
      [direction](const int32_t& level, WorkSet& set) { assignFront(level, set, direction); }, out);
}

int32_t rankByTsd(CaseVectors& cases, const ValueMatrix& valueMatrix, const ValueMatrix& weightedMatrix,
                  int32_t variableCount, int32_t caseCount, uint32_t windowSize, bool noRescale, TsdTest test,
                  std::ostream& out) {
  SweepSets<WeightedWorkSet> sets;
  shapeSet(sets.pool, static_cast<size_t>(variableCount), static_cast<size_t>(caseCount));
  for (WeightedWorkSet* set : {&sets.window1, &sets.window2, &sets.window3, &sets.survivors1, &sets.survivors2,
                               &sets.survivors3}) {
    shapeSet(*set, valueMatrix.size(), 0);
  }
  return runSweeps(
      cases, sets, caseCount, windowSize, noRescale, tsdProgressTexts,
      [&valueMatrix, &weightedMatrix](WeightedWorkSet& pool, int32_t u) {
        appendCase(pool, u, valueMatrix, weightedMatrix);
      },
      [test](const int32_t& level, WeightedWorkSet& set) { assignFrontTsd(level, set, test); }, out);
}

int32_t rankByReference(CaseVectors& cases, const ValueMatrix& valueMatrix, const ValueMatrix& weightedMatrix,
                        const RankingSettings& settings, std::ostream& out) {
  const auto variableCount = static_cast<int32_t>(valueMatrix.size());
  const auto caseCount = static_cast<int32_t>(cases.caseNo.size());
  if (settings.order.isWeighted()) {
    const TsdTest test = settings.direction.isStrict() ? TsdTest::strict : TsdTest::weak;
    return rankByTsd(cases, valueMatrix, weightedMatrix, variableCount, caseCount, settings.windowSize,
                     settings.noRescale, test, out);
  }
  return rankByDominance(cases, valueMatrix, variableCount, caseCount, settings.windowSize, settings.noRescale,
                         settings.direction, out);
}

}  // namespace velmor
