#include "core/thread_pool.h"

#include <chrono>
#include <system_error>
#include <utility>

#include <sched.h>

namespace velmor {
namespace {

// How long a worker without a job, or a caller waiting for the workers, keeps checking before it
// sleeps: long enough to bridge the short sequential steps between the jobs of a run, short
// enough that waiting costs little on a machine whose processors other programs need.
constexpr std::chrono::microseconds spinTime{50};

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Checks done() until it holds or spinTime has passed; gives its last answer.
template <typename Done>
bool spinUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + spinTime;
  for (unsigned round = 1;; ++round) {
    if (done()) return true;
    relax();
    if (round % 64 == 0 && std::chrono::steady_clock::now() >= deadline) return done();
  }
}

// Waits until the value differs from `unwanted`: spins first, then sleeps.
template <typename Value>
void waitWhileEqual(const std::atomic<Value>& value, Value unwanted) {
  if (spinUntil([&] { return value.load(std::memory_order_acquire) != unwanted; })) return;
  while (value.load(std::memory_order_acquire) == unwanted) value.wait(unwanted, std::memory_order_acquire);
}

}  // namespace

unsigned workerCount(unsigned requested) {
  if (requested != 0) return requested;
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&allowed));
  }
  const unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : processors;
}

ThreadPool::ThreadPool(unsigned requestedWorkers) {
  const unsigned workers = velmor::workerCount(requestedWorkers);
  threads_.reserve(workers - 1);
  try {
    for (unsigned worker = 1; worker < workers; ++worker) threads_.emplace_back([this] { serve(); });
  } catch (const std::system_error&) {
    // Fewer workers than asked for change no result, only the time.
  }
}

ThreadPool::~ThreadPool() {
  stopping_.store(true, std::memory_order_relaxed);
  jobNumber_.fetch_add(1, std::memory_order_release);
  jobNumber_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void ThreadPool::takeParts() {
  for (;;) {
    const size_t part = nextPart_.fetch_add(1, std::memory_order_relaxed);
    if (part >= partCount_) return;
    try {
      call_(context_, part);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureMutex_);
      if (!failure_) failure_ = std::current_exception();
      nextPart_.store(partCount_, std::memory_order_relaxed);
      return;
    }
  }
}

void ThreadPool::serve() {
  uint32_t seen = 0;
  for (;;) {
    waitWhileEqual(jobNumber_, seen);
    seen = jobNumber_.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_relaxed)) return;
    // Sequentially consistent, like the caller's closing of the job: either this worker sees
    // the job closed, or the caller sees it busy and waits for it.
    busy_.fetch_add(1, std::memory_order_seq_cst);
    if (open_.load(std::memory_order_seq_cst)) takeParts();
    if (busy_.fetch_sub(1, std::memory_order_seq_cst) == 1) busy_.notify_one();
  }
}

void ThreadPool::runParts(size_t partCount, PartCall call, void* context) {
  if (threads_.empty() || partCount <= 1) {
    for (size_t part = 0; part < partCount; ++part) call(context, part);
    return;
  }
  partCount_ = partCount;
  call_ = call;
  context_ = context;
  nextPart_.store(0, std::memory_order_relaxed);
  open_.store(true, std::memory_order_seq_cst);
  jobNumber_.fetch_add(1, std::memory_order_release);
  jobNumber_.notify_all();
  takeParts();
  open_.store(false, std::memory_order_seq_cst);
  for (uint32_t busy = busy_.load(std::memory_order_seq_cst); busy != 0; busy = busy_.load(std::memory_order_seq_cst)) {
    waitWhileEqual(busy_, busy);
  }
  if (failure_) {
    std::exception_ptr failure = std::exchange(failure_, nullptr);
    std::rethrow_exception(failure);
  }
}

}  // namespace velmor
