#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/run_data.h"
#include "input/file_digest.h"
#include "input/read_input_table.h"
#include "output/link_outputs.h"
#include "output/output_file.h"
#include "pipeline/run_options.h"
#include "rank/process_ranking.h"
#include "rank/ranking.h"

namespace velmor {

// The wall time of a run's phases, each measured from the end of the one before.
struct PhaseTimes {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastEnd = start;
  std::vector<std::pair<std::string, double>> seconds;  // each phase and its seconds, in run order
};

// Records that the named phase ends now.
void endPhase(PhaseTimes& times, std::string phase);

// The counts of the input table that the report keeps once the values are gone.
struct TableCounts {
  int64_t variablesRead = 0;  // columns of the table
  int64_t variablesKept = 0;  // columns whose value is not the same in every case
  int64_t cases = 0;
};

// The counts of the table as the input phase read it.
TableCounts countTable(const InputTable& table);

// How the ranking spread the cases over its levels.
struct LevelCounts {
  std::vector<int64_t> casesPerLevel;  // position 0 is level 1; the last level holds the unseparated cases
  int64_t casesUnseparated = 0;        // cases no sweep placed, given the last level
};

// Counts the cases of each level from 1 to lastLevel, and those left without a sweep's level.
LevelCounts countLevels(const CaseVectors& cases, int32_t lastLevel);

// The digests of the text inputs, each taken while its reader reads the file; empty without a
// report, and for a raster input, which is hashed when the report is written.
struct InputDigests {
  std::optional<ByteDigest> input;
  std::optional<ByteDigest> link;
  std::optional<ByteDigest> group;  // layout 1 only
};

// Makes the digests that the report of a run with these options needs; none without a report.
void startInputDigests(const RunOptions& options, InputDigests& digests);

// The digest to hand a reader, or null.
inline ByteDigest* digestToTake(std::optional<ByteDigest>& digest) { return digest ? &*digest : nullptr; }

// What the run learns about itself for its report, phase by phase.
struct RunRecord {
  TableCounts table;
  LevelCounts levels;
  GridCoverage coverage;
  PhaseTimes times;
  InputDigests digests;
  std::vector<ProcessWork> processes;  // a ranking over several processes: the work of each
};

// Finishes the digests of the text inputs, or hashes a raster input file (one more read of it),
// timed as the phase "hashing", then writes the report to the file and closes it under its
// temporary name; the caller commits it with the result files. The report holds the version,
// the command line, every setting as the run used it, the input files (path, size, SHA-256; the
// group file null outside layout 1, the link file null for a raster input, and a raster's size
// and SHA-256 null when it is named by a GDAL dataset name rather than a file path), the names of
// the result files the run writes (resultNames), the counts, over several processes the work of
// each, the warnings given and the seconds of each phase with their total.
MaybeError writeRunReport(OutputFile& file, const RunOptions& options, const RankingSettings& ranking,
                          const std::vector<std::string>& warningsGiven, const std::vector<std::string>& resultNames,
                          RunRecord& record);

}  // namespace velmor
