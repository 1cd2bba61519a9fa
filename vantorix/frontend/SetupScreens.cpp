/*
 * Lets the player pick teams, controllers and an arena on one shared screen class, of which the
 * other three are variants that differ in their Layout. A numbered button chooses the active field
 * through Choose, the arrow buttons change its value through Arrow, and both end in ShowSelection,
 * which rebuilds the pictures. Team and arena picks go straight into the Selected globals that
 * StartMatch and other screens read, so leaving merely requests the next screen. Team numbers are
 * catalogue indexes and also select the rows of the picture table.
 */
#include "frontend/SetupScreens.h"

#include <cstdio>

#include "frontend/Rooms.h"
#include "frontend/ScreenManager.h"
#include "world/Sceneman.h"
#include "world/TeamCatalog.h"

namespace {

// The pictures of each catalogue index: portraits are the code with "pl01"-"pl10".
struct TeamPictures {
  const char* code;
  const char* namePlate;
  const char* secondPlate;
  const char* arena;
};
constexpr TeamPictures kTeamPictures[13] = {
    {"Chi", "chiplsl", "chi_cb", "Drmlchi"}, {"Hou", "houplsl", "hou_ab", "DrmlHou"},
    {"Jam", "jamplsl", "jam_es", "DrmlJam"}, {"Lnd", "lndplsl", "lnd_ls", "DrmlLnd"},
    {"Los", "losplsl", "los_am", "DrmlLos"}, {"Mos", "mosplsl", "mos_ab", "DrmlMos"},
    {"Mun", "munplsl", "mun_dj", "DrmlMun"}, {"New", "newplsl", "new_jn", "DrmlNew"},
    {"Sea", "seaplsl", "sea_rk", "DrmlSea"}, {"Tok", "tokplsl", "tok_hs", "DrmlTok"},
    {"Tor", "torplsl", "tor_jh", "DrmlTor"}, {"Veg", "vegplsl", "veg_rw", "DrmlVeg"},
    {"War", "warplsl", "war_aw", "DrmlWar"},
};

// Null for an index without a row, such as kNoTeam or a catalogue entry past 12; callers then
// leave the pictures empty.
const TeamPictures* PicturesOf(int team) { return team >= 0 && team < 13 ? &kTeamPictures[team] : nullptr; }

// Control numbers, closed by -1. Buttons 11 and 12 choose the away team and the away controller,
// so they are hidden where lastField stops short of them: both here, 12 alone in the next list,
// neither in the third.
constexpr int kHiddenTeamArena[] = {0, 4, 5, 6, 7, 11, 12, 18, 19, 20, 21, -1};
constexpr int kHiddenHomeVisitorCount[] = {0, 4, 5, 6, 7, 12, 18, 19, 20, 21, -1};
constexpr int kHiddenHomeVisitor[] = {0, 4, 5, 6, 7, 18, 19, 20, 21, -1};

const CTeamArenaScreen::Layout kTeamArenaLayout = {
    kHiddenTeamArena,
    {"2three3", "2three4", "2three5", "2gray6", "2three1", "2three2", "2three3"},
    CTeamArenaScreen::kFieldArena,
    0};
const CTeamArenaScreen::Layout kHomeVisitorCountLayout = {
    kHiddenHomeVisitorCount,
    {"2four3", "2four4", "2four5", "2gray6", "2four1", "2four2", "2four3"},
    CTeamArenaScreen::kFieldAwayTeam,
    0};
// The empty tab list makes the constructor skip SetTabFrames, and the last value sends the player
// to the Lounge whatever ReturnScreen holds.
const CTeamArenaScreen::Layout kHomeVisitorLayout = {
    kHiddenHomeVisitor, {}, CTeamArenaScreen::kFieldAwayController, kScreenIdLounge};

// Indexed by field minus kFieldHomeTeam, so the order must match the field values.
constexpr const char* kChoicePictures[5] = {"Homtem", "Homcon", "Arena", "Vistem", "viscon"};
// Ten portraits, each added twice.
constexpr int kPortraitFrames = 20;
constexpr int kControllerFrames = 15;
constexpr int kNoTeam = 100;

// One team index a step along, never landing on `other`; a catalogue of fewer than two
// teams has nowhere to go.
int StepTeam(int team, int other, int step, int count) {
  if (count < 2) return team;
  team += step;
  if (team == other) team += step;
  if (step < 0 && team < 0) {
    team = count - 1;
    if (team == other) --team;
  } else if (step > 0 && team >= count) {
    team = other == 0 ? 1 : 0;
  }
  return team;
}

int ToggleController(int controller) { return controller == 0 ? 1 : 0; }

}  // namespace

