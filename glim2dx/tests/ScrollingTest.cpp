// Scrolling: the scene's scroll process following a walking actor into the margins,
// held by the background's edges and no-scroll lines, on the engine's ticks.
#include <string>
#include <vector>

#include "glim2dx/tests/MoverTest.h"
#include "platform/Bytes.h"
#include "platform/Input.h"
#include "runtime/Scene.h"
#include "runtime/Scrolling.h"
#include "runtime/SystemVars.h"

using movertest::BackgroundSource;
using movertest::MoverFixture;

namespace {

// One path over the whole of the widest background's floor.
const std::string kFloor = "polygon path id=1 scale=1,0 bright=10,10 corners=0,100,1279,100,1279,431,0,431\n";

DataHandle g_starting;

class Scrolling : public MoverFixture {
 protected:
  void SetUp() override {
    MoverFixture::SetUp();
    extra = BackgroundSource("harbour_bg", "harbour") + BackgroundSource("wide_bg", "plain_800_432") +
            BackgroundSource("still_bg", "plain_640_432");
  }
  // The scene's scroll process over `background`, the lead actor 1 stood at (x, y).
  void Scene(const char* background, int32_t x, int32_t y, const std::string& polygons = kFloor) {
    Build(polygons, extra);
    ForgetBackground();  // the one before went with the memory pool
    SetLeadActor(1);
    StandAt(1, x, y);
    g_starting = static_cast<DataHandle>(Film(background));
    ProcessCreate(7, [] {
      StartBackground(g_starting);
      ProcessKill(CurrentProcess());
    }, nullptr, 0);
    scroller = ProcessCreate(PID_SCENE_SYSTEM, ScrollProcess, nullptr, 0);
    Ticks(2);
  }
  int32_t ViewX() {
    int32_t x = 0, y = 0;
    GetPlayfieldPosition(0, &x, &y);
    return x;
  }
  int32_t ViewY() {
    int32_t x = 0, y = 0;
    GetPlayfieldPosition(0, &x, &y);
    return y;
  }
  // The view's x tick by tick while actor 1 walks to (x, y) and a while after.
  std::vector<int32_t> WalkWatchingView(int32_t x, int32_t y, int ticks) {
    Begin("walk_code", {1, x, y, 0, 1});
    std::vector<int32_t> seen;
    for (int i = 0; i < ticks; ++i) {
      Tick();
      seen.push_back(ViewX());
    }
    return seen;
  }
  bool Alive(ProcessRecord* p) {
    for (ProcessRecord* q = FirstProcess(); q; q = q->next)
      if (q == p && q->state != PROCESS_FREE) return true;
    return false;
  }
  ProcessRecord* scroller = nullptr;
  std::string extra;

};

// The ticks from the first move of the view to its last, and where it came to rest.
struct Glide {
  int ticks;
  int32_t rest;
};
Glide GlideOf(const std::vector<int32_t>& seen) {
  int first = -1, last = -1;
  for (size_t i = 1; i < seen.size(); ++i)
    if (seen[i] != seen[i - 1]) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
    }
  return {first < 0 ? 0 : last - first + 1, seen.back()};
}

}  // namespace

TEST_F(Scrolling, WalkingIntoTheRightMarginGlidesTheViewItsDistanceUnlessTheEdgeStopsIt) {
  struct Row {
    const char* background;
    int ticks;
    int32_t rest;
  } rows[] = {
      {"harbour_bg", 20, 320},  // 320 pixels at 16 a tick
      {"wide_bg", 10, 160},     // 800 wide: the right edge holds the view at 160
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.background);
    SetUp();
    Scene(r.background, 500, 300);
    EXPECT_EQ(ViewX(), 0);
    std::vector<int32_t> seen = WalkWatchingView(620, 300, 60);
    const Glide g = GlideOf(seen);
    EXPECT_EQ(g.ticks, r.ticks);
    EXPECT_EQ(g.rest, r.rest);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i] - seen[i - 1], 16);
    EXPECT_EQ(IsScrolling(), 0);
    EXPECT_EQ(TakeFatal(), "");
  }
}

