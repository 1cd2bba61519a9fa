// The keyboard controller's input maps and its presses, double taps, holds, releases
// and taps, driven by keys through the host's input pump during a running match; and
// the joysticks: how they are bound and what their moves and buttons become.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "KeyInputTestFixture.h"

namespace {

class KeyInput : public KeyInputFixture {
 protected:
  // Runs the clock on in steps of 1 ms to `untilMs` (absolute), the queue drained
  // after each step; every 10 ms a frame lets the controller's holds expire on the
  // world's clock, as the object-tick process does.
  void RunTo(DWORD untilMs) {
    while (timeGetTime() < untilMs) {
      host::test::AdvanceMs(1);
      Drain();
      DWORD now = timeGetTime();
      if (now / 10 != lastFrame / 10) {
        lastFrame = now;
        theSceneman->currentTime = now;
        theKeyboardController->ExpireKeys();
      }
    }
  }
  DWORD lastFrame = 0;
};

struct Step {
  int ms;
  const char* key;  // a script key name
  bool down;
};
struct Post {
  int action;
  int ms;
};

TEST_F(KeyInput, TimelinesOfKeysPostTheirActions) {
  struct Case {
    const char* what;
    int startMs;  // after the controller was made
    std::vector<Step> steps;
    std::vector<Post> posts;
  } cases[] = {
      {"a press, keyboard repeats, a late release", 1000,
       {{0, "SPACE", true}, {100, "SPACE", true}, {200, "SPACE", true}, {1000, "SPACE", false}},
       {{22, 0}, {23, 1000}}},
      {"K6 tapped", 1000, {{0, "SPACE", true}, {100, "SPACE", false}}, {{22, 0}, {23, 100}}},
      {"Up twice within 250 ms", 1000, {{0, "UP", true}, {100, "UP", false}, {200, "UP", true}, {300, "UP", false}},
       {{9, 200}}},
      {"Up twice, the second slow", 1000, {{0, "UP", true}, {100, "UP", false}, {400, "UP", true}, {500, "UP", false}},
       {}},
      {"Down held past 250 ms", 1000, {{0, "DOWN", true}, {600, "DOWN", false}}, {{8, 260}}},
      {"Down held with Up", 1000, {{0, "UP", true}, {10, "DOWN", true}, {600, "DOWN", false}, {650, "UP", false}},
       {{8, 270}}},
      {"Down held with Left: no hold", 1000,
       {{0, "LEFT", true}, {10, "DOWN", true}, {600, "DOWN", false}, {650, "LEFT", false}}, {}},
      {"Down let go early", 1000, {{0, "DOWN", true}, {200, "DOWN", false}}, {}},
      {"K5 with Left", 1000, {{0, "S", true}, {100, "LEFT", true}, {150, "LEFT", false}, {400, "S", false}},
       {{11, 0}, {13, 100}}},
      {"K5 tapped", 1000, {{0, "S", true}, {100, "S", false}}, {{11, 0}, {12, 100}}},
      {"the first press just after creation", 100, {{0, "UP", true}, {100, "UP", false}}, {{9, 0}}},
      {"the first press at once after creation", 10, {{0, "UP", true}, {400, "UP", false}}, {}},
      {"a key of no table", 1000, {{0, "W", true}, {50, "W", false}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingKeyboard* keys = InstallRecordingKeyboard();
    RunMatch();
    const DWORD start = timeGetTime() + static_cast<DWORD>(c.startMs);
    std::string script;
    for (const Step& s : c.steps)
      script += std::to_string(start + static_cast<DWORD>(s.ms)) + (s.down ? " keydown " : " keyup ") + s.key + "\n";
    host::test::LoadScript(script);
    RunTo(start + static_cast<DWORD>(c.steps.back().ms) + 50);
    ASSERT_EQ(keys->posts.size(), c.posts.size());
    for (size_t i = 0; i < c.posts.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(keys->posts[i].action, c.posts[i].action);
      EXPECT_LE(std::abs(static_cast<int>(keys->posts[i].at - start) - c.posts[i].ms), 10);
      // Message 67 to itself: the action, -1, its own slot, marked local.
      EXPECT_EQ(keys->posts[i].third, -1);
      EXPECT_EQ(keys->posts[i].sender, 86);
      EXPECT_EQ(keys->posts[i].flag, 1);
    }
    EXPECT_EQ(keys->heldKeys, 0u);  // everything pressed was let go
  }
}

TEST_F(KeyInput, F9IsNoKeyOfTheTablesAndSwapsThem) {
  RecordingKeyboard* keys = InstallRecordingKeyboard();
  RunMatch();
  EXPECT_EQ(keys->KeyDown(VK_F9), -1);
  EXPECT_EQ(keys->KeyUp(VK_F9), -1);
  host::test::LoadScript(std::to_string(timeGetTime() + 10) + " key F9\n" + std::to_string(timeGetTime() + 1000) +
                         " keydown Z\n");
  RunTo(timeGetTime() + 1100);
  EXPECT_EQ(alternateKeys, 1);
  // Z stands for K7 now: it prepares a pass.
  ASSERT_EQ(keys->posts.size(), 1u);
  EXPECT_EQ(keys->posts[0].action, 24);
  EXPECT_EQ(keys->heldKeys, 0x80u);
}

TEST_F(KeyInput, TriggerActionPressesAHeldKeyAgain) {
  RecordingKeyboard* keys = InstallRecordingKeyboard();
  RunMatch();
  host::test::LoadScript(std::to_string(timeGetTime() + 1000) + " keydown D\n");
  RunTo(timeGetTime() + 1100);
  ASSERT_EQ(keys->posts.size(), 1u);  // K4 pressed: the speed burst
  EXPECT_EQ(keys->TriggerAction(4), 1);
  EXPECT_EQ(keys->TriggerAction(4), 1);
  ASSERT_EQ(keys->posts.size(), 3u);
  EXPECT_EQ(keys->posts[2].action, 20);
  EXPECT_EQ(keys->TriggerAction(5), -1);  // S is up
  EXPECT_EQ(keys->TriggerAction(8), -1);  // past the keys
  EXPECT_EQ(keys->TriggerAction(-1), -1);
}

TEST_F(KeyInput, TheSevenMapsAndTheirBuckets) {
  RecordingKeyboard* keys = InstallRecordingKeyboard();
  ASSERT_EQ(keys->inputMapCount, 7);
  const int eventCounts[7] = {25, 14, 4, 1, 8, 1, 3};
  const int keyCounts[7] = {8, 8, 8, 8, 8, 0, 8};
  for (int m = 0; m < 7; ++m) {
    SCOPED_TRACE(m);
    const InputMap& map = keys->inputMaps[m];
    EXPECT_EQ(map.eventCount, eventCounts[m]);
    EXPECT_EQ(map.keyCount, keyCounts[m]);
    int listed = 0;
    for (int b = 0; b < 16; ++b) {
      listed += map.pressCounts[b] + map.releaseCounts[b];
      EXPECT_EQ(map.pressLists[b] != nullptr, map.pressCounts[b] > 0);
      EXPECT_EQ(map.releaseLists[b] != nullptr, map.releaseCounts[b] > 0);
    }
    EXPECT_EQ(listed, eventCounts[m]);
    EXPECT_EQ(map.pressCounts[0] + map.releaseCounts[0], 0);  // bucket 0 is never filled
  }
  // Map 0 by key: Up 1, Down 2, Left 3, Right 4, K4 5, K5 6, K6 7, K7 8.
  const InputMap& skate = keys->inputMaps[0];
  EXPECT_EQ(std::vector<int>(skate.pressCounts, skate.pressCounts + 9), (std::vector<int>{0, 3, 3, 2, 2, 1, 1, 1, 1}));
  EXPECT_EQ(std::vector<int>(skate.releaseCounts, skate.releaseCounts + 9),
            (std::vector<int>{0, 0, 0, 2, 2, 2, 1, 2, 2}));
  // The hold of Down comes first: its key joined the required ones, and the test mask
  // lets Up and K7 be down as well.
  const KeyEvent& hold = skate.pressLists[2][0];
  EXPECT_EQ(hold.trigger, 0x60000002);
  EXPECT_EQ(hold.required, 2);
  EXPECT_EQ(static_cast<uint32_t>(hold.testMask), 0xFFFFFF7Eu);
  EXPECT_EQ(hold.action, 8);
  // Map 5's one release event holds every bit; its map has no keys.
  EXPECT_EQ(keys->inputMaps[5].releaseCounts[15], 1);
  EXPECT_EQ(static_cast<uint32_t>(keys->inputMaps[5].releaseLists[15][0].trigger), 0xFFFFFFFFu);
  // The names for diagnostics.
  struct Name {
    int map, action;
    const char* name;
  } names[] = {{0, 0, "amg_SKATE_FORWARD"}, {0, 9, "amg_JUMP"},       {0, 25, "amg_PASS"},
               {0, 26, nullptr},            {1, 1, "amg_RETICLE_UP"}, {1, 9, "amg_FIRE_SHOT_w_RETICLE"},
               {1, 0, nullptr},             {6, 0, "amg_THROW_PREP"}, {7, 0, nullptr}};
  for (const Name& n : names) {
    SCOPED_TRACE(n.action);
    if (n.name)
      EXPECT_STREQ(ActionName(n.map, n.action), n.name);
    else
      EXPECT_EQ(ActionName(n.map, n.action), nullptr);
  }
  EXPECT_STREQ(KeyIndexName(4), "D_KEY");
  EXPECT_EQ(HighestBitIndex(0), 0);
  EXPECT_EQ(HighestBitIndex(0x8000), 16);
}

// ---- joysticks

class Joysticks : public KeyInputFixture {
 protected:
  const char* Preferences() override { return preferences; }
  int JoystickCount() override { return joysticks; }
  const char* preferences = "Data\\DftStick.cfg";
  int joysticks = 2;
};

TEST_F(Joysticks, TwoSticksWithTheJoystickFileAreBothCapturedToTheMainWindow) {
  ASSERT_NE(theJoystickManager, nullptr);
  EXPECT_EQ(theJoystickManager->deviceCount, 2);
  EXPECT_EQ(joystick1Device, 0);
  EXPECT_EQ(joystick2Device, 1);
  EXPECT_EQ(evenSlotPlayer, 0);
  EXPECT_EQ(oddSlotPlayer, 1);
  EXPECT_EQ(LogWith("joySetCapture"), (std::vector<std::string>{"joySetCapture joystick 0 window \"Vantorix\"",
                                                                "joySetCapture joystick 1 window \"Vantorix\""}));
  EXPECT_FALSE(GetMenuState(theApp.menu, kMenuTwoPlayer, MF_BYCOMMAND) & MF_GRAYED);
  // The capture set the threshold to 2^10: the centre is 32 in shifted units.
  EXPECT_EQ(theJoystickManager->devices[1].thresholdShift, 10);
  EXPECT_EQ(theJoystickManager->devices[1].centreX, 32);
  EXPECT_EQ(theJoystickManager->devices[1].deadZone, 15);
}

TEST_F(Joysticks, StickMovesBecomeArrowKeysOfTheController) {
  RecordingKeyboard* keys = InstallRecordingKeyboard();
  RunMatch();
  struct Case {
    const char* what;
    const char* script;  // after "<ms> "
    uint32_t held;       // the controller's keys after it
  } cases[] = {
      {"left", "joymove 0 0 32767", 0x4},
      {"still left", "joymove 0 2000 32767", 0x4},
      {"just inside the dead zone", "joymove 0 17408 32767", 0x0},  // 17 in shifted units
      {"jitter in the middle", "joymove 0 30000 32767", 0x0},
      {"right", "joymove 0 65535 32767", 0x8},
      {"straight across to the left", "joymove 0 0 32767", 0x4},
      {"up and left", "joymove 0 0 0", 0x5},
      {"down, the second stick", "joymove 1 32767 65535", 0x2},  // both sticks share the arrows
      {"centred", "joymove 1 32767 32767", 0x0},
  };
  DWORD at = timeGetTime() + 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlayAt(at, c.script);
    at += 300;
    EXPECT_EQ(keys->heldKeys, c.held);
  }
  // Map 0 turns nothing of these into actions but the releases of Left and Right
  // with Down held: none here.
  EXPECT_TRUE(keys->posts.empty());
}

TEST_F(Joysticks, ButtonsPressKeysInAMatchAndTypeKeysOutsideOne) {
  RecordingKeyboard* keys = InstallRecordingKeyboard();
  struct Case {
    bool match;
    const char* script;
    uint32_t held;      // the controller's keys after it
    int keyDown;        // a key the buttons typed, now down (0: none)
    int keyUp;          // a key now up (0: none)
  } cases[] = {
      {true, "joybutton 0 1 down", 0x40, 0, 0},       {true, "joybutton 0 1 up", 0x00, 0, 0},
      {true, "joybutton 0 2 down", 0x80, 0, 0},       {true, "joybutton 0 2 up", 0x00, 0, 0},
      {true, "joybutton 0 4 down", 0x20, 0, 0},       {true, "joybutton 0 4 up", 0x00, 0, 0},
      {true, "joybutton 0 3 down", 0x10, 0, 0},       {true, "joybutton 0 3 up", 0x00, 0, 0},
      // Button 3 with 4 held types Q; letting go of 3 first (0x408) matches no entry.
      {true, "joybutton 0 4 down", 0x20, 0, 0},       {true, "joybutton 0 3 down", 0x20, 'Q', 0},
      {true, "joybutton 0 3 up", 0x20, 'Q', 0},       {true, "joybutton 0 4 up", 0x00, 'Q', 0},
      {false, "joybutton 0 1 down", 0x00, VK_TAB, 0}, {false, "joybutton 0 1 up", 0x00, 0, VK_TAB},
      {false, "joybutton 0 2 down", 0x00, VK_RETURN, 0}, {false, "joybutton 0 2 up", 0x00, 0, VK_RETURN},
      {false, "joybutton 0 4 down", 0x00, VK_SHIFT, 0}, {false, "joybutton 0 4 up", 0x00, 0, VK_SHIFT},
      {false, "joybutton 0 3 down", 0x00, 0, 0},      {false, "joybutton 0 3 up", 0x00, 0, 0},
  };
  keybd_event('Q', 0, KEYEVENTF_KEYUP, 0);
  DWORD at = timeGetTime() + 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    theApp.RequestedScreen = c.match ? kScreenRunning : kScreenLobby;
    theSceneman->runState = c.match ? 1 : 2;
    PlayAt(at, c.script);
    at += 300;
    EXPECT_EQ(keys->heldKeys, c.held);
    if (c.keyDown) EXPECT_TRUE(GetAsyncKeyState(c.keyDown) & 0x8000);
    if (c.keyUp) EXPECT_FALSE(GetAsyncKeyState(c.keyUp) & 0x8000);
  }
  EXPECT_EQ(theJoystickManager->lastButtons, 0x404u);
}

TEST_F(Joysticks, BadScriptedMovesAreRefusedAndPostNothing) {
  RecordingKeyboard* keys = InstallRecordingKeyboard();
  RunMatch();
  DWORD at = timeGetTime() + 100;
  for (const char* bad : {"joymove 0 70000 0", "joymove 2 0 0", "joymove 0 -1 0", "joymove 0 x 0", "joymove 0 0",
                          "joybutton 0 0 down", "joybutton 0 33 down", "joybutton 5 1 down", "joybutton 0 1 sideways"})
    host::test::LoadScript(std::to_string(at++) + " " + bad + "\n");
  while (timeGetTime() < at + 10) {
    host::test::AdvanceMs(1);
    Drain();
  }
  EXPECT_EQ(keys->heldKeys, 0u);
  JOYINFOEX info = {};
  info.dwSize = sizeof info;
  ASSERT_EQ(joyGetPosEx(0, &info), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_EQ(info.dwXpos, 32767u);
  EXPECT_EQ(info.dwButtons, 0u);
}

// With the keyboard file, one joystick is captured and its messages name device 1;
// messages for a device without a record are let go.
TEST_F(Joysticks, MessagesForADeviceWithoutARecordAreIgnored) {
  RecordingKeyboard* keys = InstallRecordingKeyboard();
  RunMatch();
  for (int device : {-1, 2, 1000}) {
    theJoystickManager->OnMove(device, 0, MAKELONG(0, 0), 0);
    theJoystickManager->OnButtonDown(device, 0x101, 0, 0);
  }
  EXPECT_EQ(keys->heldKeys, 0u);
  EXPECT_EQ(theJoystickManager->lastButtons, 0u);
}

class BindingCases : public KeyInputFixture {
 protected:
  const char* Preferences() override { return preferences.c_str(); }
  int JoystickCount() override { return joysticks; }
  std::string preferences = "Data\\DftKeybd.cfg";
  int joysticks = 0;
};

TEST_F(BindingCases, BindJoysticksByCountAndFile) {
  struct Case {
    int joysticks;
    const char* file;
    int even, odd, first, second;
    std::vector<int> captured;
  } cases[] = {
      {0, "Data\\DftKeybd.cfg", 0, -1, -1, -1, {}},
      {0, "Data\\DftStick.cfg", 0, -1, -1, -1, {}},
      {1, "Data\\DftKeybd.cfg", 0, 1, 1, -1, {0}},
      {1, "data\\dftkeybd.cfg", 0, 1, 1, -1, {0}},  // the same file, whatever the case
      {1, "Data\\DftStick.cfg", 0, 1, 0, -1, {0}},
      {2, "Data\\DftKeybd.cfg", 0, 1, 1, -1, {0}},
      {2, "DATA\\DFTKEYBD.CFG", 0, 1, 1, -1, {0}},
      {2, "Data\\DftStick.cfg", 0, 1, 0, 1, {0, 1}},
  };
  FrontEndFixture::TearDown();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.joysticks) + " " + c.file);
    preferences = c.file;
    joysticks = c.joysticks;
    SetUp();
    EXPECT_EQ(theJoystickManager != nullptr, c.joysticks > 0);
    EXPECT_EQ(evenSlotPlayer, c.even);
    EXPECT_EQ(oddSlotPlayer, c.odd);
    EXPECT_EQ(joystick1Device, c.first);
    EXPECT_EQ(joystick2Device, c.second);
    std::vector<std::string> captures;
    for (int id : c.captured) captures.push_back("joySetCapture joystick " + std::to_string(id) + " window \"Vantorix\"");
    EXPECT_EQ(LogWith("joySetCapture"), captures);
    EXPECT_EQ((GetMenuState(theApp.menu, kMenuTwoPlayer, MF_BYCOMMAND) & MF_GRAYED) != 0, c.joysticks == 0);
    KeyInputFixture::TearDown();
    EXPECT_EQ(theJoystickManager, nullptr);
    EXPECT_EQ(LogWith("joyReleaseCapture").size(), c.captured.size());  // shut-down lets them go
  }
  SetUp();
}

}  // namespace
