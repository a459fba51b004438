#pragma once

namespace velmor {

// The version the banner shows and the run report records; the same as the project's in CMake.
inline constexpr const char* programVersion = "1.0";

}  // namespace velmor
