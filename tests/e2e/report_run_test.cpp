// Whole runs with --report: the report is valid JSON whose every figure agrees with the run's
// own console and result files and with hashes computed apart from the program; a run that fails
// leaves no report under the name, and an earlier report stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "prepare/window_size.h"
#include "support/scratch_folder.h"
#include "support/velmor_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;  // keeps the order of the phases
using velmor::testing::ProcessResult;
using velmor::testing::readFile;
using velmor::testing::ScratchFolder;

// The ".." parts stay in the path unresolved. expectFile compares paths as text, so the report has
// to repeat them just as the command line gave them.
const fs::path examples = fs::path(VELMOR_TEST_DATA) / ".." / ".." / "examples";
const fs::path groupFixture = fs::path(VELMOR_TEST_DATA) / "layout_1_group_file";

// The SHA-256 as the system's own sha256sum computes it, in lowercase hexadecimal.
std::string sha256sum(const fs::path& file) {
  // The single quotes hold a path with spaces together as one shell word, so the path itself must
  // hold no single quote.
  const std::string command = "sha256sum '" + file.string() + "'";
  // pclose is the deleter, so each return below closes the pipe. A null pipe never reaches it, as
  // unique_ptr calls no deleter for null.
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return "sha256sum did not start";
  // Room for 64 digits and a terminator. The array starts zeroed and fread fills at most 64 bytes,
  // so it can be returned as a C string. The file name that sha256sum prints after the hash is not
  // read.
  char digits[65] = {};
  // A failure comes back as text in place of the hash, so the comparison in expectFile fails and
  // shows the reason.
  if (std::fread(digits, 1, 64, pipe.get()) != 64) return "sha256sum gave no hash";
  return digits;
}

// With exceptions turned off in the parser, malformed text gives a discarded value instead of a
// throw. Callers test is_discarded() before they rely on the content.
Json parseReport(const fs::path& file) {
  const std::string text = readFile(file);
  EXPECT_FALSE(text.empty()) << "no report at " << file;
  EXPECT_EQ(text.back(), '\n') << "the report ends its last line";
  return Json::parse(text, nullptr, false);
}

// The figure after the text in the console, such as the 19 of "Total 19 variables".
int64_t numberAfter(const std::string& console, const std::string& text) {
  // The first occurrence counts, so the text must not appear earlier in the console with another
  // meaning.
  const size_t at = console.find(text);
  EXPECT_NE(at, std::string::npos) << "no \"" << text << "\" in the console";
  // stoll skips leading blanks and stops at the first character that is no digit: for "Total " in
  // "Total 19 variables" it reads "19 variables" and gives 19. A missing text gives -1 besides the
  // failure above, but a text followed by no number makes stoll throw.
  return at == std::string::npos ? -1 : std::stoll(console.substr(at + text.size()));
}

// The levels of the ranked list, case by case.
std::vector<int64_t> rankedLevels(const fs::path& rankedList) {
  std::istringstream text(readFile(rankedList));
  std::string line;
  // The header has to be taken off first, since the loop below reads a level from each line that
  // is left.
  std::getline(text, line);
  EXPECT_EQ(line, "No\tRank\tRank01");
  // The level is the second column: stoll starts after the first tab and stops at the next, so a
  // line "5", "2", "0.5" in tab-separated columns gives 2.
  std::vector<int64_t> levels;
  while (std::getline(text, line)) levels.push_back(std::stoll(line.substr(line.find('\t') + 1)));
  return levels;
}

// The rank grid's cells, as float32 values.
std::vector<float> gridCells(const fs::path& rankGrid) {
  const std::string bytes = readFile(rankGrid);
  // The file has no header to skip: its size alone gives the number of cells, 480 bytes making
  // 120.
  std::vector<float> cells(bytes.size() / sizeof(float));
  // Copying the bytes avoids reading floats through a char pointer, which alignment and aliasing
  // rules forbid. The values are taken in the byte order of the machine.
  std::memcpy(cells.data(), bytes.data(), cells.size() * sizeof(float));
  return cells;
}

// A final newline adds no empty entry, so "a\nb\n" gives two lines and the size of the result can
// serve as a line count.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) all.push_back(line);
  return all;
}

