// A run replaces its result files whole or not at all: a run that fails, is interrupted or is
// killed leaves the earlier results of the same prefix byte for byte as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/scratch_folder.h"
#include "support/file_size_limit.h"
#include "support/velmor_process.h"

namespace fs = std::filesystem;
using velmor::testing::readFile;
using velmor::testing::ProcessResult;

namespace {

const fs::path examples = fs::path(VELMOR_TEST_DATA) / ".." / ".." / "examples";
const std::vector<std::string> resultNames = {"r_ranked.txt", "r_rank", "r_rank.txt"};

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

class WholeResults : public ::testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds a '/', which would make the folder a subfolder of another.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    folder = fs::temp_directory_path() / ("velmor_whole_results_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(examples / "yields.txt", folder / "yields.txt");
    fs::copy_file(examples / "links.txt", folder / "links.txt");
  }
  void TearDown() override { fs::remove_all(folder); }

  ProcessResult run(const std::vector<std::string>& arguments) {
    return velmor::testing::runVelmor(arguments, folder);
  }

  // Runs the example once and keeps what it wrote.
  std::map<std::string, std::string> earlierResults() {
    const ProcessResult result = run({"--direction", "2", "yields.txt", "r_", "links.txt"});
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    std::map<std::string, std::string> files;
    for (const std::string& name : resultNames) files[name] = readFile(folder / name);
    return files;
  }

  void expectOnly(const std::map<std::string, std::string>& results, const std::vector<std::string>& others) {
    for (const auto& [name, content] : results) {
      EXPECT_EQ(readFile(folder / name), content) << name << " changed";
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      const bool known = results.count(name) != 0 || name == "yields.txt" || name == "links.txt" ||
                         std::find(others.begin(), others.end(), name) != others.end();
      EXPECT_TRUE(known) << "left behind: " << name;
    }
  }

  fs::path folder;
};

TEST_F(WholeResults, AFailedLinkingLeavesTheEarlierResults) {
  const auto earlier = earlierResults();
  writeFile(folder / "bad_links.txt", "cells\t120\ncase0\t500\n");
  const ProcessResult result = run({"--direction", "2", "yields.txt", "r_", "bad_links.txt"});
  EXPECT_EQ(result.exitCode, 8);
  EXPECT_EQ(result.errors, "Cell index out of range in link file bad_links.txt, line 2: 500\n");
  expectOnly(earlier, {"bad_links.txt"});
}

// With strict input checks, doubtful input stops the run before any result file is created.
TEST_F(WholeResults, AStrictInputErrorLeavesTheEarlierResults) {
  const auto earlier = earlierResults();
  writeFile(folder / "short_links.txt", "cells\t120\ncase0\t10\n");
  const ProcessResult result = run({"--strict-input", "--direction", "2", "yields.txt", "r_", "short_links.txt"});
  EXPECT_EQ(result.exitCode, 8);
  EXPECT_EQ(result.errors,
            "Link file short_links.txt places 1 of 100 records: records 1 to 99 lie on no cell\n");
  EXPECT_EQ(result.output.find("Ranking data by"), std::string::npos);
  expectOnly(earlier, {"short_links.txt"});
}

// Every file a run may write: the grid laid out, placed on the map with a coordinate system, and
// the run report.
const std::vector<std::string> fullSetOptions = {"--grid-columns", "10", "--cell-size", "1000", "--origin",
                                                 "500000,5212000", "--crs", "EPSG:32633", "--report", "r_report.json"};
const std::vector<std::string> fullSetNames = {"r_rank", "r_rank.txt", "r_rank.hdr", "r_rank.prj", "r_rank.png",
                                               "r_rank.pgw", "r_rank.png.aux.xml", "r_rank.tif", "r_rank.qml",
                                               "r_level.tif", "r_report.json", "r_ranked.txt"};

std::vector<std::string> withPaths(std::vector<std::string> options, const std::string& linkFile = "links.txt") {
  options.insert(options.end(), {"yields.txt", "r_", linkFile});
  return options;
}

// A folder in the way of any one result fails the run before any file takes its name: the earlier
// set stays whole, files and all, and no temporary file is left.
TEST_F(WholeResults, AResultThatCannotTakeItsNameKeepsTheWholeEarlierSet) {
  const ProcessResult first = run(withPaths(fullSetOptions));
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  std::map<std::string, std::string> earlier;
  for (const std::string& name : fullSetNames) earlier[name] = readFile(folder / name);
  for (const std::string& blocked : fullSetNames) {
    SCOPED_TRACE(blocked);
    fs::rename(folder / blocked, folder / "kept");
    fs::create_directories(folder / blocked / "inside");
    std::vector<std::string> options = fullSetOptions;
    options.insert(options.begin(), {"--direction", "3"});
    const ProcessResult failed = run(withPaths(options));
    EXPECT_EQ(failed.exitCode, 8);
    EXPECT_EQ(failed.errors, "Unable to write output file " + blocked + "\n");
    fs::remove_all(folder / blocked);
    fs::rename(folder / "kept", folder / blocked);
    expectOnly(earlier, {});
  }
}

