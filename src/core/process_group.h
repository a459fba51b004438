#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "core/error.h"

namespace velmor {

// The processes that run one ranking together (MPI's world, in the program built with MPI), as
// the engine sees them: what each process may ask of all the others. Every function is
// collective: every process calls it, in the same order, from the thread that started the run.
struct ProcessGroup {
  int rank = 0;  // this process, from 0; process 0 prints and writes the results
  int size = 1;
  // The launcher (mpirun) hands the console on, through a terminal of its own whatever the
  // console it writes to: its kind cannot be told.
  bool consoleForwarded = false;

  // Every process's bytes ORed together, into bytes on every process.
  void (*orBytes)(uint8_t* bytes, size_t count) = nullptr;
  // root's bytes into data on every process.
  void (*broadcast)(void* data, size_t bytes, int root) = nullptr;
  // The largest of every process's value, on every process.
  uint64_t (*maximum)(uint64_t value) = nullptr;
  // The smallest of every process's value, on every process.
  double (*smallest)(double value) = nullptr;
  // Every process's bytes (as many on each), one after the other in the order of the processes,
  // into all on every process.
  void (*allGather)(const void* mine, size_t bytes, void* all) = nullptr;
  // Records of recordBytes each: sendCounts[p] of them from send (one run per process, in the
  // order of the processes) to process p, and receiveCounts[p] from process p into receive, in
  // the same order. Fewer than 2^31 records per process.
  void (*exchange)(const void* send, const uint64_t* sendCounts, void* receive, const uint64_t* receiveCounts,
                   size_t recordBytes) = nullptr;
  // Every process's count values, one after the other in the order of the processes, into
  // gathered on process 0 (which sized it to their sum; null elsewhere). counts on process 0 only.
  void (*gatherInt32)(const int32_t* values, size_t count, int32_t* gathered, const size_t* counts) = nullptr;
  // Every process's doubles, count of them on each, into gathered on process 0 (null elsewhere).
  void (*gatherDoubles)(const double* values, size_t count, double* gathered) = nullptr;
};

// Whether a run has other processes to share its work with.
inline bool sharesWork(const ProcessGroup* group) { return group != nullptr && group->size > 1; }

// The smallest and the largest of every process's value, on every process.
std::pair<uint64_t, uint64_t> valueRange(const ProcessGroup& group, uint64_t value);

// Every process reads the input for itself: a node that sees another file (or another version of
// it) would rank other rows. None when every process counts as many of what (bytes, cases) in its
// input; else the error "The processes read different inputs (from 4 to 5 cases): ...".
MaybeError checkSameInput(const ProcessGroup& group, uint64_t count, const std::string& what);

// The error of the first process (by rank) that failed, the same on every process; none when none
// did. Every process passes its own.
MaybeError firstError(const ProcessGroup& group, const MaybeError& error);

// The same for a run that may not share its work (group null or of one process): its own error.
inline MaybeError firstError(const ProcessGroup* group, MaybeError error) {
  return sharesWork(group) ? firstError(*group, error) : error;
}

}  // namespace velmor
