// The memory the process may use, under a limit it sets itself.
#include "core/memory.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <string>

#include "support/address_space.h"

namespace velmor {
namespace {

using testing::addressSpaceBytes;

TEST(Memory, UsableMemoryIsAtMostThePhysical) {
  EXPECT_GT(usableMemoryBytes(), uint64_t{0});
  EXPECT_LE(usableMemoryBytes(), physicalMemoryBytes());
}

// A limit on the address space leaves what it allows beside what the process holds already.
TEST(Memory, AddressSpaceLimitLowersIt) {
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &previous), 0);
  const uint64_t held = addressSpaceBytes();
  ASSERT_GT(held, uint64_t{0});
  constexpr uint64_t margin = uint64_t{256} << 20;
  rlimit limited = previous;
  limited.rlim_cur = held + margin;
  if (previous.rlim_cur != RLIM_INFINITY && previous.rlim_cur < limited.rlim_cur) GTEST_SKIP() << "limited already";
  ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
  const uint64_t usable = usableMemoryBytes();
  setrlimit(RLIMIT_AS, &previous);
  EXPECT_LE(usable, margin);
  EXPECT_GT(usable, margin / 2);  // the reading itself takes little
}

// The messages say which bound it was.
TEST(Memory, TheMessageNamesTheMachineOrTheProcess) {
  const uint64_t physical = physicalMemoryBytes();
  EXPECT_EQ(availableMemoryText(physical), "the machine has " + std::to_string(physical >> 20) + " MB");
  EXPECT_EQ(availableMemoryText(uint64_t{300} << 20), "the process may use 300 MB");
}

}  // namespace
}  // namespace velmor