// A disk that fills up at the maps, the largest files: the smaller ones were written whole, yet
// none of them replaces its earlier one.
TEST_F(WholeResults, AFullDiskAtTheMapsKeepsTheWholeEarlierSet) {
  ASSERT_EQ(run(withPaths(fullSetOptions)).exitCode, 0);
  std::map<std::string, std::string> earlier;
  for (const std::string& name : fullSetNames) earlier[name] = readFile(folder / name);
  std::vector<std::string> options = fullSetOptions;
  options.insert(options.begin(), {"--direction", "3"});
  ProcessResult result;
  {
    const velmor::testing::FileSizeLimit limit(4000);
    result = run(withPaths(options));
  }
  EXPECT_EQ(result.exitCode, 8);
  EXPECT_EQ(result.errors.rfind("Unable to write output file r_rank.", 0), 0u) << result.errors;
  expectOnly(earlier, {});
}

// A run without a coordinate system or a place on the map removes the side files that would put
// its new grid and picture where the earlier run's were.
TEST_F(WholeResults, SideFilesOfTheEarlierRunThatNoLongerHoldAreRemoved) {
  ASSERT_EQ(run(withPaths(fullSetOptions)).exitCode, 0);
  const ProcessResult result = run(withPaths({"--grid-columns", "10"}));
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  for (const char* gone : {"r_rank.prj", "r_rank.pgw", "r_rank.png.aux.xml"}) {
    EXPECT_FALSE(fs::exists(folder / gone)) << gone;
  }
  EXPECT_TRUE(fs::exists(folder / "r_rank.hdr"));
  EXPECT_TRUE(fs::exists(folder / "r_report.json")) << "a file of the earlier run that says nothing of the new one";

  const ProcessResult unmapped = run(withPaths({}));
  ASSERT_EQ(unmapped.exitCode, 0) << unmapped.errors;
  EXPECT_FALSE(fs::exists(folder / "r_rank.hdr")) << "a header that no longer fits the grid";
  EXPECT_TRUE(fs::exists(folder / "r_rank.png")) << "the earlier picture is described by nothing this run wrote";
}

// The report lists the files of the set it belongs to.
TEST_F(WholeResults, TheReportListsTheFilesOfTheSet) {
  const ProcessResult result = run(withPaths(fullSetOptions));
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  const std::string report = readFile(folder / "r_report.json");
  std::string listed = "\"results\": [";
  for (size_t k = 0; k < fullSetNames.size(); ++k) {
    listed += (k == 0 ? "\n      \"" : ",\n      \"") + fullSetNames[k] + "\"";
  }
  listed += "\n    ]";
  EXPECT_NE(report.find(listed), std::string::npos) << report;
}

// A full disk shows up as a write error: here the run may write no file of more than 1000 bytes.
TEST_F(WholeResults, AWriteErrorIsReportedAndLeavesNoFile) {
  const auto earlier = earlierResults();
  ProcessResult result;
  {
    const velmor::testing::FileSizeLimit limit(1000);
    result = run({"--direction", "3", "yields.txt", "r_", "links.txt"});
  }
  EXPECT_EQ(result.exitCode, 8);
  EXPECT_EQ(result.errors, "Unable to write output file r_ranked.txt\n");
  expectOnly(earlier, {});
}

// A table whose strict ranking takes long enough to be interrupted: random cases are rarely
// comparable, so the final comparisons are large.
void writeSlowTable(const fs::path& path) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> value(0, 9999);
  std::string text = "A\tB\tC\tD\tE\tF\n";
  for (int row = 0; row < 60000; ++row) {
    for (int column = 0; column < 6; ++column) {
      text += std::to_string(value(random));
      text += column < 5 ? '\t' : '\n';
    }
  }
  writeFile(path, text);
}

// Starts a run on prefix r_ that ranks the slow table, and reads its console until the ranking
// starts: from there on it holds the prefix's lock and writes its ranked list under a temporary
// name. A pid of -1 when it did not get that far.
velmor::testing::RunningProcess startSlowRun(const fs::path& folder, ProcessResult& result) {
  writeSlowTable(folder / "slow.txt");
  writeFile(folder / "slow_links.txt", "cells\t60000\n");
  velmor::testing::RunningProcess process =
      velmor::testing::startVelmor({"--direction", "2", "--threads", "1", "slow.txt", "r_", "slow_links.txt"}, folder);
  if (process.pid > 0 && !velmor::testing::readUntil(process, result, "Ranking data by")) process.pid = -1;
  return process;
}

class InterruptedRun : public WholeResults, public ::testing::WithParamInterface<int> {};

