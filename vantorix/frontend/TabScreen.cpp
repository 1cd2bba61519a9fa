/*
 * Lays out the base controls from constant tables and routes their messages to virtual handlers.
 * The order in which the constructor adds controls gives their indexes, and the tables, redraw
 * ranges and dispatch all rest on those numbers. A tab plays its animation first; when that ends,
 * its handler marks the buttons lying on it for redrawing. Buttons answer the release of the left
 * mouse button, and indexes beyond the base set go to OnOther, for what a subclass adds.
 */
#include "frontend/TabScreen.h"

#include <string>

#include "frontend/Rooms.h"

namespace {
// The tab animations: name of the sizing picture, then the seven frames ("" is the
// screen's background under the tab).
struct TabSpec {
  int x, y;
  const char* frames[7];
};
constexpr TabSpec kTabs[4] = {
    {0, 362, {"1data3", "1data4", "1data5", "1gray6", "1data1", "1data2", "1data3"}},
    {104, 428, {"2five3", "2five4", "2five5", "2gray6", "2five1", "2five2", "2five3"}},
    {540, 390, {"", "3gray3", "3gray4", "3gray5", "3gray6", "3game1", "3game2"}},
    {106, 389, {"4gray3", "4gray4", "4gray5", "4gray6", "4stat1", "4stat2", "4stat3"}},
};
// Sizes are named apart from the frames because the third tab's first frame is a piece of
// background and has no picture to measure.
constexpr const char* kTabSizes[4] = {"1data3", "2five3", "3gray3", "4gray3"};

// Controls 4-21: kind (radio group, or -1 for a push button), position and the
// picture that sizes it (null: 83 x 50).
struct ButtonSpec {
  int group;
  int x, y;
  const char* size;
};
// Entry i becomes control i + 4, so the order here must match kButtonHandlers and the ranges the
// OnTab handlers redraw.
constexpr ButtonSpec kButtons[18] = {
    {0, 2, 362, "info"},     {0, 2, 391, "gamclp"},   {0, 2, 420, "award"},    {0, 2, 449, nullptr},
    {1, 114, 428, "Team"},   {1, 197, 428, "Homcon"}, {1, 280, 428, "Arena"},  {1, 363, 428, nullptr},
    {1, 446, 428, "viscon"}, {1, 529, 428, nullptr},  {-1, 540, 390, "Okay"},  {-1, 540, 419, "Cancl"},
    {-1, 218, 391, "Stleft"}, {-1, 395, 391, "Strite"}, {2, 115, 391, "camra1"}, {2, 218, 391, "camra1"},
    {2, 321, 391, "camra1"}, {2, 424, 391, "camra1"},
};
// The sixth choice, entry 9 of kButtons, starts hidden.
constexpr int kHiddenChoice = 13;
}  // namespace

CTabScreen::CTabScreen() : active(0) {
  // Index of the last base control, 22; the tabs, buttons and backdrop added below must come to
  // exactly 23.
  lastControlIndex = kBaseControls - 1;
  for (int t = 0; t < 4; ++t) {
    SIZE size = MeasureBitmap(kTabSizes[t]);
    auto* tab = new CAnimControl(kTabs[t].x, kTabs[t].y, size.cx, size.cy, false, true, 6, 0, 0, 6, this, false);
    for (const char* name : kTabs[t].frames) {
      if (!*name)
        tab->AddFrameRect(background, size.cx, size.cy, 0, 0, kTabs[t].x, kTabs[t].y);
      else
        tab->AddFrame(LoadScreenBitmap(name));
    }
    AddControl(tab);
  }
  for (int i = 0; i < 18; ++i) {
    const ButtonSpec& b = kButtons[i];
    SIZE size = b.size ? MeasureBitmap(b.size) : SIZE{83, 50};
    CControl* c;
    if (b.group >= 0)
      c = new CRadioButton(b.group, b.x, b.y, size.cx, size.cy, false, false, 2, 0, 1, 2, this);
    else
      c = new CButton(b.x, b.y, size.cx, size.cy, false, false, 2, 0, 1, 2, this);
    // Three empty frames hold the places of the pictures; SetButtonPictures later swaps in real
    // ones.
    for (int f = 0; f < 3; ++f) c->AddFrame(nullptr);
    if (i + 4 == kHiddenChoice) c->SetHidden(true);
    AddControl(c);
  }
  SIZE size = MeasureBitmap("cntbkg");
  auto* backdrop = new CAnimControl(0, 0, size.cx, size.cy, false, false, 0, 0, 0, 0, this, false);
  backdrop->AddFrame(nullptr);
  AddControl(backdrop);
}

