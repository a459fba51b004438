#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/run_settings.h"
#include "input/group_file.h"
#include "input/link_file.h"
#include "output/rank_map_settings.h"

namespace velmor {

// How the rank values cover the grid.
struct GridCoverage {
  int64_t gridCells = 0;
  int64_t cellsWithValue = 0;  // cells some record lies in; the others hold the no-data value
};

// What the linking phase takes from the link and group files.
struct LinkInputs {
  GroupRecords groups;  // layout 1 only
  LinkData link;
};

// The first half of the linking phase, run before the ranking so that no result file is created
// for a run that cannot finish: reads and checks the group file (layout 1, giving the number of
// records) and then the link file; with rankMap.gridColumns set, the grid must have the shape of
// the map (checkGridShape). Prints nothing and creates no file. Doubtful input gives warnings
// appended to warnings, or with strictInput the error.
MaybeError readLinkInputs(InputLayout inputLayout, size_t caseCount, const std::string& linkFile,
                          const std::string& groupFile, const RankMapSettings& rankMap, bool strictInput,
                          LinkInputs& inputs, std::vector<std::string>& warnings);

// The second half, after the ranking: places the rank values on the grid (through the group
// records in layout 1) and writes the rank grid and the rank text file, and with
// rankMap.gridColumns set the raster header, the map picture and the GeoTIFF as well. Takes what
// readLinkInputs read, and the rank values by value: move them in.
MaybeError linkOutputs(InputLayout inputLayout, std::vector<float> caseRank01, const LinkInputs& inputs,
                       const std::string& outputPrefix, const RankMapSettings& rankMap, std::ostream& out,
                       GridCoverage& coverage);

}  // namespace velmor
