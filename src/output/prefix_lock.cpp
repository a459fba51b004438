#include "output/prefix_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output/output_file.h"

namespace velmor {
namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name still leads to the open file: a run that ends removes its lock file, and a run
// that opened it just before holds a lock nobody else looks at.
bool stillNamed(int descriptor, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(descriptor, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && sameFile(opened, named);
}

}  // namespace

PrefixLock::~PrefixLock() {
  if (descriptor < 0) return;
  keepOnSignals(path);
  if (stillNamed(descriptor, path)) ::unlink(path.c_str());
  ::close(descriptor);
}

MaybeError lockOutputPrefix(const std::string& outputPrefix, PrefixLock& lock) {
  const std::string path = outputPrefix + prefixLockSuffix;
  for (;;) {
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor < 0) return std::nullopt;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      const bool held = errno == EWOULDBLOCK;
      ::close(descriptor);
      if (!held) return std::nullopt;
      return Error{"Output prefix " + outputPrefix + " is in use by another run (lock file " + path + ")",
                   {"wait for that run to end, or give this run another output prefix"}};
    }
    if (stillNamed(descriptor, path)) {
      lock.path = path;
      lock.descriptor = descriptor;
      removeOnSignals(path);
      return std::nullopt;
    }
    ::close(descriptor);
  }
}

}  // namespace velmor
