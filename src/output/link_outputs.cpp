#include "output/link_outputs.h"

#include "input/link_file.h"
#include "output/grid_header.h"
#include "output/rank_files.h"
#include "output/rank_geotiff.h"
#include "output/rank_map_png.h"
#include "output/record_rank.h"

namespace velmor {

MaybeError linkOutputs(InputLayout inputLayout, std::vector<float> caseRank01, const std::string& outputPrefix,
                       const std::string& linkFile, const std::string& groupFile,
                       const RankMapSettings& rankMap, std::ostream& out, GridCoverage& coverage) {
  out << std::endl << "Linking the outputs... " << std::endl;
  std::vector<float> recordRank;
  if (MaybeError error = buildRecordRank(inputLayout, std::move(caseRank01), groupFile, out, recordRank)) {
    return error;
  }
  LinkData link;
  if (MaybeError error = readLinkFile(linkFile, recordRank.size(), link)) return error;
  const bool drawsMap = rankMap.gridColumns > 0;
  if (drawsMap) {
    if (MaybeError error = checkGridShape(link.gridSize, rankMap, linkFile)) return error;
  }

  std::vector<float> rankGrid(static_cast<size_t>(link.gridSize), noDataValue);
  for (size_t record = 0; record < link.cellIndex.size(); ++record) {
    float& cell = rankGrid[static_cast<size_t>(link.cellIndex[record])];
    if (cell == noDataValue) ++coverage.cellsWithValue;  // a rank value is never the no-data value
    cell = recordRank[record];
  }
  coverage.gridCells = link.gridSize;
  if (MaybeError error = writeRankFiles(rankGrid, outputPrefix)) return error;
  if (!drawsMap) return std::nullopt;
  if (MaybeError error = writeGridHeader(gridRowCount(link.gridSize, rankMap.gridColumns), rankMap, outputPrefix)) {
    return error;
  }
  if (MaybeError error = writeRankMapPng(rankGrid, rankMap, outputPrefix)) return error;
  return writeRankGeoTiff(rankGrid, rankMap, outputPrefix);
}

}  // namespace velmor