TEST_P(InterruptedRun, LeavesTheEarlierResults) {
  const int signalNumber = GetParam();
  const auto earlier = earlierResults();
  ProcessResult result;
  velmor::testing::RunningProcess process = startSlowRun(folder, result);
  ASSERT_GT(process.pid, 0) << result.output << result.errors;
  kill(process.pid, signalNumber);
  velmor::testing::finish(process, result);
  ASSERT_EQ(result.signal, signalNumber) << "the run ended before the signal: " << result.output;
  if (signalNumber == SIGKILL) {
    // Killed outright, it cannot clean up: at most a temporary file is left.
    std::vector<std::string> temporaries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("r_ranked.txt.velmor-", 0) == 0) temporaries.push_back(name);
    }
    EXPECT_LE(temporaries.size(), 1u);
    // and the lock file, which no longer locks: the next run on the prefix takes it.
    temporaries.insert(temporaries.end(), {"slow.txt", "slow_links.txt", "r_velmor.lock"});
    expectOnly(earlier, temporaries);
    const ProcessResult next = run({"--direction", "2", "yields.txt", "r_", "links.txt"});
    EXPECT_EQ(next.exitCode, 0) << next.errors;
    EXPECT_FALSE(fs::exists(folder / "r_velmor.lock"));
  } else {
    expectOnly(earlier, {"slow.txt", "slow_links.txt"});
  }
}

// A second run on the same prefix stops before any work while the first holds the prefix's lock;
// the first one, ended by a signal, leaves neither its files nor its lock behind.
TEST_F(WholeResults, ASecondRunOnTheSamePrefixStopsBeforeAnyWork) {
  const auto earlier = earlierResults();
  ProcessResult firstResult;
  velmor::testing::RunningProcess first = startSlowRun(folder, firstResult);
  ASSERT_GT(first.pid, 0) << firstResult.errors;

  const ProcessResult second = run({"--direction", "3", "yields.txt", "r_", "links.txt"});
  EXPECT_EQ(second.exitCode, 8);
  EXPECT_EQ(second.errors,
            "Output prefix r_ is in use by another run (lock file r_velmor.lock)\n"
            "Hint: wait for that run to end, or give this run another output prefix\n");
  EXPECT_EQ(second.output.find("Reading"), std::string::npos) << second.output;
  const ProcessResult otherPrefix = run({"--direction", "3", "yields.txt", "s_", "links.txt"});
  EXPECT_EQ(otherPrefix.exitCode, 0) << otherPrefix.errors;

  kill(first.pid, SIGTERM);
  velmor::testing::finish(first, firstResult);
  ASSERT_EQ(firstResult.signal, SIGTERM) << "the run ended before the signal: " << firstResult.output;
  expectOnly(earlier, {"slow.txt", "slow_links.txt", "s_ranked.txt", "s_rank", "s_rank.txt"});
}

// Waits until a file whose name holds part appears in folder; false when the process ended first
// (left to be reaped, so that its end can still be read).
bool waitForFile(const fs::path& folder, const std::string& part, pid_t pid) {
  for (;;) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().find(part) != std::string::npos) return true;
    }
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0) {
      return false;
    }
    usleep(200);
  }
}

// A signal while GDAL builds the GeoTIFF's overviews: its work file goes with the temporary files.
// On a fast machine the overviews take a few milliseconds, and the run may end between the work
// file's appearing and the signal: then it is tried again from the start, up to five times.
TEST_F(WholeResults, ASignalDuringTheMapsLeavesTheEarlierResults) {
  std::string links = "cells\t4000000\n";
  for (int record = 0; record < 100; ++record) links += "case\t" + std::to_string(record * 40000) + "\n";
  writeFile(folder / "large_links.txt", links);
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::vector<fs::path> leftByTheLastAttempt;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name != "yields.txt" && name != "links.txt" && name != "large_links.txt") {
        leftByTheLastAttempt.push_back(entry.path());
      }
    }
    for (const fs::path& path : leftByTheLastAttempt) fs::remove_all(path);
    const auto earlier = earlierResults();
    velmor::testing::RunningProcess process = velmor::testing::startVelmor(
        {"--direction", "2", "--grid-columns", "2000", "yields.txt", "r_", "large_links.txt"}, folder);
    ASSERT_GT(process.pid, 0);
    ProcessResult result;
    ASSERT_TRUE(velmor::testing::readUntil(process, result, "Linking the outputs")) << result.errors;
    const bool building = waitForFile(folder, ".ovr.tmp", process.pid);
    if (building) kill(process.pid, SIGTERM);
    velmor::testing::finish(process, result);
    if (!building || result.signal != SIGTERM) {  // the run was quicker than the signal
      ASSERT_EQ(result.exitCode, 0) << result.errors;
      continue;
    }
    expectOnly(earlier, {"large_links.txt"});
    return;
  }
  FAIL() << "five runs ended before a signal during their overviews";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun, ::testing::Values(SIGINT, SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigdescr_np(info.param)).substr(0, 4) + std::to_string(info.param); });

}  // namespace
