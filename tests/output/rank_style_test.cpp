// The QGIS style of the rank GeoTIFF: XML whose colour ramp gives every value the colour that the
// map picture gives it.
#include "output/rank_style.h"

#include <cpl_minixml.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output/colour_map.h"

namespace velmor {
namespace {

// One colour stop of the ramp, its colour kept as text in the form that hex() gives.
struct RampItem {
  double value;
  std::string colour;
};

struct Style {
  double minimum = 0.0;
  double maximum = 0.0;
  std::vector<RampItem> items;
};

// Returns false when the XML does not parse, the shader node is absent or the renderer is of
// another type; style is then left as it was.
bool parseStyle(const std::string& text, Style& style) {
  CPLXMLNode* root = CPLParseXMLString(text.c_str());
  if (root == nullptr) return false;
  // The leading = makes the search begin at the given node and its siblings instead of its
  // children, so qgis itself can be the first name in the path.
  const CPLXMLNode* shader = CPLGetXMLNode(root, "=qgis.pipe.rasterrenderer.rastershader.colorrampshader");
  const bool found = shader != nullptr &&
                     std::string(CPLGetXMLValue(root, "=qgis.pipe.rasterrenderer.type", "")) == "singlebandpseudocolor";
  if (found) {
    // A missing attribute becomes NaN, which equals nothing, so the caller's comparison fails
    // instead of passing on a default of zero.
    style.minimum = std::stod(CPLGetXMLValue(shader, "minimumValue", "nan"));
    style.maximum = std::stod(CPLGetXMLValue(shader, "maximumValue", "nan"));
    for (const CPLXMLNode* item = shader->psChild; item != nullptr; item = item->psNext) {
      // Attributes such as minimumValue are children of the node in this tree as well, so the type
      // is tested before the name.
      if (item->eType != CXT_Element || std::string(item->pszValue) != "item") continue;
      style.items.push_back({std::stod(CPLGetXMLValue(item, "value", "nan")), CPLGetXMLValue(item, "color", "")});
    }
  }
  // Frees the whole tree, shader included; the items have copied their colour text by now.
  CPLDestroyXMLNode(root);
  return found;
}

std::string hex(const Rgb& colour) {
  // Room for the #, six digits and the closing zero. The padding in %02x keeps a component of 5 as
  // 05.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

TEST(RankStyle, TheRampGivesEachValueThePicturesColour) {
  struct Case {
    const char* name;
    ValueRange range;
    bool levels;
    double minimum, maximum;
  };
  // Without levels the range 0.2 to 0.9 is ignored and the ramp spans 0 to 1; with levels it spans
  // the range itself, 1 to 14.
  const Case cases[] = {
      {"rank values over the fixed scale", {0.2f, 0.9f, false}, false, 0.0, 1.0},
      {"levels, the largest one dark", {1.0f, 14.0f, false}, true, 1.0, 14.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Style style;
    ASSERT_TRUE(parseStyle(rankStyleText(c.range, c.levels), style));
    EXPECT_EQ(style.minimum, c.minimum);
    EXPECT_EQ(style.maximum, c.maximum);
    ASSERT_EQ(style.items.size(), 256u);
    // The same scale and colour functions as for the picture supply the expected colours, so no
    // colour is written out here.
    const ColourScale scale = colourScaleOf(c.range, c.levels);
    for (size_t k = 0; k < style.items.size(); ++k) {
      if (k > 0) {
        EXPECT_GT(style.items[k].value, style.items[k - 1].value) << "values rise";
      }
      const float value = static_cast<float>(style.items[k].value);
      EXPECT_EQ(style.items[k].colour, hex(viridisColour(scale.position(value)))) << style.items[k].value;
    }
    EXPECT_NEAR(style.items.front().value, c.minimum, 1e-9);
    EXPECT_NEAR(style.items.back().value, c.maximum, 1e-9);
  }
}

// A range from 1 to 1 has no width to spread 256 stops over, so a single stop is expected, with
// the last colour of the table.
TEST(RankStyle, OneLevelIsTheBrightEnd) {
  Style style;
  ASSERT_TRUE(parseStyle(rankStyleText({1.0f, 1.0f, false}, true), style));
  ASSERT_EQ(style.items.size(), 1u);
  EXPECT_EQ(style.items[0].colour, hex(viridisTable().back()));
}

}  // namespace
}  // namespace velmor