void CTabScreen::MarkForRedraw(int first, int last) {
  for (int i = first; i <= last; ++i)
    if (controls[i]) controls[i]->SetNeedsRedraw(true);
}

void CTabScreen::HideControls(const int* list) {
  for (; *list >= 0; ++list)
    if (controls[*list]) controls[*list]->SetHidden(true);
}

// The old frames go first, since AddItemFrames would otherwise put the new pictures behind them.
// The index must name an existing control: unlike MarkForRedraw, nothing here checks for null.
void CTabScreen::SetButtonPictures(int index, const char* name) {
  controls[index]->ClearFrames();
  AddItemFrames(controls[index], name);
}

// Every name is loaded as a picture; the empty name that means background in kTabs has no such
// meaning here.
void CTabScreen::SetTabFrames(int tab, const char* const frames[7]) {
  CControl* c = controls[tab];
  c->ClearFrames();
  for (int f = 0; f < 7; ++f) c->AddFrame(LoadScreenBitmap(frames[f]));
  c->SetPressed(true);
  c->SetNeedsRedraw(true);
}

// The frames are only placeholders, so the caller fills them before passing the control to
// StartAnimation. Returns null when AddControl gives no control back.
CControl* CTabScreen::AddLoopAnimation(int x, int y, const char* sizeName, int frames) {
  SIZE s = MeasureBitmap(sizeName);
  CControl* c = AddControl(new CAnimControl(x, y, s.cx, s.cy, true, true, frames - 1, 0, 0, frames - 1, this, true));
  if (!c) return nullptr;
  for (int f = 0; f < frames; ++f) c->AddFrame(nullptr);
  c->SetHidden(true);
  return c;
}

void CTabScreen::StartAnimation(CControl* animation) {
  animation->SetCurrentFrame(0);
  animation->SetHighlighted(true);
  animation->SetPressed(true);
  animation->SetNeedsRedraw(true);
  animation->SetHidden(false);
}

// A step past either end lands on the opposite end, however far it overshoots: with 5 items, 4 + 1
// gives 0 and 0 - 1 gives 4, but 3 + 4 also gives 0.
int WrapIndex(int index, int step, int count) {
  if (count < 1) return index;
  index += step;
  if (index < 0) return count - 1;
  if (index >= count) return 0;
  return index;
}

// The column's buttons lie on this tab, and the backdrop is redrawn along with them.
void CTabScreen::OnTab0() {
  MarkForRedraw(4, 7);
  MarkForRedraw(kBackdrop, kBackdrop);
}
void CTabScreen::OnTab1() { MarkForRedraw(8, 13); }
void CTabScreen::OnTab2() { MarkForRedraw(14, 15); }
void CTabScreen::OnTab3() { MarkForRedraw(16, 21); }

void CTabScreen::OnControl(UINT message, int index) {
  using Handler = void (CTabScreen::*)();
  static constexpr Handler kTabHandlers[4] = {&CTabScreen::OnTab0, &CTabScreen::OnTab1, &CTabScreen::OnTab2,
                                              &CTabScreen::OnTab3};
  static constexpr Handler kButtonHandlers[18] = {
      &CTabScreen::OnButton4,  &CTabScreen::OnButton5,  &CTabScreen::OnButton6,  &CTabScreen::OnButton7,
      &CTabScreen::OnButton8,  &CTabScreen::OnButton9,  &CTabScreen::OnButton10, &CTabScreen::OnButton11,
      &CTabScreen::OnButton12, &CTabScreen::OnButton13, &CTabScreen::OnButton14, &CTabScreen::OnButton15,
      &CTabScreen::OnButton16, &CTabScreen::OnButton17, &CTabScreen::OnButton18, &CTabScreen::OnButton19,
      &CTabScreen::OnButton20, &CTabScreen::OnButton21};
  if (index >= 0 && index <= 3) {
    // Tabs ignore mouse messages here; only the end of their animation counts, so buttons are not
    // redrawn under a tab still moving.
    if (message == kMessageAnimationEnd) (this->*kTabHandlers[index])();
  } else if (index >= 4 && index <= 21) {
    if (message == WM_LBUTTONUP) (this->*kButtonHandlers[index - 4])();
  } else if (index == kBackdrop || index == kIndexMouse || index == kIndexKeyboard) {
    // nothing
  } else {
    OnOther(message, index);
  }
}
