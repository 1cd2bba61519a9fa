// The developer dialogs on the sample match, driven by control id through scripted
// input: the Ratings and Configure Physics dialogs, and the plan debugger.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/mmsystem.h"
#include "host/resources.h"
#include "plans/Behavior.h"
#include "plans/PlanCompiler.h"
#include "plans/PlanDebugDialog.h"
#include "shell/KeyConfig.h"
#include "world/DeveloperDialogs.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"
#include "DeveloperDialogsScript.h"
#include "WorldTestFixture.h"

namespace {

namespace fs = std::filesystem;

// What the "look" lines of a script saw: the text of a control, or for a combo box
// its entries joined by '|' with the selection after a '@'; a check box gives 0 or 1.
std::vector<std::string> seen;

// The five ids are the combo boxes of the two dialogs looked at here: 1055 and 1060 in Ratings;
// 1055, 1056, 1071 and 1072 in the plan debugger. The id alone decides how a control is read, so a
// new combo box has to join the list or only its window text comes back. A missing control gives
// "no control", which an empty edit cannot be mistaken for.
std::string Look(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return "no control";
  const bool combo = id == 1055 || id == 1056 || id == 1060 || id == 1071 || id == 1072;
  if (combo) {
    std::string out;
    int n = static_cast<int>(SendMessage(c, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char item[64] = "";
      SendMessage(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      out += (i ? "|" : "") + std::string(item);
    }
    // The cast to int turns CB_ERR into -1, so a combo box without a selection ends in "@-1" and
    // not in a huge unsigned number.
    return out + "@" + std::to_string(static_cast<int>(SendMessage(c, CB_GETCURSEL, 0, 0)));
  }
  // Decided before the window text is read, because the text of a check box is its label and tells
  // nothing of its state.
  if (id == kPhysicsEnergyCheck || id == kPhysicsImpactviewCheck) return std::to_string(IsDlgButtonChecked(dialog, id));
  char text[128] = "";
  GetWindowText(c, text, sizeof text);
  return text;
}

class DeveloperDialogs : public WorldFolderTest {
 protected:
  // The base set-up comes first, as dir and world are used right after it. The program's data is
  // copied into the test's own folder, so that tests may delete and overwrite plan files there.
  // The last check makes sure that start-up showed no box; tests that compare the whole of
  // BoxTexts() with their own boxes depend on it.
  void SetUp() override {
    WorldFolderTest::SetUp();
    fs::copy(std::string(DX_PROGRAM_DIR) + "/Data", dir + "/Data",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The active window is asked for when the script line runs, not here, so it is the dialog open
    // at that moment. A "look" without an id records an empty text, since std::stoi needs an
    // argument to read.
    host::RegisterLoopScriptKind("look", [](const std::vector<std::string>& args) {
      seen.push_back(args.empty() ? "" : Look(GetActiveWindow(), std::stoi(args[0])));
    });
    // The list is shared by the whole process and would otherwise still hold what the test before
    // saw.
    seen.clear();
    ASSERT_TRUE(world->Init("game.cfg"));
    world->StartMatch();
    ASSERT_TRUE(BoxTexts().empty());
  }

  // Runs the dialog with the script lines 20 ms apart; its result.
  INT_PTR Run(int dialogId, DLGPROC procedure, const std::vector<std::string>& lines, LPARAM param = 0) {
    return RunScriptedDialog(dialogId, procedure, lines, param);
  }

  // The reference leads to the live ratings of the object in the slot: what a test sets through it
  // is what the dialog then shows, and what the dialog stores can be read back the same way.
  static CRatings& RatingsAt(int slot) { return *RatingsOf(theSceneman->ObjectAt(slot)); }

  // The boxes shown since the log held `from` of them.
  static std::vector<std::string> BoxesSince(size_t from) {
    std::vector<std::string> texts = BoxTexts();
    // The start is clamped to the length of the list, so a mark larger than the log gives no boxes
    // instead of an iterator past the end.
    return std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(std::min(from, texts.size())), texts.end());
  }

  // The extension is given with its dot: "Human" and ".pbn" give Human.pbn in the test's copy of
  // the plans, not in the program's folder.
  std::string PlanPath(const std::string& name, const char* extension) {
    return dir + "/Data/Plans/" + name + extension;
  }
};

// ---- Ratings

TEST_F(DeveloperDialogs, RatingsOpensOnTheFirstPlayerAndCategory) {
  RatingsAt(0).SetRating(0, 3.5f);
  // "dlgpress 2" presses Cancel (IDCANCEL), which ends the dialog with 0. The looks have to stand
  // before it, while the controls still exist.
  EXPECT_EQ(Run(320, RatingsDlgProc, {"look 1055", "look 1060", "look 1059", "dlgpress 2"}), 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "ZEZ (Dr 0)|RUZ (Dr 1)|Dezor Oraz (Dr 2)|Rovud Idi (Dr 3)|Zadovaz (N Goalie)|Vud Odov (S Goalie)@0");
  // 29 characters are the first three names with their bars: 12 + 8 + 9. The middle of the long
  // list is checked by its count alone.
  EXPECT_EQ(seen[1].substr(0, 29), "WeightClass|Stamina|Checking|");
  // Joining n entries takes n - 1 bars.
  EXPECT_EQ(std::count(seen[1].begin(), seen[1].end(), '|'), kRatingsCategories - 1);
  EXPECT_EQ(seen[1].substr(seen[1].size() - 25), "|LoseAggressionOnOthers@0");
  EXPECT_EQ(seen[2], "3.500000");
}

// An edited value is stored under the player and category it was typed for, either by OK or by
// leaving the category. In the second case the 8 is therefore kept in Stamina when Checking is
// chosen, while the 9 typed afterwards is lost to Cancel.
TEST_F(DeveloperDialogs, RatingsStoresOnOkAndOnACategoryChangeNotOnCancel) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    INT_PTR result;
    float stamina;   // rating 1 of slot 1 afterwards
    float checking;  // rating 2 of slot 1 afterwards
  } cases[] = {
      {"OK", {"dlgselect 1055 \"RUZ (Dr 1)\"", "dlgselect 1060 \"Stamina\"", "dlgtext 1059 \"8\"", "dlgpress 1"}, 1, 8, 5},
      {"category change, then Cancel",
       {"dlgselect 1055 \"RUZ (Dr 1)\"", "dlgselect 1060 \"Stamina\"", "dlgtext 1059 \"8\"",
        "dlgselect 1060 \"Checking\"", "dlgtext 1059 \"9\"", "dlgpress 2"},
       0, 8, 5},
      {"Cancel", {"dlgselect 1055 \"RUZ (Dr 1)\"", "dlgselect 1060 \"Stamina\"", "dlgtext 1059 \"8\"", "dlgpress 2"}, 0, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from 5 everywhere, since the one before may have left an 8 in slot 1.
    for (int slot = 0; slot < kRatingsPlayers; ++slot)
      for (int n = 0; n < kRatingsCategories; ++n) RatingsAt(slot).SetRating(n, 5.0f);
    EXPECT_EQ(Run(320, RatingsDlgProc, c.lines), c.result);
    EXPECT_FLOAT_EQ(RatingsAt(1).GetRating(1), c.stamina);
    EXPECT_FLOAT_EQ(RatingsAt(1).GetRating(2), c.checking);
    // The first category change stored the untouched value back where it came from.
    for (int slot : {0, 2, 3, 4, 5}) EXPECT_FLOAT_EQ(RatingsAt(slot).GetRating(1), 5.0f) << slot;
    // Player 0 and category 0 are what the dialog opens on, so a value stored under a stale
    // selection would turn up here.
    EXPECT_FLOAT_EQ(RatingsAt(0).GetRating(0), 5.0f);
  }
}

TEST_F(DeveloperDialogs, RatingsShowsTheGoalieCategoriesForTheGoaliesKeepingTheIndex) {
  // Index 13 is "CatchingAbility" in the goalies' list and "Stealing" in the skaters', so the same
  // number names two ratings depending on the player.
  RatingsAt(4).SetRating(13, 6.25f);
  // The way through "Overall" and back makes the look at 1059 follow a real category change. The
  // second half leaves a goalie for a skater, picks "Gender", whose index the goalie list does not
  // reach, and goes to the other goalie.
  EXPECT_EQ(Run(320, RatingsDlgProc,
                {"dlgselect 1060 \"Stealing\"", "dlgselect 1055 \"Zadovaz (N Goalie)\"", "look 1060",
                 "dlgselect 1060 \"Overall\"", "dlgselect 1060 \"CatchingAbility\"", "look 1059",
                 "dlgselect 1055 \"RUZ (Dr 1)\"", "dlgselect 1060 \"Gender\"",
                 "dlgselect 1055 \"Vud Odov (S Goalie)\"", "look 1060", "dlgpress 2"}),
            0);
  ASSERT_EQ(seen.size(), 3u);
  const std::string goalies =
      "WeightClass|Strength|ReactionTime|Balance|Speed|PassAccuracy|Intelligence|UnderPressure|SaveRight|SaveLeft|"
      "SaveDivo|SaveLow|ShieldBlocking|CatchingAbility|Aggression|Overall";
  EXPECT_EQ(seen[0], goalies + "@13");  // the index of "Stealing" kept
  EXPECT_EQ(seen[1], "6.250000");
  // A skater's category past the goalies' sixteen falls back to the first.
  EXPECT_EQ(seen[2], goalies + "@0");
}

TEST_F(DeveloperDialogs, RatingsNeitherReadsNorWritesAnEmptySlot) {
  // The pointer is fetched while the slot still holds the object. Taking it out of the world does
  // not delete it here, so the test does that itself, last, when neither the active list nor the
  // slot refers to it any more.
  CGameObject* dromer = world->ObjectAt(2);
  ASSERT_NE(dromer, nullptr);
  world->Deactivate(2);
  world->RemoveObject(2);
  delete dromer;
  // With no object RatingsOf gives the shared ratings. Their values are noted before the dialog
  // runs, to show afterwards that neither 7 got through.
  const float stamina = RatingsOf(nullptr)->GetRating(1);
  const float checking = RatingsOf(nullptr)->GetRating(2);
  // Both ways of storing are tried on the empty slot: the first 7 is left by a category change,
  // the second by OK. The player list still offers the name although the object is gone.
  EXPECT_EQ(Run(320, RatingsDlgProc,
                {"dlgselect 1055 \"Dezor Oraz (Dr 2)\"", "dlgselect 1060 \"Stamina\"", "look 1059",
                 "dlgtext 1059 \"7\"", "dlgselect 1060 \"Checking\"", "dlgtext 1059 \"7\"", "dlgpress 1"}),
            1);
  // The value edit stays blank for an empty slot instead of showing the shared rating.
  EXPECT_EQ(seen, std::vector<std::string>{""});
  // Nothing reached the ratings that objects other than dromers share.
  EXPECT_FLOAT_EQ(RatingsOf(nullptr)->GetRating(1), stamina);
  EXPECT_FLOAT_EQ(RatingsOf(nullptr)->GetRating(2), checking);
}

// ---- Configure Physics

class PhysicsSettings : public DeveloperDialogs {
 protected:
  // The settings as the program starts, before each case and after it: a test run
  // before may have loaded a configuration file that changed them.
  static void StartingSettings() {
    // The settings are globals. All of these start at 1; the view steepness, set below, is the one
    // float that starts at 2.
    for (float* f : {&forceIncrement, &maximumAcceleration, &maximumSpeed, &forceRelaxationFactor, &stopForceFactor,
                     &speedBurstFactor, &bandwidth, &netTrackingStiffness})
      *f = 1.0f;
    viewSteepnessFactor = 2.0f;
    energyOn = 1;
    impactviewOn = 0;
  }
  // Runs ahead of the base set-up, so that world->Init and StartMatch already meet the starting
  // values.
  void SetUp() override {
    StartingSettings();
    DeveloperDialogs::SetUp();
  }
  // Without this a value stored by OK, such as a maximum speed of 2.5, would pass on to the next
  // test in the process.
  void TearDown() override {
    StartingSettings();
    DeveloperDialogs::TearDown();
  }
};

TEST_F(PhysicsSettings, OpensWithTheSettingsInSixDecimalsAndTheTwoOptions) {
  // Three settings are moved off their starting values, so that the expected list shows which
  // control belongs to which: 0.25 must appear at 1018, and the two check boxes must come out the
  // other way round.
  maximumAcceleration = 0.25f;
  impactviewOn = 1;
  energyOn = 0;
  std::vector<std::string> lines;
  // The order here is the order of the expected texts: nine settings, two edits that open empty
  // (1035 and 1036), then the check boxes for energy and impact view.
  const int edits[] = {1017, 1018, 1019, 1022, 1023, 1024, 1037, 1041, 1044, 1035, 1036, 1038, 1054};
  for (int id : edits) lines.push_back("look " + std::to_string(id));
  lines.push_back("dlgpress 2");
  EXPECT_EQ(Run(318, ConfigurePhysicsDlgProc, lines), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"1.000000", "0.250000", "1.000000", "1.000000", "1.000000", "1.000000",
                                            "1.000000", "1.000000", "2.000000", "", "", "0", "1"}));
}

