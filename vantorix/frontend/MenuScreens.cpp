/*
 * Builds the menu screens in their constructors and turns button presses into screen requests. A
 * screen with the column passes its own button's number to the base and then calls SetUpColumn,
 * which loads the shared background and pictures; after that it hides the controls it has no use
 * for. The handlers and the Okay and Cancel screens share ReturnScreen: the column writes it, and
 * a screen built with request 0 reads it.
 */
#include "frontend/MenuScreens.h"

#include "frontend/Rooms.h"
#include "frontend/ScreenManager.h"

namespace {
constexpr int kInfo = 4, kClips = 5, kAward = 6, kDone = 7;
constexpr const char* kColumnPictures[4] = {"info", "gamclp", "award", "done"};

constexpr int kHiddenColumnOnly[] = {1, 2, 3, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, -1};
// With kReplayButtons this accounts for controls 8 to 22 except 13: each is either hidden here or
// given a picture there.
constexpr int kHiddenReplay[] = {16, 17, 22, -1};
constexpr int kHiddenOkayCancelB[] = {18, 19, 20, 21, -1};

constexpr const char* kReplayTab[7] = {"4gamgr3", "4gamgr4", "4gamgr5", "4gamcl1", "4gamcl2", "4gamcl3", "4gamcl3"};
struct ReplayButton {
  int index;
  const char* name;
};
constexpr ReplayButton kReplayButtons[] = {
    {8, "stop"},    {9, "rewind"},  {10, "play"},    {11, "pause"},   {12, "forwrd"}, {14, "lodclp"},
    {15, "savclp"}, {18, "camra1"}, {19, "camra2"}, {20, "camra3"}, {21, "camra4"},
};
}  // namespace

CMatchColumnScreen::CMatchColumnScreen(int own) : own(own) {}

void CMatchColumnScreen::SetUpColumn() {
  HPALETTE pal = nullptr;
  HBITMAP bg = LoadScreenBitmapAndPalette("Qviewl", &pal);
  SetBackground(bg, pal);
  for (int i = kInfo; i <= kDone; ++i) SetButtonPictures(i, kColumnPictures[i - kInfo]);
  // With 0 the screen has no button in the column, so none is pressed and all four lead somewhere.
  if (own) controls[own]->SetPressed(true);
}

void CMatchColumnScreen::OnButton4() {
  if (own == kInfo) return;
  // Set to the match menu even when the press comes from the replay or post-match screen, so the
  // way back skips the screen being left.
  ReturnScreen = kScreenIdMatchMenu;
  RequestScreen(kScreenIdViewer);
}

void CMatchColumnScreen::OnButton5() {
  if (own == kClips) return;
  ReturnScreen = kScreenIdMatchMenu;
  RequestScreen(kScreenIdReplay);
}

void CMatchColumnScreen::OnButton6() {
  if (own == kAward) return;
  ReturnScreen = kScreenIdMatchMenu;
  RequestScreen(kScreenIdPostMatch);
}

void CMatchColumnScreen::OnButton7() { RequestScreen(kScreenIdLobby); }

CMatchMenuScreen::CMatchMenuScreen() : CMatchColumnScreen(0) {
  SetUpColumn();
  HideControls(kHiddenColumnOnly);
}

CReplayScreen::CReplayScreen() : CMatchColumnScreen(kClips) {
  SetUpColumn();
  HideControls(kHiddenReplay);
  SetTabFrames(3, kReplayTab);
  for (const ReplayButton& b : kReplayButtons) SetButtonPictures(b.index, b.name);
}

CPostMatchScreen::CPostMatchScreen() : CMatchColumnScreen(kAward) {
  SetUpColumn();
  HideControls(kHiddenColumnOnly);
}

COkayCancelScreen::COkayCancelScreen(int request) : request(request) {
  HPALETTE pal = nullptr;
  HBITMAP bg = LoadScreenBitmapAndPalette("Qviewl", &pal);
  SetBackground(bg, pal);
  active = 14;
  SetButtonPictures(14, "Okay");
  SetButtonPictures(15, "Cancl");
}

// ReturnScreen is read at the press, not at construction, so the latest value written decides.
void COkayCancelScreen::OnButton14() { RequestScreen(request ? request : ReturnScreen); }
void COkayCancelScreen::OnButton15() { RequestScreen(request ? request : ReturnScreen); }

COkayCancelScreenB::COkayCancelScreenB() : COkayCancelScreen(0) { HideControls(kHiddenOkayCancelB); }

COkayCancelScreenA::COkayCancelScreenA() : COkayCancelScreen(kScreenIdLounge) {}
