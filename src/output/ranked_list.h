#pragma once

#include <string>

#include "core/error.h"
#include "core/run_data.h"
#include "output/output_file.h"

namespace velmor {

// Writes "No\tRank\tRank01" and one line per case in case order, then closes the file; it
// keeps its temporary name until the caller commits it. The lines are formatted on threadCount
// workers.
MaybeError writeRankedList(OutputFile& file, const CaseVectors& cases, unsigned threadCount);

}  // namespace velmor
