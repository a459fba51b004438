#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmor {

// A fatal failure of a phase: the exact one-line message for the error stream, and what may help
// the user mend it. Phases return it to the driver, which prints the message, then each hint on a
// line of its own after "Hint: ", and ends the run with exit code 8.
struct Error {
  std::string message;
  std::vector<std::string> hints{};
};

// Empty on success.
using MaybeError = std::optional<Error>;

// Hint lines stand among the warning lines of a run, each after the warning it helps with; the
// run report's list of warnings leaves them out.
constexpr std::string_view hintPrefix = "Hint: ";

inline std::string hintLine(std::string_view hint) { return std::string(hintPrefix) + std::string(hint); }

inline bool isHintLine(std::string_view line) { return line.starts_with(hintPrefix); }

}  // namespace velmor
