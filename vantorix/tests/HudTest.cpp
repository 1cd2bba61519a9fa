// The heads-up display in process, headless, on the sample data: what the display
// start-up creates and where it is placed, what fails when an allocation does, the
// clock, the multiplier, the damage bars and the frame-rate text over the virtual
// clock, the radar's blips, and the message line's list and timing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/Hud.h"
#include "frontend/InfoBar.h"
#include "frontend/Radar.h"
#include "graphics/Camera.h"
#include "graphics/DDMeter.h"
#include "graphics/DDText.h"
#include "graphics/Display.h"
#include "graphics/FrameStats.h"
#include "graphics/Presentation.h"
#include "host/host.h"
#include "host/testing.h"
#include "shell/Application.h"
#include "shell/Startup.h"
#include "world/ObjectDef.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "world/Sceneman.h"
#include "DisplayTestFixture.h"

namespace {

// Each entry is what follows "text=" in a logged message box, so it still begins with the opening
// quote the log puts there. The log keeps growing during a test, so a caller that wants the new
// boxes has to remember the earlier count.
std::vector<std::string> Boxes() {
  std::vector<std::string> boxes;
  for (const std::string& line : host::LogLines())
    if (line.rfind("MessageBox ", 0) == 0) boxes.push_back(line.substr(line.find("text=") + 5));
  return boxes;
}

POINT At(const CDDSurface* s) { return POINT{s->x, s->y}; }

// Every slot of the heads-up display, by name.
struct Slot {
  // Used as the trace text when a loop over the slots fails.
  const char* name;
  // A pointer to member, so that one table serves any HudSurfaces and a slot can be compared with
  // the ones a test expects to be missing.
  CDDSurface* HudSurfaces::*member;
};
// The damage bars are an array, and the ROK indicators and frame-rate text hang on DisplayState,
// so they have no entry here and are checked apart.
const Slot kSlots[] = {
    {"ScoreTextA", &HudSurfaces::ScoreTextA},       {"ScoreTextB", &HudSurfaces::ScoreTextB},
    {"ClockText", &HudSurfaces::ClockText},         {"MultiplierText", &HudSurfaces::MultiplierText},
    {"SpeedMeter", &HudSurfaces::SpeedMeter},       {"NetworkIcon", &HudSurfaces::NetworkIcon},
    {"MessageBorder", &HudSurfaces::MessageBorder}, {"MessageText", &HudSurfaces::MessageText},
    {"LogoBorderA", &HudSurfaces::LogoBorderA},     {"LogoBorderB", &HudSurfaces::LogoBorderB},
    {"LogoA", &HudSurfaces::LogoA},                 {"LogoB", &HudSurfaces::LogoB},
    {"ShotCameraFrame", &HudSurfaces::ShotCameraFrame}, {"Reticle", &HudSurfaces::Reticle},
    {"PassMeter", &HudSurfaces::PassMeter},         {"ShotPowerMeter", &HudSurfaces::ShotPowerMeter},
    {"Radar", &HudSurfaces::Radar},                 {"PeriodBorder", &HudSurfaces::PeriodBorder},
    {"PeriodLight", &HudSurfaces::PeriodLight},
};

// The cast is unchecked: the surface must be a CDDText and not null, so use this on the text slots
// and not on bars or bitmaps. Compare the result at once, since the next draw may set another
// text.
const char* TextOf(CDDSurface* s) { return static_cast<const char*>(static_cast<CDDText*>(s)->text); }

// The result is narrowed to eight bits, which suits the palette-index values, such as 7, that the
// tests clear the buffer to.
uint8_t BackPixel(int x, int y) { return SurfacePixelAt(DisplayState.backBuffer, x, y); }

class Hud : public ::testing::Test {
 protected:
  // The data folder is set before InitDisplay, because the start-up builds the font's path from
  // it. The world comes last, so the elements are created and first placed before this test's
  // world exists; this is the state the start-up test looks at.
  void SetUp() override {
    window = StartDisplayTest();
    SetDataFolders(host::ProgramInstance());
    fullScreen = 0;
    ResetHudFrameState();
    ASSERT_EQ(InitDisplay(window, GetDC(window), nullptr), 0) << (Boxes().empty() ? "" : Boxes()[0]);
    world = new Sceneman;
    theSceneman = world;
  }
  // The failing allocation is disarmed first, in case a test stopped early. The surfaces go while
  // their window still exists, and theSceneman is cleared before the world is deleted, so the
  // global does not point at a dead world. Most tests leave theInfoBar null, and deleting null
  // does nothing.
  void TearDown() override {
    hudFailingAllocation = -1;
    DDReleaseAll();
    delete theInfoBar;
    theInfoBar = nullptr;
    theSceneman = nullptr;
    delete world;
    DestroyWindow(window);
    RenderState = RenderStateRecord{};
    gameOwnsScreen = false;
    ResetSwitches();
  }
  // The slot goes both to the object and to the world and has to be the same in both. The tests
  // look objects up by it: dromers in 0 to 3, the rok in 6, the view camera in 9 and the shot
  // camera in 25. Tests do not delete what they get back.
  template <typename T = CGameObject>
  T* Add(int slot) {
    CObjectDef noModel("null");
    auto* object = new T(slot, noModel);
    world->AddObject(slot, object);
    return object;
  }
  // Writes the position straight into the motion record at height 0, so no simulation step is
  // needed before the radar reads it.
  static void Place(CGameObject* object, float x, float y) { object->GetMotion()->position = CVector{x, y, 0}; }

