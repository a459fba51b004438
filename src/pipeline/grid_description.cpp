/*
 * Packs the ranking settings and level counts of a run into a band name and a list of text pairs.
 * Both public functions share describedRun and differ only in the band name, so the rank grid and
 * the level grid carry the same metadata.
 */
#include "pipeline/grid_description.h"

#include <string>

#include "core/version.h"

namespace velmor {
namespace {

const char* yesOrNo(bool yes) { return yes ? "yes" : "no"; }

GridDescription describedRun(std::string band, const RankingSettings& ranking, const LevelCounts& levels) {
  // Every value is stored as text, numbers included. RESCALED turns the noRescale flag round, and
  // LEVELS is the number of entries in casesPerLevel, not a sum of cases.
  return {.band = std::move(band),
          .metadata = {{"VELMOR_VERSION", programVersion},
                       {"ORDER", std::to_string(ranking.order.number)},
                       {"ORDER_NAME", ranking.order.consoleName()},
                       {"DIRECTION", std::to_string(ranking.direction.number)},
                       {"LARGER_IS_BETTER", yesOrNo(ranking.direction.largerIsBetter())},
                       {"DOMINANCE", ranking.direction.dominanceName()},
                       {"RESCALED", yesOrNo(!ranking.noRescale)},
                       {"LEVELS", std::to_string(levels.casesPerLevel.size())},
                       {"UNSEPARATED_CASES", std::to_string(levels.casesUnseparated)}}};
}

}  // namespace

GridDescription rankGridDescription(const RankingSettings& ranking, const LevelCounts& levels) {
  return describedRun("rank value", ranking, levels);
}

GridDescription levelGridDescription(const RankingSettings& ranking, const LevelCounts& levels) {
  return describedRun("level", ranking, levels);
}

}  // namespace velmor
