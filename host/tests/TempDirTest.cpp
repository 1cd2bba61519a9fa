// The tests' folders go when the process that made them exits, unless asked to stay.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "host/testing.h"

namespace {

// Run as a program of its own by the test below: makes a folder and names it.
TEST(TempDirProbe, MakesAFolderAndNamesIt) {
  if (!std::getenv("HOST_TEMPDIR_PROBE")) GTEST_SKIP() << "run by TempDir.TheFoldersMadeGoWhenTheProcessExitsUnlessKept";
  const std::string dir = host::test::TempDir("probe");
  std::printf("made %s\n", dir.c_str());
  std::fflush(stdout);
}

TEST(TempDir, TheFoldersMadeGoWhenTheProcessExitsUnlessKept) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (const char* keep : {"", "0", "1"}) {
    SCOPED_TRACE(std::string("HOST_KEEP_TEST_DIRS=") + keep);
    std::map<std::string, std::string> env{{"HOST_TEMPDIR_PROBE", "1"}, {"HOST_KEEP_TEST_DIRS", keep}};
    host::test::StartedProgram probe(self, {"--gtest_filter=TempDirProbe.*"}, env);
    const host::test::RunResult r = probe.Wait(60);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const size_t at = r.stdoutText.find("made ");
    ASSERT_NE(at, std::string::npos) << r.stdoutText;
    const std::string dir = r.stdoutText.substr(at + 5, r.stdoutText.find('\n', at) - at - 5);
    ASSERT_NE(dir.find("dxset-test-"), std::string::npos) << dir;
    EXPECT_EQ(std::filesystem::exists(dir), std::string(keep) == "1") << dir;
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
