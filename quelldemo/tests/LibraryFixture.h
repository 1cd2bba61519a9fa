// A fresh host and game library per test: the program folder is drive C: and the
// current directory, the super chunk is small enough to fill by hand.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/testing.h"
#include "lib/ExitHooks.h"
#include "lib/Memory.h"

// A full disk for as long as it lives: no file of the process grows past `bytes`
// (the writes beyond fail, also for root), the signal for it ignored.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

class LibraryTest : public ::testing::Test {
 protected:
  // 100 records of 20 bytes: the first usable byte is at 2,000 and 63,536 bytes are free.
  static constexpr uint32_t kRecords = 100;
  static constexpr uint32_t kChunk = 65536;
  static constexpr uint32_t kFirstUsable = kRecords * 20;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    root_ = host::test::TempDir(name);
    host::test::Start(root_, "quelldemo");
    SetErrorsFatal(true);
    LastLibraryError.clear();
    MoveHook = nullptr;
    HandleRecordCount = kRecords;
    SuperChunkRequest = kChunk;
  }

  void TearDown() override {
    RunExitHooks();
    SetErrorsFatal(true);
  }

  void InitMemory() { InitMemoryHandles(); }

  uint32_t Offset(MemHandle h) {
    auto* p = static_cast<uint8_t*>(HandleAddress(h));
    return p ? static_cast<uint32_t>(p - SuperChunkStart()) : 0;
  }

  std::string ReadFile(const std::string& relative) {
    std::ifstream in(root_ + "/" + relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  void WriteFile(const std::string& relative, const std::string& bytes) {
    std::ofstream(root_ + "/" + relative, std::ios::binary) << bytes;
  }

  std::string LogText() { return ReadFile("LogFile.Txt"); }

  // Runs f and returns the exit code it ended the process with, or -1 when it returned.
  template <typename F>
  int ExitCodeOf(F f) {
    try {
      f();
    } catch (const host::test::ProcessExit& e) {
      return static_cast<int>(e.code);
    }
    return -1;
  }

  std::string root_;
};
