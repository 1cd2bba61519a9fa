// The match menu's screens in process, through clicks on the main window: the left
// column between the menu, the viewer, the replay and the post-match screens; the
// replay screen's buttons; the Okay/Cancel screens; the viewer's three books.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/HolographicViewer.h"
#include "frontend/MenuScreens.h"
#include "host/screen.h"
#include "FrontEndTestFixture.h"
#include "PictureSupport.h"

namespace {

// The column's buttons, 4-7, and the viewer's choices and arrows.
int ColumnY(int button) { return 375 + 29 * (button - 4); }
constexpr int kColumnX = 40;
constexpr int kChoiceY = 450;
int ChoiceX(int index) { return 150 + 83 * (index - 8); }
constexpr int kLeftX = 240, kRightX = 420, kArrowY = 405;

class MatchScreens : public FrontEndFixture {
 protected:
  CTabScreen* Open(int id) {
    RequestScreen(kScreenIdLobby);  // built anew each time
    UpdateScreens();
    RequestScreen(id);
    UpdateScreens();
    auto* screen = dynamic_cast<CTabScreen*>(CurrentScreen);
    EXPECT_NE(screen, nullptr);
    return screen;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      host::test::AdvanceMicros(50000);
      CurrentScreen->Tick();
    }
  }
  // A click as a hand makes it: the button held down for two ticks.
  void HeldClick(int x, int y) {
    Mouse(WM_MOUSEMOVE, x, y);
    Mouse(WM_LBUTTONDOWN, x, y);
    Ticks(2);
    Mouse(WM_LBUTTONUP, x, y);
  }
  Picture Shot(const std::string& name) {
    std::string path = host::test::TempDir("match-shots") + "/" + name + ".bmp";
    host::SaveScreenshot(path);
    return ReadPicture(path);
  }
};

TEST_F(MatchScreens, ColumnLeadsBetweenTheScreens) {
  constexpr int kSame = -1;  // ReturnScreen untouched
  struct Case {
    int id;
    int pressed;        // the column's button drawn pressed from the start, or 0
    int requests[4];    // after info, gamclp, award, done; 0 for nothing
    int returns[4];
  } cases[] = {
      {kScreenIdMatchMenu, 0, {11, 12, 13, 3}, {10, 10, 10, kSame}},
      {kScreenIdReplay, 5, {11, 0, 13, 3}, {10, kSame, 10, kSame}},
      {kScreenIdPostMatch, 6, {11, 12, 0, 3}, {10, 10, kSame, kSame}},
      {kScreenIdViewer, 4, {0, 12, 13, 3}, {kSame, 10, 10, 3}},
  };
  for (const Case& c : cases) {
    for (int b = 4; b <= 7; ++b) {
      SCOPED_TRACE(std::to_string(c.id) + ", button " + std::to_string(b));
      CTabScreen* s = Open(c.id);
      ASSERT_NE(s, nullptr);
      for (int i = 4; i <= 7; ++i) EXPECT_EQ(s->Control(i)->IsPressed(), i == c.pressed) << i;
      ReturnScreen = 77;
      Click(kColumnX, ColumnY(b));
      int request = c.requests[b - 4];
      EXPECT_EQ(theApp.RequestedScreen, request ? request : c.id);
      EXPECT_EQ(ReturnScreen, c.returns[b - 4] == kSame ? 77 : c.returns[b - 4]);
    }
  }
}

