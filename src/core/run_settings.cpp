#include "core/run_settings.h"

namespace velmor {
namespace {

// Each order's name on the console and in the legend, side by side; orders 1 to 4.
struct OrderNames {
  const char* console;
  const char* legend;
};
constexpr OrderNames orderNames[] = {{"FSD", "FSD"}, {"SSD", "SSD"}, {"SSD integrals", "SSD on integrals"}, {"TSD", "TSD"}};

const OrderNames& namesOf(Order order) {
  return orderNames[order.number >= 1 && order.number <= 4 ? order.number - 1 : 1];
}

}  // namespace

const char* Order::consoleName() const { return namesOf(*this).console; }

const char* Order::legendName() const { return namesOf(*this).legend; }

RunSettings decodeSettings(const SettingNumbers& numbers) {
  RunSettings settings;
  int32_t order = numbers.order;
  settings.noRescale = numbers.noRescale != 0;
  if (order < 0) {
    settings.noRescale = true;
    // Unsigned negation keeps the smallest integer from overflowing; it then fails the range test.
    order = static_cast<int32_t>(0u - static_cast<uint32_t>(order));
  }
  settings.order.number = order < 1 || order > 4 ? 2 : order;
  settings.direction.number = numbers.direction < 0 || numbers.direction > 3 ? 0 : numbers.direction;
  settings.inputLayout.number = numbers.inputLayout;
  settings.transform.number = numbers.transform;
  settings.windowSize = numbers.windowSize;
  return settings;
}

}  // namespace velmor