// The path must be spelled as on the command line, because it is compared as text. The size and
// hash are taken from the file as it is after the run. A failed ASSERT leaves this helper but not
// the test that called it.
void expectFile(const Json& entry, const fs::path& path) {
  ASSERT_TRUE(entry.is_object()) << path;
  EXPECT_EQ(entry["path"], path.string());
  EXPECT_EQ(entry["bytes"], fs::file_size(path)) << path;
  EXPECT_EQ(entry["sha256"], sha256sum(path)) << path;
}

// Every figure of the report against the run's console and files, with the prefix run_ in folder.
void expectReportMatchesRun(const Json& report, const std::vector<std::string>& arguments, const ProcessResult& run,
                            const fs::path& folder) {
  // Stops here on a discarded value, because the lookups below need a real object.
  ASSERT_FALSE(report.is_discarded()) << "the report is not valid JSON";
  EXPECT_EQ(report["program"], "velmor");
  EXPECT_NE(run.output.find("Velmor " + report["version"].get<std::string>() + " - "), std::string::npos);
  // The recorded command line starts with the program's own path, followed by the arguments in the
  // order given.
  std::vector<std::string> commandLine{VELMOR_BINARY};
  commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(report["commandLine"], Json(commandLine));

  const Json& counts = report["counts"];
  // These three figures are read from the console of quiet runs too, so --quiet must not suppress
  // the lines that hold them.
  EXPECT_EQ(counts["variablesRead"], numberAfter(run.output, "Total "));
  EXPECT_EQ(counts["cases"], numberAfter(run.output, " variables * "));
  EXPECT_EQ(counts["variablesKept"], numberAfter(run.output, "Found "));

  const std::vector<int64_t> levels = rankedLevels(folder / "run_ranked.txt");
  EXPECT_EQ(counts["cases"], levels.size());
  // An empty list has no maximum to dereference, so it counts as zero levels.
  const int64_t lastLevel = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
  EXPECT_EQ(counts["levels"], lastLevel);
  std::vector<int64_t> perLevel(static_cast<size_t>(lastLevel), 0);
  // Levels count from 1, so level 1 lands at index 0: the levels 1, 1, 3 give the counts 2, 0, 1.
  // A level of 0 would index outside the vector.
  for (const int64_t level : levels) ++perLevel[static_cast<size_t>(level - 1)];
  EXPECT_EQ(counts["casesPerLevel"], Json(perLevel));

  // The warnings are the error stream's lines less the hints after some of them, and the
  // unseparated cases those the ranking's warning counts (the input's warnings come before it).
  std::vector<std::string> warnings = lines(run.errors);
  std::erase_if(warnings, [](const std::string& line) { return line.starts_with("Hint: "); });
  EXPECT_EQ(report["warnings"], Json(warnings));
  // Stays 0 when no such warning was printed, which the report must then show as 0 too.
  int64_t unseparated = 0;
  for (const std::string& warning : warnings) {
    if (warning.find("cases could not be separated") != std::string::npos) {
      // The count stands directly after the "Warning: " prefix, which is why that prefix is the
      // text searched for.
      unseparated = numberAfter(warning, "Warning: ");
    }
  }
  EXPECT_EQ(counts["casesUnseparated"], unseparated);

  const std::vector<float> cells = gridCells(folder / "run_rank");
  EXPECT_EQ(counts["gridCells"], cells.size());
  // -9999 marks a cell without a value. It is exact in float32, so comparing with != needs no
  // tolerance.
  EXPECT_EQ(counts["cellsWithValue"], std::count_if(cells.begin(), cells.end(), [](float v) { return v != -9999.0f; }));
  // The text form of the grid has one header line and then one line per cell, hence the 1 taken
  // off.
  EXPECT_EQ(counts["gridCells"], lines(readFile(folder / "run_rank.txt")).size() - 1);

  // Each phase in run order, measured back to back, so that the total is their sum.
  const Json& seconds = report["seconds"];
  // The order is part of the check: Json keeps keys as they were written, whereas plain
  // nlohmann::json would sort them by name.
  const std::vector<std::string> phases = {"input", "prepare", "ranking", "rankedList", "linking", "hashing", "total"};
  std::vector<std::string> named;
  double sum = 0.0;
  for (const auto& [phase, value] : seconds.items()) {
    named.push_back(phase);
    EXPECT_GE(value.get<double>(), 0.0) << phase;
    if (phase != "total") sum += value.get<double>();
  }
  EXPECT_EQ(named, phases);
  // Adding decimal fractions in floating point is inexact, so the sum may differ slightly from the
  // recorded total.
  EXPECT_NEAR(seconds["total"].get<double>(), sum, 1e-5);
}

