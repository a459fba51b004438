/*
 * Gathers what a run did and writes it as one JSON report. While the run goes on, endPhase,
 * countTable and countLevels put times and counts into plain records, and startInputDigests sets
 * up the digests that the reads of the input files feed. At the end writeRunReport finishes those
 * digests, or hashes a raster, builds the JSON from small functions for its sections, and writes
 * and closes the file. startInputDigests has to run before the input is read, under the same
 * conditions that writeRunReport later relies on.
 */
#include "pipeline/run_report.h"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/version.h"
#include "input/file_digest.h"

namespace velmor {
namespace {

using Json = nlohmann::ordered_json;  // keeps the keys in the order written

// The size and SHA-256 of a file the run read, under the path it was given.
struct InputFileRecord {
  std::string role;  // "input", "link" or "group"
  std::string path;
  FileDigest digest;
  bool hashed = true;  // false for a raster named by a GDAL dataset name rather than a file path
};

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  const double seconds = std::chrono::duration<double>(to - from).count();
  // For example, 1.23456789 s becomes 1234567.89, is rounded to 1234568 and comes back as
  // 1.234568.
  return std::round(seconds * 1e6) / 1e6;  // microseconds are as fine as a wall clock is worth
}

// Mixes two sources: ranking holds the settings the ranking worked with, options what was asked
// for. A window size of 0 in the options thus shows as derived, beside the size in ranking.
Json settingsJson(const RunOptions& options, const RankingSettings& ranking) {
  const RankMapSettings& rankMap = options.rankMap;
  Json settings;
  settings["order"] = ranking.order.number;
  settings["orderName"] = ranking.order.consoleName();
  settings["direction"] = ranking.direction.number;
  settings["largerIsBetter"] = ranking.direction.largerIsBetter();
  settings["strict"] = ranking.direction.isStrict();
  settings["rescale"] = !ranking.noRescale;
  settings["layout"] = options.settings.inputLayout.number;
  settings["transform"] = options.settings.transform.number;
  settings["windowSize"] = ranking.windowSize;
  settings["windowSizeDerived"] = options.settings.windowSize == 0;
  settings["engine"] = ranking.engine == RankingEngine::sort ? "sort" : "windows";
  settings["threads"] = rankingThreadCount(ranking);
  // Null where the options hold no value; a grid taken from a raster goes into RunInput, not into
  // these options.
  settings["gridColumns"] = rankMap.gridColumns > 0 ? Json(rankMap.gridColumns) : Json(nullptr);
  settings["cellSize"] = rankMap.cellSize ? Json(*rankMap.cellSize) : Json(nullptr);
  settings["origin"] = rankMap.origin ? Json::array({rankMap.origin->x, rankMap.origin->y}) : Json(nullptr);
  settings["quiet"] = ranking.quiet;
  return settings;
}

Json filesJson(const RunPaths& paths, const std::vector<InputFileRecord>& inputFiles) {
  // The three roles are set to null first, which fixes their order and keeps their keys in the
  // report when a run has no such file, as a raster run has no link or group file.
  Json files{{"input", nullptr}, {"link", nullptr}, {"group", nullptr}};
  for (const InputFileRecord& file : inputFiles) {
    files[file.role] = file.hashed ? Json{{"path", file.path}, {"bytes", file.digest.bytes}, {"sha256", file.digest.sha256}}
                                   : Json{{"path", file.path}, {"bytes", nullptr}, {"sha256", nullptr}};
  }
  files["outputPrefix"] = paths.outputPrefix;
  return files;
}

Json countsJson(const RunRecord& record) {
  Json counts;
  counts["cases"] = record.table.cases;
  counts["variablesRead"] = record.table.variablesRead;
  counts["variablesKept"] = record.table.variablesKept;
  counts["levels"] = record.levels.casesPerLevel.size();
  counts["casesPerLevel"] = record.levels.casesPerLevel;
  counts["casesUnseparated"] = record.levels.casesUnseparated;
  counts["gridCells"] = record.coverage.gridCells;
  counts["cellsWithValue"] = record.coverage.cellsWithValue;
  return counts;
}

Json processesJson(const std::vector<ProcessWork>& processes) {
  // An explicit array, since a default Json is null; the same reason holds for the object in
  // secondsJson.
  Json list = Json::array();
  for (const ProcessWork& work : processes) {
    list.push_back({{"cases", work.cases},
                    {"batches", work.batches},
                    {"collectives", work.collectives},
                    {"rowsSent", work.rowsSent},
                    {"rowsReceived", work.rowsReceived},
                    {"dominanceTests", work.dominanceTests},
                    {"communicationSeconds", std::round(work.communicationSeconds * 1e6) / 1e6},
                    {"searchSeconds", std::round(work.searchSeconds * 1e6) / 1e6}});
  }
  return list;
}

Json secondsJson(const PhaseTimes& times) {
  Json seconds = Json::object();
  for (const auto& [phase, phaseSeconds] : times.seconds) seconds[phase] = phaseSeconds;
  // Spans the start to the end of the last closed phase. Figures are rounded one by one, so the
  // phases may differ from the total in the last digits.
  seconds["total"] = secondsBetween(times.start, times.lastEnd);
  return seconds;
}

Json runReportJson(const RunOptions& options, const RankingSettings& ranking,
                   const std::vector<InputFileRecord>& inputFiles, const std::vector<std::string>& warningsGiven,
                   const std::vector<std::string>& resultNames, const RunRecord& record) {
  Json report;
  report["program"] = "velmor";
  report["version"] = programVersion;
  report["commandLine"] = options.commandLine;
  report["settings"] = settingsJson(options, ranking);
  report["files"] = filesJson(options.paths, inputFiles);
  report["files"]["results"] = resultNames;
  report["counts"] = countsJson(record);
  // The key is left out altogether when no work of processes was recorded.
  if (!record.processes.empty()) report["processes"] = processesJson(record.processes);
  // The warning lines alone: the hints after them are advice, not what the run met.
  Json warnings = Json::array();
  for (const std::string& line : warningsGiven) {
    if (!isHintLine(line)) warnings.push_back(line);
  }
  report["warnings"] = warnings;
  report["seconds"] = secondsJson(record.times);
  return report;
}

}  // namespace

