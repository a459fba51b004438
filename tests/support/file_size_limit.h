#pragma once

// While it lives, no file of this process (or of the children it starts) may grow beyond a few
// bytes: writes fail as on a full disk instead of raising SIGXFSZ.
#include <sys/resource.h>

#include <csignal>

namespace velmor::testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &original_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = original_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &original_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit original_{};
  void (*previousHandler_)(int) = nullptr;
};

}  // namespace velmor::testing
