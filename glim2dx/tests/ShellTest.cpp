#include <string>
#include <utility>
#include <vector>

#include "glim2dx/tests/GlimTest.h"
#include "glim2dx/tests/SampleFonts.h"
#include "host/mmsystem.h"
#include "host/screen.h"
#include "platform/DDraw.h"
#include "platform/Fatal.h"
#include "platform/Input.h"
#include "platform/DataHandles.h"
#include "platform/Memory.h"
#include "platform/Settings.h"
#include "platform/Sprites.h"
#include "runtime/Background.h"
#include "runtime/Chunks.h"
#include "runtime/Interpret.h"
#include "runtime/LanguageTexts.h"
#include "runtime/Inventory.h"
#include "runtime/Tags.h"

using glimtest::Catch;

namespace {

LPARAM Pack(int low, int high) { return static_cast<LPARAM>((low & 0xFFFF) | (high & 0xFFFF) << 16); }

// Scheduler passes seen by PassRecorder while a test counts them.
bool CountingPasses;
int SchedulerPasses;

void PassRecorder() {
  for (;;) {
    if (CountingPasses) ++SchedulerPasses;
    ProcessSleep(CurrentProcess(), 1);
  }
}

int LiveProcesses(int32_t id) {
  int n = 0;
  for (ProcessRecord* p = FirstProcess(); p; p = p->next) n += GetProcessId(p) == id;
  return n;
}

// F1 and the quit keys open configuration windows, which need the engine's memory,
// display objects and playfields, the sample's fonts and its texts for their titles.
void EngineForWindows() {
  auto e = glimtest::Catch([] {
    SetupDrives();
    Settings = GameSettings{};
    InitMemory();
    InitEngineTables();
    InitPlayfields();
    ReadIndexFile();
    ReadMasterChunks();
    ResetInventories();
    ChangeLanguage(0);
  });
  ASSERT_FALSE(e.ended) << e.box;
  glimtest::DeclareSampleFonts();
}

class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    glimtest::StartOnSample("shell");
    EngineForWindows();
    ResetInput();
    CountingPasses = true;
    SchedulerPasses = 0;
    PlayerEventLog.clear();
    PlayerEventLogging = true;
    glimtest::SetPlayerControl(true);
    ProcessCreate(1, PassRecorder, nullptr, 0);
    ASSERT_NE(glimtest::OpenGameWindow(WndProc), nullptr);
  }
  void TearDown() override {
    host::SetSetting("DESKTOP", "");
    CountingPasses = false;
    PlayerEventLogging = false;
    MainWindow = nullptr;
  }
  LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(MainWindow, message, w, l); }
  std::vector<int> Codes() {
    std::vector<int> c;
    for (auto& e : PlayerEventLog) c.push_back(e.code);
    return c;
  }
  void Mouse(const std::vector<UINT>& messages) {
    for (UINT m : messages) Send(m, 0, Pack(100, 50));
  }
};

}  // namespace

TEST_F(Shell, CreationPostsTheEngineReadyMessage) {
  MSG msg;
  bool ready = false;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_ENGINE_READY) ready = true;
    DispatchMessageA(&msg);
  }
  EXPECT_TRUE(ready);
  EXPECT_EQ(Loop.engineReady, 1);
}