CTeamArenaScreen::CTeamArenaScreen() : CTeamArenaScreen(kTeamArenaLayout) {}

CTeamArenaScreen::CTeamArenaScreen(const Layout& layout)
    : teamCatalog(nullptr), teamCount(0), homeController(0), visitingController(0), layout(layout) {
  HideControls(layout.hidden);
  if (layout.tabFrames[0]) SetTabFrames(1, layout.tabFrames);
  // A field's value is also its button number. Fields past lastField get no pictures, and Choose
  // ignores them.
  for (int field = kFieldHomeTeam; field <= layout.lastField; ++field)
    SetButtonPictures(field, kChoicePictures[field - kFieldHomeTeam]);
  SetButtonPictures(14, "Okay");
  SetButtonPictures(15, "Cancl");
  SetButtonPictures(16, "Stleft");
  SetButtonPictures(17, "Strite");

  // The controls below must be added in index order, as AddControl numbers them on arrival;
  // kStartPlate is the last one the base class will draw and delete.
  lastControlIndex = kStartPlate;
  AddLoopAnimation(206, 63, "Chipl01", kPortraitFrames);
  AddLoopAnimation(280, 75, "cntjs01", kControllerFrames);
  // The three labels start hidden and without pictures; ShowTeamLabels fills them once a team
  // field is active.
  AddControl(new CLabel(0, 0, true, true, this))->SetHidden(true);
  AddControl(new CLabel(9, 101, false, false, this))->SetHidden(true);
  AddControl(new CLabel(7, 67, false, false, this))->SetHidden(true);

  teamCatalog = new CTeamCatalog;
  teamCount = teamCatalog->Count();
  // Opening a setup screen sets both picks back to the world's default teams, and the arena to 0.
  if (theSceneman) {
    SelectedHomeTeam = theSceneman->defaultHomeIndex;
    SelectedAwayTeam = theSceneman->defaultAwayIndex;
  }
  SelectedArena = 0;
  HPALETTE pal = nullptr;
  HBITMAP bg = LoadScreenBitmapAndPalette("Qviewp", &pal);
  SetBackground(bg, pal);
}

// The screen owns the catalogue; the controls and bitmaps of the background are freed by CScreen's
// destructor.
CTeamArenaScreen::~CTeamArenaScreen() { delete teamCatalog; }

CTeamArenaScreenB::CTeamArenaScreenB() : CTeamArenaScreen(kTeamArenaLayout) {}
CHomeVisitorCountScreen::CHomeVisitorCountScreen() : CTeamArenaScreen(kHomeVisitorCountLayout) {}
CHomeVisitorScreen::CHomeVisitorScreen() : CTeamArenaScreen(kHomeVisitorLayout) {}

// A field the layout does not offer leaves the active one unchanged.
void CTeamArenaScreen::Choose(int field) {
  if (field > layout.lastField) return;
  active = field;
  ShowSelection();
}

void CTeamArenaScreen::OnButton8() { Choose(kFieldHomeTeam); }
void CTeamArenaScreen::OnButton9() { Choose(kFieldHomeController); }
void CTeamArenaScreen::OnButton10() { Choose(kFieldArena); }
void CTeamArenaScreen::OnButton11() { Choose(kFieldAwayTeam); }
void CTeamArenaScreen::OnButton12() { Choose(kFieldAwayController); }

// A layout value of 0 means go back to whichever screen set ReturnScreen before opening this one,
// such as the Lounge or the escape menu.
void CTeamArenaScreen::Leave() { RequestScreen(layout.okayRequest ? layout.okayRequest : ReturnScreen); }
void CTeamArenaScreen::OnButton14() { Leave(); }
void CTeamArenaScreen::OnButton15() { Leave(); }

// Changes the value of the active field by one step and redraws. The two team fields pass each
// other's pick to StepTeam, so a team cannot be stepped onto its opponent; the arena has no such
// limit. A controller has two values, so both arrows flip it.
void CTeamArenaScreen::Arrow(int step) {
  switch (active) {
    case kFieldHomeTeam: SelectedHomeTeam = StepTeam(SelectedHomeTeam, SelectedAwayTeam, step, teamCount); break;
    case kFieldHomeController: homeController = ToggleController(homeController); break;
    case kFieldArena: SelectedArena = WrapIndex(SelectedArena, step, teamCount); break;
    case kFieldAwayTeam: SelectedAwayTeam = StepTeam(SelectedAwayTeam, SelectedHomeTeam, step, teamCount); break;
    case kFieldAwayController: visitingController = ToggleController(visitingController); break;
    default: return;
  }
  ShowSelection();
}

