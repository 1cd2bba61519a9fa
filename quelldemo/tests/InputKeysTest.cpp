#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "host/testing.h"
#include "lib/Input.h"
#include "lib/Timer.h"

namespace {

std::vector<int> g_filtered;

int SwallowP(int key) {
  g_filtered.push_back(key);
  return key == 'p' || key == 'P' ? 0 : key;
}

std::string Drain() {
  std::string keys;
  while (int k = PollKey()) keys += static_cast<char>(k);
  return keys;
}

}  // namespace

class InputKeysTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    KeyQueue = KeyQueueRing{};
    std::fill(std::begin(KeyStates), std::end(KeyStates), 0);
    MouseButtons = MouseClicked = 0;
    g_filtered.clear();
    OpenGameWindow();
    PumpMessages();
  }

  // Loads script events (their times are on the program clock, so those already due
  // run at once) and moves the clock on.
  void Script(const std::string& text, uint32_t ms = 1) {
    host::test::LoadScript(text);
    host::test::AdvanceMs(ms);
  }
};

TEST(InputKeyCodes, ScanCodesMapToTheLibrarysKeyCodes) {
  struct Case {
    uint32_t scan;
    bool extended;
    int code;
  } cases[] = {
      {1, false, 1},     {30, false, 30},   {28, false, 28},   {57, false, 57},   {69, false, 110},  {127, false, 127},
      {28, true, 106},   {29, true, 107},   {53, true, 108},   {56, true, 111},   {69, true, 69},    {71, true, 96},
      {72, true, 97},    {73, true, 98},    {75, true, 99},    {77, true, 100},   {79, true, 101},   {80, true, 102},
      {81, true, 103},   {82, true, 104},   {83, true, 105},   {55, true, 0},     {30, true, 0},     {91, true, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyCodeFromScan(c.scan, c.extended), c.code) << c.scan << (c.extended ? " ext" : "");

  struct Vk {
    uint32_t vk;
    int queued;
  } vks[] = {{VK_PAUSE, 128},  {VK_F1, 129},    {VK_F10, 138},  {VK_F12, 140},    {VK_SCROLL, 141}, {VK_SNAPSHOT, 143},
             {VK_HOME, 145},   {VK_PRIOR, 146}, {VK_END, 147},  {VK_NEXT, 148},   {VK_INSERT, 149}, {VK_LEFT, 150},
             {VK_DELETE, 151}, {VK_UP, 11},     {VK_RIGHT, 21}, {VK_DOWN, 10},    {'A', 0},         {VK_RETURN, 0},
             {VK_ESCAPE, 0},   {VK_SHIFT, 0}};
  for (const Vk& v : vks) EXPECT_EQ(TranslateVirtualKey(v.vk), v.queued) << v.vk;
}

TEST_F(InputKeysTest, KeysReachTheQueueAndTheKeyStates) {
  Script("0 key A\n0 key LEFT\n0 key F1\n0 key RETURN\n0 keydown ALT\n0 keyup ALT\n0 key PAUSE\n0 keydown RCONTROL\n");
  EXPECT_EQ(PeekKey(), 'a');
  EXPECT_EQ(Drain(), std::string("a") + char(150) + char(129) + "\r" + char(128));
  EXPECT_EQ(KeyStates[30], kKeyPressed);               // A, released
  EXPECT_EQ(KeyStates[99], kKeyPressed);               // Left: extended scan code 75
  EXPECT_EQ(KeyStates[59], kKeyPressed);               // F1
  EXPECT_EQ(KeyStates[28], kKeyPressed);               // Enter
  EXPECT_EQ(KeyStates[56], kKeyPressed);               // Alt: a system key, marked but not queued
  EXPECT_EQ(KeyStates[110], kKeyPressed);              // Pause
  EXPECT_EQ(KeyStates[107], kKeyHeld | kKeyPressed);   // right Ctrl, still down
  Script("0 keyup RCONTROL\n");
  PumpMessages();
  EXPECT_EQ(KeyStates[107], kKeyPressed);  // pressed until the next flush
  FlushInput();
  for (uint8_t s : KeyStates) ASSERT_EQ(s, 0);
  EXPECT_EQ(PeekKey(), 0);
}

TEST_F(InputKeysTest, TheQueueDropsKeysOnceFull) {
  for (int i = 0; i < 65; ++i) QueueKey(static_cast<uint8_t>('0' + i % 40));
  std::string keys = Drain();
  EXPECT_EQ(keys.size(), kKeyQueueSize - 1);  // one slot always stays free
  EXPECT_EQ(keys[0], '0');
  EXPECT_EQ(keys.back(), '0' + 62 % 40);
  EXPECT_TRUE(QueueKey('x'));  // room again once read
  std::string typed(70, 'q');
  Script("0 text \"" + typed + "\"\n");
  PumpMessages();
  EXPECT_EQ(Drain(), "x" + std::string(62, 'q'));
}

TEST_F(InputKeysTest, AFilteredKeyIsSwallowedAndPollKeyWaitsForTheNext) {
  KeyFilter = SwallowP;
  Script("0 key P\n");
  host::test::LoadScript("50 key B\n");
  uint32_t start = GetTickCount();
  EXPECT_EQ(PollKey(), 'b');
  EXPECT_GE(GetTickCount() - start, 49u);
  EXPECT_EQ(g_filtered, (std::vector<int>{'p', 'b'}));

  // A flush still shows every key to the filter, and does not wait after a swallowed one.
  Script("0 key Q\n0 key P\n");
  FlushInput();
  EXPECT_EQ(g_filtered, (std::vector<int>{'p', 'b', 'q', 'p'}));
  EXPECT_EQ(PeekKey(), 0);
  // GetKey waits for a key that passes.
  host::test::LoadScript("20 key P\n40 key Z\n");
  EXPECT_EQ(GetKey(), 'z');
}

TEST_F(InputKeysTest, TheMouseIsTrackedAndClicksAreLatched) {
  Script("0 mousemove 100 120\n");
  int x = -1, y = -1;
  GetMousePosition(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 120);
  GetMousePosition(nullptr, &y);
  GetMousePosition(&x, nullptr);
  Script("0 mousedown right 30 40\n");
  EXPECT_EQ(GetMouseButtons(), 2u);
  EXPECT_EQ(MouseClicked, 2u);
  Script("0 mouseup right 30 40\n0 click 5 6\n");
  EXPECT_EQ(GetMouseButtons(), 0u);
  EXPECT_EQ(MouseClicked, 3u);  // until a flush
  GetMousePosition(&x, &y);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  FlushInput();
  EXPECT_EQ(MouseClicked, 0u);
  Script("0 dblclick 7 8\n");  // the second press of a double click is no click here
  GetMouseButtons();
  EXPECT_EQ(MouseClicked, 1u);

  RECT r = {10, 20, 30, 40};
  EXPECT_TRUE(PointInRect(&r, 10, 20));
  EXPECT_TRUE(PointInRect(&r, 29, 39));
  EXPECT_FALSE(PointInRect(&r, 30, 39));
  EXPECT_FALSE(PointInRect(&r, 29, 40));
  EXPECT_FALSE(PointInRect(&r, 9, 25));
}

TEST_F(InputKeysTest, WaitForInputAnswersKeysClicksOrTheTimeLimit) {
  InitJoysticks();
  EXPECT_EQ(JoystickCount, 0);
  EXPECT_EQ(ReadJoystick(0), 0u);
  EXPECT_EQ(ReadJoystick(3), 0u);

  uint32_t start = GetTicks();
  EXPECT_EQ(WaitForInput(10), 0);
  EXPECT_GE(GetTicks() - start, 10u);
  EXPECT_LE(GetTicks() - start, 11u);

  host::test::LoadScript("100 key ESCAPE\n");
  EXPECT_EQ(WaitForInput(0), 27);
  // A button newly held; the wait looks at the buttons held, not at the clicks latched.
  uint32_t now = GetTickCount();
  host::test::LoadScript(std::to_string(now + 50) + " mousedown left 10 10\n" + std::to_string(now + 90) + " mouseup left 10 10\n");
  EXPECT_EQ(WaitForInput(0), 1);
  EXPECT_GE(GetTickCount(), now + 50);
  EXPECT_EQ(PollKey(), 0);
}

TEST_F(InputKeysTest, ThePumpRestsWhileTheBackBufferIsLocked) {
  OpenDisplay(640, 480, 8, true);
  LockBackBuffer();
  Script("0 key A\n");
  PumpMessages();
  EXPECT_EQ(KeyQueue.read, KeyQueue.write);
  UnlockBackBuffer();
  EXPECT_EQ(PeekKey(), 'a');
}

TEST(InputJoystick, DeadZonesSitAroundTheHalfRange) {
  JoystickCount = 1;
  Joysticks[0] = Joystick{};
  Joysticks[0].axes[1] = JoystickAxis{0, 65535, 32767, 0, 0};
  Joysticks[0].axes[2] = JoystickAxis{100, 300, 100, 0, 0};
  SetJoystickDeadZone(1, 20, 0);
  EXPECT_EQ(Joysticks[0].axes[1].low, 32767u - 32767u * 20 / 100);
  EXPECT_EQ(Joysticks[0].axes[1].high, 32767u + 32768u * 20 / 100);
  SetJoystickDeadZone(2, 50, 0);  // the half range, not the centre: (300 - 100) >> 1
  EXPECT_EQ(Joysticks[0].axes[2].low, 100u);
  EXPECT_EQ(Joysticks[0].axes[2].high, 200u);
  SetJoystickDeadZone(4, 50, 0);  // no such axis or joystick: nothing
  SetJoystickDeadZone(0, 50, 1);
  EXPECT_EQ(ReadJoystick(0), 0u);  // no device answers
  JoystickCount = 0;
}
