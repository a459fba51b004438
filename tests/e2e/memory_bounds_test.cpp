// Input that would take more memory than the process may use stops the run with exit code 8 and
// one line that says so, before the ranking and before any result file is written.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/velmor_process.h"

namespace velmor {
namespace {

using testing::filesIn;
using testing::ProcessResult;
using testing::ScratchFolder;

const std::string table = "P10\tP90\n1\t3\n2\t2\n3\t1\n";

uint64_t addressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  uint64_t kilobytes = 0;
  while (status >> word) {
    if (word == "VmSize:" && status >> kilobytes) return kilobytes << 10;
  }
  return 0;
}

// Starts the run with the address space of the children capped at what this process holds plus
// the margin (the sanitizers' reserved shadow memory, which the child reserves as well, is part
// of what it holds), and waits for it with the cap lifted again.
ProcessResult runWithAddressSpace(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                                  uint64_t margin) {
  rlimit previous{};
  getrlimit(RLIMIT_AS, &previous);
  rlimit capped = previous;
  capped.rlim_cur = addressSpaceBytes() + margin;
  setrlimit(RLIMIT_AS, &capped);
  testing::RunningProcess process = testing::startVelmor(arguments, folder);
  setrlimit(RLIMIT_AS, &previous);
  ProcessResult result;
  if (process.pid >= 0) testing::finish(process, result);
  return result;
}

// A grid of 4 GiB, far below the machine's memory but beyond a limit of 1 GiB more than the
// program holds at its start.
TEST(MemoryBounds, GridBeyondTheAddressSpaceLimit) {
  constexpr uint64_t margin = uint64_t{1} << 30;
  constexpr int64_t cellCount = int64_t{1} << 30;
  ScratchFolder inputs;
  const std::string tablePath = inputs.write("table.txt", table);
  const std::string linkPath = inputs.write("link.txt", "cells\t" + std::to_string(cellCount) + "\nc0\t0\nc1\t1\nc2\t2\n");
  ScratchFolder runFolder;
  const ProcessResult run = runWithAddressSpace({"--direction", "2", tablePath, "run_", linkPath}, runFolder.path(), margin);
  EXPECT_EQ(run.exitCode, 8) << run.errors;
  EXPECT_EQ(run.errors, "Not enough memory for the grid of link file " + linkPath + ": " + std::to_string(cellCount) +
                            " cells\n");
  EXPECT_TRUE(run.output.ends_with("Loading link data from " + linkPath + "\n")) << run.output;
  EXPECT_TRUE(filesIn(runFolder.path()).empty());
}

}  // namespace
}  // namespace velmor
