/*
 * Draws a grid as an RGBA picture with a legend below it, writes that as a PNG and adds the
 * georeference side files where possible. writeRankMapPng computes the scale once and gives it to
 * the drawing and to both side files, because they must agree on how many pixels make a cell. The
 * PNG goes first, so a failed picture returns before any side file is written.
 */
#include "geo/rank_map_png.h"

#include <png.h>

#include <algorithm>
#include <cmath>

#include "geo/picture_georeference.h"
#include "output/colour_map.h"
#include "output/colour_scale.h"
#include "output/rank_files.h"

namespace velmor {

// Integer division rounds down: a 200 x 100 grid gets 512 / 200 = 2, a map of 400 x 200 pixels.
// For 600 columns 512 / 600 is 0, which the outer max raises to 1. The 1 in the inner max prevents
// a division by zero for an empty grid.
int32_t mapScale(int32_t columnCount, int32_t rowCount) {
  const int32_t longerSide = std::max({columnCount, rowCount, int32_t{1}});
  return std::max(mapPictureSide / longerSide, int32_t{1});
}

RankMapPicture drawRankMap(const std::vector<float>& rankGrid, const RankMapSettings& settings, int32_t scale) {
  const auto columns = static_cast<size_t>(settings.gridColumns);
  const size_t rows = rankGrid.size() / columns;
  const auto factor = static_cast<size_t>(scale);
  const ValueRange range = valueRange(rankGrid);
  const ColourScale colourScale = colourScaleOf(range, settings.valuesAreLevels);
  const LegendText legend = legendText(range, settings);

  RankMapPicture picture;
  const auto mapWidth = static_cast<uint32_t>(columns * factor);
  const auto mapHeight = static_cast<uint32_t>(rows * factor);
  picture.width = std::max(mapWidth, legendWidth(legend));
  picture.height = mapHeight + legendHeight();
  const size_t rowBytes = size_t{picture.width} * 4;
  // Smaller than rowBytes when the legend is wider than the map: a map of 100 pixels over a legend
  // of 300 has 400 map bytes in rows of 1200.
  const size_t mapRowBytes = size_t{mapWidth} * 4;
  picture.pixels.assign(rowBytes * picture.height, 0);  // transparent black until drawn
  for (size_t row = 0; row < rows; ++row) {
    uint8_t* line = picture.pixels.data() + row * factor * rowBytes;
    for (size_t column = 0; column < columns; ++column) {
      const float value = rankGrid[row * columns + column];
      // The pixels keep the zeros of the assign above, alpha included, and the no-data value never
      // reaches the colour scale.
      if (isNoDataCell(value)) continue;
      const Rgb colour = viridisColour(colourScale.position(value));
      for (size_t repeat = 0; repeat < factor; ++repeat) {
        uint8_t* pixel = line + (column * factor + repeat) * 4;
        pixel[0] = colour.red;
        pixel[1] = colour.green;
        pixel[2] = colour.blue;
        pixel[3] = 255;
      }
    }
    // The other pixel rows of the cell row are copies of the first.
    for (size_t repeat = 1; repeat < factor; ++repeat) std::copy_n(line, mapRowBytes, line + repeat * rowBytes);
  }
  // Ranks and levels run opposite ways: the best rank value is the highest, the best level the
  // lowest.
  const double worst = settings.valuesAreLevels ? range.highest : range.lowest;
  const double best = settings.valuesAreLevels ? range.lowest : range.highest;
  drawLegend(picture, mapHeight, legend, colourScale.position(static_cast<float>(worst)),
             colourScale.position(static_cast<float>(best)));
  return picture;
}

MaybeError writeRankMapPng(const std::vector<float>& rankGrid, const RankMapSettings& settings,
                           const MapPictureFiles& files) {
  const int32_t rows = gridRowCount(static_cast<int32_t>(rankGrid.size()), settings.gridColumns);
  const int32_t scale = mapScale(settings.gridColumns, rows);
  const RankMapPicture picture = drawRankMap(rankGrid, settings, scale);
  // libpng's simplified interface reports every failure through its return value and keeps its
  // own error recovery inside the library.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  // The row stride of 0 tells libpng that rows are packed, as they are in pixels; RGBA needs no
  // colour map, hence the null.
  const int written = png_image_write_to_stdio(&image, files.picture->stream, 0, picture.pixels.data(), 0, nullptr);
  png_image_free(&image);
  if (written == 0) return Error{"Unable to write output file " + files.picture->name};
  const std::optional<GeoTransform> transform = gridTransform(settings);
  if (!transform || files.worldFile == nullptr || files.auxiliary == nullptr) return std::nullopt;
  writeText(*files.worldFile, worldFileText(*transform, scale));
  writeText(*files.auxiliary, auxiliaryXmlText(*transform, scale, settings.coordinateSystem));
  return std::nullopt;
}

}  // namespace velmor
