#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_settings.h"
#include "geo/geo_functions.h"
#include "input/link_inputs.h"
#include "output/rank_map_settings.h"

namespace velmor {

// How the rank values cover the grid.
struct GridCoverage {
  int64_t gridCells = 0;
  int64_t cellsWithValue = 0;  // cells some record lies in; the others hold the no-data value
};

// The linking phase, after the ranking: places the rank values on the grid (through the group
// records in layout 1) and writes the rank grid and the rank text file, and with
// rankMap.gridColumns set the raster header, the map picture and the GeoTIFF as well, the last
// two through geo (which may then not be null). Takes what readLinkInputs read, and the rank
// values by value: move them in.
MaybeError linkOutputs(InputLayout inputLayout, std::vector<float> caseRank01, const LinkInputs& inputs,
                       const std::string& outputPrefix, const RankMapSettings& rankMap, const GeoFunctions* geo,
                       std::ostream& out, GridCoverage& coverage);

}  // namespace velmor
