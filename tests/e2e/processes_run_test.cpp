// The program started by mpirun over several processes on this machine: the same console, error
// stream and result files, byte for byte, as the program alone, in every strict mode; the runs it
// refuses; a process that fails before the ranking stops them all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/scratch_folder.h"
#include "support/velmor_process.h"

namespace {

namespace fs = std::filesystem;
using velmor::testing::filesIn;
using velmor::testing::ProcessResult;
using velmor::testing::readFile;
using velmor::testing::ScratchFolder;
using Arguments = std::vector<std::string>;

const fs::path examples = fs::path(VELMOR_TEST_DATA) / ".." / ".." / "examples";

std::string maskTimestamps(const std::string& text) {
  static const std::regex timestamp(R"(\d+/\d+/\d+ at \d+:\d+:\d+)");
  return std::regex_replace(text, timestamp, "<time>");
}

// mpirun's own notices (a process that failed) follow a line of dashes.
std::string withoutLauncherNotices(const std::string& errors) {
  const size_t notice = errors.find("----------");
  return notice == std::string::npos ? errors : errors.substr(0, notice);
}

// A table of about one strict level per seven cases, with runs of equal rows, and its link file
// on a grid of 60 columns.
void writeTable(const fs::path& table, const fs::path& links, size_t caseCount) {
  std::mt19937 random(12);
  std::normal_distribution<double> noise(0.0, 0.4);
  std::ofstream out(table, std::ios::binary);
  for (int p = 1; p <= 12; ++p) out << (p > 1 ? "\t" : "") << "P" << p * 8;
  out << "\n";
  std::vector<double> row(12);
  for (size_t c = 0; c < caseCount; ++c) {
    if (c % 40 < 36) {  // four equal rows in every forty
      const double mean = static_cast<double>(c % 500) * 0.02;
      for (size_t p = 0; p < row.size(); ++p) row[p] = std::round((mean + 0.3 * static_cast<double>(p) + noise(random)) * 1000) / 1000;
    }
    for (size_t p = 0; p < row.size(); ++p) out << (p > 0 ? "\t" : "") << row[p];
    out << "\n";
  }
  std::ofstream link(links, std::ios::binary);
  link << "cells\t" << caseCount << "\n";
  for (size_t c = 0; c < caseCount; ++c) link << "case" << c << "\t" << c << "\n";
}

class ProcessesRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The tests run as root on the build machines, which Open MPI refuses unless told.
    setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
    setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
  }

  // mpirun -np processCount velmor arguments, in the folder.
  ProcessResult runOver(int processCount, const Arguments& arguments) {
    Arguments words{VELMOR_MPIRUN, "--oversubscribe", "-np", std::to_string(processCount), VELMOR_BINARY};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return velmor::testing::runProgram(words, folder.path());
  }

  // Runs the arguments (ending in the output prefix and what follows it, which {prefix} stands
  // for) alone, then over each count of processes, and expects the same bytes everywhere. Over
  // several processes the ranking sorts: alone, the program is told to.
  void expectSameAsAlone(const Arguments& arguments, const std::vector<int>& processCounts) {
    const auto withPrefix = [&](const std::string& prefix) {
      Arguments words = arguments;
      for (std::string& word : words) {
        if (word == "{prefix}") word = prefix;
      }
      return words;
    };
    for (const int processCount : processCounts) {
      SCOPED_TRACE(std::to_string(processCount) + " processes");
      const std::string alonePrefix = "alone" + std::to_string(processCount) + "_";
      Arguments alone = withPrefix(alonePrefix);
      if (processCount > 1) alone.insert(alone.begin(), {"--engine", "sort"});
      const ProcessResult expected = velmor::testing::runVelmor(alone, folder.path());
      const std::string overPrefix = "over" + std::to_string(processCount) + "_";
      const ProcessResult actual = runOver(processCount, withPrefix(overPrefix));
      ASSERT_EQ(expected.exitCode, 0) << expected.errors;
      ASSERT_EQ(actual.exitCode, 0) << actual.errors;
      EXPECT_EQ(maskTimestamps(actual.output), maskTimestamps(expected.output));
      EXPECT_EQ(actual.errors, expected.errors);
      size_t compared = 0;
      for (const std::string& name : filesIn(folder.path())) {
        if (!name.starts_with(alonePrefix)) continue;
        const std::string suffix = name.substr(alonePrefix.size());
        SCOPED_TRACE(suffix);
        EXPECT_EQ(maskTimestamps(readFile(folder.path() / (overPrefix + suffix))),
                  maskTimestamps(readFile(folder.path() / name)));
        ++compared;
      }
      EXPECT_GE(compared, 2u);
    }
  }

  ScratchFolder folder;
};

TEST_F(ProcessesRun, GivesTheFilesOfOneProcessInEveryStrictMode) {
  writeTable(folder.path() / "table.txt", folder.path() / "links.txt", 3000);
  const std::vector<Arguments> modes = {{"--direction", "2", "--order", "1"},
                                        {"--direction", "3", "--order", "2"},
                                        {"--direction", "2", "--order", "3", "--no-rescale"},
                                        {"--direction", "2", "--order", "4"}};
  for (const Arguments& mode : modes) {
    SCOPED_TRACE(mode[1] + " " + mode[3]);
    Arguments arguments = mode;
    arguments.insert(arguments.end(), {"--grid-columns", "60", "table.txt", "{prefix}", "links.txt"});
    expectSameAsAlone(arguments, {1, 2, 3});
  }
}

TEST_F(ProcessesRun, GivesTheMapsOfOneProcessOnTheExamples) {
  expectSameAsAlone({"--direction", "2", "--grid-columns", "10", "--quiet", (examples / "yields.txt").string(),
                     "{prefix}", (examples / "links.txt").string()},
                    {2, 4});
  expectSameAsAlone({"--direction", "3", "--raster", (examples / "yields_stack.tif").string(), "{prefix}"}, {3});
}

