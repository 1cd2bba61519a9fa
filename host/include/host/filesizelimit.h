// A test control: files that cannot grow, as on a full disk.
#pragma once

#include <cstdint>

namespace host::test {

// While one lives, no file of this process grows past `bytes`: a write beyond fails
// with EFBIG, the SIGXFSZ signal ignored. The limit and the signal's action before
// come back when it goes.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  uint64_t oldSoft_ = 0, oldHard_ = 0;
  void (*oldAction_)(int) = nullptr;
};

}  // namespace host::test