  HWND window = nullptr;
  Sceneman* world = nullptr;
};

// Checks that all elements exist, then their places at 640x480, then that a layout at another size
// moves the same surfaces.
TEST_F(Hud, StartUpCreatesEveryElementAndPlacesItAt640x480) {
  EXPECT_TRUE(Boxes().empty()) << Boxes()[0];
  HudSurfaces& h = DisplayState.hud;
  for (const Slot& s : kSlots) EXPECT_NE(h.*s.member, nullptr) << s.name;
  for (CDDSurface* bar : h.DamageBars) ASSERT_NE(bar, nullptr);
  for (CDDSurface* indicator : DisplayState.rokIndicators) ASSERT_NE(indicator, nullptr);
  EXPECT_STREQ(HudFontFace, "EmpireBuilder");
  EXPECT_EQ(std::string(HudFontFile), std::string(theApp.dataFolder) + "EMP_BLDR.TTF");
  EXPECT_STREQ(TextOf(h.ClockText), "0:00");
  EXPECT_FALSE(h.PassMeter->visible);
  EXPECT_FALSE(h.ShotPowerMeter->visible);
  EXPECT_TRUE(h.ShotCameraFrame->inSystemMemory);  // no Direct3D: kept in system memory
  EXPECT_EQ(h.ShotCameraFrame->sourceY, 23);

  struct Case {
    const char* name;
    CDDSurface* surface;
    POINT at;
  };
  // Text widths depend on the font, so they are read rather than fixed. Scores are right-aligned
  // to x = 230 and the clock is centred on x = 320, whatever the widths are.
  int scoreA = h.ScoreTextA->width, scoreB = h.ScoreTextB->width, clock = h.ClockText->width;
  // Places follow from the screen size and the frames. The radar is 120 square, so x is 640 - 20 -
  // 120 = 500 and y is 480 - 20 - 120 = 340. Team B's frame is at 395 + 40 - 2 = 433. The first
  // two damage bars lie in team A's frame and the last two in team B's.
  const Case cases[] = {
      {"LogoBorderA", h.LogoBorderA, {0, 395}},  // 480 - 2 x 40 - 5
      {"LogoA", h.LogoA, {1, 419}},
      {"ScoreTextA", h.ScoreTextA, {230 - scoreA, 402}},
      {"MessageBorder", h.MessageBorder, {264, 429}},
      {"MessageText", h.MessageText, {270, 432}},
      {"LogoBorderB", h.LogoBorderB, {0, 433}},  // two pixels over team A's frame
      {"LogoB", h.LogoB, {1, 433}},
      {"ScoreTextB", h.ScoreTextB, {230 - scoreB, 453}},
      {"DamageBar1", h.DamageBars[0], {75, 415}},
      {"DamageBar2", h.DamageBars[1], {75, 422}},
      {"DamageBar3", h.DamageBars[2], {75, 436}},
      {"DamageBar4", h.DamageBars[3], {75, 443}},
      {"Radar", h.Radar, {500, 340}},  // its lower right corner 20 in
      {"ClockText", h.ClockText, {320 - clock / 2, 7}},
      {"PeriodBorder", h.PeriodBorder, {250, 1}},
      {"PeriodLight", h.PeriodLight, {269, 41}},
      {"PassMeter", h.PassMeter, {260, 59}},
      {"SpeedMeter", h.SpeedMeter, {0, 0}},
      {"FrameRateText", DisplayState.fpsText, {20, 64}},
      {"NetworkIcon", h.NetworkIcon, {596, 20}},
      {"ShotCameraFrame", h.ShotCameraFrame, {440, 0}},
      {"Reticle", h.Reticle, {528, 63}},
      {"ShotPowerMeter", h.ShotPowerMeter, {475, 16}},
      {"ROK indicator 0", DisplayState.rokIndicators[0], {554, 325}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(At(c.surface).x, c.at.x);
    EXPECT_EQ(At(c.surface).y, c.at.y);
  }
  // The layout also publishes the clock and frame-rate places in globals, which must agree with
  // the surfaces.
  EXPECT_EQ(HudClockPosition.x, 320 - clock / 2);
  EXPECT_EQ(HudFrameRatePosition.y, 64);

  // A smaller render size moves everything and re-creates nothing.
  CDDSurface* radar = h.Radar;
  // The screen shrinks by 160 across and 120 down. Elements tied to the right or bottom edge move
  // by that much: the radar goes from (500, 340) to (340, 220) and the fourth damage bar from 443
  // to 323. The clock follows the new middle, 240.
  DisplayState.renderWidth = 480;
  DisplayState.renderHeight = 360;
  LayoutHudSurfaces();
  EXPECT_EQ(h.Radar, radar);
  EXPECT_EQ(At(h.Radar).x, 340);
  EXPECT_EQ(At(h.Radar).y, 220);
  EXPECT_EQ(At(h.LogoBorderA).y, 275);
  EXPECT_EQ(At(h.LogoBorderB).y, 313);
  EXPECT_EQ(At(h.ShotCameraFrame).x, 280);
  EXPECT_EQ(At(h.ClockText).x, 240 - clock / 2);
  EXPECT_EQ(At(h.DamageBars[3]).y, 323);
}

TEST_F(Hud, CreationCountsItsSurfacesAndGoesOnPastEachFailedAllocation) {
  // The fixture has already created the display, so it is deleted first; the count then covers
  // exactly one creation.
  DeleteHudSurfaces();
  long before = CDDSurface::videoMemoryPixels;
  int total = CreateHUDSurfaces();
  // The pixel counter is a running total shared by all surfaces, so the difference is compared and
  // not the counter itself.
  EXPECT_EQ(total, CDDSurface::videoMemoryPixels - before);
  int allocations = hudAllocations;
  // The table below names allocations by their order within one creation. An element added,
  // removed or moved in CreateHUDSurfaces shifts these numbers, and this check stops the test
  // before the cases mislead.
  ASSERT_EQ(allocations, 34);

  HudSurfaces& h = DisplayState.hud;
  struct Case {
    // Which allocation of the run fails. One element can take several, so the numbers are not slot
    // indexes.
    int allocation;
    // The slots that must be null afterwards, and no others. An empty list with a message, as for
    // 3 and 17, means a part failed while the slots themselves were still made.
    std::vector<CDDSurface* HudSurfaces::*> missing;
    const char* message;  // null: none
  } cases[] = {
      {1, {&HudSurfaces::ClockText}, nullptr},
      {3, {}, "Cannot create surface for left ROK indicator 1!"},
      {10, {&HudSurfaces::SpeedMeter, &HudSurfaces::PassMeter}, nullptr},
      {11, {&HudSurfaces::PassMeter}, nullptr},
      {12, {&HudSurfaces::Radar}, nullptr},  // the first damage bar: no bars either
      {16, {&HudSurfaces::Radar}, nullptr},
      {17, {}, "Cannot create surface for radar bacground art!"},
      {18, {&HudSurfaces::LogoBorderA}, "Cannot create surface for team A logo borders!"},
      {19, {&HudSurfaces::LogoA}, "Cannot create surface for team A logos!\n"},
      {20, {&HudSurfaces::MessageBorder}, "Cannot create surface for Message border!\n"},
      {21, {&HudSurfaces::MessageText}, "Cannot create surface for Messages!"},
      {22, {&HudSurfaces::PeriodBorder}, "Cannot create surface for Period border!\n"},
      {23, {&HudSurfaces::PeriodLight}, "Cannot create surface for Period light!\n"},
      {24, {&HudSurfaces::ScoreTextA}, "Cannot create surface for team A Score Text!"},
      {25, {&HudSurfaces::MultiplierText}, nullptr},
      {26, {&HudSurfaces::LogoBorderB}, "Cannot create surface for team B logo borders!"},
      {27, {&HudSurfaces::LogoB}, "Cannot create surface for team B logos!"},
      {28, {&HudSurfaces::ScoreTextB}, "Cannot create surface for team B Score Text!"},
      {29, {&HudSurfaces::NetworkIcon}, "Cannot create surface for network icon!"},
      {30, {&HudSurfaces::ShotCameraFrame}, "Cannot create surface for second camera!"},
      {31, {&HudSurfaces::Reticle}, "Cannot create surface for camera reticle icon!"},
      {32, {&HudSurfaces::ShotPowerMeter}, "Cannot create surface for shot power meter!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allocation);
    DeleteHudSurfaces();
    // Boxes from earlier cases stay in the log, so the ones past this count belong to this case.
    size_t boxesBefore = Boxes().size();
    hudFailingAllocation = c.allocation;
    int bytes = CreateHUDSurfaces();
    hudFailingAllocation = -1;
    // Equal to the full total is allowed: a failure may cost no counted pixels, but it must not
    // add any.
    EXPECT_LT(bytes, total + 1);
    std::vector<std::string> boxes = Boxes();
    std::vector<std::string> shown(boxes.begin() + static_cast<long>(boxesBefore), boxes.end());
    if (c.message) {
      ASSERT_EQ(shown.size(), 1u);
      std::string message = c.message;
      if (message.back() == '\n') message.pop_back();  // the log shows the line end escaped
      // Matches a prefix, opening quote included, so whatever the log adds after the message does
      // not matter.
      EXPECT_EQ(shown[0].rfind("\"" + message, 0), 0u) << shown[0];
    } else {
      EXPECT_TRUE(shown.empty()) << shown[0];
    }
    for (const Slot& s : kSlots) {
      bool expectMissing = false;
      // Exact in both directions: a listed slot that was created fails the case, and so does an
      // unlisted one that is missing.
      for (auto m : c.missing) expectMissing |= m == s.member;
      EXPECT_EQ(h.*s.member == nullptr, expectMissing) << s.name;
    }
    // Allocations 12 to 15 belong to the four bars. If the first fails, all four must be null; for
    // 13 to 15 the loop below asserts nothing about the bars; for any other failure all four must
    // exist.
    bool barsMissing = c.allocation >= 12 && c.allocation <= 15;
    for (CDDSurface* bar : h.DamageBars)
      if (c.allocation == 12) EXPECT_EQ(bar, nullptr);
      else if (!barsMissing) EXPECT_NE(bar, nullptr);
    // The layout and both draws run with the gaps still in place, so each has to cope with null
    // slots.
    LayoutHudSurfaces();  // skips what is missing
    DrawHud();
    DrawClock();
  }
}

TEST_F(Hud, ClockTextsAndWhenTheyAreSet) {
  HudSurfaces& h = DisplayState.hud;
  struct Case {
    uint32_t left;  // ms
    int16_t runState;
    int16_t period;
    const char* clock;
    const char* buffer;
  } cases[] = {
      {1500, 1, 1, "0:01", "0:01"},
      {61000, 1, 1, "1:01", "1:01"},
      {300000, 1, 1, "5:00", "5:00"},
      {59999, 1, 2, "0:59", "0:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    // Clears what the previous case left in the frame state, so each case sets its text afresh.
    ResetHudFrameState();
    world->periodStart = 1000000;
    // Works back from the time left: with 1500 ms to go, the clock stands 1500 ms before the
    // period's end. Part seconds are cut, not rounded, so that shows "0:01" and 59999 ms shows
    // "0:59".
    world->clockNow = world->periodStart + Sceneman::kPeriodMs - c.left;
    world->runState = c.runState;
    world->periodNumber = c.period;
    DrawClock();
    EXPECT_STREQ(TextOf(h.ClockText), c.clock);
    EXPECT_STREQ(HudClockText, c.buffer);
  }
  // Past the period's end the clock stays at 0:00.
  world->clockNow = world->periodStart + Sceneman::kPeriodMs + 5000;
  DrawClock();
  EXPECT_STREQ(TextOf(h.ClockText), "0:00");
  // At 0 seconds the text is set every frame; otherwise once a second.
  auto* clock = static_cast<CDDText*>(h.ClockText);
  // A marker written straight into the surface. If it is still there after DrawClock, the text was
  // not set in that frame.
  clock->text = "stale";
  DrawClock();
  EXPECT_STREQ(TextOf(h.ClockText), "0:00");
  world->clockNow = world->periodStart + Sceneman::kPeriodMs - 65500;
  DrawClock();
  EXPECT_STREQ(TextOf(h.ClockText), "1:05");
  clock->text = "stale";
  // 65500 - 300 leaves 65200 ms, still second 65, so the marker stays. The 800 ms after that leave
  // 64400 ms, second 64, and the text is set to "1:04".
  world->clockNow += 300;  // still 1:05.2
  DrawClock();
  EXPECT_STREQ(TextOf(h.ClockText), "stale");
  world->clockNow += 800;
  DrawClock();
  EXPECT_STREQ(TextOf(h.ClockText), "1:04");

  // Paused: the buffer and the pause surface take the pause text; the clock keeps the time.
  world->runState = 2;
  // 63400 ms would read "1:03", so the unchanged "1:04" shows that the clock surface is not
  // written while paused.
  world->clockNow += 1000;
  DrawClock();
  EXPECT_STREQ(TextOf(h.ClockText), "1:04");
  EXPECT_STREQ(HudClockText, "Game Paused.  Hit 'q' to continue.");
  EXPECT_STREQ(TextOf(DisplayState.pauseText), "Game Paused.  Hit 'q' to continue.");
  EXPECT_GT(DisplayState.pauseText->y, h.ClockText->y);
  // The same paused state in period 4 gives the game-over text instead.
  world->periodNumber = 4;
  world->clockNow += 1000;
  DrawClock();
  EXPECT_STREQ(HudClockText, "Game Over.  Hit 'q' to continue.");
}

TEST_F(Hud, PeriodLightMovesAlongItsFrame) {
  HudSurfaces& h = DisplayState.hud;
  // The light stands 19 pixels further along for each of periods 1 to 3, then at 100 from period 4
  // on. Period 1 gives 250 + 19 = 269, the place the start-up test expects.
  struct Case {
    int16_t period;
    int dx;
  } cases[] = {{1, 19}, {2, 38}, {3, 57}, {4, 100}, {7, 100}};  // past the last: the last place
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    world->periodNumber = c.period;
    DrawClock();
    EXPECT_EQ(h.PeriodLight->x, h.PeriodBorder->x + c.dx);
    EXPECT_EQ(h.PeriodLight->y, h.PeriodBorder->y + 40);
  }
}

TEST_F(Hud, MultiplierShowsItsLevelOnTheSideOfItsTeam) {
  HudSurfaces& h = DisplayState.hud;
  auto* rok = Add<CRok>(6);
  int w = h.MultiplierText->width;
  // The sign of the level picks the side and its size gives the text: -2 and 2 both read "x2", but
  // at y = 444 and y = 429.
  struct Case {
    int16_t level;
    const char* text;
    int y;
  } cases[] = {{-2, "x2", 395 + 2 + 47}, {4, "x4", 395 + 2 + 32}, {2, "x2", 395 + 2 + 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    rok->level = c.level;
    DrawMultiplier();
    EXPECT_STREQ(TextOf(h.MultiplierText), c.text);
    EXPECT_EQ(h.MultiplierText->x, 240 - w - 2 - 21);
    EXPECT_EQ(h.MultiplierText->y, c.y);
  }
  // Level 0 draws nothing over the frame.
  rok->level = 0;
  // Filling the buffer with a known value makes any pixel the draw touches stand out; at level 0
  // the whole rectangle must still hold 7.
  DDClearBackBuffer(7);
  DrawMultiplier();
  for (int y = h.MultiplierText->y; y < h.MultiplierText->y + h.MultiplierText->height; ++y)
    for (int x = h.MultiplierText->x; x < h.MultiplierText->x + w; ++x) ASSERT_EQ(BackPixel(x, y), 7);
  // The rectangle is read after the draw, so the scan follows the text to team B's side. One
  // changed pixel is enough, since the glyph shapes depend on the font.
  rok->level = -4;
  DrawMultiplier();
  bool drawn = false;
  for (int y = h.MultiplierText->y; y < h.MultiplierText->y + h.MultiplierText->height; ++y)
    for (int x = h.MultiplierText->x; x < h.MultiplierText->x + w; ++x) drawn |= BackPixel(x, y) != 7;
  EXPECT_TRUE(drawn);
}

TEST_F(Hud, DamageBarsSpeedAndShotPowerFollowTheDromers) {
  HudSurfaces& h = DisplayState.hud;
  CDromer* dromers[4];
  for (int slot = 0; slot < 4; ++slot) {
    dromers[slot] = Add<CDromer>(slot);
    // Gives damages of 20.4, 30.4, 40.4 and 50.4, which are rounded to the nearest whole number,
    // so bars 0 to 3 read 20, 40, 30 and 50.
    dromers[slot]->ratings.SetRating(kDamageRating, 10.0f * slot + 20.4f);
  }
  dromers[2]->ratings.SetRating(kBurstReserveRating, 0.575f);
  auto* shot = Add<CCamera>(25);
  shot->charge = 64;
  // The meter is created hidden, as the start-up test checks, so it is shown here before DrawHud
  // gives it the camera's charge.
  h.ShotPowerMeter->SetVisible(true);
  world->controlledSlot = 2;
  DrawHud();
  // Bars for dromers 0, 2, 1 and 3; the controlled one's in yellow.
  const int dromerOf[4] = {0, 2, 1, 3};
  // Unless its dromer is controlled, the first bar of each team is the darker red and the second
  // the full red. Here dromer 2 is controlled, so bar 1 turns yellow; with dromer 1 controlled,
  // bar 2 does and bar 1 goes back to full red.
  const COLORREF colours[4] = {RGB(200, 0, 0), RGB(255, 255, 0), RGB(200, 0, 0), RGB(255, 0, 0)};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    auto* bar = static_cast<CDDBar*>(h.DamageBars[i]);
    EXPECT_EQ(bar->colorKey, MatchSurfaceColor(bar->surface, colours[i]));
    EXPECT_EQ(bar->value, static_cast<int>(10.0f * dromerOf[i] + 20.4f + 0.5f));
  }
  EXPECT_EQ(static_cast<CDDFrameBitMap*>(h.SpeedMeter)->value, 57);  // 57.5, truncated
  EXPECT_EQ(static_cast<CDDBar*>(h.ShotPowerMeter)->value, 64);
  world->controlledSlot = 1;
  DrawHud();
  EXPECT_EQ(static_cast<CDDBar*>(h.DamageBars[2])->colorKey, MatchSurfaceColor(h.DamageBars[2]->surface, RGB(255, 255, 0)));
  EXPECT_EQ(static_cast<CDDBar*>(h.DamageBars[1])->colorKey, MatchSurfaceColor(h.DamageBars[1]->surface, RGB(255, 0, 0)));
  // Without the shot camera, the ball or the dromers the display still draws.
  for (int slot : {0, 1, 2, 3, 25}) world->RemoveObject(slot);
  DrawHud();
}

TEST_F(Hud, ScoresShowTheirTextsAndTheMessageLine) {
  HudSurfaces& h = DisplayState.hud;
  // Goals report through this global, so the list is put there and not in a local; TearDown
  // deletes it.
  theInfoBar = new CInfoBar;
  ASSERT_TRUE(theInfoBar->Load("infobtxt.lst"));
  ASSERT_GE(theInfoBar->count, 2);
  ResetScore();
  DrawHud();
  EXPECT_STREQ(TextOf(h.ScoreTextA), "0");
  EXPECT_STREQ(TextOf(h.ScoreTextB), "0");
  EXPECT_EQ(h.MessageShown, 0);  // a score of 0 shows no message
  host::test::AdvanceMs(100);
  ScoreGoal(5);
  DrawHud();
  EXPECT_STREQ(TextOf(h.ScoreTextA), "1");
  EXPECT_EQ(h.MessageShown, 1);
  EXPECT_STREQ(TextOf(h.MessageText), theInfoBar->GetText(0));
  EXPECT_EQ(h.MessageText->colorKey, MatchSurfaceColor(h.MessageText->surface, RGB(0, 255, 255)));
  ScoreGoal(4);
  DrawHud();
  EXPECT_STREQ(TextOf(h.ScoreTextB), "1");
  EXPECT_STREQ(TextOf(h.MessageText), theInfoBar->GetText(1));
  EXPECT_EQ(h.MessageText->colorKey, MatchSurfaceColor(h.MessageText->surface, RGB(255, 0, 0)));
  // The line goes after 4,000 ms of the clock.
  host::test::AdvanceMs(3999);
  // DrawClock is what takes the message down. At 3999 ms it stays, and at exactly 4000 ms it goes.
  DrawClock();
  EXPECT_EQ(h.MessageShown, 1);
  host::test::AdvanceMs(1);
  DrawClock();
  EXPECT_EQ(h.MessageShown, 0);
}

TEST_F(Hud, FrameRateTextRefreshesEveryFiveSecondsEvenWhileHidden) {
  CDDText* fps = static_cast<CDDText*>(DisplayState.fpsText);
  theFrameStats.enabled = 1;
  // The old text marks whether a refresh took place, while frameRateText holds what a refresh
  // would copy.
  fps->text = "old";
  std::snprintf(frameRateText, sizeof frameRateText, "FPS %02d", 42);
  host::test::AdvanceMs(5000);
  DrawFrameRate(0);  // the refresh time moves on; the text stays
  EXPECT_STREQ(TextOf(fps), "old");
  DrawFrameRate(1);  // within 5,000 ms of the hidden refresh: drawn, not refreshed
  EXPECT_STREQ(TextOf(fps), "old");
  host::test::AdvanceMs(5000);
  DrawFrameRate(1);
  EXPECT_STREQ(TextOf(fps), "FPS 42");
  // With the statistics off, even a due and visible draw leaves the text alone, so 42 stays and 7
  // does not appear.
  theFrameStats.enabled = 0;
  std::snprintf(frameRateText, sizeof frameRateText, "FPS %02d", 7);
  host::test::AdvanceMs(5000);
  DrawFrameRate(1);
  EXPECT_STREQ(TextOf(fps), "FPS 42");
  // Turned on again because this global outlives the test.
  theFrameStats.enabled = 1;
}

TEST_F(Hud, RadarTurnsWithTheViewAndMarksTheBall) {
  auto* radar = static_cast<CRadar*>(DisplayState.hud.Radar);
  ASSERT_NE(radar->background, nullptr);
  // Both axes are scaled by the arena's longer half-axis, so a point that far out lands 57 or 58
  // pixels from the centre, inside the radar's radius of 60.
  const float s = std::fmax(arenaEllipsoid.a, arenaEllipsoid.b);
  EXPECT_FLOAT_EQ(radar->scaleX, (60 - 3) / s);
  EXPECT_FLOAT_EQ(radar->scaleY, (60 - 2) / s);
  EXPECT_EQ(radar->blipSquare.left, 57);
  EXPECT_EQ(radar->blipSquare.top, 58);
  CDromer* me = Add<CDromer>(0);
  CDromer* other = Add<CDromer>(1);
  auto* camera = Add<CCamera>(9);
  // Off the origin on purpose of the check: offsets have to come from the distance to the
  // controlled dromer, not from world coordinates.
  Place(me, 10, 20);
  world->controlledSlot = 0;
  struct Case {
    CVector view;
    float dx, dy;  // the other dromer from me
    POINT offset;
  } cases[] = {
      {CVector{0, 1, 0}, 0, 0, {0, 0}},  // on my own place: the centre square
      {CVector{0, 1, 0}, 40, 0, {static_cast<LONG>(std::trunc(40 * (57 / s))), 0}},  // +x is right
      {CVector{0, 1, 0}, 0, 40, {0, -static_cast<LONG>(std::trunc(40 * (58 / s)))}},  // +y is up
      {CVector{1, 0, 0}, 40, 0, {0, -static_cast<LONG>(std::trunc(40 * (57 / s)))}},  // looking along +x: +x is up
      {CVector{0, -1, 0}, 40, 0, {-static_cast<LONG>(std::trunc(40 * (57 / s))), 0}},
  };
  // Looking along +x, an object at +x moves up by 57/s and not 58/s for each unit. The position is
  // therefore scaled per world axis first and turned to the view afterwards; doing it the other
  // way round would fail the fourth case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view.x * 10 + c.view.y);
    camera->meanHeading = c.view;
    Place(other, 10 + c.dx, 20 + c.dy);
    // Orient comes before DrawBlip because heading and positions have just changed and the blip is
    // placed relative to both.
    radar->Orient(0);
    ASSERT_EQ(radar->DrawBlip(1), 1);
    EXPECT_EQ(radar->blipOffset.x, c.offset.x);
    EXPECT_EQ(radar->blipOffset.y, c.offset.y);
    // Dromer 1's red fills the moved square.
    int px = radar->blipSquare.left + c.offset.x + 1, py = radar->blipSquare.top + c.offset.y + 1;
    EXPECT_EQ(SurfacePixelAt(radar->surface, px, py), radar->colors[3]);
  }
  // No object stands in slot 4, and the result 0 says that no blip was drawn.
  EXPECT_EQ(radar->DrawBlip(4), 0);

  // The ball ahead gets a line from the centre; held by me, a triangle toward the goal.
  camera->meanHeading = CVector{0, 1, 0};
  auto* rok = Add<CRok>(6);
  // The same x as the controlled dromer and 40 further along the view, so the blip must lie
  // straight ahead.
  Place(rok, 10, 60);
  radar->Orient(0);
  radar->DrawBlip(6);
  // Kept as a copy, so that ballPixel goes on looking at the spot of the free ball after later
  // draws.
  POINT ball = radar->blipOffset;
  EXPECT_LT(ball.y, 0);  // ahead: up the radar
  auto ballPixel = [&] {
    return SurfacePixelAt(radar->surface, radar->blipSquare.left + ball.x + 1, radar->blipSquare.top + ball.y + 1);
  };
  EXPECT_EQ(ballPixel(), radar->colors[5]);
  CAttachRecord held;
  // Slot 0 is the controlled dromer, so the ball counts as held by the player himself.
  held.slot = 0;
  rok->GetMotion()->attachment = &held;
  radar->Orient(0);
  radar->DrawBlip(6);
  EXPECT_NE(ballPixel(), radar->colors[5]);  // held: the triangle in place of the ball's blip
  // The record is a local, so the pointer to it is cleared before it goes out of scope; the world,
  // and the rok with it, lives on until TearDown.
  rok->GetMotion()->attachment = nullptr;
}

TEST_F(Hud, AFarAwayObjectStaysAtTheRadarsEdge) {
  auto* radar = static_cast<CRadar*>(DisplayState.hud.Radar);
  CDromer* me = Add<CDromer>(0);
  CDromer* other = Add<CDromer>(1);
  auto* camera = Add<CCamera>(9);
  auto* rok = Add<CRok>(6);
  camera->meanHeading = CVector{0, 1, 0};
  Place(me, 10, 20);
  world->controlledSlot = 0;
  // The limit for each axis of an offset, 16777216. It lies far outside the radar, yet fits a LONG
  // and is held exactly by a float, so converting it cannot overflow.
  constexpr LONG kFar = 1 << 24;
  // Huge and infinite distances stop at the limit with their sign kept, while a distance that is
  // not a number gives an offset of 0. Converting such floats to integers without a limit is
  // undefined in C++.
  const float huge = -4294967295999.0f, inf = INFINITY, nan = NAN;
  struct Case {
    const char* what;
    float x, y;
    POINT offset;
    POINT line;  // a pixel of the ball's line from the centre
  } cases[] = {
      {"a team file's huge x", huge, 20, {-kFar, 0}, {20, 60}},
      {"far up", 10, 1e30f, {0, -kFar}, {59, 20}},
      {"far down and right", 1e38f, -1e38f, {kFar, kFar}, {80, 81}},
      {"infinitely far", inf, 20, {kFar, 0}, {100, 60}},
      {"not a number", nan, nan, {0, 0}, {-1, -1}},
  };
  const uint32_t pen = MatchSurfaceColor(radar->surface, RGB(239, 255, 255));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place(other, c.x, c.y);
    // The ball shares the dromer's place, so both the plain blip and the ball's line are drawn
    // with the same extreme offset.
    Place(rok, c.x, c.y);
    radar->Orient(0);
    ASSERT_EQ(radar->DrawBlip(1), 1);
    EXPECT_EQ(radar->blipOffset.x, c.offset.x);
    EXPECT_EQ(radar->blipOffset.y, c.offset.y);
    ASSERT_EQ(radar->DrawBlip(6), 1);
    // The line must still cross the radar in the right direction although its end is far outside.
    // A negative x marks the case without a line to look for.
    if (c.line.x >= 0) EXPECT_EQ(SurfacePixelAt(radar->surface, c.line.x, c.line.y), pen);
  }
}

TEST_F(Hud, RadarWithoutArtDrawsTheGreenCentreEveryFrame) {
  CRadar bare(DisplayState.ddraw, DisplayState.primary, DisplayState.backBuffer);
  bare.LoadBackground("noradar", CVector{100, 100, 10}, false);
  // Without art the radar has no surface of its own, which is why the pixel below is read from the
  // back buffer.
  EXPECT_EQ(bare.GetSurface(), nullptr);
  bare.SetPosition(100, 100);
  Add<CCamera>(9);
  DDClearBackBuffer(7);
  ASSERT_EQ(bare.Orient(0), 1);
  // The centre square on the back buffer at the radar's place, a pixel up and left.
  EXPECT_EQ(BackPixel(100 + bare.blipSquare.left, 100 + bare.blipSquare.top), bare.colors[0]);
  // If the centre's colour were 7, the check before this would pass on the cleared buffer with
  // nothing drawn.
  EXPECT_NE(bare.colors[0], 7u);
}

// ---- the message line

class InfoBarList : public Hud {
 protected:
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before Load reads it. Binary mode keeps the mixed line ends as written.
  void Write(const std::string& text) {
    std::ofstream(std::string(DX_PROGRAM_DIR) + "/Data/hudtest.lst", std::ios::binary) << text;
  }
  // This override replaces the fixture's own TearDown, so it has to call it after removing the
  // list file.
  void TearDown() override {
    std::remove((std::string(DX_PROGRAM_DIR) + "/Data/hudtest.lst").c_str());
    Hud::TearDown();
  }
};

TEST_F(InfoBarList, LinesGiveTextsAndNumbers) {
  // A line holds a name, a number and a text. Comments and blank lines give no entry, and CR LF,
  // LF and a lone CR each end a line, so six entries remain. The line in the "!EEK" texts is the
  // entry's index from 0: OnlyName is the fourth line of the file but entry 1.
  Write("# a comment\r\nGoalA 1 Blue  team scores!\r\n\r\nOnlyName\nNoText 2\rNeg -3 minus\nJunk x12 word\n"
        "Big 99999999999 big\n#last\n");
  CInfoBar bar;
  ASSERT_TRUE(bar.Load("hudtest.lst"));
  ASSERT_EQ(bar.count, 6);
  struct Case {
    const char* text;
    int32_t number;
  } cases[] = {
      {"Blue  team scores!", 1},
      {"!EEK empty description on line: 1\n", 0},
      {"!EEK no string on line: 2\n", 2},
      {"minus", -3},
      {"word", 0},
      {"big", 2147483647},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(bar.GetText(i), cases[i].text);
    EXPECT_EQ(bar.GetNumber(i), cases[i].number);
  }
  // An index just outside either end gives 0 and does not read past the list.
  EXPECT_EQ(bar.GetNumber(-1), 0);
  EXPECT_EQ(bar.GetNumber(6), 0);
}

TEST_F(InfoBarList, ShowLastsFourSecondsAndAShowAgainRestartsIt) {
  HudSurfaces& h = DisplayState.hud;
  Write("A 0 first\nB 1 second\n");
  CInfoBar bar;
  ASSERT_TRUE(bar.Load("hudtest.lst"));
  host::test::AdvanceMs(100);
  bar.Show(0, 0);
  EXPECT_EQ(h.MessageShown, 1);
  EXPECT_STREQ(TextOf(h.MessageText), "first");
  EXPECT_EQ(h.MessageText->colorKey, MatchSurfaceColor(h.MessageText->surface, RGB(0, 255, 0)));
  host::test::AdvanceMs(3000);
  // The shows fall 3000 ms apart. At the first Update 6000 ms have passed since the first and 3000
  // since the second, so only a restarted time keeps the message up; it goes 1000 ms later.
  bar.Show(1, 1);
  host::test::AdvanceMs(3000);
  bar.Update();
  EXPECT_EQ(h.MessageShown, 1);  // 3,000 ms since the second show
  host::test::AdvanceMs(1000);
  bar.Update();
  EXPECT_EQ(h.MessageShown, 0);
  // A start time of 0 stands for no message; the first show was made after the clock had moved on
  // by 100 ms.
  EXPECT_EQ(bar.shownAt, 0u);
  // Outside the list nothing shows, but the colour is set.
  bar.Show(2, 5);
  bar.Show(-1, 5);
  EXPECT_EQ(h.MessageShown, 0);
  EXPECT_EQ(h.MessageText->colorKey, MatchSurfaceColor(h.MessageText->surface, RGB(255, 0, 0)));

  Write("# only\n# comments\n");
  // Loading again replaces the two earlier entries, and a list of nothing but comments still loads
  // successfully, with a count of 0.
  ASSERT_TRUE(bar.Load("hudtest.lst"));
  EXPECT_EQ(bar.count, 0);
  bar.Show(0, 1);
  EXPECT_EQ(h.MessageShown, 0);
  EXPECT_EQ(h.MessageText->colorKey, MatchSurfaceColor(h.MessageText->surface, RGB(0, 255, 255)));
}

}  // namespace
