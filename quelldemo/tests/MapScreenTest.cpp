// The map screen through the game tick: Tab and its palettes, the zoom by strafe and
// by the '-' and '=' keys and its limits, the lines clipped to the window, the seen
// and the hidden lines, the arrow, the weapon panel, and death leaving the map.
#include "PlayerFixture.h"
#include "game/Renderer.h"
#include "game/Settings.h"
#include "lib/Palette.h"

namespace {

constexpr int kCentreX = kMapWindowLeft + kMapCentreX, kCentreY = kMapWindowTop + kMapCentreY;  // (320, 255)

bool ShowsPalette(uint32_t id) {
  uint32_t size = 0;
  const uint8_t* p = LockShapeResource(id, &size);
  bool same = p && size == 768 && std::equal(p + 3, p + 765, CurrentPalette + 3);
  if (p) ReleaseResource(id, kTypeGraphics);
  return same;
}

}  // namespace

class MapScreenTest : public PlayerTest {
 protected:
  int Count(uint8_t colour, int left = 0, int top = 0, int right = 640, int bottom = 480) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += At(x, y) == colour;
    return n;
  }
  void Clear() { std::fill(screen_.begin(), screen_.end(), uint8_t{0}); }
};

TEST_F(MapScreenTest, TabTurnsTheMapOnAndOffWithItsPalettes) {
  KeyFrame();
  EXPECT_FALSE(Player.flags & kPlayerFlagMap);
  KeyFrame("0 keydown TAB\n");
  EXPECT_TRUE(Player.flags & kPlayerFlagMap);
  EXPECT_TRUE(ShowsPalette(kMapPalette));
  for (int i = 0; i < 3; ++i) KeyFrame();  // held: no new toggle
  EXPECT_TRUE(Player.flags & kPlayerFlagMap);
  KeyFrame("0 keyup TAB\n");
  KeyFrame("0 keydown TAB\n");
  EXPECT_FALSE(Player.flags & kPlayerFlagMap);
  EXPECT_TRUE(ShowsPalette(kViewPalette));
  KeyFrame("0 keyup TAB\n");
  // The map takes nothing out of the controls: the player walks on under it.
  KeyFrame("0 keydown TAB\n0 keydown UP\n");
  for (int i = 0; i < 10; ++i) KeyFrame();
  EXPECT_GT(Player.thing->x, F(64 + 5));
  KeyFrame("0 keyup UP\n");
  for (int i = 0; i < 60; ++i) KeyFrame();
  EXPECT_TRUE(Player.flags & kPlayerFlagMap);
  EXPECT_EQ(Player.mapX, Player.thing->x);  // the centre follows
  EXPECT_EQ(Player.mapY, Player.thing->y);
}

TEST_F(MapScreenTest, ATapLetGoBeforeTheFrameReadsTheKeysStillTogglesTheMap) {
  KeyFrame();
  for (bool on : {true, false, true}) {
    SCOPED_TRACE(on);
    KeyFrame("0 keydown TAB\n0 keyup TAB\n");  // both in one pump, as a quick tap on a slow frame
    EXPECT_EQ((Player.flags & kPlayerFlagMap) != 0, on);
    for (int i = 0; i < 3; ++i) KeyFrame();  // once per tap
    EXPECT_EQ((Player.flags & kPlayerFlagMap) != 0, on);
  }
}