TEST_F(Shell, WindowProcedureAnswers) {
  EXPECT_EQ(Send(WM_TIMER, 1), 0);
  EXPECT_EQ(Send(WM_TIMER, 1), 0);
  EXPECT_EQ(Loop.pendingTicks, 2);
  EXPECT_EQ(CurrentTick(), 2u);

  struct SizeCase {
    int before;
    WPARAM type;
    int w, h;
    int after;
    bool redraw;
  } sizes[] = {
      {0, SIZE_MINIMIZED, 0, 0, 1, false},  {1, SIZE_RESTORED, 640, 480, 0, true},
      {1, SIZE_RESTORED, 800, 600, 1, false}, {0, SIZE_RESTORED, 640, 480, 0, false},
      {1, SIZE_MAXIMIZED, 640, 480, 0, false},
  };
  for (const SizeCase& c : sizes) {
    SCOPED_TRACE(c.type);
    Loop.minimised = c.before;
    CompareBuffer[0] = 0xAB;  // a full redraw clears what the screen is known to hold
    EXPECT_EQ(Send(WM_SIZE, c.type, Pack(c.w, c.h)), 0);
    EXPECT_EQ(Loop.minimised, c.after);
    EXPECT_EQ(CompareBuffer[0] == 0, c.redraw);
  }

  // Alt+F4 asks the quit question on the press and on the release; other system keys vanish.
  EXPECT_EQ(Send(WM_SYSKEYDOWN, VK_F4), 0);
  EXPECT_EQ(Send(WM_SYSKEYUP, VK_F4), 0);
  EXPECT_EQ(Send(WM_SYSKEYDOWN, 'A'), 0);
  EXPECT_EQ(Send(WM_SYSKEYDOWN, VK_F10), 0);
  EXPECT_EQ(Codes(), (std::vector<int>{6, 6}));
  EXPECT_TRUE(IsWindow(MainWindow));
  EXPECT_EQ(Send(WM_SYSCHAR, 'z'), 0);
  EXPECT_EQ(Codes().back(), 16);
}

TEST_F(Shell, TheAboutItemOpensDialog100CentredAndOkClosesIt) {
  static RECT shown;
  static char caption[32];
  host::RegisterScriptKind("look", [](const std::vector<std::string>&) {
    HWND box = GetActiveWindow();
    GetWindowRect(box, &shown);
    GetWindowTextA(box, caption, sizeof caption);
  });
  host::test::LoadScript("100 look\n200 dlgpress 1\n");
  EXPECT_EQ(Send(WM_SYSCOMMAND, kAboutCommand), 0);  // returns when the box is closed
  EXPECT_STREQ(caption, "About");
  int width = shown.right - shown.left, height = shown.bottom - shown.top;
  EXPECT_GT(width, 148);  // dialog units are larger than pixels
  EXPECT_EQ(shown.left, CentredLeft(320, width));
  EXPECT_EQ(shown.top, 240 - height / 2);
}

TEST_F(Shell, DestroyWritesSettingsRestoresTheDesktopAndQuits) {
  // A desktop larger than the game's mode, so that restoring it can be told apart.
  host::SetSetting("DESKTOP", "800x600");
  host::test::ResetDisplay();
  Settings = GameSettings{};
  Settings.musicVolume = 42;
  ASSERT_EQ(InitDirectDraw(), 1);
  ASSERT_EQ(SetupDisplay(MainWindow, 640, 480, 8), 1);
  DestroyWindow(MainWindow);
  char buf[16];
  GetPrivateProfileStringA("Marrowick 2", "Music Volume", "", buf, sizeof buf, "glimmer.ini");
  EXPECT_STREQ(buf, "42");
  // The desktop's mode is set again, then everything DirectDraw held is released.
  auto log = host::LogLines();
  std::vector<std::string> modes;
  for (const std::string& l : log)
    if (l.rfind("ddraw: display mode ", 0) == 0) modes.push_back(l);
  EXPECT_EQ(modes, (std::vector<std::string>{"ddraw: display mode 640x480x8", "ddraw: display mode 800x600x8"}));
  EXPECT_EQ(DirectDrawObject, nullptr);
  EXPECT_EQ(FrontSurface, nullptr);
  EXPECT_EQ(DisplayPalette, nullptr);
  MSG msg;
  bool quit = false;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) quit |= msg.message == WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(Shell, OneTickRunsHoweverManyArePending) {
  Loop.engineReady = 1;
  Loop.pendingTicks = 3;
  host::RegisterScriptKind("stop", [](const std::vector<std::string>&) {
    Loop.quitRequest = 1;
    PostMessageA(MainWindow, WM_USER, 0, 0);  // wakes the idle wait
  });
  host::test::LoadScript("20 stop\n");
  // A process of the tick shows a rectangle; the same tick's redraw draws it.
  InitDrawBuffers();
  InitPlayfields();
  static DisplayObject shown;
  shown = DisplayObject{};
  shown.width = shown.height = 8;
  shown.colour = 5;
  shown.flags = DRAW_RECTANGLE | OBJECT_CHANGED;
  DrawBuffer[0] = 0;
  ProcessCreate(2, [] { InsertObject(PlayfieldList(1), &shown); }, nullptr, 0);
  EXPECT_EQ(MessageLoop(), 0);
  EXPECT_EQ(Loop.pendingTicks, 0);
  EXPECT_EQ(SchedulerPasses, 1);
  EXPECT_EQ(DrawBuffer[0], 4);
  InitPlayfields();  // the rectangle leaves the list
}

