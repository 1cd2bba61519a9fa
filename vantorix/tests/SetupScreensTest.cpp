// The set-up screens in process, through clicks on the main window: the arrows of
// every field for catalogues of 1, 2, 3 and 15 teams, what each choice shows in the
// middle of the screen, and where Okay and Cancel lead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/SetupScreens.h"
#include "host/screen.h"
#include "FrontEndTestFixture.h"
#include "PictureSupport.h"

namespace {

// Places on the screen: the choices at 114 + 83 k, 428 and the arrows.
constexpr int kChoiceY = 450;
int ChoiceX(int field) { return 150 + 83 * (field - CTeamArenaScreen::kFieldHomeTeam); }
constexpr int kLeftX = 240, kRightX = 420, kArrowY = 405;
constexpr int kOkayX = 580, kOkayY = 400, kCancelY = 430;

class SetupScreens : public FrontEndFixture {
 protected:
  CTeamArenaScreen* Open(int id) {
    RequestScreen(id);
    UpdateScreens();
    auto* screen = dynamic_cast<CTeamArenaScreen*>(CurrentScreen);
    EXPECT_NE(screen, nullptr);
    return screen;
  }
  void Choose(int field) { Click(ChoiceX(field), kChoiceY); }
  void Arrow(char key) { Click(key == 'L' ? kLeftX : kRightX, kArrowY); }
  Picture Shot(const std::string& name) {
    std::string path = host::test::TempDir("setup-shots") + "/" + name + ".bmp";
    host::SaveScreenshot(path);
    return ReadPicture(path);
  }
};

class SetupScreensTeams : public TeamsFolder<SetupScreens> {};

TEST_F(SetupScreensTeams, ArrowsSkipTheOtherTeamAndWrapForEachCatalogue) {
  struct Case {
    int teams, home, away, field;
    const char* arrows;
    std::vector<int> values;  // the field's value after each arrow
  } cases[] = {
      // Two teams, the visitor 1: the home team always lands on 0.
      {2, 0, 1, 8, "RLR", {0, 0, 0}},
      {2, 1, 0, 11, "RL", {0, 0}},
      // Three: the visitor skipped both ways; the wrap lands on 1 when the visitor is 0.
      {3, 0, 1, 8, "RRLL", {2, 0, 2, 0}},
      {3, 2, 0, 8, "RL", {1, 2}},
      {3, 0, 1, 11, "RRL", {2, 1, 2}},
      {3, 1, 2, 11, "RL", {0, 2}},
      // The arena may be either team's.
      {3, 0, 1, 10, "RRRL", {1, 2, 0, 2}},
      // The controllers toggle.
      {3, 0, 1, 9, "RRL", {1, 0, 1}},
      {3, 0, 1, 12, "LL", {1, 0}},
      // One team: the team arrows change nothing; the arena stays on the one team.
      {1, 0, 1, 8, "RL", {0, 0}},
      {1, 0, 1, 11, "LR", {1, 1}},
      {1, 0, 1, 10, "RL", {0, 0}},
      // Fifteen: the indexes above 12 are reached and the arrows go through them all.
      {15, 12, 0, 8, "RRRL", {13, 14, 1, 14}},
      {15, 0, 14, 11, "LRR", {13, 14, 1}},
      {15, 0, 1, 10, "LL", {14, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.teams) + " teams, field " + std::to_string(c.field) + " " + c.arrows);
    WriteCatalogue(c.teams);
    theSceneman->defaultHomeIndex = static_cast<int16_t>(c.home);
    theSceneman->defaultAwayIndex = static_cast<int16_t>(c.away);
    RequestScreen(kScreenIdLobby);  // a screen switch in between, so that 7 is built anew
    UpdateScreens();
    CTeamArenaScreen* s = Open(kScreenIdHomeVisitor);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetTeamCount(), c.teams);
    EXPECT_EQ(SelectedHomeTeam, c.home);
    EXPECT_EQ(SelectedAwayTeam, c.away);
    Choose(c.field);
    ASSERT_EQ(s->GetActiveField(), c.field);
    std::vector<int> values;
    for (const char* a = c.arrows; *a; ++a) {
      Arrow(*a);
      int v = c.field == 8    ? SelectedHomeTeam
              : c.field == 9  ? s->GetHomeController()
              : c.field == 10 ? SelectedArena
              : c.field == 11 ? SelectedAwayTeam
                              : s->GetVisitingController();
      values.push_back(v);
      EXPECT_NE(SelectedHomeTeam, SelectedAwayTeam);
    }
    EXPECT_EQ(values, c.values);
  }
}

