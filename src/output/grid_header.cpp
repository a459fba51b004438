/*
 * Builds the raster header as text, one key, a space and its value per line, and writes it into
 * the result set. The shape, band and no-data lines are always there, while the position lines
 * depend on the grid's transform. The projection file follows only when a coordinate system is
 * given.
 */
#include "output/grid_header.h"

#include "core/number_format.h"
#include "output/result_set.h"
#include "output/rank_files.h"

namespace velmor {
namespace {

void appendLine(std::string& text, const char* key, int64_t value) {
  text += key;
  text += ' ';
  appendInteger(text, value);
  text += '\n';
}

void appendLine(std::string& text, const char* key, const char* value) {
  text += key;
  text += ' ';
  text += value;
  text += '\n';
}

void appendCoordinateLine(std::string& text, const char* key, double value) {
  text += key;
  text += ' ';
  appendFixed(text, value);
  text += '\n';
}

}  // namespace

std::string gridHeaderText(int32_t rowCount, const RankMapSettings& settings) {
  std::string text;
  appendLine(text, "NROWS", rowCount);
  appendLine(text, "NCOLS", settings.gridColumns);
  appendLine(text, "NBANDS", 1);
  appendLine(text, "NBITS", 32);
  appendLine(text, "PIXELTYPE", "FLOAT");
  appendLine(text, "BYTEORDER", "I");  // Intel order: little-endian, as the grid is written
  appendLine(text, "LAYOUT", "BIL");
  appendLine(text, "NODATA", static_cast<int64_t>(noDataValue));
  // The header places the centre of the upper-left cell, and knows only grids whose rows run
  // downwards (south) without rotation.
  const std::optional<GeoTransform> transform = gridTransform(settings);
  // Elements 2 and 4 are the rotation terms and must be exactly zero; a positive 1 and a negative
  // 5 mean columns run east and rows south. Otherwise the header ends after NODATA.
  if (transform && (*transform)[2] == 0.0 && (*transform)[4] == 0.0 && (*transform)[1] > 0.0 &&
      (*transform)[5] < 0.0) {
    const GeoTransform& t = *transform;
    // The transform gives the cell's outer corner, so half a cell is added: with t[0] = 100, t[1]
    // = 10, t[3] = 200 and t[5] = -10 the centre is 105, 195, and YDIM is written as 10.
    appendCoordinateLine(text, "ULXMAP", t[0] + t[1] / 2);
    appendCoordinateLine(text, "ULYMAP", t[3] + t[5] / 2);
    appendCoordinateLine(text, "XDIM", t[1]);
    appendCoordinateLine(text, "YDIM", -t[5]);
  }
  return text;
}

MaybeError writeGridHeader(int32_t rowCount, const RankMapSettings& settings,
                           const std::optional<std::string>& esriCoordinateSystem, ResultSet& results) {
  if (MaybeError error = createResultFile(results, ResultFile::gridHeader)) return error;
  writeText(resultFile(results, ResultFile::gridHeader), gridHeaderText(rowCount, settings));
  if (!esriCoordinateSystem) return std::nullopt;
  if (MaybeError error = createResultFile(results, ResultFile::gridProjection)) return error;
  writeText(resultFile(results, ResultFile::gridProjection), *esriCoordinateSystem);
  return std::nullopt;
}

}  // namespace velmor
