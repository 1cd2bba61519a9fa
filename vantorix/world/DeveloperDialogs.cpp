/*
 * Runs two modal dialogs that edit live game values: one the ratings of the objects in slots 0-5,
 * the other the physics settings. The ratings dialog allocates its state on WM_INITDIALOG, keeps
 * the pointer in the window's DWL_USER slot and frees it when OK or Cancel ends the dialog.
 * Choosing another category stores the edit's number before loading the next one. The physics
 * dialog needs no state, since a table ties its edit controls to global floats, which are read on
 * opening and written on OK.
 */
#include "world/DeveloperDialogs.h"

#include <new>
#include <string>
#include <vector>

#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "shell/ControlsDialog.h"
#include "shell/GdiHelpers.h"
#include "shell/KeyConfig.h"
#include "world/GameObject.h"
#include "world/Motion.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"

namespace {

constexpr int kOutOfMemoryString = 36;

const char* const kPlayerNames[kRatingsPlayers] = {
    "ZEZ (Dr 0)", "RUZ (Dr 1)", "Dezor Oraz (Dr 2)", "Rovud Idi (Dr 3)", "Zadovaz (N Goalie)", "Vud Odov (S Goalie)"};

// The position in this list is the category number given to GetRating and SetRating, so the order
// must not change. The goalie list below is indexed the same way.
const char* const kPlayerCategories[kRatingsCategories] = {
    "WeightClass", "Stamina", "Checking", "Balance", "Speed", "ShotPower", "ShotAccuracy", "PassAccuracy",
    "OffensiveAbility", "DefensiveAbility", "Immunity", "RokHandling", "RokReceiving", "Stealing", "Aggression",
    "Injury", "Gender", "Speedburst0a", "Speedburst0b", "Speedburst1a", "Speedburst1b", "Speedburst2a",
    "Speedburst2b", "Speedburst3a", "Speedburst3b", "Speedburst4a", "Speedburst4b", "Bungee0", "Bungee1", "Bungee2",
    "Pass0", "Pass1", "Pass2", "WinCloseFreeRok", "LoseCloseFreeRok", "WinFarFreeRok", "LoseFarFreeRok",
    "WinOffWingJob", "LoseOffWingJob", "Multiplier0", "Multiplier1", "Turnstile0", "Turnstile1", "Killball0",
    "Killball1", "Randomize0", "Randomize1", "Fighting0", "Fighting1", "Fighting2", "Fighting3", "Fighting4",
    "FlyingRepetoire", "HalfpipeRepetoire", "CarryRokThrowDist", "WinCarryRokRegroupDist", "LoseCarryRokRegroupDist",
    "WinAggressionOnOthers", "LoseAggressionOnOthers"};

const char* const kGoalieCategoryNames[kGoalieCategories] = {
    "WeightClass", "Strength", "ReactionTime", "Balance", "Speed", "PassAccuracy", "Intelligence", "UnderPressure",
    "SaveRight", "SaveLeft", "SaveDivo", "SaveLow", "ShieldBlocking", "CatchingAbility", "Aggression", "Overall"};

// What the Ratings dialog keeps while it is open: both name lists (59 entries each,
// the goalie list's last ones empty) and the rating the value edit belongs to.
struct RatingsState {
  std::vector<std::string> playerList;
  std::vector<std::string> goalieList;
  int player = 0;
  int category = 0;
  float value = 0;
};

// Returns null on any allocation failure. The nothrow new covers only the struct itself; filling
// the lists can still throw, and the handler then frees the half-built state so that the caller
// has one failure to test.
RatingsState* NewRatingsState() {
  auto* state = new (std::nothrow) RatingsState;
  if (!state) return nullptr;
  try {
    state->playerList.assign(kPlayerCategories, kPlayerCategories + kRatingsCategories);
    // Sized like the player list and filled only at the front; the first empty string marks the
    // end for FillCategories.
    state->goalieList.assign(kRatingsCategories, std::string());
    for (int i = 0; i < kGoalieCategories; ++i) state->goalieList[static_cast<size_t>(i)] = kGoalieCategoryNames[i];
  } catch (const std::bad_alloc&) {
    delete state;
    return nullptr;
  }
  return state;
}

// The ratings of the player in a slot 0-5; null for an empty slot, which is neither
// read nor written.
CRatings* PlayerRatings(int player) {
  // The range test also catches the -1 (CB_ERR) that Selection returns when a combo has no
  // selection.
  if (player < 0 || player >= kRatingsPlayers || !theSceneman) return nullptr;
  CGameObject* object = theSceneman->ObjectAt(player);
  return object ? RatingsOf(object) : nullptr;
}

// For an empty slot the edit is blanked and state.value keeps its old number. StoreRating makes
// the same PlayerRatings test, so the blank is not written to that slot.
void ShowRating(HWND dialog, RatingsState& state) {
  if (CRatings* ratings = PlayerRatings(state.player)) {
    state.value = ratings->GetRating(state.category);
    SetDlgItemFloat(dialog, kRatingsValueEdit, state.value);
  } else {
    SetDlgItemText(dialog, kRatingsValueEdit, "");
  }
}

void StoreRating(HWND dialog, int player, int category) {
  if (CRatings* ratings = PlayerRatings(player)) ratings->SetRating(category, GetDlgItemFloat(dialog, kRatingsValueEdit));
}

int Selection(HWND dialog, int combo) {
  return static_cast<int>(SendDlgItemMessage(dialog, combo, CB_GETCURSEL, 0, 0));
}

// Slots 0-3 are the skaters, 4 and 5 the goalies.
void FillCategories(HWND dialog, const RatingsState& state, int player) {
  const std::vector<std::string>& list = player >= 4 ? state.goalieList : state.playerList;
  SendDlgItemMessage(dialog, kRatingsCategoryCombo, CB_RESETCONTENT, 0, 0);
  for (const std::string& name : list) {
    if (name.empty()) break;
    SendDlgItemMessage(dialog, kRatingsCategoryCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

RatingsState* StateOf(HWND dialog) { return reinterpret_cast<RatingsState*>(GetWindowLong(dialog, DWL_USER)); }

// Clearing the slot after the delete makes StateOf return null, so a WM_COMMAND that still arrives
// is ignored instead of reaching freed memory.
void EndRatings(HWND dialog, INT_PTR result) {
  delete StateOf(dialog);
  SetWindowLong(dialog, DWL_USER, 0);
  EndDialog(dialog, result);
}

struct PhysicsSetting {
  int edit;
  float* value;
};
// Pairs each edit control's id with the global it shows. Opening and OK both walk this table, so a
// new setting needs only a row here and a matching control in the dialog.
const PhysicsSetting kPhysicsSettings[] = {
    {1017, &forceIncrement},     {1018, &maximumAcceleration},  {1019, &maximumSpeed},
    {1022, &forceRelaxationFactor}, {1023, &stopForceFactor}, {1024, &speedBurstFactor},
    {1037, &bandwidth},          {1041, &netTrackingStiffness}, {1044, &viewSteepnessFactor},
};

}  // namespace

INT_PTR CALLBACK RatingsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    RatingsState* state = NewRatingsState();
    if (!state) {
      // Starts empty so that a failed LoadString still leaves a valid string to print.
      char text[64] = "";
      LoadString(theApp.instance, kOutOfMemoryString, text, sizeof text);
      AppPrintf(&theApp, "%s", text);
      // Ends with -1, which the caller can tell from 1 for OK and 0 for Cancel. No state has been
      // stored yet, so there is nothing to free.
      EndDialog(dialog, -1);
      return 1;
    }
    SetWindowLong(dialog, DWL_USER, reinterpret_cast<LONG_PTR>(state));
    for (const char* name : kPlayerNames)
      SendDlgItemMessage(dialog, kRatingsPlayerCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    FillCategories(dialog, *state, 0);
    SendDlgItemMessage(dialog, kRatingsPlayerCombo, CB_SETCURSEL, 0, 0);
    SendDlgItemMessage(dialog, kRatingsCategoryCombo, CB_SETCURSEL, 0, 0);
    ShowRating(dialog, *state);
    CenterWindow(dialog, GetParent(dialog));
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  RatingsState* state = StateOf(dialog);
  // Controls can send WM_COMMAND before WM_INITDIALOG has stored the state, and the slot is zero
  // again after EndRatings.
  if (!state) return 0;
  const int id = LOWORD(wParam);
  const int notification = HIWORD(wParam);
  switch (id) {
    case kRatingsPlayerCombo: {
      if (notification != CBN_SELCHANGE) return 0;
      // Read before the refill, which loses the selection. Going from a skater at index 20 to a
      // goalie, whose indexes run 0-15, makes CB_SETCURSEL fail and selects 0.
      int kept = Selection(dialog, kRatingsCategoryCombo);
      FillCategories(dialog, *state, Selection(dialog, kRatingsPlayerCombo));
      // A goalie has fewer categories: an index beyond them falls back to the first.
      if (SendDlgItemMessage(dialog, kRatingsCategoryCombo, CB_SETCURSEL, static_cast<WPARAM>(kept), 0) == CB_ERR)
        SendDlgItemMessage(dialog, kRatingsCategoryCombo, CB_SETCURSEL, 0, 0);
      return 1;
    }
    case kRatingsCategoryCombo:
      if (notification != CBN_SELCHANGE) return 0;
      // The combo already shows the new choice, while state still names the rating that was
      // loaded. Moving from category 2 to 5 therefore saves the edit under 2 first; updating state
      // earlier would write the old number into 5.
      StoreRating(dialog, state->player, state->category);
      state->player = Selection(dialog, kRatingsPlayerCombo);
      state->category = Selection(dialog, kRatingsCategoryCombo);
      ShowRating(dialog, *state);
      return 1;
    case IDOK:
      StoreRating(dialog, Selection(dialog, kRatingsPlayerCombo), Selection(dialog, kRatingsCategoryCombo));
      EndRatings(dialog, 1);
      return 1;
    // The edit's current number is dropped, but ratings already stored by category changes stay as
    // they are.
    case IDCANCEL: EndRatings(dialog, 0); return 1;
    default: return 0;
  }
}

INT_PTR CALLBACK ConfigurePhysicsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    CenterWindow(dialog, GetParent(dialog));
    for (const PhysicsSetting& s : kPhysicsSettings) SetDlgItemFloat(dialog, s.edit, *s.value);
    CheckDlgButton(dialog, kPhysicsEnergyCheck, energyOn ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, kPhysicsImpactviewCheck, impactviewOn ? BST_CHECKED : BST_UNCHECKED);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  switch (LOWORD(wParam)) {
    case IDOK:
      // Notification 0 is BN_CLICKED; other notifications from the button must not apply the
      // fields.
      if (HIWORD(wParam) != 0) return 0;
      for (const PhysicsSetting& s : kPhysicsSettings) *s.value = GetDlgItemFloat(dialog, s.edit);
      // The check boxes are applied too, so that what OK shows is what runs.
      energyOn = IsDlgButtonChecked(dialog, kPhysicsEnergyCheck) == BST_CHECKED ? 1 : 0;
      impactviewOn = IsDlgButtonChecked(dialog, kPhysicsImpactviewCheck) == BST_CHECKED ? 1 : 0;
      EndDialog(dialog, 1);
      return 1;
    case IDCANCEL: EndDialog(dialog, 0); return 1;
    // Leaves the dialog open, and this case itself copies no edits into the globals; IDOK does
    // that.
    case kPhysicsSaveAs: SaveConfigAs(dialog, nullptr); return 1;
    default: return 0;
  }
}
