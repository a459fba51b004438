#pragma once

#include <cstddef>
#include <string_view>

namespace velmor {

// The number of single characters to insert, delete, replace or swap with their neighbour to turn
// one text into the other (optimal string alignment distance). Takes time |a| x |b|.
size_t editDistance(std::string_view a, std::string_view b);

}  // namespace velmor
