// The front end in process, through the main window's messages and the idle frame:
// the screen manager's rules, the match start, the quit question, the controls, the
// screen base, the tabbed base and the rooms the program's own flow never shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <typeinfo>
#include <vector>

#include "frontend/Controls.h"
#include "frontend/HolographicViewer.h"
#include "frontend/MenuScreens.h"
#include "frontend/Rooms.h"
#include "frontend/Screen.h"
#include "frontend/ScreenManager.h"
#include "frontend/SetupScreens.h"
#include "frontend/TabScreen.h"
#include "graphics/Display.h"
#include "graphics/Presentation.h"
#include "host/ddraw.h"
#include "host/mmsystem.h"
#include "host/screen.h"
#include "host/testing.h"
#include "net/NetSetup.h"
#include "shell/Application.h"
#include "shell/SoundManager.h"
#include "shell/Startup.h"
#include "world/Sceneman.h"
#include "FrontEndTestFixture.h"
#include "TestSupport.h"

namespace {

class RecordingObject : public RecordingGameObject {
 public:
  explicit RecordingObject(int slot) : RecordingGameObject(slot, &trace) {}
};

// Also writes down, with each message, who has the screen and what the window shows.
class ScreenWatcher : public RecordingObject {
 public:
  using RecordingObject::RecordingObject;
  void PostMessage1(int message, int value) override {
    RecordingObject::PostMessage1(message, value);
    Note();
  }
  void PostMessage2(int message, int value, int sender) override {
    RecordingObject::PostMessage2(message, value, sender);
    Note();
  }

