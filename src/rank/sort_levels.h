#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/bulk_allocator.h"
#include "rank/sorted_cases.h"

namespace velmor {

// The members of the levels of the sort, each level's side by side in the order they joined.
// At ten million cases a level holds about six members, and there are levels by the million:
// each level's members in a vector of its own cost four allocations, moves, page faults in a
// fresh heap and a 24-byte record. Here the members lie in large blocks (huge pages where the
// system has them), a level's record is 16 bytes, and a full level moves to a place twice as
// large, the place it leaves going to the next level that needs one of that size. Places never
// move otherwise, so the members read in one job stay where they are. Each level also keeps the
// largest sampled value of its members at each sampled position: a case above that bound at any
// position has no dominator in the level. That rules out, with one test instead of a test of every
// member, 99% of the levels a search tries in vain (fine tables of 3,000,000 cases). Member is
// LevelMember, or SampledMember to keep each member's sample with it.
template <typename Member>
class SortLevels {
 public:
  size_t size() const { return levels_.size(); }

  // Adds empty levels up to count.
  void resize(size_t count);
  // Room for the records of this many levels, so that they never move as they grow (each
  // doubling copied them to fresh pages).
  void reserve(size_t count) {
    levels_.reserve(count);
    bounds_.reserve(count);
  }

  std::span<const Member> members(size_t level) const {
    const Level& record = levels_[level];
    return {record.members, record.size};
  }

  // The largest sample of the level's members at each position (a member's NaN counts as
  // infinite; no member: minus infinity).
  const float* samplesBound(size_t level) const { return bounds_[level].sample; }

  // Appends a member of this sample to the level, which may be the next one (then opened).
  void add(size_t level, int32_t caseNo, const float* sample);

  // Start reading the level's record, or the place of its next member, into the cache.
  void prefetchRecord(size_t level) const {
    __builtin_prefetch(&levels_[level]);
    __builtin_prefetch(&bounds_[level]);
  }
  void prefetchEnd(size_t level) const {
    const Level& record = levels_[level];
    __builtin_prefetch(record.members + record.size);
  }

 private:
  struct Level {
    Member* members = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0;
  };
  // Apart from the records: a search reads the bounds of the levels it tries, and the members of
  // few.
  struct alignas(32) Bound {
    float sample[sampleCount];
  };
  static Bound noBound();

  // A place for 2^sizeClass members: one given up before, or a new one.
  Member* takePlace(size_t sizeClass);

  std::vector<Level, BulkAllocator<Level>> levels_;
  std::vector<Bound, BulkAllocator<Bound>> bounds_;
  std::vector<std::vector<Member, BulkAllocator<Member>>> blocks_;
  Member* blockNext_ = nullptr;
  size_t blockLeft_ = 0;  // members
  std::array<std::vector<Member*>, 32> freePlaces_;  // by size class
};

}  // namespace velmor
