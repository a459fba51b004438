/*
 * Builds the text of a QGIS raster style around a colour ramp. colourScaleOf decides from the
 * value range whether the ramp runs over rank values or levels, rampItems turns that scale into
 * value and colour pairs, and rankStyleText writes them as XML. The ends of the ramp also serve as
 * the limits of the renderer and the shader, so items must stay in rising order and the list must
 * not be empty.
 */
#include "output/rank_style.h"

#include <cstdio>
#include <vector>

#include "core/number_format.h"
#include "output/colour_map.h"

namespace velmor {
namespace {

struct RampItem {
  double value = 0.0;
  Rgb colour;
};

// The ramp's items in rising value, as QGIS wants them.
std::vector<RampItem> rampItems(const ColourScale& scale) {
  const std::array<Rgb, 256>& colours = viridisTable();
  std::vector<RampItem> items;
  if (!scale.levels) {
    for (size_t k = 0; k < colours.size(); ++k) items.push_back({static_cast<double>(k) / 255.0, colours[k]});
    return items;
  }
  // With a single level the formula below would give 256 items of the same value, so one item with
  // the last colour of the table stands for it.
  if (scale.worstLevel <= 1.0) return {{1.0, colours.back()}};
  // Runs from index 255 down to 0, testing before it decrements because the index is unsigned.
  // Bright colours belong to low levels, so going backwards gives rising values: with worst level
  // 6, index 255 gives 1, index 204 gives 2 and index 0 gives 6.
  for (size_t k = colours.size(); k-- > 0;) {
    items.push_back({scale.worstLevel - static_cast<double>(k) / 255.0 * (scale.worstLevel - 1.0), colours[k]});
  }
  return items;
}

std::string hexColour(const Rgb& colour) {
  // Room for the hash sign, six hex digits and the closing null.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

std::string general(double value) {
  std::string text;
  appendGeneral(text, value);
  return text;
}

}  // namespace

std::string rankStyleText(const ValueRange& range, bool valuesAreLevels) {
  const std::vector<RampItem> items = rampItems(colourScaleOf(range, valuesAreLevels));
  // Formatted by the same function as the items, so the limits match the first and last item text
  // exactly.
  const std::string lowest = general(items.front().value);
  const std::string highest = general(items.back().value);
  std::string text =
      "<!DOCTYPE qgis PUBLIC 'http://mrcc.com/qgis.dtd' 'SYSTEM'>\n"
      "<qgis version=\"3.22.0\" styleCategories=\"Symbology\">\n"
      "  <pipe>\n"
      "    <rasterrenderer type=\"singlebandpseudocolor\" band=\"1\" opacity=\"1\" alphaBand=\"-1\""
      " classificationMin=\"" + lowest + "\" classificationMax=\"" + highest + "\">\n"
      "      <rasterTransparency/>\n"
      "      <minMaxOrigin>\n"
      "        <limits>None</limits>\n"
      "        <extent>WholeRaster</extent>\n"
      "        <statAccuracy>Exact</statAccuracy>\n"
      "        <cumulativeCutLower>0.02</cumulativeCutLower>\n"
      "        <cumulativeCutUpper>0.98</cumulativeCutUpper>\n"
      "        <stdDevFactor>2</stdDevFactor>\n"
      "      </minMaxOrigin>\n"
      "      <rastershader>\n"
      "        <colorrampshader colorRampType=\"INTERPOLATED\" classificationMode=\"1\" clip=\"0\""
      " minimumValue=\"" + lowest + "\" maximumValue=\"" + highest + "\">\n";
  for (const RampItem& item : items) {
    const std::string value = general(item.value);
    text += "          <item value=\"" + value + "\" label=\"" + value + "\" color=\"" + hexColour(item.colour) +
            "\" alpha=\"255\"/>\n";
  }
  text +=
      "        </colorrampshader>\n"
      "      </rastershader>\n"
      "    </rasterrenderer>\n"
      "    <brightnesscontrast brightness=\"0\" contrast=\"0\" gamma=\"1\"/>\n"
      "    <huesaturation saturation=\"0\" grayscaleMode=\"0\" colorizeOn=\"0\" invertColors=\"0\"/>\n"
      "    <rasterresampler maxOversampling=\"2\"/>\n"
      "  </pipe>\n"
      "  <blendMode>0</blendMode>\n"
      "</qgis>\n";
  return text;
}

}  // namespace velmor
