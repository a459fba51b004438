/*
 * Turns the text of /proc and cgroup files into byte counts and paths, opening no file itself. The
 * readers walk the text through findLine, whose callback stores the result in a captured optional
 * and returns true to stop. In the two value readers the first line with the right name settles
 * the search, so an unusable value there gives none. The optionals then meet in headroomBelow,
 * which yields plain numbers that a caller can take the minimum of.
 */
#include "core/memory_limits.h"

#include <charconv>

namespace velmor {
namespace {

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n") + 1 - first);
}

// A whole field of decimal digits.
std::optional<uint64_t> parseDigits(std::string_view field) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // Digits followed by anything else are refused, as are "max" and a number too large for 64 bits.
  if (error != std::errc{} || end != field.data() + field.size() || field.empty()) return std::nullopt;
  return value;
}

// Calls lineAction(line) for every line of the text until it returns true.
template <typename LineAction>
void findLine(std::string_view text, LineAction lineAction) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline must empty the text here: npos + 1 wraps to 0, which would
    // remove nothing and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (lineAction(line)) return;
  }
}

// The path after the second colon of a line "ID:CONTROLLERS:PATH" whose controllers satisfy
// the test.
template <typename ControllerTest>
std::optional<std::string> cgroupPath(std::string_view cgroups, ControllerTest controllersMatch) {
  std::optional<std::string> path;
  findLine(cgroups, [&path, controllersMatch](std::string_view line) {
    const size_t first = line.find(':');
    const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view id = line.substr(0, first);
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    // Only the first two colons separate fields, so a path may contain colons itself.
    const std::string_view rest = line.substr(second + 1);
    if (!controllersMatch(id, controllers) || !rest.starts_with('/')) return false;
    path = std::string(rest);
    return true;
  });
  return path;
}

}  // namespace

std::optional<uint64_t> parseByteCount(std::string_view text) { return parseDigits(trimmed(text)); }

std::optional<uint64_t> parseStatusBytes(std::string_view status, std::string_view name) {
  std::optional<uint64_t> bytes;
  findLine(status, [&bytes, name](std::string_view line) {
    // The colon test keeps a name from matching a longer one that begins with it.
    if (!line.starts_with(name) || line.substr(name.size(), 1) != ":") return false;
    std::string_view value = trimmed(line.substr(name.size() + 1));
    if (!value.ends_with("kB")) return true;
    value = trimmed(value.substr(0, value.size() - 2));
    // The bound keeps the shift from losing high bits; 123 kB becomes 125952 bytes.
    if (const std::optional<uint64_t> kilobytes = parseDigits(value); kilobytes && *kilobytes <= UINT64_MAX >> 10) {
      bytes = *kilobytes << 10;
    }
    return true;
  });
  return bytes;
}

std::optional<uint64_t> parseStatValue(std::string_view stat, std::string_view name) {
  std::optional<uint64_t> value;
  findLine(stat, [&value, name](std::string_view line) {
    if (!line.starts_with(name) || line.substr(name.size(), 1) != " ") return false;
    value = parseDigits(trimmed(line.substr(name.size() + 1)));
    return true;
  });
  return value;
}

std::optional<std::string> unifiedCgroupPath(std::string_view cgroups) {
  return cgroupPath(cgroups, [](std::string_view id, std::string_view controllers) {
    return id == "0" && controllers.empty();
  });
}

std::optional<std::string> memoryCgroupPath(std::string_view cgroups) {
  return cgroupPath(cgroups, [](std::string_view, std::string_view controllers) {
    // Compares whole entries of the comma-separated list: "cpu,memory" fails on "cpu", drops it
    // with its comma, then matches "memory".
    while (!controllers.empty()) {
      const size_t comma = controllers.find(',');
      if (controllers.substr(0, comma) == "memory") return true;
      controllers.remove_prefix(comma == std::string_view::npos ? controllers.size() : comma + 1);
    }
    return false;
  });
}

std::optional<std::string> parentCgroupPath(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // None for the root is what ends a caller's climb through the parents.
  if (path.size() <= 1) return std::nullopt;
  const size_t slash = path.rfind('/');
  // For "/a" the slash is at 0 and is kept, giving "/"; for "/a/b" it is at 2, giving "/a".
  return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

uint64_t headroomBelow(std::optional<uint64_t> limit, std::optional<uint64_t> used) {
  if (!limit) return UINT64_MAX;
  const uint64_t taken = used.value_or(0);
  // Comparing first keeps the unsigned subtraction from wrapping: limit 100 with 120 used gives 0,
  // with 30 used 70.
  return taken >= *limit ? 0 : *limit - taken;
}

}  // namespace velmor