 private:
  void Note() {
    HDC dc = GetDC(theApp.mainWindow);
    char line[80];
    std::snprintf(line, sizeof line, "game owns %d, screen up %d, shows %06x", gameOwnsScreen ? 1 : 0,
                  CurrentScreen ? 1 : 0, static_cast<unsigned>(GetPixel(dc, 320, 240) & 0xFFFFFF));
    ReleaseDC(theApp.mainWindow, dc);
    trace.push_back(line);
  }
};

// A screen of one control of each kind, writing down what reaches it.
class TestScreen : public CScreen {
 public:
  enum { kButton, kLatch, kRadioA, kRadioB, kOtherGroup, kLoop, kOnce, kHidden };
  TestScreen() {
    lastControlIndex = kHidden;
    AddControl(new CButton(10, 10, 50, 50, false, false, 2, 0, 1, 2, this));
    AddControl(new CLatchButton(100, 10, 50, 50, false, false, 2, 0, 1, 2, this));
    AddControl(new CRadioButton(0, 200, 10, 50, 50, false, false, 2, 0, 1, 2, this));
    AddControl(new CRadioButton(0, 260, 10, 50, 50, false, false, 2, 0, 1, 2, this));
    AddControl(new CRadioButton(1, 320, 10, 50, 50, false, true, 2, 0, 1, 2, this));
    AddControl(new CAnimControl(0, 100, 10, 10, false, true, 2, 0, 0, 2, this, true));
    AddControl(new CAnimControl(0, 200, 10, 10, false, true, 2, 0, 0, 2, this, false));
    AddControl(new CButton(400, 10, 50, 50, false, false, 2, 0, 1, 2, this))->SetHidden(true);
  }
  void OnControl(UINT message, int index) override {
    trace.push_back(std::to_string(message) + " " + std::to_string(index));
  }
};

using FrontEnd = FrontEndFixture;

TEST_F(FrontEnd, EachIdHasItsFadeClassAndLastId) {
  struct Case {
    int id;
    const char* screen;  // the class built, or null
    bool windowBlack;    // faded with nothing painted over it
    int lastId;
  } cases[] = {
      {3, typeid(CIntermission).name(), false, 18},
      {4, typeid(CLounge).name(), false, 4},
      {18, typeid(CIntermission).name(), false, 18},
      {19, typeid(CArenaRoom).name(), false, 19},
      {20, typeid(CEscapeMenu).name(), false, 20},
      {5, typeid(CTeamArenaScreen).name(), false, 5},
      {6, typeid(CHomeVisitorCountScreen).name(), false, 6},
      {7, typeid(CHomeVisitorScreen).name(), false, 7},
      {8, typeid(CTeamArenaScreenB).name(), false, 8},
      {10, typeid(CMatchMenuScreen).name(), false, 10},
      {11, typeid(CHolographicViewer).name(), false, 11},
      {12, typeid(CReplayScreen).name(), false, 12},
      {13, typeid(CPostMatchScreen).name(), false, 13},
      {14, typeid(COkayCancelScreenB).name(), false, 14},
      {15, typeid(COkayCancelScreenA).name(), false, 15},
      {9, nullptr, true, 9},
      {21, nullptr, true, 21},
      {0, "same", false, 0},  // nothing changes but the last id
      {23, "same", false, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    RequestScreen(kScreenIdLobby);
    LastScreenId = kScreenIdMatch;
    UpdateScreens();
    CScreen* before = CurrentScreen;
    ASSERT_NE(dynamic_cast<CIntermission*>(before), nullptr);
    COLORREF shown = Pixel(320, 240);
    ASSERT_NE(shown, 0u);
    RequestScreen(c.id);
    UpdateScreens();
    EXPECT_EQ(LastScreenId, c.lastId);
    if (!c.screen) {
      EXPECT_EQ(CurrentScreen, nullptr);
      EXPECT_EQ(Pixel(320, 240) == 0, c.windowBlack);
    } else if (std::string(c.screen) == "same") {
      EXPECT_EQ(CurrentScreen, before);
    } else {
      ASSERT_NE(CurrentScreen, nullptr);
      EXPECT_EQ(typeid(*CurrentScreen).name(), std::string(c.screen));
    }
  }
  // The intermission plays the CD track of the frame time's low three bits: track 3
  // of the sample disc.
  ASSERT_NE(theSoundManager, nullptr);
  theSceneman->currentTime = (theSceneman->currentTime & ~7u) | 3;
  RequestScreen(kScreenIdIntermission);
  UpdateScreens();
  EXPECT_EQ(theSoundManager->cdOff, 0);
  EXPECT_EQ(mciSendCommand(static_cast<MCIDEVICEID>(theSoundManager->cdDevice), MCI_STOP, 0, 0), 0u);  // open
  // The Lobby's request copies the world's teams; the world keeps no arena.
  SelectedArena = 5;
  RequestScreen(kScreenIdLobby);
  UpdateScreens();
  EXPECT_EQ(SelectedHomeTeam, theSceneman->defaultHomeIndex);
  EXPECT_EQ(SelectedAwayTeam, theSceneman->defaultAwayIndex);
  EXPECT_EQ(SelectedArena, 0);
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdIntermission);
}

TEST_F(FrontEnd, MatchStartRunsItsStepsInOrder) {
  CGameObject* old = theSceneman->ObjectAt(24);
  theSceneman->Deactivate(24);
  theSceneman->RemoveObject(24);
  delete old;
  theSceneman->AddObject(24, new ScreenWatcher(24));
  theSceneman->Activate(24);
  RequestScreen(kScreenIdLobby);
  UpdateScreens();
  ASSERT_NE(CurrentScreen, nullptr);
  ASSERT_FALSE(gameOwnsScreen);
  char intermission[80];
  std::snprintf(intermission, sizeof intermission, "game owns 0, screen up 1, shows %06x",
                static_cast<unsigned>(Pixel(320, 240)));
  DDClearBackBuffer(static_cast<int>(DisplayState.whitePixel));  // what the first presented frame shows
  trace.clear();
  RequestScreen(kScreenIdStartMatch);
  UpdateScreens();
  std::vector<std::string> steps;
  for (const std::string& t : trace)
    if (t.rfind("slot 24", 0) == 0 || t.rfind("game owns", 0) == 0) steps.push_back(t);
  // The new game's broadcast with the intermission up; the cursor hidden and a frame
  // presented before the start message; the period's restart.
  EXPECT_EQ(steps, (std::vector<std::string>{"slot 24 broadcast 91 0 23", intermission,
                                             "slot 24 message 85 0", "game owns 1, screen up 0, shows ffffff",
                                             "slot 24 broadcast 91 0 23", "game owns 1, screen up 0, shows ffffff"}));
  EXPECT_EQ(CurrentScreen, nullptr);
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdMatch);
  EXPECT_EQ(LastScreenId, kScreenIdMatch);
  EXPECT_EQ(theSceneman->runState, 1);
  EXPECT_TRUE(gameOwnsScreen);
}

