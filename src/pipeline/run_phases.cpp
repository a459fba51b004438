/*
 * Carries a run on files through the steps around the ranking: reading the input and the link
 * data, creating the result files and writing them. RunInput passes from step to step, starting
 * with the options' map settings and gaining the grid of a raster; ResultSet holds the files until
 * the last step commits them. The order matters: the ranked list is written before linking, which
 * moves the rank values away, and the maps need the grid that linking fills.
 */
#include "pipeline/run_phases.h"

#include <array>
#include <utility>

#include "core/thread_pool.h"
#include "output/link_outputs.h"
#include "output/output_prefix.h"
#include "output/ranked_list.h"
#include "output/rank_style.h"
#include "pipeline/grid_description.h"

namespace velmor {

MaybeError readRunInput(const RunOptions& options, const GeoFunctions* geo, std::ostream& out, RunInput& input,
                        std::vector<std::string>& warnings, InputDigests& digests, const ProcessGroup* processes) {
  // Reads input.rankMap, not options.rankMap, so the caller must have copied the options' map
  // settings into input first.
  if (!input.rankMap.likeRaster.empty()) {
    TemplateRaster raster;
    if (MaybeError error = geo->readTemplateRaster(input.rankMap.likeRaster, raster)) return error;
    takeTemplateRaster(input.rankMap, raster);
  }
  const std::string& inputFile = options.paths.inputFile;
  if (!options.rasterInput) {
    return readInputTable(inputFile, options.settings, out, input.table, warnings, options.threadCount,
                          digestToTake(digests.input), processes);
  }
  // No digest is passed for a raster: writeRunReport hashes the file itself afterwards.
  RasterCases cases;
  if (MaybeError error =
          geo->readInputRaster(inputFile, options.settings, out, input.table, cases, warnings, options.threadCount,
                               processes)) {
    return error;
  }
  // With both a template and a raster input, the raster's grid is applied second, after the
  // template's.
  takeTemplateRaster(input.rankMap, cases.grid);
  input.linkInputs.link = std::move(cases.link);
  return std::nullopt;
}

MaybeError loadLinkInputs(const RunOptions& options, size_t caseCount, std::ostream& out, RunInput& input,
                          std::vector<std::string>& warnings, InputDigests& digests) {
  const RunPaths& paths = options.paths;
  // readRunInput has already filled input.linkInputs.link for a raster, so reading link files here
  // would have no path to read from.
  if (options.rasterInput) {
    out << std::endl << "Loading link data from " << paths.inputFile << std::endl;
    return std::nullopt;
  }
  const InputLayout inputLayout = options.settings.inputLayout;
  // Both files are opened before the line that announces them, so that a wrong path is reported
  // before it; they are read after it.
  if (MaybeError error = checkLinkInputs(inputLayout, paths.linkFile, paths.groupFile)) return error;
  out << std::endl << "Loading link data from " << paths.linkFile << std::endl;
  if (MaybeError error = readLinkInputs(inputLayout, caseCount, paths.linkFile, paths.groupFile,
                                        options.settings.strictInput, input.linkInputs, warnings,
                                        digestToTake(digests.link), digestToTake(digests.group))) {
    return error;
  }
  // Zero columns means the grid has no shape to check. The count comes from input.rankMap because
  // a template raster read in the input phase may have set it there, while the options stay as
  // given.
  if (input.rankMap.gridColumns == 0) return std::nullopt;
  return checkGridShape(input.linkInputs.link, input.rankMap, paths.linkFile);
}

MaybeError checkOutputPrefix(const RunOptions& options, std::vector<std::string>& warnings) {
  // The grid of a raster is not known yet at this point, so the options that will bring one are
  // tested beside the column count.
  const bool writesRasterHeader = options.rasterInput || !options.rankMap.likeRaster.empty() ||
                                  options.rankMap.gridColumns > 0;
  return giveFindings(outputPrefixReports(options.paths.outputPrefix, writesRasterHeader),
                      options.settings.strictInput, warnings);
}

MaybeError createResultFiles(const RunOptions& options, ResultSet& results) {
  if (MaybeError error = createResultFile(results, ResultFile::rankedList)) {
    // The hint is added only when there is one to give; the error itself is returned either way.
    if (std::string hint = missingFolderHint(options.paths.outputPrefix); !hint.empty()) {
      error->hints.push_back(std::move(hint));
    }
    return error;
  }
  if (options.reportFile.empty()) return std::nullopt;
  return createResultFile(results, ResultFile::report);
}

namespace {

// The GeoTIFF of the rank values with its QGIS style, and that of the levels: the GeoTIFFs written
// by geo into files of the set, side by side on two workers where there are two (each GDAL
// dataset is its own, and each builds its overviews on one thread).
MaybeError writeGeoTiffs(const GeoFunctions& geo, const std::vector<float>& rankGrid, const RankedCases& ranked,
                         const RunInput& input, const LevelCounts& levels, InputLayout inputLayout,
                         unsigned threadCount, ResultSet& results) {
  const RankMapSettings& rankMap = input.rankMap;
  // The set is changed here, before the workers start, so that the two jobs below only look up
  // their files in it. The style is created rather than reserved because its text is written to it
  // directly.
  if (MaybeError error = reserveResultFile(results, ResultFile::geoTiff, overviewWorkSuffix)) return error;
  if (MaybeError error = createResultFile(results, ResultFile::rankStyle)) return error;
  if (MaybeError error = reserveResultFile(results, ResultFile::levelGeoTiff, overviewWorkSuffix)) return error;
  writeText(resultFile(results, ResultFile::rankStyle), rankStyleText(valueRange(rankGrid), rankMap.valuesAreLevels));
  // Levels come from caseRank, since linkResults has already moved caseRank01 out of ranked.
  const std::vector<int32_t> levelsOnGrid = levelGrid(inputLayout, ranked.cases.caseRank, input.linkInputs);
  std::array<MaybeError, 2> written;
  ThreadPool workers(threadCount);
  // Job 0 writes the rank values and job 1 the levels. The grids are only read, and each job
  // stores its result in its own slot of written, so no lock is needed.
  auto write = [&](size_t job) {
    written[job] = job == 0 ? geo.writeRankGeoTiff(rankGrid, rankMap, rankGridDescription(ranked.ranking, levels),
                                                   resultFile(results, ResultFile::geoTiff))
                            : geo.writeLevelGeoTiff(levelsOnGrid, rankMap, levelGridDescription(ranked.ranking, levels),
                                                    resultFile(results, ResultFile::levelGeoTiff));
  };
  workers.run(written.size(), write);
  // A failure in one job does not stop the other; when both fail, the error of the rank GeoTIFF is
  // the one given.
  return written[0] ? written[0] : written[1];
}

// The map picture, with its world file and GDAL side file where the grid lies on the map, written
// by geo into files of the set.
MaybeError writeMapPicture(const GeoFunctions& geo, const std::vector<float>& rankGrid,
                           const RankMapSettings& rankMap, ResultSet& results) {
  // The pointer is taken before the file is created, so it relies on the set keeping its
  // OutputFile objects in place.
  MapPictureFiles picture{.picture = &resultFile(results, ResultFile::map)};
  if (MaybeError error = createResultFile(results, ResultFile::map)) return error;
  // Without a transform the grid has no place on the map: the side files are not created and their
  // pointers keep their defaults.
  if (gridTransform(rankMap)) {
    if (MaybeError error = createResultFile(results, ResultFile::mapWorldFile)) return error;
    if (MaybeError error = createResultFile(results, ResultFile::mapAuxiliary)) return error;
    picture.worldFile = &resultFile(results, ResultFile::mapWorldFile);
    picture.auxiliary = &resultFile(results, ResultFile::mapAuxiliary);
  }
  return geo.writeRankMapPng(rankGrid, rankMap, picture);
}

// The linking phase, and for a grid with a shape its maps. GDAL reads the coordinate system of the
// raster header's grid from a .prj file beside it, in ESRI's WKT.
MaybeError linkResults(const RunOptions& options, const GeoFunctions* geo, RankedCases& ranked, const RunInput& input,
                       std::ostream& out, ResultSet& results, RunRecord& record) {
  const RankMapSettings& rankMap = input.rankMap;
  const bool mapped = rankMap.gridColumns > 0;
  // geo is called only for a mapped grid with a coordinate system. An unmapped run may come with a
  // null geo, so the test of mapped must stay in front.
  const std::optional<std::string> esriCoordinateSystem =
      mapped && !rankMap.coordinateSystem.empty() ? geo->esriCoordinateSystem(rankMap.coordinateSystem) : std::nullopt;
  std::vector<float> rankGrid;
  const InputLayout inputLayout = options.settings.inputLayout;
  // Takes caseRank01 out of ranked, so nothing after this call may read it. The call also fills
  // record.coverage for the report and rankGrid for the maps.
  if (MaybeError error = linkOutputs(inputLayout, std::move(ranked.cases.caseRank01), input.linkInputs, results,
                                     rankMap, esriCoordinateSystem, out, options.threadCount, record.coverage,
                                     rankGrid)) {
    return error;
  }
  // A grid without columns has no maps, and geo may be null from here on.
  if (!mapped) return std::nullopt;
  if (MaybeError error = writeMapPicture(*geo, rankGrid, rankMap, results)) return error;
  return writeGeoTiffs(*geo, rankGrid, ranked, input, record.levels, inputLayout, options.threadCount, results);
}

}  // namespace

MaybeError writeResults(const RunOptions& options, const GeoFunctions* geo, RankedCases& ranked,
                        const RunInput& input, ResultSet& results, const std::vector<std::string>& warnings,
                        std::ostream& out, RunRecord& record) {
  // Must come before linkResults, which moves away rank values that belong to ranked.cases.
  if (MaybeError error =
          writeRankedList(resultFile(results, ResultFile::rankedList), ranked.cases, options.threadCount)) {
    return error;
  }
  endPhase(record.times, "rankedList");
  if (!options.settings.noRescale) out << std::endl << "Rescaling the final rank values to [0;1]..." << std::endl;

  if (MaybeError error = linkResults(options, geo, ranked, input, out, results, record)) return error;
  endPhase(record.times, "linking");
  // The report comes after linking because it needs the coverage counted there and the names of
  // the set with the grid files added.
  if (!options.reportFile.empty()) {
    if (MaybeError error = writeRunReport(resultFile(results, ResultFile::report), options, ranked.ranking, warnings,
                                          resultFileNames(results), record)) {
      return error;
    }
  }
  // Reached only when everything before it succeeded; an error above returns without committing
  // the set.
  return commitResultSet(results);
}

}  // namespace velmor
