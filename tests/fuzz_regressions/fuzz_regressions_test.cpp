// Replays, through the same checks as the fuzz targets, every input a target ever found a problem
// with (kept here as tests/fuzz_regressions/<target>/<input>) and the targets' seed inputs
// (fuzz/corpus/<target>/). An input fails its test when a check reports a broken invariant, when
// a reader allocates beyond the cap below, or when a sanitizer stops the process.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../fuzz/fuzz_checks.h"

namespace velmor {
namespace {

namespace fs = std::filesystem;

using Check = std::string (*)(const uint8_t* data, size_t size);

struct Target {
  const char* name;
  Check check;
};

const fs::path testsFolder = fs::path(VELMOR_TEST_DATA).parent_path();

// The fuzz runs allow 2 GiB; no input of at most 4 KiB needs more than a fraction of it.
constexpr rlim_t allocationMargin = rlim_t{1} << 30;

// Caps the address space at what the process already holds plus the margin while it lives, so an
// input that makes a reader allocate without bound fails at once instead of taking the machine's
// memory. The sanitizers' reserved shadow memory is part of what the process holds.
class AddressSpaceCap {
 public:
  AddressSpaceCap() {
    saved_ = getrlimit(RLIMIT_AS, &previous_) == 0;
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    if (!saved_ || !(statm >> pages)) return;
    rlimit capped = previous_;
    const rlim_t held = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    capped.rlim_cur = std::min(previous_.rlim_cur, held + allocationMargin);
    setrlimit(RLIMIT_AS, &capped);
  }
  ~AddressSpaceCap() {
    if (saved_) setrlimit(RLIMIT_AS, &previous_);
  }
  AddressSpaceCap(const AddressSpaceCap&) = delete;
  AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;

 private:
  rlimit previous_{};
  bool saved_ = false;
};

std::vector<fs::path> inputsIn(const fs::path& folder) {
  std::vector<fs::path> inputs;
  if (!fs::is_directory(folder)) return inputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs every input of the target, kept ones first; gives the number run.
size_t replay(const Target& target) {
  size_t replayed = 0;
  for (const fs::path& folder : {testsFolder / "fuzz_regressions" / target.name,
                                 testsFolder.parent_path() / "fuzz" / "corpus" / target.name}) {
    for (const fs::path& input : inputsIn(folder)) {
      SCOPED_TRACE(input.string());
      const std::vector<uint8_t> bytes = readBytes(input);
      std::string problem;
      try {
        const AddressSpaceCap cap;
        problem = target.check(bytes.data(), bytes.size());
      } catch (const std::bad_alloc&) {
        problem = "allocated more than 1 GiB";
      } catch (const std::length_error&) {
        problem = "asked for a vector longer than any can be";
      }
      EXPECT_EQ(problem, "");
      ++replayed;
    }
  }
  return replayed;
}

TEST(FuzzRegressions, InputTable) { EXPECT_GT(replay({"input_table", fuzz::fuzzInputTable}), 0u); }
TEST(FuzzRegressions, LinkFile) { EXPECT_GT(replay({"link_file", fuzz::fuzzLinkFile}), 0u); }
TEST(FuzzRegressions, GroupFile) { EXPECT_GT(replay({"group_file", fuzz::fuzzGroupFile}), 0u); }
TEST(FuzzRegressions, Engines) { EXPECT_GT(replay({"engines", fuzz::fuzzEngines}), 0u); }

}  // namespace
}  // namespace velmor
