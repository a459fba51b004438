/*
 * Words the finding for the fill value that covers the most pixels, using its position in the
 * counts to look up its text in usualFillValues.
 */
#include "input/fill_values.h"

#include <algorithm>

namespace velmor {

FindingReport fillValueReport(const std::string& path, const FillPixelCounts& counts) {
  // On a tie max_element gives the first: counts of 0, 5, 0, 0, 5, 0 report position 1, "-99999".
  const size_t most = static_cast<size_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  const std::string text(usualFillValues[most].text);
  const uint64_t pixels = counts[most];
  return {"Value " + text + " fills the same " + std::to_string(pixels) + (pixels == 1 ? " pixel" : " pixels") +
              " of every band of " + path,
          "ranked as values, as no NoData is declared for it", "a usual fill value: see --nodata", "",
          {"--nodata " + text + " makes those pixels no cases"}};
}

}  // namespace velmor
