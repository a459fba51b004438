#pragma once

#include <cstdint>
#include <vector>

#include "core/run_data.h"
#include "rank/dominance_kernel.h"

namespace velmor {

// The prepared rows as the engines compare them, oriented so that larger is better, with what
// both engines derive from them before ranking.
struct ComparedRows {
  const CaseRows& rows;
  size_t blockCount;                 // blocks of rowAlignment values per row
  std::vector<double> sums;          // rowSums: a dominator's sum is never smaller
  bool sumsUsable;                   // every sum is finite, so sums may rule dominators out
  std::vector<uint32_t> blockOrder;  // rejectingBlocksFirst
  DominanceKernel dominates;         // the strict or the weak test
};

// Can a case of this sum dominate one of that sum? A dominator's sum is never smaller.
inline bool sumAllows(const ComparedRows& compared, double dominatorSum, double dominatedSum) {
  return !compared.sumsUsable || dominatorSum >= dominatedSum;
}

// Computes the sums (on threadCount workers) and the block order once and chooses the kernel.
// Keeps a reference to rows.
ComparedRows compareRows(const CaseRows& rows, bool strict, unsigned threadCount = 1);

}  // namespace velmor