// GoogleTest builds a new fixture object for each test, so no test sees the files of another. The
// loops within a test do share one folder.
class ReportRun : public ::testing::Test {
 protected:
  // The program runs with the scratch folder as its working directory, so relative names such as
  // r.json and run_ end up there.
  ProcessResult run(const std::vector<std::string>& arguments) {
    return velmor::testing::runVelmor(arguments, folder.path());
  }

  ScratchFolder folder;
};

TEST_F(ReportRun, AWeakRunOnAGridRecordsItsSettingsFilesCountsAndWarnings) {
  // Neither --order, --direction, --engine nor --window is given, so the settings checked below
  // for these are the defaults.
  const std::vector<std::string> arguments = {"--report",        "report.json",
                                              "--grid-columns",  "10",
                                              "--cell-size",     "1000",
                                              "--origin",        "500000,5212000",
                                              (examples / "yields.txt").string(),
                                              "run_",
                                              (examples / "links.txt").string()};
  const ProcessResult result = run(arguments);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  const Json report = parseReport(folder.path() / "report.json");
  expectReportMatchesRun(report, arguments, result, folder.path());
  EXPECT_FALSE(report["warnings"].empty()) << "the weak run of the example leaves cases unseparated";

  const Json& settings = report["settings"];
  EXPECT_EQ(settings["order"], 2);
  EXPECT_EQ(settings["orderName"], "SSD");
  EXPECT_EQ(settings["direction"], 0);
  EXPECT_EQ(settings["largerIsBetter"], true);
  EXPECT_EQ(settings["strict"], false);
  EXPECT_EQ(settings["rescale"], true);
  EXPECT_EQ(settings["layout"], 0);
  EXPECT_EQ(settings["transform"], 0);
  // Expected from the program's own derivation rather than a fixed number. The case count fed into
  // it has already been compared with the ranked list.
  EXPECT_EQ(settings["windowSize"], velmor::deriveWindowSize(0, report["counts"]["cases"].get<int32_t>()));
  EXPECT_EQ(settings["windowSizeDerived"], true);
  EXPECT_EQ(settings["engine"], "windows");
  // The default thread count may depend on the machine, so just a lower bound is checked.
  EXPECT_GE(settings["threads"].get<int>(), 1);
  EXPECT_EQ(settings["gridColumns"], 10);
  EXPECT_EQ(settings["cellSize"], 1000.0);
  EXPECT_EQ(settings["origin"], Json::array({500000.0, 5212000.0}));
  EXPECT_EQ(settings["quiet"], false);

  expectFile(report["files"]["input"], examples / "yields.txt");
  expectFile(report["files"]["link"], examples / "links.txt");
  EXPECT_TRUE(report["files"]["group"].is_null());
  EXPECT_EQ(report["files"]["outputPrefix"], "run_");
}

TEST_F(ReportRun, TheSortingEngineRecordsItsOwnSettings) {
  // The order is negative and joined with "=", as is the report's name, so this run also covers
  // that way of writing options.
  const std::vector<std::string> arguments = {"--order=-4",  "--direction", "2",       "--engine",
                                              "sort",        "--window",    "40",      "--quiet",
                                              "--threads",   "3",           "--report=r.json",
                                              (examples / "yields.txt").string(), "run_",
                                              (examples / "links.txt").string()};
  const ProcessResult result = run(arguments);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  const Json report = parseReport(folder.path() / "r.json");
  expectReportMatchesRun(report, arguments, result, folder.path());
  EXPECT_TRUE(report["warnings"].empty());

  const Json& settings = report["settings"];
  // The sign does not reach the recorded order: -4 is reported as 4. That the run is strict and
  // does not rescale is recorded in fields of their own, though no option names either.
  EXPECT_EQ(settings["order"], 4);
  EXPECT_EQ(settings["orderName"], "TSD");
  EXPECT_EQ(settings["strict"], true);
  EXPECT_EQ(settings["rescale"], false);
  EXPECT_EQ(settings["windowSize"], 40);
  EXPECT_EQ(settings["windowSizeDerived"], false);
  EXPECT_EQ(settings["engine"], "sort");
  EXPECT_EQ(settings["threads"], 3);
  // Options that were not given must be present as null, not left out: looking up an absent key in
  // a const Json is undefined.
  EXPECT_TRUE(settings["gridColumns"].is_null());
  EXPECT_TRUE(settings["origin"].is_null());
  EXPECT_EQ(settings["quiet"], true);
}

