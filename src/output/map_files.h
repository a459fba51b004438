#pragma once

#include <string>
#include <utility>
#include <vector>

#include "output/output_file.h"

namespace velmor {

// The files of the map picture, created by the run under temporary names for the map writer to
// fill; naming, committing and removing them stays with the run, whose table of temporary files
// the signal handler sees.
struct MapPictureFiles {
  OutputFile* picture = nullptr;
  OutputFile* worldFile = nullptr;  // with auxiliary, only where the grid's place on the map is known
  OutputFile* auxiliary = nullptr;
};

// What a GeoTIFF of the run says of itself: its band's description and the dataset's metadata.
struct GridDescription {
  std::string band;
  std::vector<std::pair<std::string, std::string>> metadata;
};

}  // namespace velmor