// Call it as a phase ends: the time since the previous call goes to the phase named. With ends at
// 1.5 s and 2.0 s after the start, the second phase gets 0.5. One clock reading closes this phase
// and opens the next, so no time falls between them.
void endPhase(PhaseTimes& times, std::string phase) {
  const auto now = std::chrono::steady_clock::now();
  times.seconds.emplace_back(std::move(phase), secondsBetween(times.lastEnd, now));
  times.lastEnd = now;
}

// Must be called while the table is still filled, as runPipeline empties it after the ranking.
TableCounts countTable(const InputTable& table) {
  return TableCounts{.variablesRead = static_cast<int64_t>(table.variableNames.size()),
                     .variablesKept = table.variableCount,
                     .cases = table.caseCount};
}

// Levels count from 1, so level n is counted at index n - 1: ranks 1, 3, 1 with lastLevel 3 give
// 2, 0, 1. lastLevel must not be negative, and caseFlag must be as long as caseRank.
LevelCounts countLevels(const CaseVectors& cases, int32_t lastLevel) {
  LevelCounts counts;
  counts.casesPerLevel.assign(static_cast<size_t>(lastLevel), 0);
  for (size_t c = 0; c < cases.caseRank.size(); ++c) {
    const int32_t level = cases.caseRank[c];
    // A rank outside 1 to lastLevel adds to no level, which keeps the index within the vector; its
    // flag is still counted below.
    if (level >= 1 && level <= lastLevel) ++counts.casesPerLevel[static_cast<size_t>(level - 1)];
    counts.casesUnseparated += cases.caseFlag[c] == 1 ? 1 : 0;
  }
  return counts;
}

void startInputDigests(const RunOptions& options, InputDigests& digests) {
  // Without a report nobody needs the digests, and a raster is hashed from its file later, so they
  // stay empty.
  if (options.reportFile.empty() || options.rasterInput) return;
  digests.input.emplace();
  digests.link.emplace();
  if (options.settings.inputLayout.hasGroupFile()) digests.group.emplace();
}

MaybeError writeRunReport(OutputFile& file, const RunOptions& options, const RankingSettings& ranking,
                          const std::vector<std::string>& warningsGiven, const std::vector<std::string>& resultNames,
                          RunRecord& record) {
  const RunPaths& paths = options.paths;
  std::vector<InputFileRecord> inputFiles{{"input", paths.inputFile, {}}};
  if (options.rasterInput) {
    // A raster may be named by what GDAL opens (NETCDF:"file.nc":variable) instead of a file.
    std::error_code error;
    InputFileRecord& raster = inputFiles.front();
    // The overload with an error code does not throw: a name that is no path to a regular file
    // gives false, and the report then shows null for its size and hash.
    raster.hashed = std::filesystem::is_regular_file(paths.inputFile, error);
    if (raster.hashed) {
      if (MaybeError digestError = digestFile(raster.path, raster.digest)) return digestError;
    }
  } else {
    InputDigests& digests = record.digests;
    // Dereferenced without a test: startInputDigests has filled input and link for a table run
    // with a report, and group under the same layout condition as below.
    if (MaybeError error = digests.input->finish(paths.inputFile, inputFiles.front().digest)) return error;
    inputFiles.push_back({"link", paths.linkFile, {}});
    if (MaybeError error = digests.link->finish(paths.linkFile, inputFiles.back().digest)) return error;
    if (options.settings.inputLayout.hasGroupFile()) {
      inputFiles.push_back({"group", paths.groupFile, {}});
      if (MaybeError error = digests.group->finish(paths.groupFile, inputFiles.back().digest)) return error;
    }
  }
  // Closed before the JSON is built, so that the hashing time is in the report and in its total.
  endPhase(record.times, "hashing");

  // Paths and arguments are bytes, not always UTF-8: a byte that is not becomes U+FFFD.
  const Json report = runReportJson(options, ranking, inputFiles, warningsGiven, resultNames, record);
  // Indents by two spaces and leaves UTF-8 text unescaped. The default error handler would throw
  // on an invalid byte and lose the report.
  const std::string text = report.dump(2, ' ', false, Json::error_handler_t::replace);
  writeText(file, text);
  writeText(file, "\n");
  return closeOutputFile(file);
}

}  // namespace velmor
