#pragma once

#include <string>

#include "core/error.h"

namespace velmor {

// What a run adds to its output prefix for the lock of its results.
inline constexpr const char* prefixLockSuffix = "velmor.lock";

// An advisory lock (flock) on a file beside the results, held while a run writes them, so that
// two runs on one output prefix never mix their files. On a network file system such locks may
// not reach other machines. The file is removed when the lock is released.
struct PrefixLock {
  std::string path;
  int descriptor = -1;

  PrefixLock() = default;
  PrefixLock(const PrefixLock&) = delete;
  PrefixLock& operator=(const PrefixLock&) = delete;
  ~PrefixLock();
};

// Takes the lock of outputPrefix; an error naming the lock file when another run holds it. Where
// the lock file cannot be made (a folder that does not exist) or the file system keeps no locks,
// the run goes on without it, and creating its results tells what is wrong.
MaybeError lockOutputPrefix(const std::string& outputPrefix, PrefixLock& lock);

}  // namespace velmor
