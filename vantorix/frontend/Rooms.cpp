/*
 * Builds five front-end screens from named bitmaps and decides where a click on them leads. A
 * constructor loads the background, adds its controls in index order and sets lastControlIndex;
 * the inherited mouse and key code then calls OnControl with a control's index. OnControl mostly
 * stores a request with RequestScreen, which UpdateScreens carries out later, so the screen
 * outlives its own handler. The lounge level, game mode and multi-player choice are globals,
 * because switching screens destroys the screen object.
 */
#include "frontend/Rooms.h"

#include <cstdio>
#include <string>

#include "frontend/ScreenManager.h"
#include "host/mmsystem.h"
#include "net/NetSetup.h"
#include "shell/Application.h"
#include "shell/GdiHelpers.h"
#include "shell/Startup.h"
#include "world/Ratings.h"
#include "world/TeamCatalog.h"

// Kept outside CLounge so that coming back from a setup screen reopens the same submenu: the
// constructor's SetMenu reads it.
int32_t LoungeMenuLevel = 0;
int32_t LoungeLastLevel = 0;
int32_t GameMode = 0;
int32_t MultiPlayerChoice = 0;
// The timeGetTime value of the last accepted click, or of the moment a score screen was built.
uint32_t IntermissionClickTime = 0;
int32_t EscapeReturnScreen = 0;

namespace {
constexpr int kDialogNetSetup = 602;
constexpr int kDialogNetPeriod = 603;
constexpr int kStringEscapeFirst = 70;
constexpr DWORD kClickGapMs = 100;

// Adds a frame of the screen's background under the control.
void AddBackgroundFrame(CControl* c, HBITMAP background, int offsetX = 0, int offsetY = 0) {
  // A control with a margin gets a smaller patch, set inside it. With an offset of 20, a control
  // 140 wide gets a patch of 140 - 40 = 100, cut from the background 20 to the right of the
  // control's left edge, so it matches what lies behind it.
  SIZE size = c->GetSize();
  c->AddFrameRect(background, size.cx - 2 * offsetX, size.cy - 2 * offsetY, offsetX, offsetY, c->GetX() + offsetX,
                  c->GetY() + offsetY);
}

// Adds the pictures prefix1..prefixN (a two-digit number when wide).
void AddNumberedFrames(CControl* c, const char* prefix, int first, int last, bool twoDigits, int offsetX = 0,
                       int offsetY = 0) {
  for (int i = first; i <= last; ++i) {
    char name[32];
    // The wide form pads with a zero: "gs" gives gs01 to gs10, while "Dadoor" in the plain form
    // gives Dadoor1 to Dadoor5.
    std::snprintf(name, sizeof name, twoDigits ? "%s%02d" : "%s%d", prefix, i);
    HBITMAP bitmap = LoadScreenBitmap(name);
    // A bitmap that fails to load still adds a 0 x 0 frame, which keeps the later pictures at
    // their expected frame indexes.
    BITMAP info{};
    if (bitmap) GetBitmapInfo(bitmap, &info);
    c->AddFrameRect(bitmap, info.bmWidth, info.bmHeight, offsetX, offsetY, 0, 0);
  }
}
}  // namespace

void AddItemFrames(CControl* c, const char* name) {
  if (!name) {
    // An empty item still gets three frames, so that the indexes 0, 1 and 2 for normal,
    // highlighted and pressed exist for it too.
    for (int f = 0; f < 3; ++f) c->AddFrame(nullptr);
    return;
  }
  for (const char* suffix : {"", "r", "d"}) c->AddFrame(LoadScreenBitmap((std::string(name) + suffix).c_str()));
}

HBITMAP LoadScreenBitmap(const char* name) { return LoadBitmapWithPalette(name, nullptr); }

HBITMAP LoadScreenBitmapAndPalette(const char* name, HPALETTE* palette) {
  return LoadBitmapWithPalette(name, palette);
}

