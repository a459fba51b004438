/*
 * Spreads values known per case over the cells of the grid, by way of the records. Both functions
 * start from a grid filled with a "nothing here" value and then let each record write to the cell
 * its index names. Where records share a cell, the last one wins in both, so ranks and levels
 * agree.
 */
#include "output/link_outputs.h"

#include "output/grid_header.h"
#include "output/rank_files.h"
#include "output/record_rank.h"

namespace velmor {

MaybeError linkOutputs(InputLayout inputLayout, std::vector<float> caseRank01, const LinkInputs& inputs,
                       ResultSet& results, const RankMapSettings& rankMap,
                       const std::optional<std::string>& esriCoordinateSystem, std::ostream& out,
                       unsigned threadCount, GridCoverage& coverage, std::vector<float>& rankGrid) {
  out << std::endl << "Linking the outputs... " << std::endl;
  std::vector<float> recordRank;
  buildRecordRank(inputLayout, std::move(caseRank01), inputs.groups, out, recordRank);

  const LinkData& link = inputs.link;
  rankGrid.assign(static_cast<size_t>(link.gridSize), noDataValue);
  for (size_t record = 0; record < link.cellIndex.size(); ++record) {
    float& cell = rankGrid[static_cast<size_t>(link.cellIndex[record])];
    // Counts a cell only at its first record: records in cells 2, 2 and 5 add 2. The count adds to
    // what coverage already holds, so the caller passes it in at zero.
    if (cell == noDataValue) ++coverage.cellsWithValue;  // a rank value is never the no-data value
    cell = recordRank[record];
  }
  coverage.gridCells = link.gridSize;
  if (MaybeError error = writeRankFiles(rankGrid, results, threadCount)) return error;
  // Without a column count the grid has no rows to describe, so only the rank files are written.
  if (rankMap.gridColumns == 0) return std::nullopt;
  return writeGridHeader(gridRowCount(link.gridSize, rankMap.gridColumns), rankMap, esriCoordinateSystem,
                         results);
}

std::vector<int32_t> levelGrid(InputLayout inputLayout, const std::vector<int32_t>& caseLevels,
                               const LinkInputs& inputs) {
  const LinkData& link = inputs.link;
  std::vector<int32_t> grid(static_cast<size_t>(link.gridSize), 0);
  const auto place = [&link, &grid](const std::vector<int32_t>& recordLevels) {
    for (size_t record = 0; record < link.cellIndex.size(); ++record) {
      grid[static_cast<size_t>(link.cellIndex[record])] = recordLevels[record];
    }
  };
  if (inputLayout.hasGroupFile()) {
    place(groupRecordValues(caseLevels, inputs.groups, 0));
  } else {
    place(caseLevels);
  }
  return grid;
}

}  // namespace velmor
