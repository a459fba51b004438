#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_settings.h"
#include "input/link_inputs.h"
#include "output/rank_map_settings.h"
#include "output/result_set.h"

namespace velmor {

// How the rank values cover the grid.
struct GridCoverage {
  int64_t gridCells = 0;
  int64_t cellsWithValue = 0;  // cells some record lies in; the others hold the no-data value
};

// The linking phase, after the ranking: places the rank values on the grid (through the group
// records in layout 1) and writes the rank grid and the rank text file into the result set, and
// with rankMap.gridColumns set the raster header (writeGridHeader, with the coordinate system in
// ESRI's WKT when there is one) as well. Takes what readLinkInputs read, and the rank values by
// value: move them in. Formats the rank text file on threadCount workers. Gives the grid, for the
// map picture and the GeoTIFF.
MaybeError linkOutputs(InputLayout inputLayout, std::vector<float> caseRank01, const LinkInputs& inputs,
                       ResultSet& results, const RankMapSettings& rankMap,
                       const std::optional<std::string>& esriCoordinateSystem, std::ostream& out,
                       unsigned threadCount, GridCoverage& coverage, std::vector<float>& rankGrid);

// The level of every cell of the grid that linkOutputs fills, for the levels' GeoTIFF: the level
// of the case its record takes the value of, and 0 (no level) where no record lies or, in layout
// 1, no case names the record.
std::vector<int32_t> levelGrid(InputLayout inputLayout, const std::vector<int32_t>& caseLevels,
                               const LinkInputs& inputs);

}  // namespace velmor