void FadePaletteToBlack(HPALETTE palette) {
  FadePalette(palette);
  // The fade works through the palette; painting the 640 x 480 area black as well keeps the old
  // picture from showing again under the next palette.
  RECT all = {0, 0, 640, 480};
  FillRect(theApp.windowDC, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// ---- the Lobby

namespace {
// The values are control indexes, so they must follow the order of the AddControl calls in the
// constructor.
enum LobbyControl { kArenaDoor, kPlayerDoor, kExitDoor, kLeftLight, kRightLight, kPlayerSign };
}

CLobby::CLobby() {
  HPALETTE pal = nullptr;
  HBITMAP bg = LoadScreenBitmapAndPalette("Lobby", &pal);
  SetBackground(bg, pal);
  // AddControl does not move lastControlIndex, and the base class loops stop at it. A control
  // added after index 5 gets no input, drawing or deletion unless this number is raised too.
  lastControlIndex = 5;

  SIZE s = MeasureBitmap("Dadoor1");
  CControl* c = AddControl(new CButton(483, 209, s.cx, s.cy, false, false, 5, 0, 5, 5, this));
  AddBackgroundFrame(c, background);
  AddNumberedFrames(c, "Dadoor", 1, 5, false);

  s = MeasureBitmap("Pldoor1");
  // The extra 40 pixels let the control reach 20 past the picture on each side. The frames are
  // inset by the same 20, so the door picture starts at 310, 275.
  c = AddControl(new CButton(290, 255, s.cx + 40, s.cy + 40, true, false, 5, 0, 5, 5, this));
  AddBackgroundFrame(c, background, 20, 20);
  AddNumberedFrames(c, "Pldoor", 1, 5, false, 20, 20);

  s = MeasureBitmap("Opdoor1");
  c = AddControl(new CButton(0, 209, s.cx, s.cy, false, false, 5, 0, 5, 5, this));
  AddBackgroundFrame(c, background);
  AddNumberedFrames(c, "Opdoor", 1, 5, false);

  for (const auto& light : {std::pair<const char*, int>{"ltlite", 254}, {"rtlite", 358}}) {
    s = MeasureBitmap((std::string(light.first) + "1").c_str());
    c = AddControl(new CAnimControl(light.second, 302, s.cx, s.cy, true, true, 10, 0, 10, 10, this, true));
    AddBackgroundFrame(c, background);
    AddNumberedFrames(c, light.first, 1, 5, false);
    // Frames 1 to 5 hold the light's pictures; frame 0 and these five, 6 to 10, show bare
    // background, so the light blinks.
    for (int i = 0; i < 5; ++i) AddBackgroundFrame(c, background);
  }

  s = MeasureBitmap("Plsign");
  c = AddControl(new CMouseButton(251, 170, s.cx, s.cy + 80, true, false, 1, 0, 1, 1, this));
  AddBackgroundFrame(c, background);
  c->AddFrame(LoadScreenBitmap("Plsign"));
}

void CLobby::OnControl(UINT message, int index) {
  switch (index) {
    case kArenaDoor:
      ReturnScreen = kScreenIdLobby;
      if (message == WM_LBUTTONUP) RequestScreen(kScreenIdMatchMenu);
      break;
    case kExitDoor:
      ReturnScreen = kScreenIdLobby;
      if (message == WM_LBUTTONUP) RequestScreen(kScreenIdOkayCancelB);
      break;
    case kPlayerDoor:
    case kPlayerSign:
      if (message == WM_MOUSEMOVE) {
        // The door and its sign act as one target: pointing at either lights the other. The
        // highlight goes when OnMouse finds the pointer over no control and calls ClearHighlights.
        CControl* other = controls[index == kPlayerDoor ? kPlayerSign : kPlayerDoor];
        other->SetHighlighted(true);
        other->SetNeedsRedraw(true);
      } else if (message == WM_LBUTTONUP) {
        RequestScreen(kScreenIdLounge);
      }
      break;
    default: break;
  }
}

// ---- the Lounge

namespace {
enum LoungeControl { kLoungeDoor, kMenuAnimation, kItem2, kItem3, kItem4, kItemSpare, kItemBack };
// Index of the last animation frame: background at 0, gs01 to gs10 at 1 to 10, background again at
// 11.
constexpr int kMenuEndFrame = 11;

struct LoungeLevel {
  const char* items[4];  // items 2, 3, 4 and 6; null for an empty item
};
constexpr LoungeLevel kLoungeLevels[3] = {
    {{"Singl", "Multi", "Loadgm", "tolobb"}},
    {{"Exhib", "Tourn", "Seas", "Prvius"}},
    {{"Netwrk", nullptr, "Split", "Prvius"}},
};
}  // namespace

CLounge::CLounge() {
  HPALETTE pal = nullptr;
  HBITMAP bg = LoadScreenBitmapAndPalette("Lounge", &pal);
  SetBackground(bg, pal);
  lastControlIndex = 6;

  SIZE s = MeasureBitmap("Ardoor1");
  CControl* c = AddControl(new CButton(370, 214, s.cx, s.cy, false, false, 4, 0, 4, 4, this));
  AddBackgroundFrame(c, background);
  AddNumberedFrames(c, "Ardoor", 1, 4, false);

  s = MeasureBitmap("gs01");
  c = AddControl(new CAnimControl(45, 177, s.cx, s.cy, false, true, 11, 0, kMenuEndFrame, kMenuEndFrame, this, false));
  AddBackgroundFrame(c, background);
  AddNumberedFrames(c, "gs", 1, 10, true);
  AddBackgroundFrame(c, background);

  const int itemY[3] = {208, 235, 262};
  // The pictures of level 0 fix the size of these three controls; SetMenu later swaps the pictures
  // but leaves the size alone.
  const char* itemSize[3] = {"Singl", "Multi", "Loadgm"};
  for (int i = 0; i < 3; ++i) {
    s = MeasureBitmap(itemSize[i]);
    c = AddControl(new CRadioButton(0, 96, itemY[i], s.cx, s.cy, false, false, 2, 0, 1, 2, this));
    c->SetHidden(true);
  }
  // A 0 x 0 control that fills index 5, so that the one after it gets index 6, as the enum says.
  c = AddControl(new CButton(96, 289, 0, 0, false, false, 2, 0, 1, 2, this));
  c->SetHidden(true);
  s = MeasureBitmap("tolobb");
  c = AddControl(new CButton(96, 315, s.cx, s.cy, false, false, 2, 0, 1, 2, this));
  c->SetHidden(true);
  // Must come after the AddControl calls, as SetMenu uses controls 2 to 6 without a null check.
  SetMenu();
}

// Refills the five item controls from the table row of LoungeMenuLevel, dropping the old frames
// first so that the new ones start at index 0, then marks the item chosen earlier. A level outside
// 0 to 2 uses row 0.
void CLounge::SetMenu() {
  for (int i = kItem2; i <= kItemBack; ++i) controls[i]->ClearFrames();
  const LoungeLevel& level = kLoungeLevels[LoungeMenuLevel >= 0 && LoungeMenuLevel <= 2 ? LoungeMenuLevel : 0];
  AddItemFrames(controls[kItem2], level.items[0]);
  AddItemFrames(controls[kItem3], level.items[1]);
  AddItemFrames(controls[kItem4], level.items[2]);
  AddItemFrames(controls[kItemSpare], nullptr);
  AddItemFrames(controls[kItemBack], level.items[3]);
  int chosen = -1;
  if (LoungeMenuLevel == 0) {
    // The top level marks the submenu last entered, the other two the stored mode: at level 1 with
    // GameMode 5, kItem3 comes up pressed. -1 marks nothing.
    chosen = LoungeLastLevel == 1 ? kItem2 : LoungeLastLevel == 2 ? kItem3 : -1;
  } else if (LoungeMenuLevel == 1) {
    chosen = GameMode == 4 ? kItem2 : GameMode == 5 ? kItem3 : GameMode == 6 ? kItem4 : -1;
  } else if (LoungeMenuLevel == 2) {
    chosen = MultiPlayerChoice == 7 ? kItem2 : MultiPlayerChoice == 8 ? kItem4 : -1;
  }
  if (chosen >= 0) {
    controls[chosen]->SetPressed(true);
    controls[chosen]->SetCurrentFrame(controls[chosen]->GetPressedFrame());
  }
}

void CLounge::HideItems() {
  for (int i = kItem2; i <= kItemBack; ++i) controls[i]->SetHidden(true);
}

// Plays the menu animation towards the new level: from frame 0 to 11 for a submenu, from 11 back
// to 0 for the top level. The items get their new pictures at once but stay hidden until OnControl
// receives kMessageAnimationEnd.
void CLounge::OpenLevel(int level) {
  CControl* animation = controls[kMenuAnimation];
  LoungeMenuLevel = level;
  if (level) {
    // Not changed for level 0, since SetMenu needs it there to mark the submenu just left.
    LoungeLastLevel = level;
    animation->SetCurrentFrame(0);
    animation->SetPressedFrame(kMenuEndFrame);
  } else {
    animation->SetCurrentFrame(kMenuEndFrame);
    animation->SetPressedFrame(0);
  }
  animation->SetPressed(true);
  SetMenu();
  HideItems();
}

void CLounge::OnControl(UINT message, int index) {
  if (index == kMenuAnimation) {
    if (message != kMessageAnimationEnd) return;
    for (int i = kItem2; i <= kItemBack; ++i) {
      controls[i]->SetHidden(false);
      controls[i]->SetNeedsRedraw(true);
    }
    return;
  }
  if (message != WM_LBUTTONUP) return;
  int level = LoungeMenuLevel;
  switch (index) {
    case kLoungeDoor: RequestScreen(kScreenIdIntermission); break;
    case kItem2:
      if (level == 0) {
        OpenLevel(1);
      } else if (level == 1) {
        GameMode = 4;
        ReturnScreen = kScreenIdLounge;
        RequestScreen(kScreenIdHomeVisitorCount);
      } else {
        MultiPlayerChoice = 7;
        ReturnScreen = kScreenIdLounge;
        INT_PTR result = ModalDialogBox(theApp.instance, MAKEINTRESOURCE(kDialogNetSetup), theApp.mainWindow,
                                        NetSetupDlgProc, 0);
        // The dialog is modal, so its outcome is known here. Both tests must pass: a nonzero
        // result without a started session leaves the Lounge up.
        if (result != 0 && NetSetupState.started) RequestScreen(kScreenIdStartMatch);
      }
      break;
    case kItem3:
      if (level == 0) {
        OpenLevel(2);
      } else if (level == 1) {
        GameMode = 5;
        ReturnScreen = kScreenIdLounge;
        RequestScreen(kScreenIdTeamArenaB);
      }
      break;
    case kItem4:
      if (level == 1) {
        GameMode = 6;
        ReturnScreen = kScreenIdLounge;
        RequestScreen(kScreenIdTeamArena);
      } else if (level == 2) {
        // ReturnScreen is not needed here: the layout of the requested screen names the Lounge
        // itself as the place to go on leaving.
        MultiPlayerChoice = 8;
        RequestScreen(kScreenIdHomeVisitor);
      }
      break;
    case kItemBack:
      if (level == 0)
        RequestScreen(kScreenIdLobby);
      else
        OpenLevel(0);
      break;
    default: break;
  }
}

// ---- the arena room

CArenaRoom::CArenaRoom() {
  HPALETTE pal = nullptr;
  HBITMAP bg = LoadScreenBitmapAndPalette("Jumbo", &pal);
  SetBackground(bg, pal);
  lastControlIndex = 6;
  SIZE s = MeasureBitmap("Perlite");
  for (int y : {160, 225, 290}) {
    CControl* c = AddControl(new CAnimControl(331, y, s.cx, s.cy, false, true, 1, 0, 1, 1, this, false));
    AddBackgroundFrame(c, background);
    c->AddFrame(LoadScreenBitmap("Perlite"));
  }
  AddControl(new CLabel(130, 20, false, false, this))->AddFrame(LoadScreenBitmap("loslogo"));
  AddControl(new CLabel(129, 244, false, false, this))->AddFrame(LoadScreenBitmap("Sealogo"));
  AddControl(new CLabel(130, 125, false, false, this));
  AddControl(new CLabel(129, 352, false, false, this));
}

// A button message under kIndexMouse or the Return key starts the match, wherever the pointer is.
// The calls OnMouse makes for single controls carry other indexes and are dropped, so one release
// is not handled twice.
void CArenaRoom::OnControl(UINT, int index) {
  if (index != kIndexMouse && index != kIndexKeyboard) return;
  RequestScreen(kScreenIdStartMatch);
  Invalidate();
  if (!NetSetupState.started) return;
  // The start request is already stored when this dialog opens. A result of 0 ends the program;
  // other results let the request stand.
  INT_PTR result =
      ModalDialogBox(theApp.instance, MAKEINTRESOURCE(kDialogNetPeriod), theApp.mainWindow, NetPeriodDlgProc, 0);
  if (result == 0) theApp.Shutdown();
}

// ---- the intermission

CIntermission::CIntermission() {
  HPALETTE pal = nullptr;
  // Slide 0 opens the demo pictures, 10 is the first score screen, and other values give the
  // second. On slide 0 no controls are added and lastControlIndex stays -1, so the base class
  // loops do nothing.
  const char* name = IntermissionSlide == 0 ? "DemoInt1" : IntermissionSlide == 10 ? "Jumbo1" : "Jumbo2";
  HBITMAP bg = LoadScreenBitmapAndPalette(name, &pal);
  SetBackground(bg, pal);
  if (IntermissionSlide != 0) {
    lastControlIndex = 1;
    char text[16];
    std::snprintf(text, sizeof text, "%d", blueScore);
    CControl* blue = AddControl(new CLabel(225, 155, false, false, this));
    blue->SetText(text);
    blue->SetBigFont(true);
    std::snprintf(text, sizeof text, "%d", redScore);
    CControl* red = AddControl(new CLabel(225, 385, false, false, this));
    red->SetText(text);
    red->SetBigFont(true);
    // Starts the click gap at once, so that clicks in the first 100 ms do not skip the scores.
    IntermissionClickTime = timeGetTime();
  }
  { CTeamCatalog check; }  // a bad team file ends the program here, with the catalogue's message
}

// Moves one slide on for an accepted click. From 0, slides 1 to 5 show DemoInt2 to DemoInt6 and
// slide 6 starts the match. From 10, slide 11 requests the Lobby, which UpdateScreens turns into a
// new intermission still on slide 11, with Jumbo2; the next click makes 12 and ends the program.
void CIntermission::OnControl(UINT message, int index) {
  bool click = (index == kIndexMouse && message == WM_LBUTTONDOWN) || index == kIndexKeyboard;
  // The unsigned subtraction stays right when the millisecond counter wraps to 0. A gap of 100 is
  // still ignored; 101 is accepted.
  if (!click || timeGetTime() - IntermissionClickTime <= kClickGapMs) return;
  int slide = ++IntermissionSlide;
  if (slide >= 1 && slide <= 5) {
    char name[16];
    std::snprintf(name, sizeof name, "DemoInt%d", slide + 1);
    HPALETTE shown = ShowSplashBitmap(theApp.mainWindow, name);
    // Handing back the same bitmap keeps it; the old palette is deleted and replaced by the one
    // just shown.
    if (shown) SetBackground(background, shown);
  } else if (slide == 11) {
    RequestScreen(kScreenIdLobby);
    // With the match as the last screen, UpdateScreens builds the next one without a fade.
    LastScreenId = kScreenIdMatch;
  } else if (slide == 12) {
    FadePaletteToBlack(palette);
    theApp.Shutdown();
  } else {
    RequestScreen(kScreenIdStartMatch);
    FadePaletteToBlack(palette);
  }
  IntermissionClickTime = timeGetTime();
}

// ---- the escape menu

namespace {
// Row numbers of the items that act. A row's text is string 70 plus its number and its top is 100
// + 50 times the number, so kExitGame has string 76 at y 400.
enum EscapeItem { kRosterdex = 3, kReturn = 5, kExitGame = 6 };
}

CEscapeMenu::CEscapeMenu() {
  HPALETTE pal = nullptr;
  HBITMAP bg = LoadScreenBitmapAndPalette("2escapbf", &pal);
  SetBackground(bg, pal);
  lastControlIndex = 6;
  for (int i = 0; i < 7; ++i) {
    CControl* c = AddControl(new CLatchButton(275, 100 + 50 * i, 300, 40, false, true, 0, 0, 0, 0, this));
    char text[256] = "";
    LoadString(theApp.instance, kStringEscapeFirst + i, text, sizeof text);
    c->SetText(text);
  }
}

void CEscapeMenu::OnControl(UINT message, int index) {
  if (message != WM_LBUTTONUP) return;
  switch (index) {
    case kRosterdex:
      // The team screen leaves by way of ReturnScreen, so this brings the player back to the
      // escape menu.
      ReturnScreen = kScreenIdEscapeMenu;
      RequestScreen(kScreenIdHomeVisitorCount);
      break;
    case kReturn: RequestScreen(EscapeReturnScreen); break;
    case kExitGame: RequestScreen(kScreenIdQuit); break;
    default: break;
  }
}
