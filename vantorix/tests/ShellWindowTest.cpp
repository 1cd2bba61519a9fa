// The started shell in process: the main window and its menu, the menu commands, the
// game keys, activation with its priorities and pausing, and both roads out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>

#include <string>
#include <utility>
#include <vector>

#include "frontend/InfoBar.h"
#include "frontend/Rooms.h"
#include "frontend/Screen.h"
#include "frontend/ScreenManager.h"
#include "graphics/Animation.h"
#include "graphics/FrameStats.h"
#include "graphics/GPalette.h"
#include "host/mmsystem.h"
#include "host/resources.h"
#include "host/screen.h"
#include "host/testing.h"
#include "graphics/D3DTexture.h"
#include "graphics/DDSurface.h"
#include "graphics/Direct3D.h"
#include "graphics/Display.h"
#include "graphics/ModelLibrary.h"
#include "graphics/Presentation.h"
#include "net/NetSetup.h"
#include "plans/Behavior.h"
#include "plans/Plan.h"
#include "plans/PlanCompiler.h"
#include "plans/PlanDebugDialog.h"
#include "shell/AboutDialog.h"
#include "shell/Application.h"
#include "shell/KeyConfig.h"
#include "shell/KeyboardController.h"
#include "shell/MainWndProc.h"
#include "shell/SoundManager.h"
#include "shell/Startup.h"
#include "world/Motion.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"
#include "world/Surface.h"
#include "tools/vantorix/PaletteFormat.h"
#include "ArenaFrame.h"
#include "DeveloperDialogsScript.h"
#include "ShellTestFixture.h"
#include "TestSupport.h"

