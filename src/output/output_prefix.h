#pragma once

#include <string>
#include <vector>

#include "input/input_findings.h"

namespace velmor {

// What is doubtful about an output prefix, though files can be written under it: a dot in its
// file-name part when the run writes a raster header (GDAL looks for the header of the grid by
// replacing what follows the grid's last dot, so it looks under another name), and a prefix that
// names an existing folder without a trailing '/' (the files land beside the folder). Looks at
// the file system; writes nothing.
std::vector<FindingReport> outputPrefixReports(const std::string& outputPrefix, bool writesRasterHeader);

// The hint after a result file that cannot be created because the prefix's folder does not
// exist; empty when the folder exists.
std::string missingFolderHint(const std::string& outputPrefix);

}  // namespace velmor
