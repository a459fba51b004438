// Reading the limits on the process's memory from the texts of /proc and /sys.
#include "core/memory_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velmor {
namespace {

using Bytes = std::optional<uint64_t>;

// A count is digits up to the line end and nothing else: a sign, a unit or the word "max" gives
// nothing. Zero is a real value and stays apart from nothing. The 23 digits of the last case
// exceed 64 bits and must give nothing, not a wrapped number.
TEST(MemoryLimits, ByteCounts) {
  const struct {
    const char* text;
    Bytes bytes;
  } cases[] = {
      {"1073741824\n", 1073741824},
      {"0\n", 0},
      {"9223372036854771712\n", uint64_t{9223372036854771712u}},
      {"max\n", std::nullopt},
      {"", std::nullopt},
      {"12 kB\n", std::nullopt},
      {"-1\n", std::nullopt},
      {"99999999999999999999999\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseByteCount(c.text), c.bytes) << c.text;
}

TEST(MemoryLimits, StatusLines) {
  const std::string status =
      "Name:\tvelmor\nVmPeak:\t  900000 kB\nVmSize:\t  812345 kB\nVmLck:\t       0 kB\nVmData:\t   20480 kB\n"
      "VmStk:\t     132 kB\n";
  // The kB of the status text are units of 1024 bytes, hence the shift by 10: 812345 kB are
  // 831841280 bytes.
  EXPECT_EQ(parseStatusBytes(status, "VmSize"), Bytes(uint64_t{812345} << 10));
  EXPECT_EQ(parseStatusBytes(status, "VmData"), Bytes(uint64_t{20480} << 10));
  EXPECT_EQ(parseStatusBytes(status, "Vm"), std::nullopt);  // a whole name only
  EXPECT_EQ(parseStatusBytes(status, "VmSwap"), std::nullopt);
  // Without the unit kB the number cannot be scaled, so the line counts as unreadable.
  EXPECT_EQ(parseStatusBytes("VmSize:\t  12 pages\n", "VmSize"), std::nullopt);
  EXPECT_EQ(parseStatusBytes("", "VmSize"), std::nullopt);
}

// Three of the names end in the same letters, so a plain search for the text would hit the wrong
// line. "file" must skip "active_file", and "inactive_file" must give 36864, not the 1 of
// "total_inactive_file".
TEST(MemoryLimits, StatLines) {
  const std::string stat = "anon 4096\nfile 81920\nactive_file 40960\ninactive_file 36864\ntotal_inactive_file 1\n";
  EXPECT_EQ(parseStatValue(stat, "inactive_file"), Bytes(36864));
  EXPECT_EQ(parseStatValue(stat, "total_inactive_file"), Bytes(1));
  EXPECT_EQ(parseStatValue(stat, "file"), Bytes(81920));
  EXPECT_EQ(parseStatValue(stat, "shmem"), std::nullopt);
}

// Each line reads number:controllers:path. The unified path is the one of the line with number 0
// and no controllers; the memory path belongs to the line whose comma-separated list has "memory"
// as a whole entry.
TEST(MemoryLimits, CgroupPaths) {
  const struct {
    const char* name;
    const char* cgroups;
    std::optional<std::string> unified;
    std::optional<std::string> memory;
  } cases[] = {
      {"unified only", "0::/user.slice/user-1000.slice/session-2.scope\n",
       "/user.slice/user-1000.slice/session-2.scope", std::nullopt},
      {"the root", "0::/\n", "/", std::nullopt},
      {"both hierarchies",
       "9:name=systemd:/\n8:pids:/\n4:memory:/process_api/06b4\n2:cpu,cpuacct:/x\n0::/\n", "/", "/process_api/06b4"},
      {"memory among other controllers", "5:cpuset,memory:/jobs/7\n", std::nullopt, "/jobs/7"},
      {"a controller of a longer name", "5:memory_extra:/a\n", std::nullopt, std::nullopt},
      {"no line end", "0::/a/b", "/a/b", std::nullopt},
      {"empty", "", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both readers get the same text, so each case also shows that neither takes the other's line
    // for its own.
    EXPECT_EQ(unifiedCgroupPath(c.cgroups), c.unified);
    EXPECT_EQ(memoryCgroupPath(c.cgroups), c.memory);
  }
}

// Repeated calls climb to the root and then stop: "/a/b/c" gives "/a/b", then "/a", "/" and
// nothing. A slash at the end adds no level, so "/a/b/" has the same parent as "/a/b".
TEST(MemoryLimits, ParentCgroups) {
  EXPECT_EQ(parentCgroupPath("/a/b/c"), std::optional<std::string>("/a/b"));
  EXPECT_EQ(parentCgroupPath("/a/b/"), std::optional<std::string>("/a"));
  EXPECT_EQ(parentCgroupPath("/a"), std::optional<std::string>("/"));
  EXPECT_EQ(parentCgroupPath("/"), std::nullopt);
  EXPECT_EQ(parentCgroupPath(""), std::nullopt);
}

// No limit gives the largest value, so it never wins when the smallest headroom is sought. Use
// above the limit gives 0, as 1000 - 5000 would wrap round in unsigned numbers. An unknown use
// counts as none and leaves the whole limit.
TEST(MemoryLimits, Headroom) {
  EXPECT_EQ(headroomBelow(std::nullopt, 100), UINT64_MAX);
  EXPECT_EQ(headroomBelow(1000, 300), 700u);
  EXPECT_EQ(headroomBelow(1000, 1000), 0u);
  EXPECT_EQ(headroomBelow(1000, 5000), 0u);
  EXPECT_EQ(headroomBelow(1000, std::nullopt), 1000u);
}

}  // namespace
}  // namespace velmor