TEST_F(SetupScreensTeams, AnIndexAboveTwelveShowsNothing) {
  WriteCatalogue(15);
  theSceneman->defaultHomeIndex = 12;
  theSceneman->defaultAwayIndex = 0;
  CTeamArenaScreen* s = Open(kScreenIdHomeVisitorCount);
  ASSERT_NE(s, nullptr);
  Choose(CTeamArenaScreen::kFieldHomeTeam);
  EXPECT_EQ(s->Control(CTeamArenaScreen::kPortraits)->GetFrameCount(), 20);
  Arrow('R');
  EXPECT_EQ(SelectedHomeTeam, 13);
  for (int i = CTeamArenaScreen::kPortraits; i <= CTeamArenaScreen::kStartPlate; ++i) {
    if (i == CTeamArenaScreen::kController) continue;
    SCOPED_TRACE(i);
    EXPECT_EQ(s->Control(i)->GetFrameCount(), 0);
  }
  EXPECT_EQ(s->Control(CTabScreen::kBackdrop)->GetFrameCount(), 1);  // "playbkg" still
  // The arena 13 has no picture.
  Choose(CTeamArenaScreen::kFieldArena);
  Arrow('L');
  Arrow('L');
  EXPECT_EQ(SelectedArena, 13);
  EXPECT_EQ(s->Control(CTabScreen::kBackdrop)->GetFrameCount(), 0);
}

TEST_F(SetupScreens, EachChoiceFillsTheMiddleOfTheScreen) {
  CTeamArenaScreen* s = Open(kScreenIdHomeVisitor);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetActiveField(), 0);  // nothing in the middle until a choice
  for (int i = CTeamArenaScreen::kPortraits; i <= CTeamArenaScreen::kStartPlate; ++i)
    EXPECT_TRUE(s->Control(i)->IsHidden());
  struct Case {
    int field;
    const char* backdrop;    // what control 22 shows
    const char* portraits;   // prefix of the line-up, or null
    const char* controller;  // prefix of the controller pictures, or null
    const char* plates[3];
  } cases[] = {
      {8, "playbkg", "Chipl", nullptr, {"chiplsl", "chi_cb", "startr"}},
      {11, "playbkg", "Houpl", nullptr, {"houplsl", "hou_ab", "startr"}},
      {9, "cntbkg", nullptr, "cntjs", {}},
      {12, "cntbkg", nullptr, "cntjs", {}},
      {10, "Drmlchi", nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Choose(c.field);
    ASSERT_EQ(s->GetActiveField(), c.field);
    CControl* portraits = s->Control(CTeamArenaScreen::kPortraits);
    CControl* controller = s->Control(CTeamArenaScreen::kController);
    EXPECT_EQ(portraits->IsHidden(), c.portraits == nullptr);
    EXPECT_EQ(portraits->GetFrameCount(), c.portraits ? 20 : 0);
    EXPECT_EQ(controller->IsHidden(), c.controller == nullptr);
    for (CControl* shown : {portraits, controller}) {
      if (shown->IsHidden()) continue;
      EXPECT_EQ(shown->GetCurrentFrame(), 0);
      EXPECT_TRUE(shown->IsPressed());
      EXPECT_TRUE(shown->IsHighlighted());
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s->Control(CTeamArenaScreen::kNamePlate + i)->IsHidden(), !c.plates[0]);
    // What the window shows once the animations have moved on a little.
    for (int i = 0; i < 3; ++i) {
      host::test::AdvanceMicros(50000);
      s->Tick();
    }
    Picture shot = Shot("field" + std::to_string(c.field));
    Picture backdrop = SampleBitmap(c.backdrop);
    // Right of the middle's pictures the backdrop shows.
    EXPECT_EQ(MismatchesIn(shot, backdrop, 0, 0, 460, 0, 640, 362), 0);
    if (c.portraits) {
      EXPECT_EQ(ShownFrame(shot, c.portraits, 10, 206, 63), 2);  // 01, 01, 02, 02: the third tick shows 02
      EXPECT_EQ(Mismatches(shot, SampleBitmap(c.plates[0]), 0, 0), 0);
      EXPECT_EQ(Mismatches(shot, SampleBitmap(c.plates[1]), 9, 101), 0);
      EXPECT_EQ(Mismatches(shot, SampleBitmap(c.plates[2]), 7, 67), 0);
    }
    if (c.controller) {
      EXPECT_EQ(ShownFrame(shot, c.controller, 15, 280, 75), 4);
    }
  }
  // The controller arrows change the pictures: the keyboard's now.
  Choose(CTeamArenaScreen::kFieldAwayController);
  Arrow('R');
  host::test::AdvanceMicros(50000);
  s->Tick();
  EXPECT_EQ(ShownFrame(Shot("keyboard"), "cntkb", 15, 280, 75), 2);
  EXPECT_EQ(s->GetHomeController(), 0);
}

