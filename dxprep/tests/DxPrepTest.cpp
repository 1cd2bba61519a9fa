#include <gtest/gtest.h>

#include "host/testing.h"

namespace {

bool HasLine(const std::vector<std::string>& log, const std::string& start) {
  for (const std::string& l : log)
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

const char* kQuestion =
    "MessageBox caption=\"Information\" type=0x24 answer=%s text=\"You will need to restart Windows\\n"
    "before Marrowick II is available.\\n\\nWould you like to restart now.\"";

std::string Question(const char* answer) {
  char buf[512];
  std::snprintf(buf, sizeof buf, kQuestion, answer);
  return buf;
}

}  // namespace

TEST(DxPrep, EveryRoadEndsWithExitCodeZero) {
  struct Case {
    const char* result;
    const char* msgbox;
    bool asks;
    bool restarts;
  } cases[] = {
      {"0", "", false, false},
      {"-9", "", false, false},
      {"-14", "yes", false, false},
      {"restart", "yes", true, true},
      {"1", "no", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.result) + " " + c.msgbox);
    auto r = host::test::RunProgram(DX_PROGRAM_EXE, {"ignored", "words"},
                                    {{"HOST_DXSETUP_RESULT", c.result}, {"HOST_MSGBOX", c.msgbox}});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    ASSERT_FALSE(r.log.empty());
    EXPECT_TRUE(HasLine(r.log, "DirectXSetup owner=0 path=(default) flags=0x23F"));
    bool asked = HasLine(r.log, "MessageBox ");
    EXPECT_EQ(asked, c.asks);
    if (c.asks) {
      EXPECT_TRUE(HasLine(r.log, Question(c.restarts ? "yes" : "no")));
    }
    EXPECT_EQ(HasLine(r.log, "ExitWindowsEx flags=2 reserved=0"), c.restarts);
    EXPECT_EQ(r.log.back(), "ExitProcess 0");
  }
}