// The Cancel row has to come first: it expects the starting values, and the OK row that follows
// changes them for good within this test.
TEST_F(PhysicsSettings, OkStoresTheEditsAndTheOptionsCancelNothing) {
  struct Case {
    const char* button;
    INT_PTR result;
    float speed, stiffness;
    uint8_t energy, impactview;
  } cases[] = {{"dlgpress 2", 0, 1.0f, 1.0f, 1, 0}, {"dlgpress 1", 1, 2.5f, 0.75f, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    EXPECT_EQ(Run(318, ConfigurePhysicsDlgProc,
                  {"dlgtext 1019 \"2.5\"", "dlgtext 1041 \"0.75\"", "dlgtext 1035 \"9\"", "dlgcheck 1038 0",
                   "dlgcheck 1054 1", c.button}),
              c.result);
    EXPECT_FLOAT_EQ(maximumSpeed, c.speed);
    EXPECT_FLOAT_EQ(netTrackingStiffness, c.stiffness);
    // This setting and the next were not edited; OK writes them back unchanged, and the 9 typed
    // into 1035 reaches neither.
    EXPECT_FLOAT_EQ(forceIncrement, 1.0f);
    EXPECT_FLOAT_EQ(viewSteepnessFactor, 2.0f);
    EXPECT_EQ(energyOn, c.energy);
    EXPECT_EQ(impactviewOn, c.impactview);
  }
}

// "Save As..." is the controls dialog's do-nothing handler: the dialog stays open.
TEST_F(PhysicsSettings, SaveAsLeavesTheDialogOpenAndTheSettingsAsTheyWere) {
  // The look after the press finds "2.5" as it was typed and not "2.500000", so the dialog was not
  // filled anew either.
  EXPECT_EQ(Run(318, ConfigurePhysicsDlgProc, {"dlgtext 1019 \"2.5\"", "dlgpress 1011", "look 1019", "dlgpress 2"}), 0);
  EXPECT_FLOAT_EQ(maximumSpeed, 1.0f);
  EXPECT_EQ(seen, std::vector<std::string>{"2.5"});
}

// ---- the plan debugger

class PlanDebugger : public DeveloperDialogs {
 protected:
  // Every run gets a compiler of its own on the heap, which the dialog takes over once it has
  // opened. It must not be deleted or used again here; the last test covers the case in which the
  // dialog fails to open.
  INT_PTR RunPlans(const std::vector<std::string>& lines) {
    return Run(kDialogPlanDebugId, PlanDebugDlgProc, lines, reinterpret_cast<LPARAM>(new PlanCompiler));
  }
  static constexpr int kDialogPlanDebugId = 319;
  // The first active object, and a dromer that runs the Human plan.
  CGameObject* First() { return world->activeList[0]; }
  CGameObject* Human() { return world->ObjectAt(0); }
  // Any missing link, be it no plan, no behaviour or no name, gives an empty text, so a comparison
  // fails cleanly instead of reading through null.
  static std::string Behavior(CGameObject* o) {
    Plan* p = o->currentPlan;
    return p && p->currentBehavior && p->currentBehavior->name ? p->currentBehavior->name : "";
  }
  // Builds the script line that picks the object in the models list by its name. The quotes keep a
  // name with spaces together as one argument.
  std::string Select(CGameObject* o) { return "dlgselect 1055 \"" + o->name + "\""; }
};

TEST_F(PlanDebugger, ListsFollowTheObjectPlanAndBehaviour) {
  // The expected lists below hold only if the object starts in this plan and behaviour, so the
  // test stops here otherwise.
  ASSERT_EQ(Human()->currentPlan->name, "Human");
  ASSERT_EQ(Behavior(Human()), "Skate");
  std::string models;
  // The models are expected in the order of the active list, built from the world itself so that
  // the sample's names need not be repeated.
  for (int i = 0; i < world->activeCount; ++i) models += (i ? "|" : "") + world->activeList[i]->name;
  // Each choice refills the lists below it: an object its plans, a plan its behaviours, a
  // behaviour its messages. Choosing "Defense" only shows that plan; the object goes on running
  // "Human", which is chosen again before "Carry".
  EXPECT_EQ(RunPlans({"look 1055", Select(Human()), "look 1056", "look 1071", "look 1072", "dlgselect 1056 \"Defense\"",
                      "look 1071", "look 1072", "dlgselect 1056 \"Human\"", "dlgselect 1071 \"Carry\"", "look 1072",
                      "dlgpress 1"}),
            1);
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0], models + "@0");
  EXPECT_EQ(seen[1], "Defense|Human@1");  // the current plan selected
  EXPECT_EQ(seen[2], "Skate|Carry@0");
  EXPECT_EQ(seen[3], "id_MSG_40|id_MSG_73|id_MSG_15|id_MSG_28|id_MSG_95|id_MSG_33|id_MSG_34|id_MSG_39|id_MSG_37|id_MSG_38|id_MSG_36|id_MSG_43|id_MSG_76|id_MSG_3|id_MSG_12@0");  // the global interactors', then Skate's
  EXPECT_EQ(seen[4], "Chase|Attack|Cover|Mark|Dodge|Carry|Wait|FaceOff|Down|Rise@0");
  EXPECT_EQ(seen[5], "id_MSG_15|id_MSG_28|id_MSG_23|id_MSG_29|id_MSG_45|id_MSG_46|id_MSG_3|id_MSG_2|id_MSG_41|id_MSG_42|id_MSG_95|id_MSG_30|id_MSG_76|id_MSG_44|id_MSG_50|id_MSG_47|id_MSG_40@0");  // the global interactors', then Chase's
  // The first eleven names are those that also open seen[3]; they stay whichever behaviour of
  // "Human" is chosen. The last seven come with "Carry".
  EXPECT_EQ(seen[6], "id_MSG_40|id_MSG_73|id_MSG_15|id_MSG_28|id_MSG_95|id_MSG_33|id_MSG_34|id_MSG_39|id_MSG_37|id_MSG_38|id_MSG_36|id_MSG_2|id_MSG_45|id_MSG_76|id_MSG_42|id_MSG_35|id_MSG_43|id_MSG_57@0");
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(PlanDebugger, CompileAllReportsEachFailureAndEndsAsASuccess) {
  // Without its text "Defense" cannot be compiled. The compiled files of the other two are removed
  // as well, so finding them afterwards proves that this run wrote them.
  fs::remove(PlanPath("Defense", ".txt"));
  for (const char* plan : {"Human", "Default"}) fs::remove(PlanPath(plan, ".pbn"));
  // A plan is compiled once for every active object that lists it, so the number of failure boxes
  // is the number of times "Defense" is listed, not one.
  int defensePlans = 0;
  for (int i = 0; i < world->activeCount; ++i)
    for (const std::string& name : world->activeList[i]->planNames) defensePlans += name == "Defense";
  // With a count of 0 the loop over the failure boxes would check nothing.
  ASSERT_GT(defensePlans, 0);
  // Cancel ends this dialog with 1, unlike Ratings and Configure Physics, where it gives 0.
  EXPECT_EQ(RunPlans({"dlgpress 1058", "dlgpress 2"}), 1);
  std::vector<std::string> boxes = BoxTexts();
  // One box per failure and a last one for success, which comes even though some plans failed.
  ASSERT_EQ(boxes.size(), static_cast<size_t>(defensePlans) + 1);
  for (int i = 0; i < defensePlans; ++i) EXPECT_EQ(boxes[static_cast<size_t>(i)], "Plan file could not be opened.\\n");
  EXPECT_EQ(boxes.back(), "Compilation successful!");
  for (const char* plan : {"Human", "Default"}) {
    SCOPED_TRACE(plan);
    EXPECT_FALSE(LoadBinaryPlan(plan).empty());
  }
}

