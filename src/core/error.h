#pragma once

#include <optional>
#include <string>

namespace velmor {

// A fatal failure of a phase: the exact one-line message for the error stream.
// Phases return it to the driver, which prints it and ends the run with exit code 8.
struct Error {
  std::string message;
};

// Empty on success.
using MaybeError = std::optional<Error>;

}  // namespace velmor