TEST_F(Shell, TheWindowTimerDrivesTicksAndARestartRunsBetweenThem) {
  ASSERT_FALSE(Catch([] {
    SetupDrives();
    InitMemory();
    InitDrawBuffers();
    ReadIndexFile();
    ReadMasterChunks();
    ChangeLanguage(0);  // the texts went with the memory pool, and the harbour prints one
    StartSystemProcesses();
  }).ended);
  // The sample master script counts the ticks it runs in global 0; a restart reads
  // "gdata" again, so it counts from 0 after it.
  static int ticksBeforeRestart;
  ticksBeforeRestart = 0;
  Loop.engineReady = 1;
  SetTimer(MainWindow, kTickTimer, kTickMs, nullptr);
  host::RegisterScriptKind("restart", [](const std::vector<std::string>&) {
    ticksBeforeRestart = GlobalsBlock().address[0];
    Loop.restartRequest = 1;
  });
  host::RegisterScriptKind("stop", [](const std::vector<std::string>&) { Loop.quitRequest = 1; });
  host::test::LoadScript("500 restart\n1000 stop\n");
  EXPECT_EQ(MessageLoop(), 0);
  EXPECT_GE(CurrentTick(), 23u);
  EXPECT_LE(CurrentTick(), 25u);
  // The master script ran in every tick, a new one after the restart, which cleared
  // every other process.
  const int ticksAfterRestart = GlobalsBlock().address[0];
  EXPECT_GT(ticksBeforeRestart, 0);
  EXPECT_GT(ticksAfterRestart, 0);
  // A tick may run between the request and the restart.
  EXPECT_NEAR(ticksBeforeRestart + ticksAfterRestart, static_cast<int>(CurrentTick()), 1);
  EXPECT_EQ(GlobalsBlock().address[2], 120);
  EXPECT_LT(SchedulerPasses, static_cast<int>(CurrentTick()));
  // The three system processes, and the harbour's four scene processes and background,
  // which the new master script asked for again, the lead actor's mover, the entrance
  // code that waits to walk him, the reel of the cat's tail film, and the gulls' scene
  // process and its reel.
  EXPECT_EQ(LiveProcessCount(), 13);
  EXPECT_EQ(Loop.restartRequest, 0);
}

TEST_F(Shell, AMinimisedWindowWaitsAndTheQuitMessageEndsTheLoop) {
  Loop.engineReady = 1;
  Loop.minimised = 1;
  SetTimer(MainWindow, kTickTimer, kTickMs, nullptr);
  host::RegisterScriptKind("close", [](const std::vector<std::string>&) { PostQuitMessage(7); });
  host::test::LoadScript("1000 close\n");
  EXPECT_EQ(MessageLoop(), 7);
  EXPECT_EQ(SchedulerPasses, 0);
  EXPECT_GE(Loop.pendingTicks, 23);  // counted, not run
}

