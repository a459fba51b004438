// Input that would take more memory than the process may use stops the run with exit code 8 and
// one line that says so, before the ranking and before any result file is written: a grid
// beyond a limit on the address space, and a file without line ends.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "input/text_lines.h"
#include "support/address_space.h"
#include "support/scratch_folder.h"
#include "support/velmor_process.h"

namespace velmor {
namespace {

using testing::addressSpaceBytes;
using testing::filesIn;
using testing::ProcessResult;
using testing::ScratchFolder;

const std::string table = "P10\tP90\n1\t3\n2\t2\n3\t1\n";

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

// The limit on a line's length in a message that reads before, the limit, after; empty when it
// does not read so.
std::string limitIn(const std::string& errors, const std::string& before, const std::string& after) {
  if (errors.size() <= before.size() + after.size() || !errors.starts_with(before) || !errors.ends_with(after)) return {};
  const std::string limit = errors.substr(before.size(), errors.size() - before.size() - after.size());
  return limit.find_first_not_of("0123456789") == std::string::npos ? limit : std::string();
}

// A table or a link file without line ends (a device) stops at the limit on a line's length
// instead of growing the buffer until the memory runs out.
TEST(MemoryBounds, FileWithoutLineEnds) {
  ScratchFolder inputs;
  const std::string tablePath = inputs.write("table.txt", table);
  const std::string linkPath = inputs.write("link.txt", "cells\t3\nc0\t0\nc1\t1\nc2\t2\n");
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string file;  // as the message names it
  } cases[] = {
      {"table", {"--direction", "2", "/dev/zero", "run_", linkPath}, "the input file /dev/zero"},
      {"link file", {"--direction", "2", tablePath, "run_", "/dev/zero"}, "link file /dev/zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder runFolder;
    const ProcessResult run = testing::runVelmor(c.arguments, runFolder.path());
    EXPECT_EQ(run.exitCode, 8) << run.errors;
    const std::string before = "Line 1 of " + c.file + " is longer than ";
    const std::string after = " bytes (no line end found)\n";
    const std::string limit = limitIn(run.errors, before, after);
    ASSERT_FALSE(limit.empty()) << run.errors;
    EXPECT_LE(std::stoull(limit), longestLineBytes);
    EXPECT_TRUE(filesIn(runFolder.path()).empty());
  }
}

}  // namespace
}  // namespace velmor
