/*
 * Words, measures and paints the legend strip of a map picture. The text made by legendText feeds
 * both legendWidth, which measures the strip, and drawLegend, which paints it with the same
 * margins and gaps, so a change to the layout has to be made in both and in legendHeight. Sizes
 * are in pixels and derive from the fixed glyph cell of libgd's small font.
 */
#include "geo/map_legend.h"

#include <gd.h>
#include <gdfonts.h>

#include <algorithm>
#include <cmath>

#include "core/number_format.h"
#include "output/colour_map.h"
#include "output/rank_files.h"

namespace velmor {
namespace {

constexpr uint32_t margin = 6;
constexpr uint32_t lineGap = 4;
constexpr uint32_t barWidth = 160;
constexpr Rgb textColour{40, 40, 40};

const gdFont& font() { return *gdFontGetSmall(); }
uint32_t glyphWidth() { return static_cast<uint32_t>(font().w); }
uint32_t glyphHeight() { return static_cast<uint32_t>(font().h); }
uint32_t textWidth(const std::string& text) { return static_cast<uint32_t>(text.size()) * glyphWidth(); }

// Clips silently, so text wider than the picture is cut off at the edge. Widening y to size_t
// keeps the offset from wrapping at 32 bits in large pictures.
void setPixel(RankMapPicture& picture, uint32_t x, uint32_t y, Rgb colour) {
  if (x >= picture.width || y >= picture.height) return;
  uint8_t* pixel = &picture.pixels[(size_t{y} * picture.width + x) * 4];
  pixel[0] = colour.red;
  pixel[1] = colour.green;
  pixel[2] = colour.blue;
  pixel[3] = 255;
}

// Draws text with its upper-left corner at (x, y); characters the font lacks are left blank.
void drawText(RankMapPicture& picture, uint32_t x, uint32_t y, const std::string& text) {
  const gdFont& glyphs = font();
  for (const char c : text) {
    // The unsigned cast keeps bytes above 127 from turning negative before the font's first
    // character code is subtracted.
    const int index = static_cast<unsigned char>(c) - glyphs.offset;
    if (index >= 0 && index < glyphs.nchars) {
      const char* bitmap = glyphs.data + static_cast<size_t>(index) * glyphs.w * glyphs.h;
      for (uint32_t row = 0; row < glyphHeight(); ++row) {
        for (uint32_t column = 0; column < glyphWidth(); ++column) {
          if (bitmap[row * glyphWidth() + column] != 0) setPixel(picture, x + column, y + row, textColour);
        }
      }
    }
    // Advances for blank characters too, one cell per byte, so the drawn width equals textWidth.
    x += glyphWidth();
  }
}

std::string general(double value) {
  std::string text;
  appendGeneral(text, value);
  return text;
}

}  // namespace

LegendText legendText(const ValueRange& range, const RankMapSettings& settings) {
  LegendText text;
  text.caption = std::string("Ranked by ") + settings.order.legendName() + ", " +
                 settings.direction.betterValuesName() + " values better, " + settings.direction.dominanceName() +
                 " dominance";
  text.noData = "Transparent: no case in the cell";
  // The end labels left empty here tell drawLegend to leave out the bar.
  if (range.empty) return text;
  // Levels run from 1 (best) up; rank values from 0 (worst) to 1 (best).
  if (settings.valuesAreLevels) {
    // Swapped because a high level is bad: levels 1 to 7 put 7 at the left end and 1 at the right.
    text.lowest = "level " + general(range.highest) + " (worst)";
    text.highest = "level " + general(range.lowest) + " (best)";
  } else {
    text.lowest = general(range.lowest) + " (worst)";
    text.highest = general(range.highest) + " (best)";
  }
  return text;
}

uint32_t legendWidth(const LegendText& text) {
  const uint32_t barLine = textWidth(text.lowest) + barWidth + textWidth(text.highest) + 2 * margin;
  return std::max({textWidth(text.caption), barLine, textWidth(text.noData)}) + 2 * margin;
}

uint32_t legendHeight() { return 3 * glyphHeight() + 2 * lineGap + 2 * margin; }

void drawLegend(RankMapPicture& picture, uint32_t top, const LegendText& text, double lowPosition,
                double highPosition) {
  for (uint32_t y = top; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) setPixel(picture, x, y, Rgb{255, 255, 255});
  }
  uint32_t y = top + margin;
  drawText(picture, margin, y, text.caption);
  y += glyphHeight() + lineGap;
  if (!text.lowest.empty()) {
    drawText(picture, margin, y, text.lowest);
    const uint32_t barLeft = margin + textWidth(text.lowest) + margin;
    for (uint32_t step = 0; step < barWidth; ++step) {
      // Dividing by barWidth - 1 makes both ends exact: step 0 gives share 0 and step 159 gives 1.
      const double share = static_cast<double>(step) / (barWidth - 1);
      const Rgb colour = viridisColour(lowPosition + (highPosition - lowPosition) * share);
      for (uint32_t row = 1; row + 1 < glyphHeight(); ++row) setPixel(picture, barLeft + step, y + row, colour);
    }
    drawText(picture, barLeft + barWidth + margin, y, text.highest);
  }
  // Advances even without a bar, so the last line stays where legendHeight has room for it.
  y += glyphHeight() + lineGap;
  drawText(picture, margin, y, text.noData);
}

}  // namespace velmor