TEST_F(ReportRun, AGroupFileIsHashedToo) {
  // The group file is the fourth positional argument, after table, prefix and link file.
  const std::vector<std::string> arguments = {"--layout", "1", "--report", "r.json",
                                              (groupFixture / "table.csv").string(), "run_",
                                              (groupFixture / "link.txt").string(),
                                              (groupFixture / "groups.txt").string()};
  const ProcessResult result = run(arguments);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  const Json report = parseReport(folder.path() / "r.json");
  expectReportMatchesRun(report, arguments, result, folder.path());
  EXPECT_EQ(report["settings"]["layout"], 1);
  expectFile(report["files"]["input"], groupFixture / "table.csv");
  expectFile(report["files"]["link"], groupFixture / "link.txt");
  expectFile(report["files"]["group"], groupFixture / "groups.txt");
}

// The hint lines after a warning are advice for the command line, not warnings: the report
// leaves them out.
TEST_F(ReportRun, HintsAreNoWarnings) {
  // The dot in the prefix run.v1_ is what brings up the warning checked below.
  // expectReportMatchesRun cannot be used here, as it reads result files named run_.
  const std::vector<std::string> arguments = {"--report", "r.json", "--grid-columns", "10",
                                              (examples / "yields.txt").string(), "run.v1_",
                                              (examples / "links.txt").string()};
  const ProcessResult result = run(arguments);
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  // Makes sure that a hint was printed at all, since without one the test would prove nothing
  // about leaving hints out.
  ASSERT_NE(result.errors.find("\nHint: "), std::string::npos) << result.errors;
  const Json report = parseReport(folder.path() / "r.json");
  ASSERT_EQ(report["warnings"].size(), 2u);
  EXPECT_EQ(report["warnings"][0], "Warning: output prefix run.v1_ holds a dot in its file name (GDAL looks for the "
                                   "header of run.v1_rank as run.hdr)");
}

// Paths are bytes: one that is not UTF-8 is written with U+FFFD in its place.
TEST_F(ReportRun, APathThatIsNotUtf8IsStillWritten) {
  // The byte 0xFF occurs in no valid UTF-8 text. The escape ends before the underscore, which is
  // no hexadecimal digit.
  const std::string prefix = "run\xff_";
  const ProcessResult result = run({"--report", "r.json", (examples / "yields.txt").string(), prefix,
                                    (examples / "links.txt").string()});
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  const Json report = parseReport(folder.path() / "r.json");
  ASSERT_FALSE(report.is_discarded());
  // EF BF BD is U+FFFD in UTF-8: the one bad byte becomes three, and the underscore after it is
  // kept.
  EXPECT_EQ(report["files"]["outputPrefix"], "run\xEF\xBF\xBD_");
  // Index 4 is the prefix: the program is 0, --report 1, r.json 2 and the table 3.
  EXPECT_EQ(report["commandLine"][4], "run\xEF\xBF\xBD_");
}

TEST_F(ReportRun, AFailedRunLeavesTheEarlierReport) {
  const std::vector<std::string> good = {"--report", "r.json", (examples / "yields.txt").string(), "run_",
                                         (examples / "links.txt").string()};
  ASSERT_EQ(run(good).exitCode, 0);
  const std::string earlier = readFile(folder.path() / "r.json");
  // The link file declares 120 cells but places case0 on cell 500, which makes the second run
  // fail.
  folder.write("bad_links.txt", "cells\t120\ncase0\t500\n");
  const ProcessResult result = run({"--report", "r.json", (examples / "yields.txt").string(), "run_",
                                    (folder.path() / "bad_links.txt").string()});
  EXPECT_EQ(result.exitCode, 8);
  EXPECT_EQ(readFile(folder.path() / "r.json"), earlier);
  // A name with ".velmor-" in it would be a temporary file that the failed run did not remove.
  for (const std::string& name : velmor::testing::filesIn(folder.path())) {
    EXPECT_EQ(name.find(".velmor-"), std::string::npos) << "left behind: " << name;
  }
}

TEST_F(ReportRun, AReportThatCannotBeCreatedStopsTheRunBeforeTheRanking) {
  // The folder "missing" is never made, so the report cannot be created in it.
  const ProcessResult result = run({"--report", "missing/r.json", (examples / "yields.txt").string(), "run_",
                                    (examples / "links.txt").string()});
  EXPECT_EQ(result.exitCode, 8);
  EXPECT_EQ(result.errors, "Unable to create report file missing/r.json\n");
  EXPECT_EQ(result.output.find("Ranking data by"), std::string::npos);
  // Neither a result file nor a part of a report may remain.
  EXPECT_TRUE(velmor::testing::filesIn(folder.path()).empty());
}