TEST_F(Scrolling, AnEdgeThatHoldsTheViewStillCountsTheDistanceDown) {
  Scene("wide_bg", 500, 300);
  Begin("walk_code", {1, 620, 300, 0, 1});
  int scrolling = 0, started = -1;
  for (int i = 0; i < 60; ++i) {
    Tick();
    if (IsScrolling()) {
      if (started < 0) started = i;
      ++scrolling;
    }
  }
  // Twenty steps of 16 whatever the view did: under way after the first nineteen.
  EXPECT_EQ(scrolling, 19);
  EXPECT_EQ(ViewX(), 160);
}

TEST_F(Scrolling, ANoScrollLineAtTheEdgeStopsTheScrollThatWayOnly) {
  struct Row {
    const char* what;
    int32_t x1, y1, x2, y2;
    int32_t rest;
  } rows[] = {
      {"at 639 over the rows shown", 639, 0, 639, 431, 0},
      {"at 640, within a pixel", 640, 100, 640, 200, 0},
      {"spanning past both ends", 638, -50, 638, 900, 0},
      {"two pixels off", 641, 0, 641, 431, 320},
      {"below the rows shown", 639, 432, 639, 900, 320},
      {"horizontal", 0, 639, 1279, 639, 320},
      {"slanting", 639, 0, 640, 431, 320},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    SetUp();
    Scene("harbour_bg", 500, 300);
    AddNoScrollLine(r.x1, r.y1, r.x2, r.y2);
    WalkWatchingView(620, 300, 60);
    EXPECT_EQ(ViewX(), r.rest);
  }
}

TEST_F(Scrolling, OnlyAMoveTowardsTheEdgeStartsAScroll) {
  Scene("harbour_bg", 400, 300);
  SetPlayfieldPosition(0, 320, 0);
  // In the left margin (below 420) after moving right from the last check: nothing.
  Ticks(40);
  EXPECT_EQ(ViewX(), 320);
  EXPECT_EQ(IsScrolling(), 0);
  // Moving on left within the margin scrolls the view back to 0.
  WalkWatchingView(380, 300, 40);
  EXPECT_EQ(ViewX(), 0);
}

TEST_F(Scrolling, ScrollToGlidesAtItsSpeedsOrTheParameterSpeeds) {
  Scene("harbour_bg", 300, 300);
  ScrollTo(0, 0, 0, 0);  // where the view is
  EXPECT_EQ(IsScrolling(), 0);
  Ticks(3);
  EXPECT_EQ(ViewX(), 0);
  ScrollTo(100, 0, 0, 0);
  Ticks(1);
  EXPECT_EQ(ViewX(), 16);
  ScrollTo(100, 0, 30, 0);
  Ticks(1);
  EXPECT_EQ(ViewX(), 46);
  Ticks(2);
  EXPECT_EQ(ViewX(), 100);  // the last step shortened
  EXPECT_EQ(IsScrolling(), 0);
  ScrollTo(2000, 0, 200, 0);
  Ticks(20);
  EXPECT_EQ(ViewX(), 640);  // held at the right edge
}

TEST_F(Scrolling, AStillBackgroundEndsTheProcessAndNothingStepsAScrollToIt) {
  Scene("still_bg", 600, 300);
  EXPECT_FALSE(Alive(scroller));
  ScrollTo(100, 0, 0, 0);
  WalkWatchingView(630, 300, 30);
  EXPECT_EQ(ViewX(), 0);
  EXPECT_EQ(IsScrolling(), 1);
}

TEST_F(Scrolling, ParametersReplaceOnlyTheirNonzeroValuesAndAllZeroReadsTheSystemVariables) {
  const int32_t start[SCROLL_PARAMETERS] = {100, 320, 16, 40, 40, 216, 16};
  for (int i = 0; i < SCROLL_PARAMETERS; ++i) EXPECT_EQ(GetScrollParameter(i), start[i]);
  const int32_t fifth[SCROLL_PARAMETERS] = {0, 0, 0, 0, 90, 0, 0};
  SetScrollParameters(fifth);
  for (int i = 0; i < SCROLL_PARAMETERS; ++i) EXPECT_EQ(GetScrollParameter(i), i == 4 ? 90 : start[i]);
  SetSystemVar(14, 160);
  const int32_t none[SCROLL_PARAMETERS] = {};
  SetScrollParameters(none);
  for (int i = 0; i < SCROLL_PARAMETERS; ++i) EXPECT_EQ(GetScrollParameter(i), i == 1 ? 160 : start[i]);
  // A scroll triggered now moves the new distance.
  Scene("harbour_bg", 500, 300);
  WalkWatchingView(620, 300, 60);
  EXPECT_EQ(ViewX(), 160);
  SetSystemVar(14, 320);
}

