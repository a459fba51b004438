/*
 * Finds the entries of a work set that no other entry dominates and gives them one level per call.
 * Both front assignments bind their direction or TsdTest into a pairwise test and share one
 * template, which tests each unranked entry against the others until one dominates it. Levels are
 * written during that visit, so entries ranked earlier in the same call must still count as
 * candidates.
 */
#include "reference/dominance.h"

namespace velmor {
namespace {

// Front assignment over any set, given its pairwise test.
template <typename Set, typename Dominates>
void assignFrontWith(const int32_t& level, Set& set, Dominates dominatesEntry) {
  const size_t count = set.rank.size();
  if (count == 0) return;
  if (count == 1) {
    set.rank[0] = level;
    set.flag[0] = 0;
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    if (set.rank[i] != 0) continue;
    bool dominated = false;
    for (size_t j = 0; j < count && !dominated; ++j) {
      // Skipping i matters because the weak tests hold between equal entries, so an entry would
      // knock itself out. Entries already found dominated keep rank 0 and still count, which makes
      // the result independent of the visiting order.
      const bool candidate = j != i && (set.rank[j] == level || set.flag[j] == 1 || set.rank[j] == 0);
      dominated = candidate && dominatesEntry(set, j, i);
    }
    if (!dominated) set.rank[i] = level;
    set.flag[i] = 0;
  }
}

}  // namespace

bool dominates(const WorkSet& set, size_t j, size_t i, Direction direction) {
  const size_t variableCount = set.values.size();
  if (variableCount == 0) return false;
  const bool largerBetter = direction.largerIsBetter();
  bool strictlyBetter = false;
  for (size_t m = 0; m < variableCount; ++m) {
    const float x = set.values[m][j];
    const float y = set.values[m][i];
    // A NaN on either side makes this comparison false and so does not rule out dominance, unlike
    // the negated >= in dominatesTsd.
    if (largerBetter ? x < y : x > y) return false;
    strictlyBetter = strictlyBetter || (largerBetter ? x > y : x < y);
  }
  // Two entries (3, 5) dominate each other under a weak direction and not under a strict one.
  return !direction.isStrict() || strictlyBetter;
}

bool dominatesTsd(const WeightedWorkSet& set, size_t j, size_t i, TsdTest test) {
  const size_t variableCount = set.values.size();
  if (variableCount == 0) return false;
  bool strictlyBetter = false;
  for (size_t m = 0; m < variableCount; ++m) {
    const float value = set.values[m][j];
    const float other = set.values[m][i];
    if (!(value >= other)) return false;
    const float weighted = set.weighted[m][j];
    const float otherWeighted = set.weighted[m][i];
    if (!(weighted >= otherWeighted)) return false;
    strictlyBetter = strictlyBetter || value > other || weighted > otherWeighted;
  }
  return test == TsdTest::weak || strictlyBetter;
}

void assignFront(const int32_t& level, WorkSet& set, Direction direction) {
  assignFrontWith(level, set, [direction](const WorkSet& s, size_t j, size_t i) { return dominates(s, j, i, direction); });
}

void assignFrontTsd(const int32_t& level, WeightedWorkSet& set, TsdTest test) {
  assignFrontWith(level, set, [test](const WeightedWorkSet& s, size_t j, size_t i) { return dominatesTsd(s, j, i, test); });
}

}  // namespace velmor