TEST_F(FrontEnd, QuitNoKeepsTheSameScreenRepaintedAndYesEnds) {
  RequestScreen(kScreenIdEscapeMenu);
  UpdateScreens();
  CScreen* menu = CurrentScreen;
  ASSERT_NE(dynamic_cast<CEscapeMenu*>(menu), nullptr);
  COLORREF shown = Pixel(20, 300);
  // "EXIT GAME", No.
  host::test::QueueMessageBoxAnswer(IDNO);
  Click(300, 410);
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdQuit);
  Blacken();
  UpdateScreens();
  EXPECT_EQ(CurrentScreen, menu);
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdEscapeMenu);
  EXPECT_EQ(Pixel(20, 300), shown);  // the background painted again
  // "RETURN" requests 0, which changes nothing.
  Click(300, 360);
  EXPECT_EQ(theApp.RequestedScreen, 0);
  UpdateScreens();
  EXPECT_EQ(CurrentScreen, menu);
  // Yes.
  host::test::QueueMessageBoxAnswer(IDYES);
  Click(300, 410);
  try {
    UpdateScreens();
    FAIL() << "the quit did not end the program";
  } catch (const host::test::ProcessExit& e) {
    EXPECT_EQ(e.code, 0u);
  }
  EXPECT_EQ(CurrentScreen, nullptr);
  window = nullptr;
}

TEST_F(FrontEnd, MouseAndEnterReachTheControlsAndTheScreen) {
  TestScreen* s = Show(new TestScreen);
  // A move over the button highlights it once; the next move still reports.
  Mouse(WM_MOUSEMOVE, 20, 20);
  EXPECT_TRUE(s->Control(TestScreen::kButton)->IsHighlighted());
  Mouse(WM_MOUSEMOVE, 21, 20);
  EXPECT_EQ(trace, (std::vector<std::string>{"512 0", "512 0"}));
  // A right click reaches the screen only as the mouse in general.
  trace.clear();
  Mouse(WM_RBUTTONDOWN, 20, 20);
  Mouse(WM_RBUTTONUP, 20, 20);
  EXPECT_EQ(trace, (std::vector<std::string>{"516 100", "517 100"}));
  // Enter activates the highlighted control, then the keyboard.
  trace.clear();
  Enter();
  EXPECT_EQ(trace, (std::vector<std::string>{"514 0", "256 101"}));
  // The latch stays pressed after its release; the radio release clears its own group only.
  Click(110, 20);
  EXPECT_TRUE(s->Control(TestScreen::kLatch)->IsPressed());
  Click(210, 20);
  Click(270, 20);
  EXPECT_FALSE(s->Control(TestScreen::kRadioA)->IsPressed());
  EXPECT_TRUE(s->Control(TestScreen::kRadioB)->IsPressed());
  EXPECT_TRUE(s->Control(TestScreen::kOtherGroup)->IsPressed());
  // A hidden control neither hits nor takes Enter.
  trace.clear();
  Click(410, 20);
  EXPECT_EQ(trace, (std::vector<std::string>{"513 100", "514 100"}));
  s->Control(TestScreen::kHidden)->SetHighlighted(true);
  trace.clear();
  Enter();
  EXPECT_EQ(trace, (std::vector<std::string>{"256 101"}));
  // Leaving every control drops the highlights and lets go of push and latch, not radio.
  Click(110, 20);
  Mouse(WM_LBUTTONDOWN, 20, 20);
  Mouse(WM_MOUSEMOVE, 600, 400);
  EXPECT_FALSE(s->Control(TestScreen::kButton)->IsPressed());
  EXPECT_FALSE(s->Control(TestScreen::kLatch)->IsPressed());
  EXPECT_FALSE(s->Control(TestScreen::kLatch)->IsHighlighted());
  EXPECT_TRUE(s->Control(TestScreen::kRadioB)->IsPressed());
}

