#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/process_group.h"
#include "core/run_settings.h"
#include "input/file_digest.h"
#include "input/read_input_table.h"

namespace velmor {

// The input phase of a text table over processes that share the work, each process reading its
// own part of the file: the file is cut into as many parts as processes, at line ends, process 0
// taking the lines up to case 0 with the first part. Every process reads those lines too, for the
// names and case 0's values, and screens and loads its part; the column verdicts are ORed, the
// line and case counts of the parts before a process place its lines in the file and its rows
// among the cases. The errors are those of the program alone (the first in the file where it
// matters); process 0 gathers what the parts found doubtful, gives it as the program alone does,
// and prints the summary. table holds the rows of the process's part, its first case firstCase.
// Process 0 adds the whole file to a digest, reading the other parts for it once more.
MaybeError readTableShare(const std::string& path, const RunSettings& settings, std::ostream& out, InputTable& table,
                          std::vector<std::string>& warnings, unsigned threadCount, ByteDigest* digest,
                          const ProcessGroup& processes);

}  // namespace velmor