TEST_F(MatchScreens, EachScreenShowsItsOwnControls) {
  struct Case {
    int id;
    std::vector<int> hidden;
  } cases[] = {
      {kScreenIdMatchMenu, {1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {kScreenIdReplay, {13, 16, 17, 22}},
      {kScreenIdPostMatch, {1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22}},
      {kScreenIdOkayCancelB, {13, 18, 19, 20, 21}},
      {kScreenIdOkayCancelA, {13}},
      {kScreenIdViewer, {2, 11, 12, 13, 14, 15, 18, 19, 20, 21, 23, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CTabScreen* s = Open(c.id);
    ASSERT_NE(s, nullptr);
    std::vector<int> hidden;
    for (int i = 0; i <= s->GetLastControlIndex(); ++i)
      if (s->Control(i)->IsHidden()) hidden.push_back(i);
    EXPECT_EQ(hidden, c.hidden);
  }
}

TEST_F(MatchScreens, ReplayButtonsOnlyMoveThePressWithinTheirGroup) {
  CTabScreen* s = Open(kScreenIdReplay);
  ASSERT_NE(s, nullptr);
  Ticks(10);  // the tabs have played in
  struct Step {
    int x, y;
    std::vector<int> pressed;  // of controls 5, 8-12, 14, 15, 18-21
  } steps[] = {
      {320, 450, {5, 10}},       // "play"
      {150, 450, {5, 8}},        // "stop": "play" lets go
      {260, 405, {5, 8, 19}},    // "camra2", the other group
      {360, 405, {5, 8, 20}},    // "camra3"
      {580, 400, {5, 8, 20}},    // "lodclp": pressed only while held
      {580, 430, {5, 8, 20}},    // "savclp"
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.x) + " " + std::to_string(step.y));
    Click(step.x, step.y);
    std::vector<int> pressed;
    for (int i : {5, 8, 9, 10, 11, 12, 14, 15, 18, 19, 20, 21})
      if (s->Control(i)->IsPressed()) pressed.push_back(i);
    EXPECT_EQ(pressed, step.pressed);
    EXPECT_EQ(theApp.RequestedScreen, kScreenIdReplay);
  }
  // The pressed tape button shows its pressed picture, the released one its own.
  Mouse(WM_MOUSEMOVE, 600, 10);
  Ticks(4);
  Picture shot = Shot("replay");
  EXPECT_EQ(Mismatches(shot, SampleBitmap("stopd"), 114, 428), 0);
  EXPECT_EQ(Mismatches(shot, SampleBitmap("play"), 280, 428), 0);
  EXPECT_EQ(Mismatches(shot, SampleBitmap("camra3d"), 321, 391), 0);
  EXPECT_EQ(Mismatches(shot, SampleBitmap("gamclpd"), 2, 391), 0);
  EXPECT_EQ(MismatchesIn(shot, SampleBitmap("4gamcl3"), 106, 389, 0, 0, 8, 2), 0);  // the clip tab, left of camra1
}

TEST_F(MatchScreens, OkayAndCancelLeadToTheSameScreen) {
  struct Case {
    int id;
    int returnScreen;
    int leads;
  } cases[] = {
      {kScreenIdOkayCancelB, kScreenIdLobby, kScreenIdLobby},
      {kScreenIdOkayCancelB, kScreenIdMatchMenu, kScreenIdMatchMenu},
      {kScreenIdOkayCancelA, kScreenIdMatchMenu, kScreenIdLounge},
  };
  for (const Case& c : cases) {
    for (int y : {400, 430}) {
      SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(y));
      CTabScreen* s = Open(c.id);
      ASSERT_NE(s, nullptr);
      ReturnScreen = c.returnScreen;
      Click(ChoiceX(8), kChoiceY);  // an invisible base button
      EXPECT_EQ(theApp.RequestedScreen, c.id);
      Click(580, y);
      EXPECT_EQ(theApp.RequestedScreen, c.leads);
    }
  }
}

TEST_F(MatchScreens, ViewerBooksWrapAndShowTheirPages) {
  auto* v = dynamic_cast<CHolographicViewer*>(Open(kScreenIdViewer));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->GetRosterPageCount(), 16);  // three teams
  CControl* page = v->Control(CTabScreen::kBackdrop);
  CControl* animation = v->Control(CHolographicViewer::kObjectAnimation);
  CControl* card = v->Control(CHolographicViewer::kObjectCard);
  // The arrows do nothing before a book is chosen.
  Click(kRightX, kArrowY);
  EXPECT_EQ(v->GetRosterPage(), 0);
  EXPECT_EQ(page->GetFrameCount(), 1);  // its one empty frame
  EXPECT_EQ(page->Frame(0).bitmap, nullptr);

  struct Case {
    int book;
    const char* arrows;
    int page;
    const char* picture;  // the page picture
  } cases[] = {
      {8, "", 0, "infobkd"},
      {8, "L", 15, "pcvegbr"},  // left from page 0: team count x 4 + 3
      {8, "RRRR", 3, "pcchihv"},
      {8, "R", 4, "infobkd"},
      {9, "LL", 22, "objdes"},
      {9, "RR", 0, "objdes"},  // after 23 comes 0
      {10, "", 0, "Drmpchi"},
      {10, "L", 2, "DrmpJam"},
      {10, "R", 0, "Drmpchi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.book) + " " + c.arrows);
    Click(ChoiceX(c.book), kChoiceY);
    for (const char* a = c.arrows; *a; ++a) HeldClick(*a == 'L' ? kLeftX : kRightX, kArrowY);
    int at = c.book == 8 ? v->GetRosterPage() : c.book == 9 ? v->GetObjectPage() : v->GetArenaPage();
    EXPECT_EQ(at, c.page);
    EXPECT_EQ(animation->IsHidden(), c.book != 9);
    EXPECT_EQ(card->IsHidden(), c.book != 9);
    Ticks(2);
    Picture shot = Shot("viewer");
    EXPECT_EQ(MismatchesIn(shot, SampleBitmap(c.picture), 0, 0, 300, 200, 320, 362), 0);  // clear of the object
  }
  // An object's page: its card and its animation, playing from its first picture.
  Click(ChoiceX(9), kChoiceY);
  Click(kLeftX, kArrowY);  // page 23
  EXPECT_EQ(animation->GetFrameCount(), 15);
  EXPECT_EQ(animation->GetCurrentFrame(), 0);
  Ticks(3);
  Picture shot = Shot("object");
  EXPECT_EQ(ShownFrame(shot, "x4rok", 15, 276, 96), 4);
  EXPECT_EQ(Mismatches(shot, SampleBitmap("objdsta"), 13, 10), 0);
  Click(kLeftX, kArrowY);  // page 22
  Ticks(1);
  EXPECT_EQ(ShownFrame(Shot("object2"), "x2rok", 15, 276, 96), 2);
  // Back to the roster: the animation and the card go.
  Click(ChoiceX(8), kChoiceY);
  EXPECT_TRUE(animation->IsHidden());
  EXPECT_TRUE(card->IsHidden());
}

// The sample set holds every picture a page reachable with its catalogue names.
TEST_F(MatchScreens, EveryReachablePageHasItsPictures) {
  auto missing = [] {
    int n = 0;
    for (const std::string& line : host::LogLines()) n += line.find("Cannot open") != std::string::npos;
    return n;
  };
  int before = missing();
  auto* v = dynamic_cast<CHolographicViewer*>(Open(kScreenIdViewer));
  ASSERT_NE(v, nullptr);
  const int pages[3] = {v->GetRosterPageCount(), 24, 3};
  for (int book = 8; book <= 10; ++book) {
    Click(ChoiceX(book), kChoiceY);
    for (int i = 0; i < pages[book - 8]; ++i) Click(kRightX, kArrowY);
  }
  for (int id : {kScreenIdTeamArena, kScreenIdHomeVisitor}) {
    CTabScreen* s = Open(id);
    ASSERT_NE(s, nullptr);
    for (int field = 8; field <= 12; ++field) {
      Click(ChoiceX(field), kChoiceY);
      for (int i = 0; i < 3; ++i) Click(kRightX, kArrowY);
    }
  }
  for (int id : {kScreenIdMatchMenu, kScreenIdReplay, kScreenIdPostMatch, kScreenIdOkayCancelB, kScreenIdOkayCancelA})
    Open(id);
  EXPECT_EQ(missing(), before);
}

class MatchScreensTeams : public TeamsFolder<MatchScreens> {};

TEST_F(MatchScreensTeams, ViewerPagesBeyondTheTablesShowNothing) {
  WriteCatalogue(15);
  auto* v = dynamic_cast<CHolographicViewer*>(Open(kScreenIdViewer));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->GetRosterPageCount(), 64);
  CControl* page = v->Control(CTabScreen::kBackdrop);
  Click(ChoiceX(8), kChoiceY);
  Click(kLeftX, kArrowY);
  EXPECT_EQ(v->GetRosterPage(), 63);  // group 15: no picture
  EXPECT_EQ(page->GetFrameCount(), 0);
  Click(ChoiceX(10), kChoiceY);
  Click(kLeftX, kArrowY);
  EXPECT_EQ(v->GetArenaPage(), 14);
  EXPECT_EQ(page->GetFrameCount(), 0);
  for (int i = 0; i < 8; ++i) Click(kLeftX, kArrowY);
  HeldClick(kLeftX, kArrowY);
  EXPECT_EQ(v->GetArenaPage(), 5);  // the sixth arena shows the first one's picture
  ASSERT_EQ(page->GetFrameCount(), 1);
  Ticks(2);
  EXPECT_EQ(MismatchesIn(Shot("arena5"), SampleBitmap("Drmpchi"), 0, 0, 300, 0, 640, 362), 0);
}

}  // namespace
