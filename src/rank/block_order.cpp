/*
 * Picks the order in which the kernels visit the blocks of a row. It samples pairs of nearby
 * cases, notes in one table which blocks reject each pair, then greedily takes the block that
 * settles the most pairs still open. The result lists each block exactly once, so a kernel that
 * follows it still sees the whole row.
 */
#include "rank/block_order.h"

#include <algorithm>
#include <numeric>

namespace velmor {
namespace {

constexpr size_t maxPairCount = 4096;
constexpr size_t maxPartnerDistance = 8;
constexpr size_t maxSampleBytes = size_t{16} << 20;

// Does some value of block `block` of row a fall below row b's? Without an early exit, so that
// the block is compared at once.
bool blockRejects(const float* a, const float* b, size_t block) {
  bool below = false;
  for (size_t k = block * rowAlignment; k < (block + 1) * rowAlignment; ++k) below |= a[k] < b[k];
  return below;
}

}  // namespace

std::vector<uint32_t> naturalBlockOrder(size_t blockCount) {
  std::vector<uint32_t> order(blockCount);
  std::iota(order.begin(), order.end(), 0u);
  return order;
}

std::vector<uint32_t> rejectingBlocksFirst(const CaseRows& rows, const std::vector<double>& sums) {
  const size_t blockCount = rows.stride / rowAlignment;
  if (rows.caseCount < 2 || blockCount < 2) return naturalBlockOrder(blockCount);
  // At most caseCount - 1 pairs keeps the starting cases below distinct. The last bound holds the
  // reject table to 16 MiB; if it gives zero pairs, the natural order results.
  const size_t pairCount = std::min({maxPairCount, rows.caseCount - 1, maxSampleBytes / blockCount});

  // rejects[pair * blockCount + block]: that block rejects the pair's would-be dominator.
  std::vector<uint8_t> rejects(pairCount * blockCount);
  std::vector<size_t> rejectCount(blockCount, 0);
  std::vector<size_t> open;  // pairs that no chosen block rejects yet
  for (size_t pair = 0; pair < pairCount; ++pair) {
    // Spreads the pairs evenly over the cases: with 10001 cases and 4096 pairs, pair 5 starts at
    // case 5 * 10000 / 4096 = 12 and meets case 12 + 1 + 5 = 18.
    const size_t c = pair * (rows.caseCount - 1) / pairCount;
    const size_t partner = std::min(c + 1 + pair % maxPartnerDistance, rows.caseCount - 1);
    const bool cFirst = sums[c] >= sums[partner];
    const float* a = rows.row(cFirst ? c : partner);
    const float* b = rows.row(cFirst ? partner : c);
    bool rejected = false;
    for (size_t block = 0; block < blockCount; ++block) {
      if (!blockRejects(a, b, block)) continue;
      rejects[pair * blockCount + block] = 1;
      ++rejectCount[block];
      rejected = true;
    }
    if (rejected) open.push_back(pair);
  }

  std::vector<uint32_t> order;
  std::vector<uint8_t> chosen(blockCount, 0);
  // Ends because an open pair has at least one rejecting block, so the largest count is above zero
  // and each round closes a pair. Ties go to the lowest block number.
  while (!open.empty()) {
    const auto best = static_cast<size_t>(std::max_element(rejectCount.begin(), rejectCount.end()) - rejectCount.begin());
    order.push_back(static_cast<uint32_t>(best));
    chosen[best] = 1;
    std::erase_if(open, [&](size_t pair) {
      const uint8_t* pairRejects = &rejects[pair * blockCount];
      if (pairRejects[best] == 0) return false;
      // The counts cover open pairs only, so a closed pair is taken out of every block that
      // rejected it; this also brings the chosen block's count to zero.
      for (size_t block = 0; block < blockCount; ++block) rejectCount[block] -= pairRejects[block];
      return true;
    });
  }
  for (size_t block = 0; block < blockCount; ++block) {
    if (chosen[block] == 0) order.push_back(static_cast<uint32_t>(block));
  }
  return order;
}

}  // namespace velmor
