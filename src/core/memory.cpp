#include "core/memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/memory_limits.h"

namespace velmor {
namespace {

// The whole text of a small file; empty when it cannot be read.
std::string readSmallFile(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::optional<uint64_t> softLimit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<uint64_t>(limit.rlim_cur);
}

// The files of one hierarchy of cgroups: under which folder, and the names of the limit, the
// usage and the line of memory.stat that tells the file cache it may drop.
struct CgroupFiles {
  const char* root;
  const char* limit;
  const char* usage;
  const char* inactiveFile;
};

// What the limits of the cgroup and of those above it leave.
uint64_t cgroupHeadroom(const CgroupFiles& files, std::optional<std::string> path) {
  uint64_t headroom = UINT64_MAX;
  for (; path; path = parentCgroupPath(*path)) {
    const std::string folder = files.root + (*path == "/" ? std::string() : *path) + "/";
    const std::optional<uint64_t> limit = parseByteCount(readSmallFile(folder + files.limit));
    if (!limit) continue;
    std::optional<uint64_t> used = parseByteCount(readSmallFile(folder + files.usage));
    const std::optional<uint64_t> droppable = parseStatValue(readSmallFile(folder + "memory.stat"), files.inactiveFile);
    if (used && droppable) *used -= std::min(*used, *droppable);
    headroom = std::min(headroom, headroomBelow(limit, used));
  }
  return headroom;
}

}  // namespace

uint64_t physicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

uint64_t usableMemoryBytes() {
  uint64_t usable = physicalMemoryBytes();
  const std::string status = readSmallFile("/proc/self/status");
  usable = std::min(usable, headroomBelow(softLimit(RLIMIT_AS), parseStatusBytes(status, "VmSize")));
  usable = std::min(usable, headroomBelow(softLimit(RLIMIT_DATA), parseStatusBytes(status, "VmData")));
  const std::string cgroups = readSmallFile("/proc/self/cgroup");
  const CgroupFiles unified{"/sys/fs/cgroup", "memory.max", "memory.current", "inactive_file"};
  const CgroupFiles separate{"/sys/fs/cgroup/memory", "memory.limit_in_bytes", "memory.usage_in_bytes",
                             "total_inactive_file"};
  usable = std::min(usable, cgroupHeadroom(unified, unifiedCgroupPath(cgroups)));
  usable = std::min(usable, cgroupHeadroom(separate, memoryCgroupPath(cgroups)));
  return usable;
}

std::string availableMemoryText(uint64_t usable) {
  const std::string megabytes = std::to_string(usable >> 20) + " MB";
  return usable < physicalMemoryBytes() ? "the process may use " + megabytes : "the machine has " + megabytes;
}

}  // namespace velmor
