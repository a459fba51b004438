#include "app/run_settings.h"

namespace velmor {

void normaliseSettings(RunSettings& settings) {
  if (settings.order < 0) {
    settings.noRescale = 1;
    // Unsigned negation keeps the smallest integer from overflowing; it then fails the range test.
    settings.order = static_cast<int32_t>(0u - static_cast<uint32_t>(settings.order));
  }
  if (settings.order < 1 || settings.order > 4) settings.order = 2;
  if (settings.direction < 0 || settings.direction > 3) settings.direction = 0;
}

}  // namespace velmor
