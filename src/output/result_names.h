#pragma once

#include <array>
#include <string_view>

namespace velmor {

// What a run appends to its output prefix for each result file it may write: the ranked list,
// the rank grid with its header, coordinate system and text, and the maps with their side files.
inline constexpr std::array<std::string_view, 9> resultFileSuffixes{
    "ranked.txt", "rank", "rank.hdr", "rank.prj", "rank.txt", "rank.tif", "rank.png", "rank.pgw", "rank.png.aux.xml"};

}  // namespace velmor
