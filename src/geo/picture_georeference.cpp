/*
 * Describes where a map picture lies on the ground, as world file text and as GDAL auxiliary XML.
 * Both first turn the grid's transform into that of the picture, which has scale pixels along each
 * cell side.
 */
#include "geo/picture_georeference.h"

#include <cpl_conv.h>
#include <cpl_string.h>

#include "core/number_format.h"

namespace velmor {
namespace {

GeoTransform pictureTransform(const GeoTransform& transform, int32_t scale) {
  GeoTransform picture = transform;
  // Only the steps per pixel shrink; elements 0 and 3 hold the outer corner, which stays put.
  for (const size_t step : {1, 2, 4, 5}) picture[step] /= scale;
  return picture;
}

std::string escapedXml(const std::string& text) {
  char* escaped = CPLEscapeString(text.c_str(), static_cast<int>(text.size()), CPLES_XML);
  std::string result(escaped);
  CPLFree(escaped);
  return result;
}

}  // namespace

std::string worldFileText(const GeoTransform& transform, int32_t scale) {
  const GeoTransform t = pictureTransform(transform, scale);
  std::string text;
  // World files give the centre of the upper-left pixel, not its corner: unrotated, origin 100 and
  // step 8 at scale 4 give step 2 and centre 101.
  for (const double value : {t[1], t[4], t[2], t[5], t[0] + t[1] / 2 + t[2] / 2, t[3] + t[4] / 2 + t[5] / 2}) {
    appendFixed(text, value);
    text += '\n';
  }
  return text;
}

std::string auxiliaryXmlText(const GeoTransform& transform, int32_t scale, const std::string& coordinateSystem) {
  const GeoTransform t = pictureTransform(transform, scale);
  std::string text = "<PAMDataset>\n";
  if (!coordinateSystem.empty()) text += "  <SRS>" + escapedXml(coordinateSystem) + "</SRS>\n";
  text += "  <GeoTransform>";
  for (size_t k = 0; k < t.size(); ++k) {
    if (k > 0) text += ", ";
    appendFixed(text, t[k]);
  }
  text += "</GeoTransform>\n</PAMDataset>\n";
  return text;
}

}  // namespace velmor