TEST_F(MapScreenTest, TheZoomStepsByTheTickStepWithinItsLimits) {
  struct Case {
    const char* key;  // held through the pump for one frame, or none
    uint32_t step;
    double from, to;
  } cases[] = {
      {"Q", 4, 1.0, 1.0804},  // strafe left: 1.0195 four times in one frame
      {"Q", 1, 1.0, 1.0195},  {"W", 4, 1.0, 0.9222},  // strafe right
      {"Q", 8, 3.95, 4.0},    {"W", 8, 0.52, 0.5},
      {"OEM_MINUS", 2, 1.0, 1.0394},  // key code 12 zooms in
      {"OEM_PLUS", 2, 1.0, 0.9603},   // and 13 out
      {nullptr, 8, 2.0, 2.0},
  };
  KeyFrame("0 keydown TAB\n");
  ASSERT_TRUE(Player.flags & kPlayerFlagMap);
  const uint32_t size = ViewSize;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.key ? c.key : "none") << " step " << c.step);
    MapScale = static_cast<Fixed>(c.from * 65536);
    KeyFrame(c.key ? std::string("0 keydown ") + c.key + "\n" : "", c.step);
    EXPECT_NEAR(MapScale / 65536.0, c.to, 0.0005);
    if (c.key) KeyFrame(std::string("0 keyup ") + c.key + "\n", c.step);
    EXPECT_NEAR(MapScale / 65536.0, c.to, 0.0005);  // released: it stays
    EXPECT_GE(MapScale, kMinMapScale);
    EXPECT_LE(MapScale, kMaxMapScale);
  }
  EXPECT_EQ(ViewSize, size);  // '-' and '=' leave the view size alone under the map
}

TEST_F(MapScreenTest, LinesAreClippedToTheWindowAndLongOnesKeepTheirWay) {
  struct Case {
    int x1, y1, x2, y2;
    int fromX, toX, row;  // the screen pixels expected on one row
  } cases[] = {
      {0, 0, 100000, 0, kCentreX, kMapWindowLeft + kMapWindowWidth - 1, kCentreY},  // far beyond the right edge
      {-40000, 0, 0, 0, kMapWindowLeft, kCentreX, kCentreY},  // longer than 32,767 pixels, westward
      {0, 0, 40000, 0, kCentreX, kMapWindowLeft + kMapWindowWidth - 1, kCentreY},
      {-300, 166, 300, 166, kMapWindowLeft, kMapWindowLeft + kMapWindowWidth - 1, kMapWindowTop},  // the top row
      {-300, 167, 300, 167, 0, -1, kMapWindowTop - 1},  // just above: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
    Clear();
    DrawMapLine(c.x1, c.y1, c.x2, c.y2, kMapLineColour);
    int inside = Count(kMapLineColour, kMapWindowLeft, kMapWindowTop, kMapWindowLeft + kMapWindowWidth,
                       kMapWindowTop + kMapWindowHeight);
    EXPECT_EQ(Count(kMapLineColour), inside) << "drawn outside the window";
    EXPECT_EQ(inside, c.toX - c.fromX + 1);
    for (int x = c.fromX; x <= c.toX; ++x) ASSERT_EQ(At(x, c.row), kMapLineColour) << x;
  }
  // A steep line: one pixel a row, up to the bottom edge.
  Clear();
  DrawMapLine(0, 0, 10, -5000, kMapArrowColour);
  EXPECT_EQ(Count(kMapArrowColour), kMapWindowTop + kMapWindowHeight - kCentreY);
  EXPECT_EQ(At(kCentreX, kCentreY), kMapArrowColour);
}

TEST_F(MapScreenTest, OnlySeenLinesNotHiddenFromTheMapAreDrawn) {
  // Line 0 is the west wall: 64 units west of the player, so at x = 256 on the screen.
  struct Case {
    uint32_t flags;
    bool drawn;
  } cases[] = {{0, false}, {kLineSeen, true}, {kLineSeen | kLineNotOnMap, false}, {kLineNotOnMap, false}};
  KeyFrame("0 keydown TAB\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    for (uint32_t i = 0; i < Level.lineCount; ++i) Level.lines[i].flags &= ~(kLineSeen | kLineNotOnMap);
    Level.lines[0].flags |= c.flags;
    Clear();
    DrawMapScreen();
    EXPECT_EQ(At(kCentreX - 64, kCentreY) == kMapLineColour, c.drawn);
    EXPECT_EQ(Count(kMapLineColour, kCentreX - 64, 0, kCentreX - 63, 480), c.drawn ? 257 : 0);  // 256 units and its end
  }
  // What the view draws, the map then shows.
  Frame(0);
  BuildLightTables();
  SetViewSize();
  RenderView();
  EXPECT_TRUE(Level.lines[5].flags & kLineSeen);  // the east room's east wall, straight ahead
  EXPECT_FALSE(Level.lines[0].flags & kLineSeen);  // the west wall, behind
}

