#pragma once

#include <ostream>
#include <string_view>

namespace velmor {

// Writes text, then the local date and time as "2013/3/5 at 9:7:3" (no leading zeros, no line
// end). Clears the stream's show-plus-sign flag first.
void printTimestamp(std::ostream& out, std::string_view text);

}  // namespace velmor
