#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_settings.h"
#include "output/rank_map_settings.h"

namespace velmor {

// How the rank values cover the grid.
struct GridCoverage {
  int64_t gridCells = 0;
  int64_t cellsWithValue = 0;  // cells some record lies in; the others hold the no-data value
};

// Places the rank values on the grid the link file describes (through the group file in layout
// 1) and writes the rank grid and the rank text file. Every check on the link and group files is
// made before either output file is created. Takes the rank values by value: move them in.
// With rankMap.gridColumns set, the grid must have the shape of the map (checkGridShape, before
// any file is created), and the raster header, the map picture and the GeoTIFF are written as
// well.
MaybeError linkOutputs(InputLayout inputLayout, std::vector<float> caseRank01, const std::string& outputPrefix,
                       const std::string& linkFile, const std::string& groupFile,
                       const RankMapSettings& rankMap, std::ostream& out, GridCoverage& coverage);

}  // namespace velmor
