/*
 * Checks the joystick calls in two states: with no stick set up, where they report nothing
 * attached, and with two sticks configured through a host setting. The fixture starts the test
 * host with a window that can capture a stick, and its helper turns one script line into the
 * joystick messages that line caused. Position, held buttons and capture carry over from one
 * script line to the next, so the rows of the message table depend on their order.
 */
#include <gtest/gtest.h>

#include "host/joystick.h"

TEST(Joystick, NoDeviceIsAttached) {
  EXPECT_EQ(joyGetNumDevs(), 0u);
  JOYCAPS caps;
  JOYINFO info;
  JOYINFOEX ex = {};
  ex.dwSize = sizeof ex;
  // The Win32 structure is thirteen 4-byte fields, 52 bytes in all; a wider member type would show
  // up here.
  EXPECT_EQ(sizeof ex, 52u);
  EXPECT_EQ(joyGetDevCaps(0, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_UNPLUGGED));
  EXPECT_EQ(joyGetPos(0, &info), static_cast<MMRESULT>(JOYERR_UNPLUGGED));
  EXPECT_EQ(joyGetPosEx(0, &ex), static_cast<MMRESULT>(JOYERR_UNPLUGGED));
  // Joystick 0 is unplugged here too, so this result shows that the null argument is checked
  // before the device.
  EXPECT_EQ(joyGetPosEx(0, nullptr), static_cast<MMRESULT>(JOYERR_PARMS));
}

#include <string>
#include <vector>

#include "host/testing.h"
#include "host/windows.h"

namespace {

class Joysticks : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetSetting("JOYSTICKS", "2");
    host::test::Start(host::test::TempDir("joysticks"));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = host::ProgramInstance();
    wc.lpszClassName = "Sticks";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "Sticks", "Game", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, host::ProgramInstance(),
                             nullptr);
  }
  void TearDown() override {
    DestroyWindow(window);
    host::SetSetting("JOYSTICKS", "");
  }
  // Runs the script line now and answers the joystick messages it posted.
  std::vector<MSG> Do(const std::string& line) {
    // The line is stamped one millisecond ahead and the advance goes past it: with the clock at 5
    // it is due at 6, and the clock goes on to 7.
    host::test::LoadScript(std::to_string(timeGetTime() + 1) + " " + line + "\n");
    host::test::AdvanceMs(2);
    std::vector<MSG> out;
    MSG msg;
    // Takes out all pending messages and keeps just the joystick ones, so nothing is left over for
    // the next call.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (msg.message >= MM_JOY1MOVE && msg.message <= MM_JOY2BUTTONUP) out.push_back(msg);
    return out;
  }
  HWND window = nullptr;
};

TEST_F(Joysticks, AttachedSticksAnswerCentredWithTheirCaps) {
  EXPECT_EQ(joyGetNumDevs(), 2u);
  JOYINFOEX info = {};
  info.dwSize = sizeof info;
  ASSERT_EQ(joyGetPosEx(1, &info), static_cast<MMRESULT>(JOYERR_NOERROR));
  // The centre of the 0 to 65535 range, halved and rounded down.
  EXPECT_EQ(info.dwXpos, 32767u);
  EXPECT_EQ(info.dwYpos, 32767u);
  EXPECT_EQ(joyGetPosEx(2, &info), static_cast<MMRESULT>(JOYERR_UNPLUGGED));
  JOYCAPS caps;
  ASSERT_EQ(joyGetDevCaps(0, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_EQ(caps.wXmin, 0u);
  EXPECT_EQ(caps.wXmax, 65535u);
  EXPECT_EQ(caps.wNumButtons, 4u);
  // Starts at a value other than the expected one, so the getter has to write it.
  UINT threshold = 99;
  EXPECT_EQ(joySetThreshold(0, 1024), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_EQ(joyGetThreshold(0, &threshold), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_EQ(threshold, 1024u);
}

TEST_F(Joysticks, ACapturedStickPostsMovesPastTheThresholdAndButtonChanges) {
  EXPECT_TRUE(Do("joymove 0 0 0").empty());  // not captured yet
  ASSERT_EQ(joySetCapture(window, 0, 0, TRUE), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_EQ(joySetCapture(window, 0, 0, TRUE), static_cast<MMRESULT>(JOYERR_NOCANDO));
  EXPECT_EQ(joySetCapture(window, 5, 0, TRUE), static_cast<MMRESULT>(JOYERR_UNPLUGGED));
  // Distance counts from the last posted position, not the last move: 1000 is within 1024 of 0 and
  // stays silent, then 2000 posts although it is only 1000 further on.
  joySetThreshold(0, 1024);
  struct Case {
    const char* line;
    std::vector<UINT> messages;
    WPARAM wParam;
    LPARAM lParam;
  } cases[] = {
      {"joymove 0 1000 0", {}, 0, 0},  // within the threshold of the last one posted
      {"joymove 0 2000 0", {MM_JOY1MOVE}, 0, MAKELONG(2000, 0)},
      {"joybutton 0 4 down", {MM_JOY1BUTTONDOWN}, JOY_BUTTON4CHG | JOY_BUTTON4, MAKELONG(2000, 0)},
      {"joybutton 0 3 down", {MM_JOY1BUTTONDOWN}, 0x40C, MAKELONG(2000, 0)},
      {"joybutton 0 3 down", {}, 0, 0},  // no change
      {"joymove 0 65535 40000", {MM_JOY1MOVE}, JOY_BUTTON3 | JOY_BUTTON4, MAKELONG(65535, 40000)},
      {"joybutton 0 4 up", {MM_JOY1BUTTONUP}, JOY_BUTTON4CHG | JOY_BUTTON3, MAKELONG(65535, 40000)},
      {"joybutton 0 5 down", {}, 0, 0},  // the messages know four buttons
      {"joymove 1 0 0", {}, 0, 0},       // joystick 1 is not captured
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<MSG> got = Do(c.line);
    ASSERT_EQ(got.size(), c.messages.size());
    if (got.empty()) continue;
    EXPECT_EQ(got[0].message, c.messages[0]);
    EXPECT_EQ(got[0].hwnd, window);
    // A button message carries the changed button's CHG bit plus the buttons held afterwards:
    // 0x40C is 0x400 for button 3 changing, with 4 and 8 for buttons 3 and 4 down. A move carries
    // the held buttons alone.
    EXPECT_EQ(got[0].wParam, c.wParam);
    EXPECT_EQ(got[0].lParam, c.lParam);
  }
  ASSERT_EQ(joySetCapture(window, 1, 0, TRUE), static_cast<MMRESULT>(JOYERR_NOERROR));
  std::vector<MSG> second = Do("joybutton 1 1 down");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].message, static_cast<UINT>(MM_JOY2BUTTONDOWN));
  EXPECT_EQ(second[0].wParam, static_cast<WPARAM>(0x101));
  EXPECT_EQ(joyReleaseCapture(0), static_cast<MMRESULT>(JOYERR_NOERROR));
  // The stick was last at 65535, 40000, so this move is far past the threshold and only the
  // release keeps it silent.
  EXPECT_TRUE(Do("joymove 0 0 0").empty());
  std::vector<std::string> captures;
  for (const std::string& line : host::LogLines())
    if (line.rfind("joy", 0) == 0) captures.push_back(line);
  // The two refused captures above leave no line in the log.
  EXPECT_EQ(captures, (std::vector<std::string>{"joySetCapture joystick 0 window \"Game\"",
                                                "joySetCapture joystick 1 window \"Game\"",
                                                "joyReleaseCapture joystick 0"}));
}

}  // namespace