// The rows depend on their order: the second deletes Human.txt, and nothing puts it back.
TEST_F(PlanDebugger, CompileWritesTheSelectedPlanOrReportsWhyNot) {
  struct Case {
    const char* what;
    bool removeText;
    std::vector<std::string> boxes;
  } cases[] = {{"the text there", false, {"Compilation successful!"}},
               // The lists, filled from the text, find it missing first.
               {"no text", true, {"Plan file could not be opened.\\n", "Plan file could not be opened.\\n"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log keeps growing over the cases, so the boxes of this run are those after the mark.
    size_t before = BoxTexts().size();
    // Removed before each run, so that the file's presence afterwards can only come from this
    // compilation.
    fs::remove(PlanPath("Human", ".pbn"));
    if (c.removeText) fs::remove(PlanPath("Human", ".txt"));
    EXPECT_EQ(RunPlans({Select(Human()), "dlgselect 1056 \"Human\"", "dlgpress 1057", "dlgpress 1"}), 1);
    EXPECT_EQ(BoxesSince(before), c.boxes);
    EXPECT_EQ(fs::exists(PlanPath("Human", ".pbn")), !c.removeText);
  }
}

TEST_F(PlanDebugger, LoadPlanReplacesTheRunningPlanOnlyWithWordsThatDecode) {
  struct Case {
    const char* what;
    const char* defensePbn;  // written over Defense.pbn; null keeps the sample's
    std::string box;
    const char* plan;
    const char* behavior;
  } cases[] = {
      {"words that do not decode", "\x02\0\0\0\x01\0\0\0\x02\0\0\0", "Cannot set and init this plan", "Human", "Skate"},
      {"the compiled plan", nullptr, "New plan successfully loaded", "Defense", "Chase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t before = BoxTexts().size();
    // The length is given as 12 because the bytes contain zeros, at which a plain text would end.
    // A null row copies the sample's file back over what the row before wrote.
    if (c.defensePbn)
      std::ofstream(PlanPath("Defense", ".pbn"), std::ios::binary).write(c.defensePbn, 12);
    else
      fs::copy_file(std::string(DX_PROGRAM_DIR) + "/Data/Plans/Defense.pbn", PlanPath("Defense", ".pbn"),
                    fs::copy_options::overwrite_existing);
    // Kept so that the old plan can be looked at once it is replaced: the Plan object itself lives
    // on and only its behaviours are released.
    Plan* running = Human()->currentPlan;
    EXPECT_EQ(RunPlans({Select(Human()), "dlgselect 1056 \"Defense\"", "dlgpress 1032", "dlgpress 1"}), 1);
    EXPECT_EQ(BoxesSince(before), std::vector<std::string>{c.box});
    // After a failed load the object is still in "Human" and "Skate". After a good one it starts
    // in "Chase", the first behaviour of "Defense".
    EXPECT_EQ(Human()->currentPlan->name, c.plan);
    EXPECT_EQ(Behavior(Human()), c.behavior);
    // The plan left is reset: its behaviours are gone.
    if (Human()->currentPlan != running) EXPECT_EQ(running->firstBehavior, nullptr);
  }
}

TEST_F(PlanDebugger, ProceedToNeedsTheRunningPlanSelected) {
  // The first press comes with "Defense" selected while "Human" runs: it is refused with a box and
  // changes nothing. The second, with the running plan selected, moves the object to "Carry"
  // without a box.
  EXPECT_EQ(RunPlans({Select(Human()), "dlgselect 1056 \"Defense\"", "dlgselect 1071 \"Wait\"", "dlgpress 1074",
                      "dlgselect 1056 \"Human\"", "dlgselect 1071 \"Carry\"", "dlgpress 1074", "dlgpress 1"}),
            1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"This is not the Plan you think it is.  Press the Load Plan button."});
  EXPECT_EQ(Human()->currentPlan->name, "Human");
  EXPECT_EQ(Behavior(Human()), "Carry");
}

TEST_F(PlanDebugger, SendPostsAKnownMessageOfTheRunningBehaviour) {
  // A text whose global message interactor names no identifier.
  {
    // The whole file is read into memory before the same path is opened for writing, which empties
    // it.
    std::ifstream in(PlanPath("Human", ".txt"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Nine is the length of "id_MSG_73", and only its first occurrence is replaced. Were the name
    // not in the text, find would give npos and replace would throw, failing the test.
    text.replace(text.find("id_MSG_73"), 9, "id_MSG_Nope");
    std::ofstream(PlanPath("Human", ".txt")) << text;
  }
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int queued;
    std::vector<std::string> boxes;
  } cases[] = {
      {"a known message", {"dlgselect 1072 \"id_MSG_12\"", "dlgpress 1075"}, 1, {}},
      {"a name that is no identifier", {"dlgselect 1072 \"id_MSG_Nope\"", "dlgpress 1075"}, 0, {}},
      {"another behaviour selected",
       {"dlgselect 1071 \"Carry\"", "dlgselect 1072 \"id_MSG_57\"", "dlgpress 1075"},
       0,
       {"This is not the Behavior you think.  Press the Load Plan and Proceed To buttons."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t before = BoxTexts().size();
    // Whatever the match has queued so far is dropped, so that the count below is that of this run
    // alone.
    world->ClearMessages();
    std::vector<std::string> lines = {Select(Human()), "dlgselect 1056 \"Human\""};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    lines.push_back("dlgpress 2");
    EXPECT_EQ(RunPlans(lines), 1);
    EXPECT_EQ(BoxesSince(before), c.boxes);
    // An unknown name is dropped without a box and without a message, hence 0 for the second row.
    // The check stops the test before entry 0 of an empty queue is read.
    ASSERT_EQ(world->MessagesToProcess.count, c.queued);
    if (c.queued) {
      // The name "id_MSG_12" is posted as the number 12, to slot 0, where Human() stands, and with
      // no sender.
      EXPECT_EQ(world->MessagesToProcess.message[0], 12);
      EXPECT_EQ(world->MessagesToProcess.slot[0], 0);
      EXPECT_EQ(world->MessagesToProcess.value[0], 0);
      EXPECT_EQ(world->MessagesToProcess.sender[0], kNoSender);
      EXPECT_EQ(world->MessagesToProcess.network[0], 0);
    }
  }
}

TEST_F(PlanDebugger, WithoutItsModelsListTheDialogEndsAndLeavesTheCompilerToItsCaller) {
  const host::ProgramResources* original = host::ProgramResourceTables();
  // The dialog table is copied so that one entry can be changed. The copy, the buttons and the
  // changed tables are locals that live until the original tables are registered again below.
  std::vector<host::DialogResource> dialogs(original->dialogs, original->dialogs + original->dialogCount);
  // A template with nothing but OK and Cancel: the models list 1055 is absent, which is what makes
  // the dialog give up.
  const host::DialogControlResource buttons[] = {
      {"BUTTON", "OK", IDOK, 10, 10, 40, 14, BS_DEFPUSHBUTTON},
      {"BUTTON", "Cancel", IDCANCEL, 60, 10, 40, 14, BS_PUSHBUTTON},
  };
  for (host::DialogResource& d : dialogs)
    if (!d.name && d.id == 319) {
      d.controls = buttons;
      d.controlCount = 2;
    }
  host::ProgramResources changed = *original;
  changed.dialogs = dialogs.data();
  changed.dialogCount = dialogs.size();
  host::RegisterProgramResources(&changed);
  // On the stack on purpose, and so not run through RunPlans: the caller must still own the
  // compiler when the dialog ends with -1.
  PlanCompiler compiler;
  EXPECT_EQ(DialogBoxParam(host::ProgramInstance(), MAKEINTRESOURCE(319), nullptr, PlanDebugDlgProc,
                           reinterpret_cast<LPARAM>(&compiler)),
            -1);
  // The real tables go back before anything else is checked. The check above is an EXPECT and not
  // an ASSERT, so this line is reached even when it fails.
  host::RegisterProgramResources(original);
  compiler.LoadIDFiles();  // still whole: the dialog did not delete it
  EXPECT_NE(compiler.FindSymbol("id_MSG_12").value, -1);
}

}  // namespace