TEST_F(Shell, FatalErrorInsideATickEndsTheProgramAfterIt) {
  Loop.engineReady = 1;
  Loop.pendingTicks = 1;
  ProcessCreate(2, [] { FatalError(5, "scene1.dat"); }, nullptr, 0);
  Scheduler();
  SchedulerPasses = 0;
  auto e = Catch([] { MessageLoop(); });
  EXPECT_TRUE(e.ended);
  EXPECT_EQ(e.code, 5u);
  EXPECT_EQ(e.box, "File scene1.dat is corrupt!");
  EXPECT_EQ(SchedulerPasses, 0);  // the check before the tick already ends it
}

TEST_F(Shell, MouseButtonTable) {
  struct Case {
    const char* what;
    int swap, control;
    std::vector<UINT> messages;
    std::vector<int> events;
    ProcessBody wait;  // the click-wait process created, or none
  } cases[] = {
      {"left click", 0, 1, {WM_LBUTTONDOWN, WM_LBUTTONUP}, {11, 0, 12}, LeftClickProcess},
      {"double click", 0, 1, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}, {11, 0, 12, 3},
       LeftClickProcess},
      {"no control", 0, 0, {WM_LBUTTONDOWN, WM_LBUTTONUP}, {11, 0, 12}, nullptr},
      {"right click", 0, 1, {WM_RBUTTONDOWN, WM_RBUTTONUP}, {13, 2, 14}, nullptr},
      {"right double", 0, 1, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK}, {13, 2, 14, 3}, nullptr},
      {"swapped right", 1, 1, {WM_RBUTTONDOWN, WM_RBUTTONUP}, {11, 0, 12}, RightClickProcess},
      {"swapped left", 1, 1, {WM_LBUTTONDOWN, WM_LBUTTONUP}, {13, 2, 14}, nullptr},
      {"swapped double", 1, 1, {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK}, {11, 0, 12, 16}, RightClickProcess},
      {"repeated down", 0, 0, {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONUP}, {11, 0, 0, 12}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetInput();
    SwapButtons = c.swap;
    glimtest::SetPlayerControl(c.control);
    PlayerEventLog.clear();
    InitScheduler();
    ResetEventCount();
    Mouse(c.messages);
    EXPECT_EQ(Codes(), c.events);
    // The processes made here are the one wait process, under the event-code identifier,
    // and with control a walk for the press, which points at nothing.
    std::vector<std::pair<int32_t, ProcessBody>> made;
    for (ProcessRecord* p = FirstProcess(); p; p = p->next) made.emplace_back(GetProcessId(p), p->body);
    std::vector<std::pair<int32_t, ProcessBody>> want;
    for (int code : c.events)
      if (code == 0 && c.control) want.emplace_back(32944, WalkToPointProcess);
    if (c.wait) want.emplace_back(32944, c.wait);
    EXPECT_EQ(made, want);
    EXPECT_EQ(Input.pendingClick, c.wait ? 1 : 0);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(Shell, DoubleClickTakesTheTokenAndDragEventsCarryNoPosition) {
  // The clicks take the place of the game's pointer.
  glimtest::UseSampleBackgroundPalette();
  ASSERT_TRUE(glimtest::StartPointer());
  glimtest::MovePointer(200, 100);
  Mouse({WM_LBUTTONDOWN});
  ASSERT_EQ(PlayerEventLog.size(), 2u);
  EXPECT_EQ(PlayerEventLog[0].x, 0);  // event 11
  EXPECT_EQ(PlayerEventLog[1].x, 200);
  EXPECT_EQ(PlayerEventLog[1].y, 100);
  EXPECT_EQ(GetCapture(), MainWindow);
  Mouse({WM_RBUTTONDOWN, WM_LBUTTONUP});
  EXPECT_EQ(GetCapture(), MainWindow);  // the right button still holds it
  Mouse({WM_RBUTTONUP});
  EXPECT_EQ(GetCapture(), nullptr);
  Mouse({WM_LBUTTONDBLCLK});
  EXPECT_EQ(TestControlToken(1), 1);  // taken and freed outside any process
}

TEST_F(Shell, ADoubleClickEndsThePendingSingleClickWait) {
  SetCursorPos(30, 40);
  PollMousePosition();
  Mouse({WM_LBUTTONDOWN, WM_LBUTTONUP});
  Scheduler();
  ASSERT_EQ(LiveProcesses(kClickWaitProcessId), 1);
  EXPECT_EQ(TestControlToken(1), 0);  // the wait holds it
  PlayerEventLog.clear();
  Mouse({WM_LBUTTONDBLCLK});
  EXPECT_EQ(LiveProcesses(kClickWaitProcessId), 0);
  EXPECT_EQ(TestControlToken(1), 1);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start <= GetDoubleClickTime()) Scheduler();
  EXPECT_EQ(Codes(), std::vector<int>{3});  // the double click, and no single click after it
}

