/*
 * Lowers the process's soft file size limit for an object's lifetime, ignoring SIGXFSZ so that a
 * write past it fails with EFBIG instead of killing the process.
 */
#include <signal.h>
#include <sys/resource.h>

#include "host/filesizelimit.h"

namespace host::test {

FileSizeLimit::FileSizeLimit(uint64_t bytes) {
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  oldSoft_ = old.rlim_cur;
  oldHard_ = old.rlim_max;
  oldAction_ = ::signal(SIGXFSZ, SIG_IGN);
  rlimit now{static_cast<rlim_t>(bytes), old.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &now);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit old{static_cast<rlim_t>(oldSoft_), static_cast<rlim_t>(oldHard_)};
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldAction_);
}

}  // namespace host::test