TEST_F(FrontEnd, TicksStepEveryFiftyMillisecondsAndAnimationsReportTheirEnd) {
  TestScreen* s = Show(new TestScreen);
  CControl* once = s->Control(TestScreen::kOnce);
  host::test::AdvanceMicros(50000);
  s->Tick();
  EXPECT_EQ(once->GetCurrentFrame(), 1);
  host::test::AdvanceMicros(49000);
  s->Tick();
  EXPECT_EQ(once->GetCurrentFrame(), 1);
  host::test::AdvanceMicros(1000);
  s->Tick();  // the repaint draws both at their end frame
  EXPECT_EQ(once->GetCurrentFrame(), 2);
  int loops = 0, ends = 0;
  for (const std::string& t : trace) {
    loops += t == "102 5";
    ends += t == "102 6";
  }
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(ends, 1);
  trace.clear();
  for (int i = 0; i < 4; ++i) {
    host::test::AdvanceMicros(50000);
    s->Tick();
  }
  // The looping one came round twice more; the other reported once only.
  EXPECT_EQ(trace, (std::vector<std::string>{"102 5", "102 5"}));
  EXPECT_EQ(s->PaintScreen(), 1);
  CurrentScreen = nullptr;
  EXPECT_EQ(s->PaintScreen(), 0);  // not the current screen
  CurrentScreen = s;
}

TEST_F(FrontEnd, FullPaintsMakeADirectDrawPaletteAndReleaseTheLastOne) {
  ASSERT_NE(DisplayState.gameDDraw, nullptr);  // the display came up at start-up
  TestScreen* s = Show(new TestScreen);
  IDirectDrawPalette* first = frontEndDDPalette;
  ASSERT_NE(first, nullptr);
  first->AddRef();
  s->Invalidate();  // no full paint: no new palette
  EXPECT_EQ(frontEndDDPalette, first);
  s->SetRepaintBackground(1);
  s->Invalidate();
  EXPECT_NE(frontEndDDPalette, first);
  EXPECT_EQ(first->Release(), 0u);  // only this test's hold was left
  // A palette that cannot be made ends the program with the paint's message.
  host::test::FailDirectDrawCall("CreatePalette", 1);
  s->SetRepaintBackground(1);
  try {
    s->Invalidate();
    ADD_FAILURE() << "the failed palette did not end the program";
  } catch (const host::test::ProcessExit&) {
  }
  bool reported = false;
  for (const std::string& line : host::LogLines())
    reported |= line.find("PaintScreen: DDCreatePalette failed!") != std::string::npos;
  EXPECT_TRUE(reported);
  frontEndDDPalette->Release();
  frontEndDDPalette = nullptr;
  window = nullptr;
}

TEST_F(FrontEnd, FramesPastTheCapacityAreRefused) {
  TestScreen* s = Show(new TestScreen);
  CControl* button = s->Control(TestScreen::kButton);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(button->AddFrame(LoadScreenBitmap("Okay")));
  EXPECT_FALSE(button->AddFrame(LoadScreenBitmap("Okay")));
  EXPECT_EQ(button->GetFrameCount(), 3);
  button->ClearFrames();
  EXPECT_EQ(button->GetFrameCount(), 0);
  // Clearing a door that shows the background keeps the background.
  CLounge* lounge = Show(new CLounge);
  ASSERT_EQ(lounge->Control(0)->Frame(0).bitmap, lounge->GetBackground());
  lounge->Control(0)->ClearFrames();
  BITMAP info{};
  EXPECT_NE(GetObject(lounge->GetBackground(), sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 640);
}

TEST_F(FrontEnd, LobbyDoorAndSignLightEachOther) {
  CLobby* lobby = Show(new CLobby);
  CControl* door = lobby->Control(1);
  CControl* sign = lobby->Control(5);
  Mouse(WM_MOUSEMOVE, 600, 100);  // off every control
  EXPECT_FALSE(door->IsHighlighted());
  Mouse(WM_MOUSEMOVE, 260, 180);  // the sign only
  EXPECT_TRUE(sign->IsHighlighted());
  EXPECT_TRUE(door->IsHighlighted());
  Mouse(WM_MOUSEMOVE, 600, 100);
  Mouse(WM_MOUSEMOVE, 300, 380);  // the door only
  EXPECT_TRUE(door->IsHighlighted());
  EXPECT_TRUE(sign->IsHighlighted());
  Click(300, 380);
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdLounge);
  Click(500, 250);  // the arena door
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdMatchMenu);
  EXPECT_EQ(ReturnScreen, kScreenIdLobby);
  Click(20, 250);  // the exit door
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdOkayCancelB);
}