TEST_F(Shell, TheSingleClickWaitSendsEvent1UnlessCancelled) {
  glimtest::UseSampleBackgroundPalette();
  ASSERT_TRUE(glimtest::StartPointer());
  for (int cancel : {0, 1}) {
    SCOPED_TRACE(cancel);
    ResetInput();
    glimtest::MovePointer(30, 40);
    Mouse({WM_LBUTTONDOWN, WM_LBUTTONUP});
    PlayerEventLog.clear();
    if (cancel) CancelPendingClick();
    DWORD start = GetTickCount();
    Scheduler();
    EXPECT_EQ(TestControlToken(1), 0);  // held while it waits
    while (LiveProcesses(kClickWaitProcessId)) Scheduler();
    EXPECT_GE(GetTickCount() - start, GetDoubleClickTime());
    EXPECT_EQ(TestControlToken(1), 1);
    if (cancel) {
      EXPECT_TRUE(PlayerEventLog.empty());
    } else {
      ASSERT_EQ(PlayerEventLog.size(), 1u);
      EXPECT_EQ(PlayerEventLog[0].code, 1);
      EXPECT_EQ(PlayerEventLog[0].x, 30);
      EXPECT_EQ(PlayerEventLog[0].y, 40);
    }
  }
}

TEST_F(Shell, KeyTable) {
  struct Case {
    WPARAM key;
    int bits;
    int event;  // -1: none
  } cases[] = {
      {VK_PRIOR, 6, 7}, {VK_NEXT, 10, 8}, {VK_END, 9, 10},  {VK_HOME, 5, 9},    {VK_LEFT, 1, -1},
      {VK_UP, 4, -1},   {VK_RIGHT, 2, -1}, {VK_DOWN, 8, -1}, {VK_F1, 0, 5},      {VK_CONTROL, 0, 16},
      {'A', 0, -1},     {VK_F2, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ResetInput();
    PlayerEventLog.clear();
    Send(WM_KEYDOWN, c.key);
    EXPECT_EQ(GetScrollKeys(), c.bits);
    EXPECT_EQ(Codes(), c.event < 0 ? std::vector<int>{} : std::vector<int>{c.event});
    Send(WM_KEYUP, c.key);
    EXPECT_EQ(GetScrollKeys(), 0);
    EXPECT_EQ(PlayerEventLog.size(), c.event < 0 ? 0u : 1u);
  }
  // Held together, each key keeps its own bits.
  ResetInput();
  KeyInput(WM_KEYDOWN, VK_LEFT);
  KeyInput(WM_KEYDOWN, VK_UP);
  KeyInput(WM_KEYUP, VK_LEFT);
  EXPECT_EQ(GetScrollKeys(), SCROLL_UP);
}

TEST_F(Shell, CharacterTableAndTheTextInputHandler) {
  struct Case {
    WPARAM ch;
    int event;
  } cases[] = {{13, 3}, {27, 4}, {32, 1}, {'a', 16}, {'7', 16}};
  for (const Case& c : cases) {
    PlayerEventLog.clear();
    Send(WM_CHAR, c.ch);
    EXPECT_EQ(Codes(), std::vector<int>{c.event}) << c.ch;
  }
  static std::vector<int> typed;
  SetTextInputHandler([](int ch) {
    typed.push_back(ch);
    return ch == 27 ? 1 : 0;  // lets Esc through
  });
  PlayerEventLog.clear();
  Send(WM_CHAR, 'x');
  Send(WM_CHAR, 27);
  EXPECT_EQ(typed, (std::vector<int>{'x', 27}));
  EXPECT_EQ(Codes(), std::vector<int>{4});
  SetTextInputHandler(nullptr);
}

TEST(QuitWord, AltCharacterTable) {
  struct Case {
    const char* typed;
    int quits;
    int state;
    std::vector<int> events;
  } cases[] = {
      {"quit", 1, 3, {}},        {"QUIT", 1, 3, {}},       {"qquit", 1, 3, {}}, {"quuit", 1, 3, {}},
      {"quiit", 1, 3, {}},       {"quxit", 1, 3, {6}},     {"qu1it", 1, 3, {16}}, {"qit", 0, 0, {}},
      {"quiet", 1, 3, {16}},     {"uit", 0, 0, {}},        {"quitt", 1, 3, {}},  {"qui", 0, 3, {}},
      {"x", 0, 0, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    glimtest::StartOnSample("quitword");
    EngineForWindows();
    ResetInput();
    PlayerEventLog.clear();
    PlayerEventLogging = true;
    for (const char* p = c.typed; *p; ++p) AltKey(static_cast<WPARAM>(*p));
    EXPECT_EQ(Loop.quitRequest, c.quits);
    EXPECT_EQ(Input.quitWord, c.state);
    std::vector<int> codes;
    for (auto& e : PlayerEventLog) codes.push_back(e.code);
    EXPECT_EQ(codes, c.events);
    PlayerEventLogging = false;
  }
}

TEST_F(Shell, MousePollingAndTheSkippedPoll) {
  SetCursorPos(12, 34);
  PollMousePosition();
  POINT p;
  EXPECT_EQ(GetMousePos(&p), 1);
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 34);
  EXPECT_EQ(SetMousePos(300, 200), 1);
  GetMousePos(&p);  // the requested position at once
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, 200);
  SetCursorPos(12, 34);  // the system pointer not there yet
  PollMousePosition();  // skipped: the requested position stays
  GetMousePos(&p);
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, 200);
  SetCursorPos(300, 200);
  PollMousePosition();  // the pointer was moved there
  GetMousePos(&p);
  EXPECT_EQ(p.x, 300);
  EXPECT_EQ(p.y, 200);
  SetCursorPos(12, 34);
  PollMousePosition();  // and polled again from then on
  GetMousePos(&p);
  EXPECT_EQ(p.x, 12);
}

