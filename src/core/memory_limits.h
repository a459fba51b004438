#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmor {

// Readers of the texts that tell the limits on a process's memory. Each takes a file's whole
// text and gives none where the text does not hold what it looks for.

// The number of bytes in a cgroup's limit or usage file ("1073741824\n"); none for "max", which
// means no limit.
std::optional<uint64_t> parseByteCount(std::string_view text);

// The value of a line "Name:  123 kB" of /proc/self/status, in bytes.
std::optional<uint64_t> parseStatusBytes(std::string_view status, std::string_view name);

// The value of a line "name 123" of a cgroup's memory.stat.
std::optional<uint64_t> parseStatValue(std::string_view stat, std::string_view name);

// The process's cgroup in the unified hierarchy, from the line "0::/PATH" of /proc/self/cgroup.
std::optional<std::string> unifiedCgroupPath(std::string_view cgroups);

// The process's cgroup in the separate hierarchy of the memory controller, from a line such as
// "4:memory:/PATH" of /proc/self/cgroup.
std::optional<std::string> memoryCgroupPath(std::string_view cgroups);

// The cgroup that holds the given one ("/a/b" gives "/a", "/a" gives "/"); none for "/".
std::optional<std::string> parentCgroupPath(std::string_view path);

// What a limit leaves once used is taken (0 when used is above it); the largest value when
// there is no limit. A usage that could not be read counts as none.
uint64_t headroomBelow(std::optional<uint64_t> limit, std::optional<uint64_t> used);

}  // namespace velmor