void CTeamArenaScreen::OnButton16() { Arrow(-1); }
void CTeamArenaScreen::OnButton17() { Arrow(1); }

void CTeamArenaScreen::OnOther(UINT message, int index) {
  // Back to frame 0 at the end, which makes the portraits and the controller pictures loop.
  if ((index == kPortraits || index == kController) && message == kMessageAnimationEnd)
    controls[index]->SetCurrentFrame(0);
}

// Shows the parts that belong to the active field and hides the rest. The frames are rebuilt
// before an animation starts, since the team or controller may have changed since the last call.
void CTeamArenaScreen::ShowSelection() {
  ShowBackdrop();
  switch (active) {
    case kFieldHomeTeam:
    case kFieldAwayTeam: {
      int team = active == kFieldHomeTeam ? SelectedHomeTeam : SelectedAwayTeam;
      ShowPortraits(team);
      StartAnimation(controls[kPortraits]);
      controls[kController]->SetHidden(true);
      ShowTeamLabels(team);
      for (int i = kNamePlate; i <= kStartPlate; ++i) {
        controls[i]->SetNeedsRedraw(true);
        controls[i]->SetHidden(false);
      }
      break;
    }
    case kFieldHomeController:
    case kFieldAwayController:
      // kNoTeam has no table row, so this just empties the portrait frames before the control is
      // hidden.
      ShowPortraits(kNoTeam);
      controls[kPortraits]->SetHidden(true);
      ShowControllerIcons(1);
      for (int i = kNamePlate; i <= kStartPlate; ++i) controls[i]->SetHidden(true);
      StartAnimation(controls[kController]);
      break;
    case kFieldArena:
      ShowPortraits(kNoTeam);
      for (int i = kPortraits; i <= kStartPlate; ++i) controls[i]->SetHidden(true);
      break;
    default: break;
  }
}

void CTeamArenaScreen::ShowPortraits(int team) {
  CControl* c = controls[kPortraits];
  c->ClearFrames();
  const TeamPictures* p = PicturesOf(team);
  if (!p) return;
  // Each picture twice: at a 50 ms tick each shows for 100 ms.
  for (int i = 1; i <= kPortraitFrames / 2; ++i) {
    char name[16];
    // For team 0 this gives Chipl01 to Chipl10, seven characters and so well within the buffer.
    std::snprintf(name, sizeof name, "%spl%02d", p->code, i);
    c->AddFrame(LoadScreenBitmap(name));
    c->AddFrame(LoadScreenBitmap(name));
  }
}

void CTeamArenaScreen::ShowControllerIcons(int show) {
  CControl* c = controls[kController];
  c->ClearFrames();
  if (!show) return;
  // Only the away controller field reads the visitor's setting; other fields use the home one.
  int controller = active == kFieldAwayController ? visitingController : homeController;
  for (int i = 1; i <= kControllerFrames; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d", controller == 0 ? "cntjs" : "cntkb", i);
    c->AddFrame(LoadScreenBitmap(name));
  }
}

void CTeamArenaScreen::ShowTeamLabels(int team) {
  // Cleared before the lookup, so a team without pictures shows empty plates and not those of the
  // previous team.
  for (int i = kNamePlate; i <= kStartPlate; ++i) controls[i]->ClearFrames();
  const TeamPictures* p = PicturesOf(team);
  if (!p) return;
  controls[kNamePlate]->AddFrame(LoadScreenBitmap(p->namePlate));
  controls[kSecondPlate]->AddFrame(LoadScreenBitmap(p->secondPlate));
  controls[kStartPlate]->AddFrame(LoadScreenBitmap("startr"));
}

void CTeamArenaScreen::ShowBackdrop() {
  CControl* backdrop = controls[kBackdrop];
  backdrop->ClearFrames();
  backdrop->SetNeedsRedraw(true);
  backdrop->SetHidden(false);
  switch (active) {
    case kFieldHomeTeam:
    case kFieldAwayTeam: {
      SIZE size = backdrop->GetSize();
      // The picture is added at the size of the control, whereas the other backdrops are added
      // whole.
      backdrop->AddFrameRect(LoadScreenBitmap("playbkg"), size.cx, size.cy, 0, 0, 0, 0);
      break;
    }
    case kFieldHomeController:
    case kFieldAwayController: backdrop->AddFrame(LoadScreenBitmap("cntbkg")); break;
    case kFieldArena:
      // Arenas share the team numbering: arena 0 shows the picture in team 0's row. Without a row
      // the backdrop stays empty.
      if (const TeamPictures* p = PicturesOf(SelectedArena)) backdrop->AddFrame(LoadScreenBitmap(p->arena));
      break;
    default: break;
  }
}