namespace {

std::vector<std::string> trace;

// An object of the world that writes down what it is sent.
class RecordingObject : public RecordingGameObject {
 public:
  explicit RecordingObject(int slot) : RecordingGameObject(slot, &trace) {}
};

// Puts the object in the world's slot in place of the one there, and activates it.
void Replace(int slot, CGameObject* object) {
  CGameObject* old = theSceneman->ObjectAt(slot);
  theSceneman->Deactivate(slot);
  theSceneman->RemoveObject(slot);
  delete old;
  theSceneman->AddObject(slot, object);
  theSceneman->Activate(slot);
}

bool IsActive(int slot) {
  for (int i = 0; i < theSceneman->activeCount; ++i)
    if (theSceneman->activeList[static_cast<size_t>(i)]->GetIndex() == slot) return true;
  return false;
}

// The frames the world has stepped the rok: each motion step ticks its plan.
int RokSteps() {
  CGameObject* rok = theSceneman->ObjectAt(6);
  return rok && rok->GetPlan() ? static_cast<int16_t>(10 - rok->GetPlan()->rearmCountdown) : -1;
}

// The sample set's world files (configuration, teams, plans) and palette copied into a folder.
void CopyWorldData(const std::string& dir) {
  namespace fs = std::filesystem;
  fs::path from = fs::path(DX_PROGRAM_DIR) / "Data";
  fs::create_directories(fs::path(dir) / "Data" / "Plans");
  for (const char* name : {"game.cfg", "Drome.env", "Vipers.tea", "Ravens.tea", "teams.cat", "Custom.pal", "Palette.gif",
                           "SndFiles.lst", "HitAnims.lst", "ChkAnims.lst", "JmpAnims.lst", "ThrAnims.lst", "Prefs.txt",
                           "DftKeybd.cfg", "DftStick.cfg"})
    fs::copy_file(from / name, fs::path(dir) / "Data" / name, fs::copy_options::overwrite_existing);
  for (const auto& entry : fs::directory_iterator(from / "Plans"))
    if (entry.path().extension() == ".pbn")
      fs::copy_file(entry.path(), fs::path(dir) / "Data" / "Plans" / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
  fs::copy(from / "Models", fs::path(dir) / "Data" / "Models",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy(from / "AnimData", fs::path(dir) / "Data" / "AnimData",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// A keyboard controller made by hand, outside the world's table.
class RecordingController : public CKeyboardController {
 public:
  RecordingController() : CKeyboardController(86, Definition()) {}

 private:
  static CObjectDef& Definition() {
    static CObjectDef d("null");
    return d;
  }
};

// A front-end screen that writes down what reaches it; its one animation, already at
// its end frame, reports 102 from the paint that draws it.
// The trace's lines that the recording screen wrote.
std::vector<std::string> Controls() {
  std::vector<std::string> out;
  for (const std::string& t : trace)
    if (t.rfind("control ", 0) == 0) out.push_back(t);
  return out;
}

class RecordingScreen : public CScreen {
 public:
  RecordingScreen() {
    lastControlIndex = 0;
    AddControl(new CAnimControl(0, 0, 0, 0, false, false, 0, 0, 0, 0, this, false));
  }
  void OnControl(UINT message, int index) override {
    trace.push_back("control " + std::to_string(message) + " " + std::to_string(index));
  }
};

void ResetShellState() {
  ResetSwitches();
  textureMapping = 0;  // a Direct3D start turns it on, and the model folder follows it
  windowCreated = 0;
  windowDestroyed = 0;
  hudVisible = 1;
  dragOffToggle = 0;
  alternateKeys = 0;
  scanningModes = 0;
  gameOwnsScreen = false;
  delete CurrentScreen;
  CurrentScreen = nullptr;
  LastScreenId = 0;
  theApp.active = 0;
  theApp.savedRunState = 1;
  theApp.RequestedScreen = 3;
  theApp.mainWindow = nullptr;
  theApp.shutdownCallback = nullptr;
  theApp.fatalEnd = false;
  theFrameStats = CFrameStats();
}

class Shell : public ::testing::Test {
 protected:
  void Start(const std::string& switches, const std::string& dir = DX_PROGRAM_DIR) {
    host::test::Start(dir, "vantorix", switches);
    host::SetSetting("ATOM_DIR", host::test::TempDir("shell-atoms"));
    ResetShellState();
    ResetSingleInstance();
    trace.clear();
    startMs = timeGetTime();
    window = AppStartup(host::ProgramInstance(), nullptr, SW_SHOWNORMAL, GetCommandLine());
    windowCreated = window != nullptr;
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    if (window && IsWindow(window)) DestroyWindow(window);
    Drain();
    delete theInfoBar;
    theInfoBar = nullptr;
    delete theKeyboardController;
    theKeyboardController = nullptr;
    ResetShellState();
    // A frame drawn points into surfaces the shut-down released.
    RenderState = RenderStateRecord{};
    std::set_new_handler(nullptr);
    host::SetSetting("ATOM_DIR", "");
  }

  // Runs the queue dry; answers whether WM_QUIT came.
  bool Drain() {
    MSG msg;
    bool quit = false;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    return quit;
  }

  // The match-start screen asked for by the script, frame after frame until it runs.
  void StartMatchFromTheFrontEnd() {
    host::test::LoadScript(std::to_string(timeGetTime() + 50) + " screen 16\n");
    for (int frame = 0; frame < 100 && LastScreenId != kScreenRunning; ++frame) {
      host::test::AdvanceMs(20);
      Drain();
      IdleFrame(window);
    }
  }

  LRESULT Command(int id) { return SendMessage(window, WM_COMMAND, static_cast<WPARAM>(id), 0); }
  UINT MenuState(int id) { return GetMenuState(theApp.menu, id, MF_BYCOMMAND); }
  bool Checked(int id) { return (MenuState(id) & MF_CHECKED) != 0; }

  // Puts a match on: the lobby left for screen 17, the world running.
  void RunMatch() {
    theApp.RequestedScreen = kScreenRunning;
    theSceneman->runState = 1;
  }

  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    for (const std::string& line : host::LogLines())
      if (line.rfind("MessageBox ", 0) == 0) boxes.push_back(line);
    return boxes;
  }

  HWND window = nullptr;
  DWORD startMs = 0;  // the clock just before the start-up
};

TEST_F(Shell, StartsWithItsWindowMenuAndWorld) {
  Start("-w");
  EXPECT_EQ(fullScreen, 0);
  EXPECT_EQ(theApp.mainWindow, window);
  EXPECT_EQ(theApp.shutdownCallback, &AppExit);
  EXPECT_NE(theApp.menu, nullptr);
  EXPECT_EQ(GetMenu(window), nullptr);  // the display's full-screen style takes the menu bar off
  char title[64];
  GetWindowText(window, title, sizeof title);
  EXPECT_STREQ(title, "Vantorix");
  EXPECT_TRUE(Checked(kMenu640x480));
  EXPECT_TRUE(MenuState(kMenuTwoPlayer) & MF_GRAYED);  // no joystick
  EXPECT_TRUE(MenuState(kMenuMidiOff) & MF_GRAYED);
  EXPECT_TRUE(MenuState(kMenuMidiOff) & MF_DISABLED);
  EXPECT_TRUE(Checked(kMenuOverShoulder));
  EXPECT_FALSE(Checked(kMenuBirdsEye));
  EXPECT_TRUE(Checked(kMenuShowGoalies));
  EXPECT_TRUE(MenuState(kMenu480x360) & MF_GRAYED);
  EXPECT_EQ(theApp.active, 1);
  ASSERT_NE(theSceneman, nullptr);
  EXPECT_EQ(theApp.RequestedScreen, kScreenLobby);
  EXPECT_TRUE(gameOwnsScreen);  // start-up ends with the cursor hidden
  EXPECT_EQ(std::get_new_handler(), &OutOfMemoryHandler);
  // The window's creation installed the game palette on its DC.
  ASSERT_NE(thePalette, nullptr);
  EXPECT_EQ(thePalette->dc, theApp.windowDC);
  EXPECT_NE(theApp.paletteHandle, nullptr);
  EXPECT_EQ(theApp.paletteHandle, thePalette->hpalette);
  // Started: window, main window set, display with its heads-up display,
  // preferences, world.
  EXPECT_NE(DisplayState.gameDDraw, nullptr);
  EXPECT_FLOAT_EQ(theApp.lightDirection[2], 5.2883477f);  // the lights were set on the main window
  ASSERT_NE(DisplayState.hud.LogoBorderA, nullptr);  // the heads-up display made and placed
  EXPECT_EQ(DisplayState.hud.LogoBorderA->y, 395);
  // The preferences named the standard keyboard file, and its bindings were read.
  EXPECT_STREQ(keyConfigName, "Data\\DftKeybd.cfg");
  EXPECT_EQ(KeyBindings[0].flags, 1);
  EXPECT_EQ(KeyBindings[39].listIndex, 23);
}

TEST_F(Shell, StartUpCalibratesTheMeasuringCostsThenTurnsMeasuringOff) {
  Start("-w");
  // Each clock read moves the virtual clock by the host's poll step of 0.1 ms.
  EXPECT_NEAR(theFrameStats.clockReadCost, 0.1, 0.001);
  EXPECT_NEAR(theFrameStats.countCost, 0.1, 0.001);
  EXPECT_GE(theFrameStats.textCost, 0.0);
  EXPECT_LE(theFrameStats.textCost, 0.001);
  EXPECT_EQ(theFrameStats.enabled, 0);
  EXPECT_EQ(theFrameStats.clearGdiFrame, 0);
  EXPECT_EQ(theFrameStats.frames, 2);  // the two game frames, inside the first interval
  EXPECT_STREQ(frameRateText, "FPS 30");
  // The View menu's item turns it back on with a fresh interval.
  Command(kMenuFrameRate);
  EXPECT_EQ(theFrameStats.enabled, 1);
  EXPECT_EQ(theFrameStats.frames, 0);
  EXPECT_LE(timeGetTime() - theFrameStats.startTime, 1u);
}

TEST_F(Shell, SplashesHoldThreeSecondsEachThenTheWorldLoadsUnderTheThird) {
  struct Case {
    const char* name;
    std::vector<const char*> present;
    long minMs, maxMs;
    int boxes;
  } cases[] = {
      {"all three", {"SPLASHQM", "SPLASHKR", "SPLASHVX"}, 6000, 6100, 0},
      {"second missing", {"SPLASHQM", "SPLASHVX"}, 3000, 3100, 1},
      {"first missing", {"SPLASHKR", "SPLASHVX"}, 3000, 3100, 1},
      {"none", {}, 0, 100, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = host::test::TempDir(std::string("splash-") + c.name);
    std::filesystem::create_directories(dir + "/Data/assets8");
    std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/Data/infobtxt.lst", dir + "/Data/infobtxt.lst",
                               std::filesystem::copy_options::overwrite_existing);
    // The heads-up display's bitmaps, the splashes left to the case.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(DX_PROGRAM_DIR) + "/Data/assets8"))
      if (entry.path().filename().string().rfind("SPLASH", 0) != 0)
        std::filesystem::copy_file(entry.path(), dir + "/Data/assets8/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    CopyWorldData(dir);
    for (const char* name : c.present)
      std::filesystem::copy_file(std::string(DX_PROGRAM_DIR) + "/Data/assets8/" + name + ".bmp",
                                 dir + "/Data/assets8/" + name + ".bmp");
    Start("-w", dir);
    // The splashes' time counts from before the preferences are read, a few clock
    // reads into the start-up; the world loads after the timed splashes, under the
    // third (its animation list is read at its start).
    ASSERT_NE(theSceneman, nullptr);
    const long world = static_cast<long>(theSceneman->periodStart);  // its clock starts as it loads
    EXPECT_GE(world - static_cast<long>(startMs), c.minMs);
    EXPECT_LT(world - static_cast<long>(startMs), c.maxMs);
    EXPECT_EQ(static_cast<int>(Boxes().size()), c.boxes);
    for (const std::string& b : Boxes()) EXPECT_NE(b.find("Cannot open SPLASH"), std::string::npos) << b;
    // The third splash fades to black once the world is up, and the window is black.
    HDC dc = GetDC(theApp.mainWindow);
    EXPECT_EQ(GetPixel(dc, 320, 240) & 0xFFFFFF, 0u);
    EXPECT_EQ(GetPixel(dc, 2, 2) & 0xFFFFFF, 0u);  // the splash's white frame too
    ReleaseDC(theApp.mainWindow, dc);
    EXPECT_EQ(splashPalette, nullptr);
    TearDown();
  }
}

TEST_F(Shell, ViewMenuCamerasFollowTheirPreviousCheckMarks) {
  Start("-w");
  Replace(9, new RecordingObject(9));
  struct Step {
    int command;
    std::vector<std::string> sent;
    bool birdsEye, overShoulder;
  } steps[] = {
      {kMenuOverShoulder, {}, false, true},                      // already checked: nothing sent
      {kMenuBirdsEye, {"slot 9 message 30 0"}, true, false},     // was unchecked: camera told
      {kMenuBirdsEye, {}, true, false},                          // already checked
      {kMenuOverShoulder, {"slot 9 message 30 2"}, false, true}, // 101 was checked
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    trace.clear();
    EXPECT_EQ(Command(s.command), 0);
    EXPECT_EQ(trace, s.sent);
    EXPECT_EQ(Checked(kMenuBirdsEye), s.birdsEye);
    EXPECT_EQ(Checked(kMenuOverShoulder), s.overShoulder);
  }
  // Over the Shoulder chosen while Birds Eye is unchecked: checked without a message.
  CheckMenuItem(theApp.menu, kMenuOverShoulder, MF_BYCOMMAND | MF_UNCHECKED);
  trace.clear();
  Command(kMenuOverShoulder);
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(Checked(kMenuOverShoulder));
}

TEST_F(Shell, OptionToggles) {
  Start("-w");
  struct Toggle {
    int command;
    std::function<int()> value;
  } toggles[] = {
      {kMenuDragOff, [] { return static_cast<int>(dragOffToggle); }},
      {kMenuSoundOff, [] { return theSoundManager->soundOff; }},
      {kMenuFrameRate, [] { return static_cast<int>(theFrameStats.enabled); }},
  };
  for (const Toggle& t : toggles) {
    SCOPED_TRACE(t.command);
    int before = t.value();
    Command(t.command);
    EXPECT_EQ(t.value(), !before);
    EXPECT_EQ(Checked(t.command), t.value() != 0);
    Command(t.command);
    EXPECT_EQ(t.value(), before);
    EXPECT_EQ(Checked(t.command), t.value() != 0);
  }
  Command(kMenuHud);
  EXPECT_EQ(hudVisible, 0);
  Command(kMenuHud);
  EXPECT_EQ(hudVisible, 1);
  // Show Goalies: checked at start, so the first choice takes the goalies off.
  trace.clear();
  Command(kMenuShowGoalies);
  EXPECT_FALSE(Checked(kMenuShowGoalies));
  EXPECT_FALSE(IsActive(4));
  EXPECT_FALSE(IsActive(5));
  trace.clear();
  Command(kMenuShowGoalies);
  EXPECT_TRUE(Checked(kMenuShowGoalies));
  EXPECT_TRUE(IsActive(4));
  EXPECT_TRUE(IsActive(5));
  // A new game starts a new period with the clock stopped.
  theSceneman->clockState = 1;
  theSceneman->controlledSlot = -7;
  trace.clear();
  Command(kMenuNewGame);
  // The human skater's keyboard behaviour, started again, takes the controlled slot.
  EXPECT_GE(theSceneman->controlledSlot, 0);
  EXPECT_EQ(theSceneman->clockState, 0);
  // Without Direct3D the Texture entries change nothing.
  for (int id : {kMenuTextureMapping, kMenuBilinear, kMenuPerspective}) {
    Command(id);
    EXPECT_FALSE(Checked(id)) << id;
    EXPECT_TRUE(MenuState(id) & MF_GRAYED) << id;
  }
  EXPECT_EQ(textureMapping, 0);
}

TEST_F(Shell, ResolutionItemsResizeTheWindowAndMoveTheCheck) {
  Start("-w");
  struct Case {
    int command, width, height;
  } cases[] = {{kMenu480x360, 488, 406}, {kMenu320x240, 328, 286}, {kMenu640x480, 648, 526}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Command(c.command);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_EQ(r.bottom - r.top, c.height);
    for (int id : {kMenu640x480, kMenu480x360, kMenu320x240}) EXPECT_EQ(Checked(id), id == c.command) << id;
  }
}

TEST_F(Shell, ExitFromTheMenuShutsDownInReverseOrderAndQuits) {
  Start("-w");
  ASSERT_EQ(theSoundManager->PlayCDTrack(2), 0);
  MCIDEVICEID cd = static_cast<MCIDEVICEID>(theSoundManager->cdDevice);
  trace.clear();
  Command(kMenuExit);
  EXPECT_TRUE(Drain());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(windowDestroyed, 1);
  EXPECT_EQ(theAnimList, nullptr);
  ASSERT_NE(theInfoBar, nullptr);
  EXPECT_EQ(theInfoBar->count, 0);  // its texts freed
  EXPECT_EQ(mciSendCommand(cd, MCI_STOP, 0, 0), MCIERR_INVALID_DEVICE_ID);  // the CD music was stopped and closed
  EXPECT_EQ(theSoundManager, nullptr);
  EXPECT_EQ(theSceneman, nullptr);
  EXPECT_EQ(thePalette, nullptr);
  EXPECT_EQ(DisplayState.gameDDraw, nullptr);  // the display released after the palette
  EXPECT_EQ(DisplayState.primary, nullptr);
  window = nullptr;
}

TEST_F(Shell, FatalErrorShowsOneBoxShutsDownAndExitsWithFailure) {
  Start("-w");
  EXPECT_FALSE(SingleInstanceCheck());  // this instance holds the atom
  trace.clear();
  try {
    AppErrorf(&theApp, "Home team or Away Team not Assigned!");
    FAIL() << "AppErrorf returned";
  } catch (const host::test::ProcessExit& e) {
    EXPECT_EQ(e.code, kFatalExitCode);
  }
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("caption=\"Vantorix Alert\""), std::string::npos);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(theAnimList, nullptr);
  ASSERT_NE(theInfoBar, nullptr);
  EXPECT_EQ(theInfoBar->count, 0);
  EXPECT_EQ(theSoundManager, nullptr);
  EXPECT_EQ(DisplayState.gameDDraw, nullptr);
  EXPECT_EQ(GlobalFindAtom(kAtomName), 0);  // released on the way out
  ResetSingleInstance();
  window = nullptr;
}

TEST_F(Shell, EscapeAsksBeforeQuittingAndYesEndsAsASuccess) {
  Start("-w");
  host::test::QueueMessageBoxAnswer(IDNO);
  SendMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(IsWindow(window));
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("text=\"Are You Sure You Want to Quit the Game?\""), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("caption=\"Vantorix\""), std::string::npos) << boxes[0];
  host::test::QueueMessageBoxAnswer(IDYES);
  try {
    SendMessage(window, WM_KEYDOWN, VK_ESCAPE, 0);
    FAIL() << "the quit did not end the program";
  } catch (const host::test::ProcessExit& e) {
    EXPECT_EQ(e.code, 0u);
  }
  window = nullptr;
}

TEST_F(Shell, GameKeysNeedDeveloperSwitchAndARunningMatch) {
  Start("-w -k");
  ASSERT_EQ(developerKeys, 1);
  theKeyboardController = new RecordingController;  // it does not know these keys
  Replace(9, new RecordingObject(9));
  Replace(4, new RecordingObject(4));
  Replace(5, new RecordingObject(5));
  theSceneman->controlledSlot = 1;
  RunMatch();
  const std::string handle = std::to_string(static_cast<int>(reinterpret_cast<uintptr_t>(window)));
  struct Case {
    int key;
    std::vector<std::string> sent;
  } cases[] = {
      {VK_TAB, {"slot 9 message 30 5"}}, {'X', {"slot 9 message 24 1"}}, {'Y', {"slot 9 message 24 4"}},
      {'Z', {"slot 9 message 24 2"}},    {VK_F6, {"slot 9 message 32 5"}}, {'M', {"slot 5 message 7 0"}},
      {'N', {"slot 5 message 25 0"}},    {'A', {"slot 9 broadcast 11 0 1", "slot 4 broadcast 11 0 1", "slot 5 broadcast 11 0 1"}}, {'B', {}},
      {'T', {"slot 9 broadcast 77 " + handle + " 23", "slot 4 broadcast 77 " + handle + " 23",
             "slot 5 broadcast 77 " + handle + " 23"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    trace.clear();
    SendMessage(window, WM_KEYDOWN, static_cast<WPARAM>(c.key), 0);
    std::vector<std::string> sent;
    for (const std::string& t : trace)
      if (t.rfind("slot ", 0) == 0) sent.push_back(t);
    EXPECT_EQ(sent, c.sent);
  }
  SendMessage(window, WM_KEYDOWN, VK_F5, 0);
  EXPECT_EQ(scanningModes, 1);
  // Without -k the same keys do nothing.
  developerKeys = 0;
  trace.clear();
  SendMessage(window, WM_KEYDOWN, 'X', 0);
  EXPECT_TRUE(trace.empty());
  // Paused: only Q and Esc reach the game keys, and Q does nothing without -k.
  theSceneman->runState = 2;
  SendMessage(window, WM_KEYDOWN, 'Q', 0);
  EXPECT_EQ(theSceneman->runState, 2);
  // With -k, Q switches the pause; the keys held when it paused are let go as it resumes.
  developerKeys = 1;
  theSceneman->runState = 1;
  SendMessage(window, WM_KEYDOWN, VK_UP, 0);
  theSceneman->runState = 2;
  ASSERT_EQ(theKeyboardController->heldKeys, 1u);
  SendMessage(window, WM_KEYDOWN, 'Q', 0);
  EXPECT_EQ(theSceneman->runState, 1);
  EXPECT_EQ(theKeyboardController->heldKeys, 0u);
  SendMessage(window, WM_KEYDOWN, VK_LEFT, 0);
  SendMessage(window, WM_KEYDOWN, 'Q', 0);
  EXPECT_EQ(theSceneman->runState, 2);
  EXPECT_EQ(theKeyboardController->heldKeys, 4u);  // pausing keeps them
}

TEST_F(Shell, F9SwapsKeyTablesOnlyWhileTheMatchRuns) {
  Start("-w");
  theKeyboardController = new RecordingController;
  RunMatch();
  trace.clear();
  SendMessage(window, WM_KEYDOWN, VK_F9, 0);
  EXPECT_EQ(alternateKeys, 1);
  // The alternate table: Shift, Control and Z in place of D, S and C, in every map.
  for (int m = 0; m < kInputMapCount; ++m) {
    SCOPED_TRACE(m);
    const InputMap& map = theKeyboardController->inputMaps[m];
    if (map.keyCount == 0) continue;
    EXPECT_EQ(std::vector<int>(map.keys, map.keys + 8),
              (std::vector<int>{VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_SHIFT, VK_CONTROL, VK_SPACE, 'Z'}));
  }
  EXPECT_EQ(theKeyboardController->KeyDown('D'), -1);  // no longer one of its keys: a hotkey again
  SendMessage(window, WM_KEYDOWN, VK_F9, 0);
  EXPECT_EQ(alternateKeys, 0);
  EXPECT_EQ(theKeyboardController->inputMaps[0].keys[4], 'D');
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("Using alternate key configuration."), std::string::npos);
  EXPECT_NE(boxes[1].find("Using default key configuration."), std::string::npos);
  theSceneman->runState = 2;
  SendMessage(window, WM_KEYDOWN, VK_F9, 0);
  EXPECT_EQ(alternateKeys, 0);
  EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(Shell, LosingTheForegroundPausesARunningMatchAndRegainingResumesIt) {
  Start("-w");
  RunMatch();
  SendMessage(window, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_EQ(theApp.active, 0);
  EXPECT_EQ(theSceneman->runState, 2);
  EXPECT_EQ(theApp.savedRunState, 1);
  EXPECT_FALSE(gameOwnsScreen);  // the cursor shows
  EXPECT_EQ(host::test::LastPriorityClass(), NORMAL_PRIORITY_CLASS);  // idle, then the pause's normal
  EXPECT_EQ(IdleFrame(window), 1);  // inactive: the loop waits
  SendMessage(window, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_EQ(theApp.active, 1);
  EXPECT_EQ(theSceneman->runState, 1);
  EXPECT_TRUE(gameOwnsScreen);  // hidden again
  EXPECT_EQ(host::test::LastPriorityClass(), HIGH_PRIORITY_CLASS);
  EXPECT_EQ(host::test::LastThreadPriority(), THREAD_PRIORITY_ABOVE_NORMAL);
  // The same flag again changes nothing.
  trace.clear();
  SendMessage(window, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_TRUE(trace.empty());
}

TEST_F(Shell, AMatchPausedByThePlayerStaysPausedAcrossActivation) {
  Start("-w");
  RunMatch();
  theSceneman->runState = 2;
  SendMessage(window, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_EQ(host::test::LastPriorityClass(), IDLE_PRIORITY_CLASS);
  EXPECT_EQ(theApp.savedRunState, 2);
  SendMessage(window, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_EQ(theSceneman->runState, 2);
  EXPECT_EQ(host::test::LastPriorityClass(), NORMAL_PRIORITY_CLASS);  // the repaint's pause
}

TEST_F(Shell, IdleFrameRunsTheMatchOrTheScreens) {
  Start("-w");
  trace.clear();
  EXPECT_EQ(IdleFrame(window), 0);
  EXPECT_NE(dynamic_cast<CIntermission*>(CurrentScreen), nullptr);  // the screens' step built the intermission
  RunMatch();
  LastScreenId = 0;
  int steps = RokSteps();
  EXPECT_EQ(IdleFrame(window), 0);
  EXPECT_EQ(LastScreenId, kScreenRunning);
  EXPECT_EQ(RokSteps(), steps + 1);  // the world moved one frame
}


TEST_F(Shell, InputGoesToTheCurrentScreenBetweenMatches) {
  Start("-w");
  auto* screen = new RecordingScreen;
  CurrentScreen = screen;
  trace.clear();
  InvalidateRect(window, nullptr, FALSE);
  SendMessage(window, WM_PAINT, 0, 0);
  EXPECT_EQ(Controls(), (std::vector<std::string>{"control 102 0"}));  // the screen painted itself
  struct Case {
    UINT message;
    WPARAM wParam;
    std::vector<std::string> reached;
  } cases[] = {
      {WM_KEYDOWN, VK_RETURN, {"control 256 101"}},
      {WM_KEYDOWN, 'Q', {}},  // only Enter is passed on
      {WM_KEYUP, VK_RETURN, {}},  // key-ups are not passed on
      {WM_LBUTTONDOWN, MK_LBUTTON, {"control 513 100"}},
      {WM_LBUTTONUP, 0, {"control 514 100"}},
      {WM_RBUTTONDOWN, MK_RBUTTON, {"control 516 100"}},
      {WM_RBUTTONUP, 0, {"control 517 100"}},
      {WM_MOUSEMOVE, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    trace.clear();
    SendMessage(window, c.message, c.wParam, MAKELONG(10, 20));
    EXPECT_EQ(Controls(), c.reached);
  }
  // During a match the screen hears nothing; the match frame paints.
  RunMatch();
  trace.clear();
  SendMessage(window, WM_MOUSEMOVE, 0, 0);
  SendMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  EXPECT_TRUE(trace.empty());
  ShowSystemCursor(false);
  trace.clear();
  int steps = RokSteps();
  SendMessage(window, WM_PAINT, 0, 0);
  EXPECT_EQ(RokSteps(), steps + 1);
  delete screen;
  CurrentScreen = nullptr;
}

TEST_F(Shell, FullScreenGivesUpTheDisplayWhileInactiveAndTakesTheWholeScreen) {
  Start("");
  ASSERT_EQ(fullScreen, 1);
  RunMatch();
  SendMessage(window, WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_EQ(theSceneman->runState, 2);
  SendMessage(window, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_EQ(theSceneman->runState, 1);
  ScreenRect = RECT{};
  SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELONG(320, 240));
  EXPECT_EQ(ScreenRect.left, 0);
  EXPECT_EQ(ScreenRect.top, 0);
  EXPECT_EQ(ScreenRect.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(ScreenRect.bottom, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(Shell, WindowedTheDisplayStaysAndTheScreenIsTheClientArea) {
  Start("-w");
  RunMatch();
  SendMessage(window, WM_ACTIVATEAPP, FALSE, 0);
  SendMessage(window, WM_ACTIVATEAPP, TRUE, 0);
  EXPECT_EQ(theSceneman->runState, 1);
  MoveWindow(window, 30, 40, 648, 526, TRUE);
  ScreenRect = RECT{};
  SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELONG(640, 480));
  RECT client;
  GetClientRect(window, &client);
  POINT origin = {0, 0};
  ClientToScreen(window, &origin);
  EXPECT_GE(origin.x, 30);
  EXPECT_GE(origin.y, 40);
  EXPECT_EQ(ScreenRect.left, origin.x);
  EXPECT_EQ(ScreenRect.top, origin.y);
  EXPECT_EQ(ScreenRect.right, origin.x + client.right);
  EXPECT_EQ(ScreenRect.bottom, origin.y + client.bottom);
}

TEST_F(Shell, PlansDialogOwnsTheCompilerOnceItRuns) {
  Start("-w");
  // Both buttons end the dialog with 1 after it freed the compiler; through the menu
  // the command does not free it a second time.
  for (const char* button : {"dlgpress 1", "dlgpress 2"}) {
    SCOPED_TRACE(button);
    host::test::LoadScript(std::to_string(timeGetTime() + 50) + " " + button + "\n");
    EXPECT_EQ(DialogBoxParam(theApp.instance, MAKEINTRESOURCE(kDialogPlanDebug), window, PlanDebugDlgProc,
                             reinterpret_cast<LPARAM>(new PlanCompiler)),
              1);
    host::test::LoadScript(std::to_string(timeGetTime() + 50) + " " + button + "\n");
    EXPECT_EQ(Command(kMenuPlans), 0);
  }
  // A dialog that cannot be made ends with -1: the menu command frees the compiler.
  const host::ProgramResources* original = host::ProgramResourceTables();
  std::vector<host::DialogResource> dialogs;
  for (size_t i = 0; i < original->dialogCount; ++i)
    if (original->dialogs[i].name || original->dialogs[i].id != kDialogPlanDebug) dialogs.push_back(original->dialogs[i]);
  host::ProgramResources changed = *original;
  changed.dialogs = dialogs.data();
  changed.dialogCount = dialogs.size();
  host::RegisterProgramResources(&changed);
  EXPECT_EQ(DialogBoxParam(theApp.instance, MAKEINTRESOURCE(kDialogPlanDebug), window, PlanDebugDlgProc, 0), -1);
  EXPECT_EQ(Command(kMenuPlans), 0);
  host::RegisterProgramResources(original);
}

// What the script's "look" lines read from the open dialog.
std::vector<std::string> looked;

TEST_F(Shell, RatingsAndPhysicsFromTheMenuShowWhatWasSetWhenReopened) {
  Start("-w -k");
  RunMatch();
  looked.clear();
  bool ended = false;
  host::RegisterLoopScriptKind("look", [](const std::vector<std::string>& args) {
    char text[64] = "";
    GetDlgItemText(GetActiveWindow(), std::stoi(args.at(0)), text, sizeof text);
    looked.emplace_back(text);
  });
  host::RegisterLoopScriptKind("end", [&ended](const std::vector<std::string>&) { ended = true; });
  const DWORD from = timeGetTime();
  // Q pauses the match, which brings the menu bar back.
  std::string script = std::to_string(from + 50) + " key Q\n" +
                       DeveloperDialogsScript(static_cast<int>(from) + 200, 100,
                                              [](int id) { return "look " + std::to_string(id); }) +
                       std::to_string(from + 2000) + " end\n";
  host::test::LoadScript(script);
  while (!ended && timeGetTime() < from + 10000) {
    Drain();
    host::test::AdvanceMs(10);
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(looked, (std::vector<std::string>{"8.000000", "2.500000"}));
  EXPECT_FLOAT_EQ(RatingsOf(theSceneman->ObjectAt(1))->GetRating(1), 8.0f);
  EXPECT_FLOAT_EQ(maximumSpeed, 2.5f);
  maximumSpeed = 1.0f;
  host::RegisterLoopScriptKind("end", [](const std::vector<std::string>&) {});
}

TEST_F(Shell, RetiredAndUnboundMenuIdsDoNothing) {
  Start("-w");
  Replace(9, new RecordingObject(9));  // the camera the View menu's items talk to
  for (int id : {kMenuFormerView, kMenuFormerItem, kMenuMidiOff, kMenuOneOnOne, kMenuTwoOnTwo, kMenuConnection,
                 kMenuPlayers, kMenuTwoPlayer}) {
    SCOPED_TRACE(id);
    trace.clear();
    EXPECT_EQ(Command(id), 0);
    EXPECT_TRUE(trace.empty());
  }
}

TEST_F(Shell, PaletteMessagesMatchTheBackgroundColour) {
  Start("-w");
  std::vector<unsigned char> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
  log->palVersion = 0x300;
  log->palNumEntries = 256;
  for (int i = 0; i < 256; ++i) log->palPalEntry[i] = {BYTE(i == 42 ? 128 : 0), BYTE(i == 42 ? 128 : 0),
                                                       BYTE(i == 42 ? 128 : 255), 0};
  HPALETTE palette = CreatePalette(log);
  theApp.paletteHandle = palette;
  backgroundIndex = 0;
  // The game palette's realisation answers: its colours replace the splash's once.
  EXPECT_EQ(SendMessage(window, WM_QUERYNEWPALETTE, 0, 0), 1);
  EXPECT_EQ(backgroundIndex, 42);
  EXPECT_EQ(backgroundColor, 0x00808080u);
  // Another window's palette change is handled the same way; our own goes to the default.
  backgroundIndex = 0;
  SendMessage(window, WM_PALETTECHANGED, 0x1234, 0);
  EXPECT_EQ(backgroundIndex, 42);
  EXPECT_EQ(SendMessage(window, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(window), 0), 0);
  EXPECT_EQ(SendMessage(window, WM_ERASEBKGND, 0, 0), 1);
  theApp.paletteHandle = nullptr;
  DeleteObject(palette);
}

// The game palette on the main window: the screen's free entries hold the GIF's
// colours, each equal to a top static colour moved by one in blue; the statics stay.
// The team bands hold the colours the world's dromers loaded, both teams alike.
TEST_F(Shell, GamePaletteFillsTheScreensFreeEntriesOnThePaletteMessage) {
  Start("-w");
  // A realisation that changes the screen's colours has the window repainted.
  ValidateRect(window, nullptr);
  EXPECT_EQ(SendMessage(window, WM_QUERYNEWPALETTE, 0, 0), 1);
  EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
  ValidateRect(window, nullptr);
  EXPECT_EQ(SendMessage(window, WM_QUERYNEWPALETTE, 0, 0), 0);  // nothing left to change
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  std::vector<vxdata::Rgb> gif = vxdata::SamplePalette();
  PALETTEENTRY screen[256], gdi[256];
  ASSERT_EQ(GetSystemPaletteEntries(theApp.windowDC, 0, 256, screen), 256u);
  ASSERT_EQ(GetPaletteEntries(thePalette->hpalette, 0, 256, gdi), 256u);
  const PALETTEENTRY* table = thePalette->logPalette.palPalEntry;
  int moved = 0;
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(std::memcmp(&gdi[i], &table[i], sizeof gdi[i]), 0);
    if (i < 10 || i > 245) {
      EXPECT_EQ(table[i].peFlags, 0);
      EXPECT_EQ(std::memcmp(&table[i], &screen[i], 3), 0);
      continue;
    }
    EXPECT_EQ(table[i].peFlags, PC_NOCOLLAPSE);
    EXPECT_EQ(std::memcmp(&table[i], &screen[i], 3), 0);
    if (i >= 128 && i < 192) {
      EXPECT_EQ(std::memcmp(&table[i], &table[128 + (i - 128) % 32], 3), 0);
      continue;
    }
    bool isStatic = false;
    for (int s = 246; s < 256; ++s)
      isStatic |= gif[i].red == screen[s].peRed && gif[i].green == screen[s].peGreen && gif[i].blue == screen[s].peBlue;
    EXPECT_EQ(table[i].peRed, gif[i].red);
    EXPECT_EQ(table[i].peGreen, gif[i].green);
    EXPECT_EQ(table[i].peBlue, isStatic ? (gif[i].blue == 255 ? 254 : gif[i].blue + 1) : gif[i].blue);
    moved += isStatic;
  }
  EXPECT_GE(moved, 2);  // the sample's white and yellow ramp tops
  // The team bands took the models' colours.
  EXPECT_FALSE(table[135].peRed == gif[135].red && table[135].peGreen == gif[135].green &&
               table[135].peBlue == gif[135].blue);
}

// ---- dialog 314 and the Debug Parameters dialog

std::string ItemText(HWND dialog, int id) {
  char text[260];
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

TEST_F(Shell, StartupDialogShowsTheVersionTexts) {
  Start("-w");
  HWND dialog = CreateDialogParam(theApp.instance, MAKEINTRESOURCE(kDialogStartup), window, StartupDlgProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ItemText(dialog, 1000), "Vantorix arena sport game");
  EXPECT_EQ(ItemText(dialog, 1001), "1.0");
  EXPECT_EQ(ItemText(dialog, 1002), "Copyright (C) 1996 Vantorix Arena Sports");
  EXPECT_EQ(ItemText(dialog, 1003), "Vantorix Arena Sports");
  EXPECT_EQ(ItemText(dialog, 1004), "Vantorix is a trademark of Vantorix Arena Sports");
  EXPECT_EQ(ItemText(dialog, 501), "");
  EXPECT_EQ(ItemText(dialog, kStartupPlay), "Play");
  EXPECT_EQ(ItemText(dialog, kStartupSetup), "Setup");
  DestroyWindow(dialog);
}

TEST_F(Shell, StartupDialogKeepsTheKeyOfAMissingOrEmptyValue) {
  Start("-w");
  const host::ProgramResources* original = host::ProgramResourceTables();
  const host::VersionString partial[] = {{"FileDescription", "Vantorix arena sport game"}, {"CompanyName", ""}};
  host::VersionResource version = *original->version;
  version.strings = partial;
  version.stringCount = 2;
  host::ProgramResources changed = *original;
  changed.version = &version;
  host::RegisterProgramResources(&changed);
  HWND dialog = CreateDialogParam(theApp.instance, MAKEINTRESOURCE(kDialogStartup), window, StartupDlgProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ItemText(dialog, 1000), "Vantorix arena sport game");
  EXPECT_EQ(ItemText(dialog, 1001), "ProductVersion");
  EXPECT_EQ(ItemText(dialog, 1003), "CompanyName");
  EXPECT_EQ(ItemText(dialog, 1004), "LegalTrademarks");
  DestroyWindow(dialog);
  // Without any version block every text keeps its key.
  changed.version = nullptr;
  dialog = CreateDialogParam(theApp.instance, MAKEINTRESOURCE(kDialogStartup), window, StartupDlgProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(ItemText(dialog, 1000), "FileDescription");
  DestroyWindow(dialog);
  host::RegisterProgramResources(original);
}

TEST_F(Shell, StartupDialogAnswers) {
  Start("-w");
  struct Case {
    const char* script;
    INT_PTR result;
  } cases[] = {{"dlgpress 1031", 1}, {"dlgpress 1032", 0}, {"dlgpress 2", 1}, {"key ESC", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    host::test::LoadScript(std::to_string(timeGetTime() + 50) + " " + c.script + "\n");
    EXPECT_EQ(DialogBoxParam(theApp.instance, MAKEINTRESOURCE(kDialogStartup), window, StartupDlgProc, 0), c.result);
  }
}

TEST_F(Shell, AboutFromTheMenuGoesToTheLobbyOnSetupAndEndsThePause) {
  Start("-w");
  RunMatch();
  theSceneman->runState = 2;  // the match paused for the dialog
  LastScreenId = 0;
  host::test::LoadScript(std::to_string(timeGetTime() + 50) + " dlgpress 1032\n");
  Command(kMenuAbout);
  EXPECT_EQ(theApp.RequestedScreen, kScreenLobby);
  EXPECT_EQ(LastScreenId, kScreenRunning);
  EXPECT_EQ(theSceneman->runState, 1);
  // Play goes back to the match as it was asked for.
  RunMatch();
  theSceneman->runState = 2;
  host::test::LoadScript(std::to_string(timeGetTime() + 50) + " dlgpress 1031\n");
  Command(kMenuAbout);
  EXPECT_EQ(theApp.RequestedScreen, kScreenRunning);
  EXPECT_EQ(theSceneman->runState, 1);
}

TEST_F(Shell, DebugParametersDialogChangesNothing) {
  Start("-w");
  struct Case {
    const char* script;
    INT_PTR result;
  } cases[] = {{"dlgpress 1", 1}, {"dlgpress 2", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    host::test::LoadScript(std::to_string(timeGetTime() + 50) + " dlgcheck 1053\n" +
                           std::to_string(timeGetTime() + 60) + " " + c.script + "\n");
    EXPECT_EQ(DialogBoxParam(theApp.instance, MAKEINTRESOURCE(kDialogDebugParams), window, DebugParamsDlgProc, 0),
              c.result);
  }
  HWND dialog = CreateDialogParam(theApp.instance, MAKEINTRESOURCE(kDialogDebugParams), window, DebugParamsDlgProc, 0);
  ASSERT_NE(dialog, nullptr);
  char caption[64];
  GetWindowText(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "Debug Parameters");
  for (int id : {1053, 1054, 1055, 1056, 1057, 1058, 1061, 1062, 1063, 1065}) {
    EXPECT_NE(GetDlgItem(dialog, id), nullptr) << id;
    EXPECT_EQ(IsDlgButtonChecked(dialog, id), 0u) << id;
  }
  DestroyWindow(dialog);
  // Through the menu, closed with OK.
  host::test::LoadScript(std::to_string(timeGetTime() + 50) + " dlgpress 1\n");
  EXPECT_EQ(Command(kMenuDebug), 0);
}

}  // namespace

namespace {

TEST_F(Shell, PlayAfterThePauseStepsTheWorldWithThePeriodClockRunning) {
  Start("-w");
  ASSERT_EQ(theSceneman->objectCount, 30);  // the sample set's world
  EXPECT_EQ(theSceneman->clockState, -1);
  RunMatch();
  theSceneman->SetRunning(0);  // paused for the dialog
  host::test::LoadScript(std::to_string(timeGetTime() + 50) + " dlgpress 1031\n");
  Command(kMenuAbout);
  ASSERT_EQ(theApp.RequestedScreen, kScreenRunning);
  EXPECT_EQ(theSceneman->runState, 1);
  EXPECT_EQ(theSceneman->clockState, 1);
  const int steps = RokSteps();
  const uint32_t clock = theSceneman->clockNow;
  for (int frame = 1; frame <= 20; ++frame) {
    host::test::AdvanceMs(50);
    IdleFrame(window);
    EXPECT_EQ(RokSteps(), steps + frame);
  }
  EXPECT_GE(theSceneman->clockNow - clock, 1000u);
  EXPECT_NEAR(theSceneman->frameTime, 0.05f, 0.002f);
}

}  // namespace

namespace {

// The match as the player sees it: started from the front end, the main camera behind
// dromer 0 as the tracking places it, the world paused; then once more after another
// program took the screen and every surface was lost.
TEST_F(Shell, PausedMatchFrameShowsTheDromeAndBothTeamsThroughTheMainCamera) {
  Start("");
  hudVisible = 0;  // the arena alone, without the heads-up display over it
  const std::string dir = host::test::TempDir("match-frame");
  StartMatchFromTheFrontEnd();
  ASSERT_EQ(theApp.RequestedScreen, kScreenRunning);
  ASSERT_TRUE(gameOwnsScreen);
  auto* camera = dynamic_cast<CCamera*>(theSceneman->ObjectAt(Sceneman::kMainCameraSlot));
  ASSERT_NE(camera, nullptr);
  theSceneman->SetRunning(0);
  // The camera looks up the field toward the goal the match's plans have dromer 0 attack.
  auto* home = dynamic_cast<CDromer*>(theSceneman->ObjectAt(0));
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(home->keptGoal, kGoalHomeAttacks);
  PlaceBehind(*camera, *home, *theSceneman->ObjectAt(kGoalHomeAttacks));
  host::test::Bmp8 shots[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "first frame" : "after the surfaces were lost");
    if (i == 1) {
      host::test::LoadScript(std::to_string(timeGetTime() + 10) + " losesurfaces\n");
      host::test::AdvanceMs(20);
      Drain();
      ASSERT_EQ(DisplayState.backBuffer->IsLost(), DDERR_SURFACELOST);
    }
    IdleFrame(window);
    const std::string path = dir + "/frame" + std::to_string(i) + ".bmp";
    ASSERT_TRUE(host::SaveScreenshot(path));
    ASSERT_TRUE(host::test::LoadBmp8(path, shots[i]));
    ASSERT_EQ(shots[i].width, 640);
    ASSERT_EQ(shots[i].height, 480);
    const host::test::Bmp8& shot = shots[i];
    ExpectArenaSeenFromBehindDromer0(*theSceneman, camera->view, [&shot](int x, int y) { return shot.Index(x, y); });
  }
  EXPECT_EQ(shots[0].bytes, shots[1].bytes);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace

namespace {

// The colour classes of the textured sample set's pixels, seen through the lights:
// 1 roof blue, 2 floor white, 3 wall orange, 4 Vipers deep blue, 5 Ravens red, 0 other.
int TextureClass(uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  if (r + g + b < 24) return 0;
  if (b > 3 * g && b > 4 * r) return 4;  // team A's deep blue, bluer than the roof
  if (r > 3 * g && r > 3 * b) return 5;
  if (r > 3 * b / 2 && r > g && g > b) return 3;
  if (b > r && b > g && 5 * r < 3 * b) return 1;
  if (b >= r && 5 * r >= 3 * b) return 2;
  return 0;
}

// The paused match through Direct3D: the textured drome round the eye and both teams
// in their textures, the same picture after the surfaces (textures included) were
// lost and restored from their files.
TEST_F(Shell, PausedMatchFrameThroughDirect3DShowsTheTexturedDromeAndBothTeams) {
  Start("-x -d");
  hudVisible = 0;  // the drome alone, without the heads-up display over it
  ASSERT_TRUE(DisplayState.Direct3DActive);
  ASSERT_EQ(textureMapping, 1);
  EXPECT_NE(std::string(theApp.modelsFolder.c_str()).find("Models\\Mdltxt"), std::string::npos);
  const std::string dir = host::test::TempDir("d3d-match-frame");
  StartMatchFromTheFrontEnd();
  ASSERT_EQ(theApp.RequestedScreen, kScreenRunning);
  auto* camera = dynamic_cast<CCamera*>(theSceneman->ObjectAt(Sceneman::kMainCameraSlot));
  ASSERT_NE(camera, nullptr);
  theSceneman->SetRunning(0);
  PlaceBehind(*camera, *theSceneman->ObjectAt(0), *theSceneman->ObjectAt(kGoalHomeAttacks));
  int textures = 0;
  for (TextureItem* item = theModelLibrary->textures; item; item = item->next) textures += item->texture != nullptr;
  EXPECT_EQ(textures, 6);
  host::test::Bmp24 shots[2];
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "first frame" : "after the surfaces were lost");
    if (i == 1) {
      host::test::LoadScript(std::to_string(timeGetTime() + 10) + " losesurfaces\n");
      host::test::AdvanceMs(20);
      Drain();
    }
    host::test::ClearExecuteRecords();
    IdleFrame(window);
    const std::string path = dir + "/frame" + std::to_string(i) + ".bmp";
    ASSERT_TRUE(host::SaveScreenshot(path));
    ASSERT_TRUE(host::test::LoadBmp24(path, shots[i]));
    ASSERT_EQ(shots[i].width, 640);
    ASSERT_EQ(shots[i].height, 480);
    const host::test::Bmp24& shot = shots[i];
    auto at = [&shot](int x, int y) { return TextureClass(shot.Colour(x, y)); };
    struct Region {
      const char* what;
      int x, y, cls;
    } regions[] = {{"roof", 320, 5, 1}, {"floor", 400, 460, 2}, {"left wall", 10, 60, 3}, {"right wall", 630, 60, 3}};
    for (const Region& r : regions) {
      SCOPED_TRACE(r.what);
      EXPECT_EQ(at(r.x, r.y), r.cls) << std::hex << shot.Colour(r.x, r.y);
      // Textured: the checker's two colours lie within a few texels of each other.
      std::vector<uint32_t> seen;
      for (int dx = -40; dx <= 40; ++dx) {
        int x = std::clamp(r.x + dx, 0, 639);
        if (at(x, r.y) == r.cls && std::find(seen.begin(), seen.end(), shot.Colour(x, r.y)) == seen.end())
          seen.push_back(shot.Colour(x, r.y));
      }
      EXPECT_GE(seen.size(), 2u);
    }
    CVector home = theSceneman->ObjectAt(0)->GetPosition();
    EXPECT_TRUE(SeenIn(camera->view, {home.x, home.y, home.z + kChestUp}, Ramp{4, 4}, 640, 480, at));
    bool awaySeen = false;
    for (int slot : {1, 3, 5}) {
      CVector p = theSceneman->ObjectAt(slot)->GetPosition();
      awaySeen = awaySeen || SeenIn(camera->view, {p.x, p.y, p.z + kChestUp}, Ramp{5, 5}, 640, 480, at);
    }
    EXPECT_TRUE(awaySeen);
    // The frame went to the device in texture batches, each behind its handle.
    const auto& records = host::test::ExecuteRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().result, D3D_OK);
    EXPECT_GE(records.back().trianglesByTexture.size(), 3u);
  }
  EXPECT_EQ(shots[0].bytes, shots[1].bytes);
  EXPECT_EQ(Boxes().size(), 1u);  // the driver's box only
}

// The View menu's Texture entries with Direct3D up. Full screen has no menu bar, so
// the commands go to the window procedure as the menu sends them.
TEST_F(Shell, TextureMenuSwitchesMappingPerspectiveAndFiltering) {
  Start("-x -d");
  ASSERT_TRUE(DisplayState.Direct3DActive);
  auto enabled = [&](int id) { return !(MenuState(id) & MF_GRAYED); };
  auto lastState = [](DWORD type) -> long {
    const auto& records = host::test::ExecuteRecords();
    if (records.empty()) return -1;
    long value = -1;
    for (const auto& [t, v] : records.back().states)
      if (t == type) value = static_cast<long>(v);
    return value;
  };
  struct Step {
    int command;  // 0: as set up
    bool mapping, mappingChecked, perspectiveEnabled, perspectiveChecked, bilinearEnabled, bilinearChecked;
    long perspectiveState, filterState;  // the states last sent to the device; -1 none
    const char* models;
  } steps[] = {
      {0, true, true, true, true, true, false, -1, -1, "Mdltxt"},
      {kMenuPerspective, true, true, true, false, true, false, 0, 1, "Mdltxt"},
      {kMenuBilinear, true, true, true, false, true, true, 0, 2, "Mdltxt"},
      {kMenuPerspective, true, true, true, true, true, true, 1, 2, "Mdltxt"},
      {kMenuTextureMapping, false, false, false, true, false, true, -1, -1, "Mdlshd"},
      {kMenuTextureMapping, true, true, true, true, true, true, -1, -1, "Mdltxt"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    host::test::ClearExecuteRecords();
    RenderState.relight = false;
    if (s.command) Command(s.command);
    EXPECT_EQ(textureMapping != 0, s.mapping);
    EXPECT_EQ(Checked(kMenuTextureMapping), s.mappingChecked);
    EXPECT_TRUE(enabled(kMenuTextureMapping));
    EXPECT_EQ(enabled(kMenuPerspective), s.perspectiveEnabled);
    EXPECT_EQ(Checked(kMenuPerspective), s.perspectiveChecked);
    EXPECT_EQ(enabled(kMenuBilinear), s.bilinearEnabled);
    EXPECT_EQ(Checked(kMenuBilinear), s.bilinearChecked);
    EXPECT_EQ(lastState(D3DRENDERSTATE_TEXTUREPERSPECTIVE), s.perspectiveState);
    EXPECT_EQ(lastState(D3DRENDERSTATE_TEXTUREMAG), s.filterState);
    EXPECT_EQ(lastState(D3DRENDERSTATE_TEXTUREMIN), s.filterState);
    EXPECT_NE(std::string(theApp.modelsFolder.c_str()).find(s.models), std::string::npos);
    // Switching the mapping lights the drome again for the next frame.
    EXPECT_EQ(RenderState.relight, s.command == kMenuTextureMapping);
  }
}

// The running match as the player sees it: each frame is drawn when the main camera's
// tracking chain runs, the camera following the play from inside the drome.
TEST_F(Shell, RunningMatchFramesAreDrawnByTheMainCamerasTrackingChain) {
  host::SetSetting("MATCH_LOG", "1");
  Start("");
  const std::string dir = host::test::TempDir("tracking-frames");
  StartMatchFromTheFrontEnd();
  ASSERT_EQ(theApp.RequestedScreen, kScreenRunning);
  auto* camera = dynamic_cast<CCamera*>(theSceneman->ObjectAt(Sceneman::kMainCameraSlot));
  ASSERT_NE(camera, nullptr);
  const DWORD start = timeGetTime();
  host::test::Bmp8 shots[2];
  for (int i = 0; i < 2; ++i) {
    while (timeGetTime() - start < static_cast<DWORD>(20000 * (i + 1))) {
      host::test::AdvanceMs(50);
      Drain();
      IdleFrame(window);
    }
    SCOPED_TRACE(i == 0 ? "at 20 s" : "at 40 s");
    ASSERT_EQ(theSceneman->runState, 1);
    Plan* plan = camera->GetPlan();
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(plan->currentBehavior, nullptr);
    EXPECT_STREQ(plan->currentBehavior->name, "Follow");
    const std::string path = dir + "/frame" + std::to_string(i) + ".bmp";
    ASSERT_TRUE(host::SaveScreenshot(path));
    ASSERT_TRUE(host::test::LoadBmp8(path, shots[i]));
    ASSERT_EQ(shots[i].width, 640);
    int arena = 0;
    for (int y = 0; y < shots[i].height; ++y)
      for (int x = 0; x < shots[i].width; ++x) {
        const int index = shots[i].Index(x, y);
        arena += ramps::kRoof.Holds(index) || ramps::kFloor.Holds(index) || ramps::kWalls.Holds(index);
      }
    // The drome fills most of the frame, not the cleared background.
    EXPECT_GT(arena, 640 * 480 / 2);
  }
  EXPECT_NE(shots[0].bytes, shots[1].bytes);
  int positions = 0;
  for (const std::string& line : host::LogLines()) {
    const size_t at = line.find(" camera=");
    if (line.rfind("match t=", 0) != 0 || at == std::string::npos) continue;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + at, " camera=%f,%f,%f", &x, &y, &z), 3) << line;
    const CEllipsoidSurface& e = fieldEllipsoid;
    EXPECT_LE(x * x * e.inverseA2 + y * y * e.inverseB2 + z * z * e.inverseC2, 1.0f) << line;
    ++positions;
  }
  EXPECT_GE(positions, 30);
  EXPECT_TRUE(Boxes().empty());
  host::SetSetting("MATCH_LOG", "");
}

}  // namespace
