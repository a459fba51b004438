#pragma once

#include <ostream>
#include <string_view>

#include "rank/progress.h"

namespace velmor {

// Writes text, then the local date and time as "2013/3/5 at 9:7:3" (no leading zeros, no line
// end). Clears the stream's show-plus-sign flag first.
void printTimestamp(std::ostream& out, std::string_view text);

// Whether standard output is a terminal (isatty on its descriptor), asked once at the start of
// a run; the phases are told the answer and never ask themselves.
ConsoleKind standardOutputKind();

}  // namespace velmor
