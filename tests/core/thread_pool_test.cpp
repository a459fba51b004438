// The worker pool: every part of a job runs exactly once, whatever the number of workers, job
// after job; parts cut a range into contiguous pieces; a task's exception reaches the caller.
#include "core/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmor {
namespace {

TEST(ThreadPool, RunsEveryPartOnce) {
  for (const unsigned workers : {1u, 2u, 3u, 8u}) {
    ThreadPool pool(workers);
    ASSERT_EQ(pool.workerCount(), workers);
    for (const size_t partCount : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{1000}}) {
      SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(partCount) + " parts");
      std::vector<std::atomic<int>> runs(partCount);
      auto task = [&runs](size_t part) { runs[part].fetch_add(1); };
      pool.run(partCount, task);
      for (size_t part = 0; part < partCount; ++part) EXPECT_EQ(runs[part].load(), 1) << "part " << part;
    }
  }
}

// Short jobs one after another, as the engines run them: each must see the data the one before
// it wrote, and none may start before the one before it has ended.
TEST(ThreadPool, JobsFollowOneAnother) {
  ThreadPool pool(4);
  std::vector<uint64_t> values(16, 0);
  for (uint64_t job = 1; job <= 20000; ++job) {
    auto task = [&values, job](size_t part) {
      if (values[part] != (job - 1) * job / 2) throw std::logic_error("job " + std::to_string(job) + " saw an old value");
      values[part] += job;
    };
    pool.run(values.size(), task);
  }
  for (const uint64_t value : values) EXPECT_EQ(value, uint64_t{20000} * 20001 / 2);
}

TEST(ThreadPool, OneWorkerRunsThePartsOnTheCallerInOrder) {
  ThreadPool pool(1);
  std::vector<size_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  auto task = [&](size_t part) {
    order.push_back(part);
    elsewhere = elsewhere || std::this_thread::get_id() != caller;
  };
  pool.run(5, task);
  EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(elsewhere);
}

TEST(ThreadPool, RethrowsTheFirstExceptionAndStaysUsable) {
  ThreadPool pool(2);
  auto failing = [](size_t part) {
    if (part == 3) throw std::runtime_error("part 3");
  };
  EXPECT_THROW(pool.run(100, failing), std::runtime_error);
  std::atomic<size_t> sum{0};
  auto adding = [&sum](size_t part) { sum += part; };
  pool.run(100, adding);
  EXPECT_EQ(sum.load(), 4950u);
}

TEST(ThreadPool, WorkerCount) {
  EXPECT_EQ(workerCount(3), 3u);
  EXPECT_GE(workerCount(0), 1u);
  EXPECT_EQ(ThreadPool(0).workerCount(), workerCount(0));
}

TEST(ThreadPool, PartsAreContiguousAndEven) {
  const struct {
    size_t count;
    size_t partCount;
  } cases[] = {{0, 1}, {0, 4}, {3, 4}, {10, 3}, {1000, 7}, {std::numeric_limits<size_t>::max(), 5}};
  ThreadPool pool(2);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items in " + std::to_string(c.partCount) + " parts");
    std::vector<size_t> begins(c.partCount), ends(c.partCount);
    forEachPart(pool, c.count, c.partCount, [&](size_t part, size_t begin, size_t end) {
      begins[part] = begin;
      ends[part] = end;
    });
    EXPECT_EQ(begins.front(), 0u);
    EXPECT_EQ(ends.back(), c.count);
    for (size_t part = 0; part < c.partCount; ++part) {
      ASSERT_LE(begins[part], ends[part]);
      EXPECT_LE(ends[part] - begins[part], c.count / c.partCount + 1) << "part " << part;
      EXPECT_GE(ends[part] - begins[part], c.count / c.partCount) << "part " << part;
      if (part > 0) {
        EXPECT_EQ(begins[part], ends[part - 1]) << "part " << part;
      }
    }
  }
}

}  // namespace
}  // namespace velmor
