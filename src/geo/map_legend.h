#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/colour_scale.h"
#include "output/rank_map_settings.h"

namespace velmor {

// An RGBA picture, rows from the top, 4 bytes per pixel.
struct RankMapPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// What the legend says: what was ranked, the lowest and the highest value on the grid as the
// colour bar's ends, and what a transparent cell means.
struct LegendText {
  std::string caption;  // order, direction and dominance, as ranked
  std::string lowest;   // the worst value on the grid, with what it means; empty without values
  std::string highest;  // the best value
  std::string noData;
};

LegendText legendText(const ValueRange& range, const RankMapSettings& settings);

// The legend's size in pixels; the picture is at least as wide as the map and the legend.
uint32_t legendWidth(const LegendText& text);
uint32_t legendHeight();

// Draws the legend on an opaque white strip from pixel row top down, as wide as the picture:
// the caption, the colour bar from the lowest to the highest value (colours of colourAt, 0 the
// dark end, 1 the bright end, from lowPosition to highPosition) between their numbers, and the
// meaning of transparent cells. Text in the small built-in font of libgd.
void drawLegend(RankMapPicture& picture, uint32_t top, const LegendText& text, double lowPosition,
                double highPosition);

}  // namespace velmor