TEST(CentreWindow, LeftEdgeRoundsToEightAndTheWindowMovesOverTheOther) {
  struct Case {
    int centre, width, left;
  } cases[] = {{320, 100, 272}, {320, 101, 272}, {321, 99, 272}, {324, 100, 272}, {325, 100, 272},
               {328, 100, 280}, {0, 296, -144}, {0, 16, -8}};
  for (const Case& c : cases) EXPECT_EQ(CentredLeft(c.centre, c.width), c.left) << c.centre << " " << c.width;

  glimtest::StartEmpty("centre");
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "box";
  RegisterClassA(&wc);
  HWND box = CreateWindowExA(0, "box", "About", WS_POPUP, 5, 5, 222, 142, nullptr, nullptr, nullptr, nullptr);
  CentreWindow(box, GetDesktopWindow());
  RECT r;
  GetWindowRect(box, &r);
  EXPECT_EQ(r.left, CentredLeft(320, 222));
  EXPECT_EQ(r.top, 240 - 71);
  EXPECT_EQ(r.right - r.left, 222);
  EXPECT_EQ(r.bottom - r.top, 142);
  EXPECT_EQ(AboutBox(box, WM_INITDIALOG, 0, 0), 1);
  EXPECT_EQ(AboutBox(box, WM_MOUSEMOVE, 0, 0), 0);
}
