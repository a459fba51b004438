#include "output/link_outputs.h"

#include "output/grid_header.h"
#include "output/rank_files.h"
#include "output/rank_geotiff.h"
#include "output/rank_map_png.h"
#include "output/record_rank.h"

namespace velmor {

MaybeError readLinkInputs(InputLayout inputLayout, size_t caseCount, const std::string& linkFile,
                          const std::string& groupFile, const RankMapSettings& rankMap, bool strictInput,
                          LinkInputs& inputs, std::vector<std::string>& warnings) {
  size_t recordCount = caseCount;
  if (inputLayout.hasGroupFile()) {
    if (MaybeError error = readGroupFile(groupFile, caseCount, strictInput, inputs.groups, warnings)) return error;
    recordCount = inputs.groups.recordCount;
  }
  if (MaybeError error = readLinkFile(linkFile, recordCount, strictInput, inputs.link, warnings)) return error;
  if (rankMap.gridColumns > 0) return checkGridShape(inputs.link.gridSize, rankMap, linkFile);
  return std::nullopt;
}

MaybeError linkOutputs(InputLayout inputLayout, std::vector<float> caseRank01, const LinkInputs& inputs,
                       const std::string& outputPrefix, const RankMapSettings& rankMap, std::ostream& out,
                       GridCoverage& coverage) {
  out << std::endl << "Linking the outputs... " << std::endl;
  std::vector<float> recordRank;
  buildRecordRank(inputLayout, std::move(caseRank01), inputs.groups, out, recordRank);

  const LinkData& link = inputs.link;
  std::vector<float> rankGrid(static_cast<size_t>(link.gridSize), noDataValue);
  for (size_t record = 0; record < link.cellIndex.size(); ++record) {
    float& cell = rankGrid[static_cast<size_t>(link.cellIndex[record])];
    if (cell == noDataValue) ++coverage.cellsWithValue;  // a rank value is never the no-data value
    cell = recordRank[record];
  }
  coverage.gridCells = link.gridSize;
  if (MaybeError error = writeRankFiles(rankGrid, outputPrefix)) return error;
  if (rankMap.gridColumns == 0) return std::nullopt;
  if (MaybeError error = writeGridHeader(gridRowCount(link.gridSize, rankMap.gridColumns), rankMap, outputPrefix)) {
    return error;
  }
  if (MaybeError error = writeRankMapPng(rankGrid, rankMap, outputPrefix)) return error;
  return writeRankGeoTiff(rankGrid, rankMap, outputPrefix);
}

}  // namespace velmor