TEST_F(MapScreenTest, TheScreenHasTheArrowTheFrameAndThePanelOfOwnedWeapons) {
  Player.ownedWeapons[3] = 1;
  Player.ammo[0] = 42;
  KeyFrame("0 keydown TAB\n");
  Clear();
  DrawMapScreen();
  // The arrow: its tip 32 pixels east of the centre at scale 1.0.
  EXPECT_EQ(At(kCentreX + 31, kCentreY), kMapArrowColour);
  EXPECT_GT(Count(kMapArrowColour), 60);
  EXPECT_EQ(Count(kMapArrowColour, 0, 0, 640, kMapWindowTop), 0);
  // The frame covers everything outside the window.
  EXPECT_EQ(At(10, 10), sample::kMapFrame);
  EXPECT_EQ(At(kMapWindowLeft - 1, kCentreY), sample::kMapFrame + 12);
  // Weapons 1 and 3 are owned: their icons at x 12 and 218, not 2's at 114.
  const uint8_t icon[3] = {0xC0, 0xC2, 0xC4};
  EXPECT_EQ(At(12 + 10, 430 + 20), icon[0]);
  EXPECT_NE(At(114 + 10, 430 + 20), icon[1]);
  EXPECT_EQ(At(218 + 10, 430 + 20), icon[2]);
  // Their ammunition: "42" beside each, from x + 60 on row 460.
  auto written = [&](int x) { return Count(sample::kMapFrame, x, 440, x + 20, 480) < 20 * 40; };
  Clear();
  DrawMapScreen();
  EXPECT_TRUE(written(12 + 60));
  EXPECT_FALSE(written(114 + 60));
  EXPECT_TRUE(written(218 + 60));
}

TEST_F(MapScreenTest, DeathLeavesTheMapForTheViewWithItsPalette) {
  KeyFrame("0 keydown TAB\n");
  ASSERT_TRUE(Player.flags & kPlayerFlagMap);
  Player.state = kPlayerDead;
  Player.health = 0;
  KeyFrame();
  EXPECT_FALSE(Player.flags & kPlayerFlagMap);
  EXPECT_TRUE(ShowsPalette(kViewPalette));
  KeyFrame("0 keyup TAB\n");
  KeyFrame("0 keydown TAB\n");  // and it cannot come back while dead
  EXPECT_FALSE(Player.flags & kPlayerFlagMap);
}

TEST_F(MapScreenTest, ImagesThatDoNotFitTheirResourceOrTheScreenAreLeftOut) {
  using sample::MakePlacedShape;
  using sample::MakeShape;
  auto plain = [](uint32_t w, uint32_t h, uint8_t c) { return MakeShape(w, h, rez::Bytes(static_cast<size_t>(w) * h, c)); };
  rez::Bytes list = sample::MakeShapeList({
      MakePlacedShape(8, 0, plain(640, 480, 40)),  // the background moved off the screen's edge
      plain(10, 10, 120),                          // the frame: a corner only
      MakePlacedShape(0, 100, plain(8, 8, 0xC0)),  // weapon 1's icon pushed below the screen
      MakePlacedShape(0, 0, plain(8, 8, 0xC2)),
      MakePlacedShape(0, 0, plain(8, 8, 0xC4)),
      MakePlacedShape(0, 0, plain(8, 8, 0xC6)),
      MakePlacedShape(0, 0, plain(8, 8, 0xC8)),
      MakePlacedShape(0, 0, plain(30, 30, 0xCA)),  // weapon 7's, cut short below
  });
  list.resize(list.size() - 100);
  Play(kPlayerRooms, {{kMapImages, list}});
  Player.ownedWeapons[2] = Player.ownedWeapons[7] = 1;
  KeyFrame("0 keydown TAB\n");
  Clear();
  DrawMapScreen();
  EXPECT_EQ(At(5, 5), 120);      // the frame
  EXPECT_EQ(At(100, 100), 0);    // no background
  EXPECT_EQ(Count(0xC0), 0);     // no icon for weapon 1
  EXPECT_EQ(At(115, 431), 0xC2); // weapon 2's
  EXPECT_EQ(Count(0xCA), 0);     // nor for weapon 7
}
