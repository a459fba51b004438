/*
 * Gathers what the engines need before comparing rows. The sums come first, since both the
 * usability check and the block order read them. The result refers to the rows, which must outlive
 * it.
 */
#include "rank/compared_rows.h"

#include <algorithm>
#include <cmath>

#include "rank/block_order.h"
#include "rank/row_sums.h"

namespace velmor {

ComparedRows compareRows(const CaseRows& rows, bool strict, unsigned threadCount) {
  ComparedRows compared{.rows = rows,
                        .blockCount = rows.stride / rowAlignment,
                        .sums = rowSums(rows, threadCount),
                        .sumsUsable = false,
                        .blockOrder = {},
                        .dominates = strict ? strictDominanceKernel() : weakDominanceKernel()};
  // A single infinite or NaN sum turns the sum test off for all cases.
  compared.sumsUsable =
      std::all_of(compared.sums.begin(), compared.sums.end(), [](double sum) { return std::isfinite(sum); });
  compared.blockOrder = rejectingBlocksFirst(rows, compared.sums);
  return compared;
}

}  // namespace velmor