TEST_F(Scrolling, TheSavedFormHoldsBothLineTablesTheirCountsAndTheParameters) {
  AddNoScrollLine(5, 10, 5, 2);      // vertical, its span put in order
  AddNoScrollLine(30, 7, 20, 7);     // horizontal
  AddNoScrollLine(1, 2, 3, 4);       // slanting: ignored
  for (int i = 0; i < 10; ++i) AddNoScrollLine(100 + i, 0, 100 + i, 9);  // the eleventh goes
  const int32_t params[SCROLL_PARAMETERS] = {1, 2, 3, 4, 5, 6, 7};
  SetScrollParameters(params);
  uint8_t saved[kScrollStateBytes];
  SaveScrollState(saved);
  auto word = [&](int i) { return static_cast<int32_t>(ReadU32(saved + 4 * i)); };
  EXPECT_EQ((std::vector<int32_t>{word(0), word(1), word(2)}), (std::vector<int32_t>{7, 20, 30}));
  EXPECT_EQ((std::vector<int32_t>{word(30), word(31), word(32)}), (std::vector<int32_t>{5, 2, 10}));
  EXPECT_EQ(word(33 + 3 * 8), 108);  // the tenth vertical line
  EXPECT_EQ(word(60), 1);
  EXPECT_EQ(word(61), 10);
  for (int i = 0; i < SCROLL_PARAMETERS; ++i) EXPECT_EQ(word(62 + i), i + 1);

  ResetScroll();
  uint8_t empty[kScrollStateBytes];
  SaveScrollState(empty);
  EXPECT_EQ(ReadU32(empty + 240), 0u);
  EXPECT_EQ(ReadU32(empty + 248 + 4), 320u);  // read again from the system variables
  RestoreScrollState(saved);
  uint8_t again[kScrollStateBytes];
  SaveScrollState(again);
  EXPECT_EQ(std::vector<uint8_t>(again, again + kScrollStateBytes), std::vector<uint8_t>(saved, saved + kScrollStateBytes));
  // A count past the table's size is held to it.
  PutU32(saved + 244, 500);
  RestoreScrollState(saved);
  SaveScrollState(again);
  EXPECT_EQ(ReadU32(again + 244), 10u);
}

TEST_F(Scrolling, ThePointerFollowsTheViewWhileItIsOverATag) {
  const std::string tag = "polygon tag id=5 corners=0,0,1279,0,1279,431,0,431\n";
  Scene("harbour_bg", 500, 300, kFloor + tag);
  ASSERT_NE(glimtest::OpenGameWindow(DefWindowProcA), nullptr);  // where the mouse is read
  SetCursorPos(300, 200);
  PollMousePosition();
  ASSERT_TRUE(glimtest::StartPointer());
  StartPointerFollow();
  ScrollTo(32, 0, 0, 0);
  Ticks(2);
  EXPECT_EQ(ViewX(), 32);
  // 16 pixels a tick, each move from where the one before put the mouse.
  int x = 0, y = 0;
  GetCursorPosition(&x, &y, 0);
  EXPECT_EQ(x, 300 - 32);
  EXPECT_EQ(y, 200);
  GetCursorPosition(&x, &y, 1);
  EXPECT_EQ(x, 300);  // still over the same point of the scene
  EXPECT_EQ(PointerFollowsScroll(), 1);
  // Over no tag the flag goes and the pointer stays.
  DisablePolygon(POLY_TAG, 5);
  ScrollTo(0, 0, 0, 0);
  Ticks(2);
  EXPECT_EQ(PointerFollowsScroll(), 0);
  GetCursorPosition(&x, &y, 0);
  EXPECT_EQ(x, 300 - 32);
}