// The default engine sorts a quiet run in a strict direction, and runs the windows where their
// counts are shown or the direction is weak; the result files are the windows' own either way,
// and the report says which engine ran.
TEST_F(ReportRun, TheAutomaticEngineRecordsTheEngineThatRan) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    const char* engine;
  };
  const Case cases[] = {
      {"quiet strict", {"--quiet", "--direction", "2"}, "sort"},
      {"strict, shown", {"--direction", "2"}, "windows"},
      {"quiet weak", {"--quiet"}, "windows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both runs take the same options and differ in the engine and the prefix, so their result
    // files lie side by side and can be compared.
    std::vector<std::string> forced = c.options;
    forced.insert(forced.end(), {"--engine", "windows", (examples / "yields.txt").string(), "windows_",
                                 (examples / "links.txt").string()});
    ASSERT_EQ(run(forced).exitCode, 0);
    std::vector<std::string> automatic = c.options;
    automatic.insert(automatic.end(), {"--report", "r.json", (examples / "yields.txt").string(), "auto_",
                                       (examples / "links.txt").string()});
    const ProcessResult result = run(automatic);
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    // No --engine was given to this run, so the report has to name the engine that was chosen.
    EXPECT_EQ(parseReport(folder.path() / "r.json")["settings"]["engine"], c.engine);
    for (const char* file : {"ranked.txt", "rank", "rank.txt"}) {
      EXPECT_EQ(readFile(folder.path() / (std::string("auto_") + file)),
                readFile(folder.path() / (std::string("windows_") + file)))
          << file;
    }
  }
}

}  // namespace

// A report that names a file the run reads or writes is refused before any work, by any name
// that reaches the file, and the file is left as it was.
TEST_F(ReportRun, AReportThatWouldReplaceAnInputOrAResultIsRefused) {
  // Copies of the examples, so that a failing refusal would overwrite these and not the shared
  // inputs.
  folder.write("yields.txt", readFile(examples / "yields.txt"));
  folder.write("links.txt", readFile(examples / "links.txt"));
  folder.write("run_ranked.txt", "an earlier ranked list\n");
  fs::create_directory(folder.path() / "sub");
  fs::create_symlink(folder.path() / "yields.txt", folder.path() / "alias.txt");
  // Unlike the symbolic link, a hard link has no target to resolve: hard.txt and links.txt are two
  // equal names of one file, so comparing resolved paths would not find the match.
  fs::create_hard_link(folder.path() / "links.txt", folder.path() / "hard.txt");
  struct Case {
    const char* report;
    // Empty where the file does not exist before the run. There the refusal must come from the
    // name of the result alone, and there is no earlier content to compare.
    const char* replaced;
    const char* what;
  };
  const Case cases[] = {
      {"yields.txt", "yields.txt", "an input of the run: yields.txt"},
      {"sub/../yields.txt", "yields.txt", "an input of the run: yields.txt"},
      {"alias.txt", "yields.txt", "an input of the run: yields.txt"},
      {"hard.txt", "links.txt", "an input of the run: links.txt"},
      {"run_ranked.txt", "run_ranked.txt", "a result file of the run: run_ranked.txt"},
      {"./run_rank.tif", "", "a result file of the run: run_rank.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    const std::string before = c.replaced[0] == '\0' ? "" : readFile(folder.path() / c.replaced);
    const ProcessResult result = run({"--report", c.report, "yields.txt", "run_", "links.txt"});
    EXPECT_EQ(result.exitCode, 8);
    // The message repeats the report's name as it was given but calls the threatened file by the
    // run's own name for it: sub/../yields.txt would replace yields.txt.
    EXPECT_EQ(result.errors, std::string("Run report file ") + c.report + " would replace " + c.what + "\n");
    EXPECT_EQ(result.output.find("Total "), std::string::npos) << "no work before the refusal";
    if (c.replaced[0] != '\0') {
      EXPECT_EQ(readFile(folder.path() / c.replaced), before);
    }
    // The rank grid shows whether a run got as far as writing results. run_ranked.txt cannot serve
    // for this, since it was put there beforehand.
    EXPECT_FALSE(fs::exists(folder.path() / "run_rank"));
  }
}
