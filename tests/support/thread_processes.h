#pragma once

// Processes of a test played by threads of this one: each runs as one process of a ProcessGroup
// whose collectives meet at a barrier, so that the code that runs over MPI runs under the
// sanitizers too.
#include <algorithm>
#include <barrier>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/process_group.h"

namespace velmor::testing::threads {

// The processes of one test, as threads: each collective leaves its buffer in its thread's slot,
// waits for all, reads the others' and waits again before any buffer changes.
struct ThreadWorld {
  int size = 1;
  std::barrier<> meeting{1};
  std::vector<const void*> slots;
  std::vector<uint64_t> values;
};

inline ThreadWorld world;
inline thread_local int threadRank = 0;

inline void meet() { world.meeting.arrive_and_wait(); }

inline void orBytes(uint8_t* bytes, size_t count) {
  world.slots[static_cast<size_t>(threadRank)] = bytes;
  meet();
  std::vector<uint8_t> combined(count, 0);
  for (const void* slot : world.slots) {
    for (size_t k = 0; k < count; ++k) combined[k] |= static_cast<const uint8_t*>(slot)[k];
  }
  meet();
  std::copy(combined.begin(), combined.end(), bytes);
}

inline void broadcast(void* data, size_t bytes, int root) {
  world.slots[static_cast<size_t>(threadRank)] = data;
  meet();
  if (threadRank != root && bytes > 0) std::memcpy(data, world.slots[static_cast<size_t>(root)], bytes);
  meet();
}

inline uint64_t maximum(uint64_t value) {
  world.values[static_cast<size_t>(threadRank)] = value;
  meet();
  const uint64_t largest = *std::max_element(world.values.begin(), world.values.end());
  meet();
  return largest;
}

inline double smallest(double value) {
  world.values[static_cast<size_t>(threadRank)] = std::bit_cast<uint64_t>(value);
  meet();
  double least = value;
  for (const uint64_t other : world.values) least = std::min(least, std::bit_cast<double>(other));
  meet();
  return least;
}

inline void allGather(const void* mine, size_t bytes, void* all) {
  world.slots[static_cast<size_t>(threadRank)] = mine;
  meet();
  for (size_t r = 0; r < world.slots.size(); ++r) {
    if (bytes > 0) std::memcpy(static_cast<char*>(all) + r * bytes, world.slots[r], bytes);
  }
  meet();
}

// Each process's send buffer and counts are left in the slots; process p reads its run from each.
inline std::vector<const uint64_t*> countSlots;

inline void exchange(const void* send, const uint64_t* sendCounts, void* receive, const uint64_t* receiveCounts,
              size_t recordBytes) {
  const auto rank = static_cast<size_t>(threadRank);
  world.slots[rank] = send;
  countSlots[rank] = sendCounts;
  meet();
  auto* into = static_cast<char*>(receive);
  for (size_t r = 0; r < world.slots.size(); ++r) {
    size_t runStart = 0;
    for (size_t p = 0; p < rank; ++p) runStart += countSlots[r][p];
    if (receiveCounts[r] * recordBytes == 0) continue;  // the buffers of no bytes may be null
    std::memcpy(into, static_cast<const char*>(world.slots[r]) + runStart * recordBytes, receiveCounts[r] * recordBytes);
    into += receiveCounts[r] * recordBytes;
  }
  meet();
}

inline void gatherInt32(const int32_t* values, size_t count, int32_t* gathered, const size_t* counts) {
  world.slots[static_cast<size_t>(threadRank)] = values;
  meet();
  if (threadRank == 0) {
    for (size_t r = 0; r < world.slots.size(); ++r) {
      gathered = std::copy_n(static_cast<const int32_t*>(world.slots[r]), counts[r], gathered);
    }
  }
  meet();
  (void)count;
}

inline void gatherDoubles(const double* values, size_t count, double* gathered) {
  world.slots[static_cast<size_t>(threadRank)] = values;
  meet();
  if (threadRank == 0) {
    for (size_t r = 0; r < world.slots.size(); ++r) {
      gathered = std::copy_n(static_cast<const double*>(world.slots[r]), count, gathered);
    }
  }
  meet();
}

}  // namespace velmor::testing::threads

namespace velmor::testing {

// Runs body(group) on processCount threads at once, each as the process of its rank, and waits
// for all.
inline void runOnThreadProcesses(int processCount, const std::function<void(const ProcessGroup&)>& body) {
  using namespace threads;
  world.size = processCount;
  world.slots.assign(static_cast<size_t>(processCount), nullptr);
  world.values.assign(static_cast<size_t>(processCount), 0);
  countSlots.assign(static_cast<size_t>(processCount), nullptr);
  std::destroy_at(&world.meeting);
  std::construct_at(&world.meeting, processCount);
  std::vector<std::thread> processes;
  for (int rank = 0; rank < processCount; ++rank) {
    processes.emplace_back([&body, rank, processCount] {
      threadRank = rank;
      const ProcessGroup group{.rank = rank,
                               .size = processCount,
                               .orBytes = orBytes,
                               .broadcast = broadcast,
                               .maximum = maximum,
                               .smallest = smallest,
                               .allGather = allGather,
                               .exchange = exchange,
                               .gatherInt32 = gatherInt32,
                               .gatherDoubles = gatherDoubles};
      body(group);
    });
  }
  for (std::thread& process : processes) process.join();
}

}  // namespace velmor::testing
