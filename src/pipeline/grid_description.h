#pragma once

#include "output/map_files.h"
#include "pipeline/run_report.h"
#include "rank/ranking_settings.h"

namespace velmor {

// What the rank GeoTIFF says of itself in GIS tools: the band "rank value", and as metadata the
// program's version, how the cases were ranked and what came out (levels, unseparated cases).
GridDescription rankGridDescription(const RankingSettings& ranking, const LevelCounts& levels);

// The same for the levels' GeoTIFF, whose band is "level".
GridDescription levelGridDescription(const RankingSettings& ranking, const LevelCounts& levels);

}  // namespace velmor