TEST_F(ProcessesRun, RefusesTheWindowsBeforeAnyWork) {
  const std::string table = (examples / "yields.txt").string();
  const std::string links = (examples / "links.txt").string();
  const std::vector<std::pair<Arguments, std::string>> refused = {
      {{table, "run_", links}, "Ranking over 2 processes needs a strict direction (--direction 2 or 3)\n"},
      {{"--direction", "2", "--engine", "windows", table, "run_", links},
       "Ranking over 2 processes needs the sorting engine, not --engine windows\n"}};
  for (const auto& [arguments, message] : refused) {
    const ProcessResult run = runOver(2, arguments);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(withoutLauncherNotices(run.errors),
              message + "Hint: the windows rank on one process: run it with mpirun -np 1, or without mpirun\n");
    EXPECT_EQ(run.output.find("Started on"), std::string::npos);
    EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{});
  }
}

// The doubtful lines of a table lie in the parts of other processes than process 0: it gathers
// them and gives the program's own warnings; with --strict-input, or at a value out of range in
// another part, every process stops with the program's own error and no file is written.
TEST_F(ProcessesRun, TellsWhatThePartsOfTheTableShowAsOneProcess) {
  writeTable(folder.path() / "table.txt", folder.path() / "links.txt", 3000);
  std::vector<std::string> lines;
  std::istringstream text(readFile(folder.path() / "table.txt"));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  lines[1700].erase(lines[1700].rfind('\t'));                 // a short row
  lines[2500].replace(0, lines[2500].find('\t'), "NA");       // a value that is not a number
  lines.insert(lines.begin() + 2900, " " + lines[2900]);      // a comment that holds a row
  std::string doubtful;
  for (const std::string& line : lines) doubtful += line + "\n";
  std::string outOfRange = doubtful;
  outOfRange.insert(outOfRange.rfind("\n", outOfRange.size() - 2) + 1, "1e39\t");
  std::ofstream(folder.path() / "doubtful.txt", std::ios::binary) << doubtful;
  std::ofstream(folder.path() / "out_of_range.txt", std::ios::binary) << outOfRange;

  expectSameAsAlone({"--direction", "2", "doubtful.txt", "{prefix}", "links.txt"}, {3});
  for (const Arguments& stopped : {Arguments{"--strict-input", "doubtful.txt"}, Arguments{"out_of_range.txt"}}) {
    SCOPED_TRACE(stopped.back());
    Arguments arguments{"--direction", "2"};
    arguments.insert(arguments.end(), stopped.begin(), stopped.end());
    arguments.insert(arguments.end(), {"run_", "links.txt"});
    const ProcessResult alone = velmor::testing::runVelmor(arguments, folder.path());
    ASSERT_NE(alone.exitCode, 0);
    const size_t filesBefore = filesIn(folder.path()).size();
    const ProcessResult run = runOver(3, arguments);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(withoutLauncherNotices(run.errors), alone.errors);
    EXPECT_EQ(filesIn(folder.path()).size(), filesBefore);
  }
}

// Process 1 does not find its input (a node without the shared folder, say): every process stops
// before the ranking, with the message the program alone gives for that input, and no file is
// written.
TEST_F(ProcessesRun, AProcessThatCannotReadItsInputStopsThemAll) {
  const std::string links = (examples / "links.txt").string();
  const ProcessResult alone = velmor::testing::runVelmor({"--direction", "2", "missing.txt", "run_", links},
                                                         folder.path());
  ASSERT_EQ(alone.exitCode, 8);
  Arguments words{VELMOR_MPIRUN, "--oversubscribe", "-np", "1", VELMOR_BINARY, "--direction", "2",
                  (examples / "yields.txt").string(), "run_", links, ":", "-np", "1", VELMOR_BINARY,
                  "--direction", "2", "missing.txt", "run_", links};
  const ProcessResult run = velmor::testing::runProgram(words, folder.path());
  EXPECT_NE(run.exitCode, 0);
  EXPECT_EQ(withoutLauncherNotices(run.errors), alone.errors);
  EXPECT_EQ(run.output.find("Ranking data by"), std::string::npos);
  EXPECT_EQ(filesIn(folder.path()), std::vector<std::string>{});
}

TEST_F(ProcessesRun, TheReportRecordsTheWorkOfEachProcess) {
  writeTable(folder.path() / "table.txt", folder.path() / "links.txt", 2000);
  const ProcessResult run = runOver(3, {"--direction", "2", "--quiet", "--report", "report.json", "table.txt", "run_",
                                        "links.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const auto report = nlohmann::json::parse(readFile(folder.path() / "report.json"));
  EXPECT_EQ(report["settings"]["engine"], "sort");
  const auto& processes = report["processes"];
  ASSERT_EQ(processes.size(), 3u);
  uint64_t cases = 0;
  for (const auto& process : processes) {
    cases += process["cases"].get<uint64_t>();
    EXPECT_EQ(process["collectives"], processes[0]["collectives"]);
    EXPECT_GT(process["rowsReceived"].get<uint64_t>(), 0u);
    EXPECT_GT(process["dominanceTests"].get<uint64_t>(), 0u);
  }
  EXPECT_EQ(cases, 2000u);

  // Alone, the report has no such part.
  ASSERT_EQ(velmor::testing::runVelmor({"--direction", "2", "--quiet", "--report", "alone.json", "table.txt",
                                        "alone_", "links.txt"},
                                       folder.path())
                .exitCode,
            0);
  EXPECT_FALSE(nlohmann::json::parse(readFile(folder.path() / "alone.json")).contains("processes"));
}

}  // namespace