TEST_F(FrontEnd, IntermissionTakesClicksMoreThanAHundredMillisecondsApart) {
  CIntermission* slides = Show(new CIntermission);
  HPALETTE first = slides->GetPalette();
  host::test::AdvanceMicros(200000);
  Mouse(WM_LBUTTONDOWN, 5, 5);
  EXPECT_EQ(IntermissionSlide, 1);
  // The second slide's palette is the screen's now; the first one's is gone.
  EXPECT_NE(slides->GetPalette(), first);
  PALETTEENTRY entry{};
  EXPECT_EQ(GetPaletteEntries(first, 0, 1, &entry), 0u);
  EXPECT_EQ(GetPaletteEntries(slides->GetPalette(), 0, 1, &entry), 1u);
  host::test::AdvanceMicros(100000);
  Mouse(WM_LBUTTONDOWN, 5, 5);
  EXPECT_EQ(IntermissionSlide, 1);
  Mouse(WM_RBUTTONDOWN, 5, 5);  // never a right click
  host::test::AdvanceMicros(1000);
  Mouse(WM_RBUTTONDOWN, 5, 5);
  EXPECT_EQ(IntermissionSlide, 1);
  Enter();
  EXPECT_EQ(IntermissionSlide, 2);
}

TEST_F(FrontEnd, LoungeItemsWaitForTheMenuAnimation) {
  CLounge* lounge = Show(new CLounge);
  Click(120, 215);  // "Singl", still hidden
  EXPECT_EQ(LoungeMenuLevel, 0);
  for (int i = 0; i < 14; ++i) {
    host::test::AdvanceMicros(50000);
    lounge->Tick();
  }
  EXPECT_FALSE(lounge->Control(2)->IsHidden());
  Click(120, 270);  // "Loadgm" does nothing
  EXPECT_EQ(LoungeMenuLevel, 0);
  Click(120, 242);  // "Multi"
  EXPECT_EQ(LoungeMenuLevel, 2);
  EXPECT_TRUE(lounge->Control(2)->IsHidden());
  for (int i = 0; i < 14; ++i) {
    host::test::AdvanceMicros(50000);
    lounge->Tick();
  }
  Click(120, 242);  // the empty item
  EXPECT_EQ(theApp.RequestedScreen, 3);
  EXPECT_EQ(LoungeMenuLevel, 2);
  Click(120, 270);  // "Split"
  EXPECT_EQ(MultiPlayerChoice, 8);
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdHomeVisitor);
  // "Netwrk": the set-up dialog, cancelled, starts no game.
  host::test::LoadScript(std::to_string(timeGetTime() + 50) + " dlgpress 2\n");
  Click(120, 215);
  EXPECT_EQ(MultiPlayerChoice, 7);
  EXPECT_EQ(NetSetupState.started, 0);
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdHomeVisitor);
  Click(400, 250);  // the arena door
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdIntermission);
}

// A tabbed screen that writes down which handler ran.
class TestTabScreen : public CTabScreen {
 public:
  TestTabScreen() {
    lastControlIndex = 23;
    AddControl(new CButton(600, 0, 40, 40, false, false, 0, 0, 0, 0, this));
  }
  void OnTab1() override { trace.emplace_back("tab 1"); }
  void OnButton14() override { trace.emplace_back("button 14"); }
  void OnButton13() override { trace.emplace_back("button 13"); }
  void OnOther(UINT message, int index) override {
    trace.push_back("other " + std::to_string(message) + " " + std::to_string(index));
  }
};

TEST_F(FrontEnd, TabScreenDispatchesEachControlToItsHandler) {
  TestTabScreen* s = Show(new TestTabScreen);
  struct Case {
    UINT message;
    int index;
    std::vector<std::string> reached;
  } cases[] = {
      {102, 1, {"tab 1"}},       {514, 1, {}},     {514, 14, {"button 14"}}, {102, 14, {}},
      {514, 22, {}},             {514, 100, {}},   {256, 101, {}},           {512, 23, {"other 512 23"}},
      {514, 150, {"other 514 150"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    trace.clear();
    s->OnControl(c.message, c.index);
    EXPECT_EQ(trace, c.reached);
  }
  // Control 13 is hidden: a release over it reaches no handler.
  trace.clear();
  Click(540, 440);
  for (const std::string& t : trace) EXPECT_NE(t, "button 13");
  EXPECT_EQ(s->GetControlCount(), 24);
}

}  // namespace