TEST_F(SetupScreens, LineUpLoopsFromItsEndFrame) {
  CTeamArenaScreen* s = Open(kScreenIdTeamArena);
  ASSERT_NE(s, nullptr);
  Choose(CTeamArenaScreen::kFieldHomeTeam);
  std::vector<int> frames;
  for (int i = 0; i < 22; ++i) {
    frames.push_back(s->Control(CTeamArenaScreen::kPortraits)->GetCurrentFrame());
    host::test::AdvanceMicros(50000);
    s->Tick();
  }
  // The paint that shows the end frame 19 starts it again from 0.
  std::vector<int> expected;
  for (int i = 0; i < 22; ++i) expected.push_back(i % 19);
  EXPECT_EQ(frames, expected);
}

TEST_F(SetupScreens, OkayAndCancelLeaveKeepingTheChoices) {
  struct Case {
    int id;
    int returnScreen;
    int okay;  // where both buttons lead
  } cases[] = {
      {kScreenIdTeamArena, kScreenIdLounge, kScreenIdLounge},
      {kScreenIdTeamArenaB, kScreenIdLounge, kScreenIdLounge},
      {kScreenIdHomeVisitorCount, kScreenIdEscapeMenu, kScreenIdEscapeMenu},
      {kScreenIdHomeVisitor, kScreenIdEscapeMenu, kScreenIdLounge},
  };
  for (const Case& c : cases) {
    for (int y : {kOkayY, kCancelY}) {
      SCOPED_TRACE(std::to_string(c.id) + (y == kOkayY ? " Okay" : " Cancel"));
      RequestScreen(kScreenIdLobby);
      UpdateScreens();
      ReturnScreen = c.returnScreen;
      CTeamArenaScreen* s = Open(c.id);
      ASSERT_NE(s, nullptr);
      Choose(CTeamArenaScreen::kFieldHomeTeam);
      Arrow('R');  // 0 -> 2, past the visitor
      Choose(CTeamArenaScreen::kFieldArena);
      Arrow('L');
      Click(kOkayX, y);
      EXPECT_EQ(theApp.RequestedScreen, c.okay);
      UpdateScreens();
      EXPECT_EQ(SelectedHomeTeam, 2);
      EXPECT_EQ(SelectedAwayTeam, 1);
      EXPECT_EQ(SelectedArena, 2);
    }
  }
}

TEST_F(SetupScreens, RosterdexOpensTheVisitorScreenAndOkayGoesBack) {
  RequestScreen(kScreenIdEscapeMenu);
  UpdateScreens();
  Click(300, 265);  // "ROSTERDEX", the fourth item
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdHomeVisitorCount);
  UpdateScreens();
  ASSERT_NE(dynamic_cast<CHomeVisitorCountScreen*>(CurrentScreen), nullptr);
  Click(kOkayX, kOkayY);
  EXPECT_EQ(theApp.RequestedScreen, kScreenIdEscapeMenu);
}

TEST_F(SetupScreens, EachScreenOffersItsOwnChoices) {
  struct Case {
    int id;
    std::vector<int> hidden;  // of the base controls
    const char* tab1;         // the last picture of the middle tab
  } cases[] = {
      {kScreenIdTeamArena, {0, 4, 5, 6, 7, 11, 12, 13, 18, 19, 20, 21}, "2three3"},
      {kScreenIdTeamArenaB, {0, 4, 5, 6, 7, 11, 12, 13, 18, 19, 20, 21}, "2three3"},
      {kScreenIdHomeVisitorCount, {0, 4, 5, 6, 7, 12, 13, 18, 19, 20, 21}, "2four3"},
      {kScreenIdHomeVisitor, {0, 4, 5, 6, 7, 13, 18, 19, 20, 21}, "2five3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CTeamArenaScreen* s = Open(c.id);
    ASSERT_NE(s, nullptr);
    std::vector<int> hidden;
    for (int i = 0; i < CTabScreen::kBaseControls; ++i)
      if (s->Control(i)->IsHidden()) hidden.push_back(i);
    EXPECT_EQ(hidden, c.hidden);
    EXPECT_EQ(s->GetLastControlIndex(), 27);
    // The tabs play in; then the middle tab shows its last picture.
    for (int i = 0; i < 10; ++i) {
      host::test::AdvanceMicros(50000);
      s->Tick();
    }
    Picture shot = Shot("tabs" + std::to_string(c.id));
    EXPECT_EQ(MismatchesIn(shot, SampleBitmap(c.tab1), 104, 428, 0, 0, 10, 52), 0);  // left of the choices
    // A hidden choice does nothing.
    for (int field = 8; field <= 12; ++field) {
      Choose(field);
      EXPECT_EQ(s->GetActiveField(), s->Control(field)->IsHidden() ? 8 : field) << field;
      Choose(8);
    }
    RequestScreen(kScreenIdLobby);
    UpdateScreens();
  }
}

}  // namespace
