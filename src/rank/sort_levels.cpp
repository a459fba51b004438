/*
 * Grows the member lists of the levels inside shared blocks. Adding a case opens the next level if
 * needed, swaps a full place for a larger one, then writes the member and raises the level's
 * bound. A place comes from the free list of its size class first, else from the newest block.
 * Records and bounds grow in step, so one index serves both.
 */
#include "rank/sort_levels.h"

#include <algorithm>
#include <bit>
#include <type_traits>

namespace velmor {
namespace {

// A new level has room for this many members (2^k): most levels end with four to eight.
constexpr size_t firstSizeClass = 2;

// The blocks grow from 2^10 members to 2^20, so that a small table takes little memory
// and a large one few blocks.
constexpr size_t firstBlockClass = 10;
constexpr size_t lastBlockClass = 20;

}  // namespace

template <typename Member>
typename SortLevels<Member>::Bound SortLevels<Member>::noBound() {
  Bound bound;
  clearBound(bound.sample);
  return bound;
}

template <typename Member>
void SortLevels<Member>::resize(size_t count) {
  if (count <= levels_.size()) return;
  levels_.resize(count, Level{});
  bounds_.resize(count, noBound());
}

template <typename Member>
void SortLevels<Member>::add(size_t level, int32_t caseNo, const float* sample) {
  if (level == levels_.size()) {
    levels_.push_back(Level{});
    bounds_.push_back(noBound());
  }
  Level& record = levels_[level];
  if (record.size == record.capacity) {
    // Capacities are powers of two, so the trailing zeros give the class: a full place for 4 is
    // class 2, the next class 3, for 8. Capacity 0 would count 32 zeros, hence its own case.
    const size_t sizeClass =
        record.capacity == 0 ? firstSizeClass : static_cast<size_t>(std::countr_zero(record.capacity)) + 1;
    Member* place = takePlace(sizeClass);
    if (record.size > 0) {
      std::copy_n(record.members, record.size, place);
      freePlaces_[sizeClass - 1].push_back(record.members);
    }
    record.members = place;
    record.capacity = uint32_t{1} << sizeClass;
  }
  Member& member = record.members[record.size++];
  if constexpr (std::is_same_v<Member, SampledMember>) std::copy_n(sample, sampleCount, member.sample);
  member.caseNo = caseNo;
  raiseBound(bounds_[level].sample, sample);
}

template <typename Member>
Member* SortLevels<Member>::takePlace(size_t sizeClass) {
  std::vector<Member*>& freed = freePlaces_[sizeClass];
  if (!freed.empty()) {
    Member* place = freed.back();
    freed.pop_back();
    return place;
  }
  const size_t placeSize = size_t{1} << sizeClass;
  // A remainder too small is given up: with 4 members left, a place for 8 opens a new block.
  if (blockLeft_ < placeSize) {
    const size_t blockClass = std::min(firstBlockClass + blocks_.size(), lastBlockClass);
    // When blocks_ grows, its vectors move but their members don't, so pointers to places stay
    // valid.
    auto& block = blocks_.emplace_back(std::max(size_t{1} << blockClass, placeSize));
    blockNext_ = block.data();
    blockLeft_ = block.size();
  }
  Member* place = blockNext_;
  blockNext_ += placeSize;
  blockLeft_ -= placeSize;
  return place;
}

template class SortLevels<LevelMember>;
template class SortLevels<SampledMember>;

}  // namespace velmor
