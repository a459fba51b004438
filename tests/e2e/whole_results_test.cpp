// A run replaces its result files whole or not at all: a run that fails, is interrupted or is
// killed leaves the earlier results of the same prefix byte for byte as they were.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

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
    folder = fs::temp_directory_path() / ("velmor_whole_results_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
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

// A result that cannot take its name is reported, its temporary file removed, and the ranked
// list, which takes its name last, keeps the earlier one.
TEST_F(WholeResults, ARenameFailureIsReportedAndKeepsTheEarlierRankedList) {
  const auto earlier = earlierResults();
  fs::remove(folder / "r_rank.txt");
  fs::create_directory(folder / "r_rank.txt");
  const ProcessResult result = run({"yields.txt", "r_", "links.txt"});
  EXPECT_EQ(result.exitCode, 8);
  EXPECT_EQ(result.errors.substr(result.errors.find("Unable")), "Unable to write output file r_rank.txt\n");
  expectOnly({{"r_ranked.txt", earlier.at("r_ranked.txt")}}, {"r_rank", "r_rank.txt"});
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

class InterruptedRun : public WholeResults, public ::testing::WithParamInterface<int> {};

TEST_P(InterruptedRun, LeavesTheEarlierResults) {
  const int signalNumber = GetParam();
  const auto earlier = earlierResults();
  writeSlowTable(folder / "slow.txt");
  writeFile(folder / "slow_links.txt", "cells\t60000\n");
  velmor::testing::RunningProcess process =
      velmor::testing::startVelmor({"--direction", "2", "--threads", "1", "slow.txt", "r_", "slow_links.txt"}, folder);
  ASSERT_GT(process.pid, 0);
  ProcessResult result;
  // The ranked list is being written from here on, under its temporary name.
  ASSERT_TRUE(velmor::testing::readUntil(process, result, "Ranking data by")) << result.output << result.errors;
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
    temporaries.insert(temporaries.end(), {"slow.txt", "slow_links.txt"});
    expectOnly(earlier, temporaries);
  } else {
    expectOnly(earlier, {"slow.txt", "slow_links.txt"});
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedRun, ::testing::Values(SIGINT, SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(sigdescr_np(info.param)).substr(0, 4) + std::to_string(info.param); });

}  // namespace
