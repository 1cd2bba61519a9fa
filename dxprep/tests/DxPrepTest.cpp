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
      {"restart", "", true, true},  // no one answers: the default button, Yes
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
      EXPECT_EQ(HasLine(r.log, "message box \"Information\" answered yes by default, not by the player"),
                std::string(c.msgbox).empty());
    }
    EXPECT_EQ(HasLine(r.log, "ExitWindowsEx flags=2 reserved=0"), c.restarts);
    EXPECT_EQ(r.log.back(), "ExitProcess 0");
  }
}

// Under a real display, with no window of its own, the restart question is the host's
// box in a window of its own, and waits for the player: the answer is the button
// clicked, and only Yes restarts.
TEST(DxPrep, TheRestartQuestionWaitsForThePlayersClickInAWindowOfItsOwn) {
  // The box's client area is 129x76 dialog units, as wide as its text's widest line
  // takes in the host's dialog font (225x133 pixels at that font's 7x14 pixels per 4x8
  // units); Yes and No are 50x14 units at x 11 and 67, y 52.
  struct Case {
    const char* button;
    int x, y;
    bool restarts;
  } cases[] = {{"no", 160, 103, false}, {"yes", 62, 103, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    host::test::VirtualDisplaySession session(DX_PROGRAM_EXE, {}, {{"HOST_DXSETUP_RESULT", "restart"}});
    ASSERT_TRUE(session.Unavailable().empty()) << session.Unavailable();
    ASSERT_TRUE(session.AwaitLog("DirectXSetup owner=0"));
    auto found = session.Xdo({"search", "--sync", "--onlyvisible", "--name", "^Information$"});
    ASSERT_TRUE(found && !found->empty()) << "no window shows the question";
    const std::string box = found->substr(0, found->find('\n'));
    auto size = session.Xdo({"getwindowgeometry", box});
    ASSERT_TRUE(size.has_value());
    EXPECT_NE(size->find("Geometry: 225x133"), std::string::npos) << *size;
    // The box is up and no one has answered it.
    for (const std::string& line : session.Log()) EXPECT_EQ(line.find("MessageBox"), std::string::npos) << line;
    ASSERT_TRUE(session.MovePointer(box, c.x, c.y));
    ASSERT_TRUE(session.Click());
    ASSERT_TRUE(session.AwaitLog("MessageBox caption=\"Information\""));
    auto r = session.End(false);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_TRUE(HasLine(r.log, Question(c.button)));
    EXPECT_FALSE(HasLine(r.log, "message box \"Information\" answered")) << "the player answered it";
    EXPECT_EQ(HasLine(r.log, "ExitWindowsEx flags=2 reserved=0"), c.restarts);
    EXPECT_EQ(r.log.back(), "ExitProcess 0");
  }
}
