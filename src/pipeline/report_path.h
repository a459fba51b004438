#pragma once

#include "core/error.h"
#include "pipeline/run_options.h"

namespace velmor {

// Refuses a run report that would replace a file the run reads (the table or raster, the link
// and group files, the --like raster) or one of its result files, however the name reaches it
// (another spelling, a symbolic or hard link). Nothing without a report.
MaybeError checkReportPath(const RunOptions& options);

}  // namespace velmor
