#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace velmor {

// The number of workers for a requested count: the count itself, or when it is 0 one per
// processor the process may run on.
unsigned workerCount(unsigned requested);

// A fixed team of workers that runs one job at a time. A job is a number of parts; they are
// handed out in ascending order to whichever worker is free, the calling thread being one of the
// workers, so a worker that lost its processor to another program takes fewer parts instead of
// holding the others up. A worker without a job spins for some tens of microseconds, then sleeps
// until the next one: a pool costs no processor time between the phases of a run. With one
// worker every part runs on the calling thread, in order. Which worker runs a part changes no
// result, as long as each part writes only data of its own.
class ThreadPool {
 public:
  // Starts workerCount(requestedWorkers) - 1 threads.
  explicit ThreadPool(unsigned requestedWorkers);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  // Waits for the threads to end; never called while a job runs.
  ~ThreadPool();

  // The calling thread included.
  unsigned workerCount() const { return static_cast<unsigned>(threads_.size()) + 1; }

  // Calls task(part) once for every part in [0, partCount) and returns when all calls have
  // returned. When a call throws, the parts not yet started are skipped and the first exception
  // is rethrown here. Not to be called from inside a task.
  template <typename Task>
  void run(size_t partCount, Task& task) {
    runParts(partCount, [](void* context, size_t part) { (*static_cast<Task*>(context))(part); }, &task);
  }

 private:
  using PartCall = void (*)(void* context, size_t part);

  void runParts(size_t partCount, PartCall call, void* context);
  void serve();
  void takeParts();

  std::vector<std::thread> threads_;
  // Bumped for every job and at the end; the sleeping workers wait for it to change.
  std::atomic<uint32_t> jobNumber_{0};
  std::atomic<bool> stopping_{false};
  // Whether the current job still hands out parts. A worker that wakes late finds it closed and
  // leaves the job alone.
  std::atomic<bool> open_{false};
  // Workers (the caller not counted) inside a job; the caller waits for none to be left.
  std::atomic<uint32_t> busy_{0};
  std::atomic<size_t> nextPart_{0};
  // The job, written by the caller while open_ is false and no worker is busy.
  size_t partCount_ = 0;
  PartCall call_ = nullptr;
  void* context_ = nullptr;
  std::mutex failureMutex_;
  std::exception_ptr failure_;
};

// Parts per worker for a job cut into parts: a few, so that one that loses its processor to
// another program holds the others up less.
constexpr size_t partsPerWorker = 4;

// How many parts a job of count items is cut into: partsPerWorker for each of the pool's
// workers, no more than the items, and at least one.
inline size_t partCountFor(const ThreadPool& pool, size_t count) {
  return std::max<size_t>(std::min<size_t>(count, partsPerWorker * pool.workerCount()), 1);
}

// The first item of part `part` when `count` items are cut into `partCount` contiguous parts that
// differ in size by at most one.
inline size_t partStart(size_t count, size_t partCount, size_t part) {
  // count * part / partCount without the product overflowing.
  return count / partCount * part + count % partCount * part / partCount;
}

// Cuts [0, count) into partCount contiguous parts and calls body(part, begin, end) for each,
// spread over the pool's workers.
template <typename Body>
void forEachPart(ThreadPool& pool, size_t count, size_t partCount, Body&& body) {
  auto task = [&body, count, partCount](size_t part) {
    body(part, partStart(count, partCount, part), partStart(count, partCount, part + 1));
  };
  pool.run(partCount, task);
}

}  // namespace velmor
