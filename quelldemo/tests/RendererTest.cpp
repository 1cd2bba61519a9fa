// The view of small fixture rooms drawn into the render buffer and read back: a wall
// face-on with its rows and texture columns, the horizon at the pitch limits, the
// view sizes, the sky, the seen lines, the sprites and the status bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "LevelFixture.h"
#include "game/Renderer.h"
#include "game/Sprites.h"
#include "game/StatusBar.h"
#include "game/Weapons.h"
#include "lib/Palette.h"
#include "tools/quelldemo/SampleArt.h"

namespace {

// A 256 x 256 room under full light; the player stands in its middle facing east,
// 128 units from the east wall.
const char* const kRoom = R"(
vertex a 0 0
vertex b 0 256
vertex c 256 256
vertex d 256 0
sector room 0 128 floor ceiling 255
line a b front room middle wall
line b c front room middle wall
line c d front room middle wall
line d a front room middle wall
thing 1 128 128 angle 0 difficulty 7
)";

constexpr uint8_t kSky = 250;

class RendererTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    for (int i = 0; i < 256; ++i) CurrentPalette[3 * i] = CurrentPalette[3 * i + 1] = CurrentPalette[3 * i + 2] = static_cast<uint8_t>(i);
    BuildLightTables();  // table 31 is then the identity
  }

  // The room's level with the sample sprites and status bar beside it.
  void LoadRoom(const std::string& text) {
    std::map<std::string, uint32_t> index;
    std::vector<level::TextureArt> t = {
        sample::Wall("none", 2, 128, [](uint32_t, uint32_t) { return uint8_t{1}; }),
        sample::Wall("sky", 512, 512, [](uint32_t, uint32_t) { return kSky; }),
        sample::Wall("wall", 4, 128, [](uint32_t c, uint32_t) { return static_cast<uint8_t>(16 + c); }),
        sample::Flat("floor", 8, 8, [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(32 + x + y); }),
        sample::Flat("ceiling", 8, 8, [](uint32_t x, uint32_t) { return static_cast<uint8_t>(48 + x); }),
    };
    rez::Bytes textures = level::BuildTextureList(t, {}, &index);
    UnloadLevel();
    CloseAllResourceFiles();
    auto byId = sample::SampleResources()[sample::kTypePicture];
    sample::AddLevel(byId, 1, level::BuildLevel(level::ParseLevel(text), index, textures));
    UseResources(byId);
    LoadLevel(1);
    PlayerTick(&Player);
  }

  void Render(uint32_t size, int pitch = 0) {
    ViewSize = size;
    SetViewSize();
    Player.lookOffset = pitch << 16;
    std::fill(screen_.begin(), screen_.end(), uint8_t{7});
    RenderView();
  }

  uint8_t At(int x, int y) const { return screen_[static_cast<size_t>(y) * 640 + x]; }
  static bool IsWall(uint8_t p) { return p >= 16 && p <= 19; }
  static bool IsFloor(uint8_t p) { return p >= 32 && p <= 46; }
  static bool IsCeiling(uint8_t p) { return p >= 48 && p <= 55; }
};

TEST_F(RendererTest, AWallFaceOnFillsItsRowsWithItsTextureColumns) {
  LoadRoom(kRoom);
  Render(1);
  // Scale 320 / 128 = 2.5: the wall runs from 40 above the eye to 88 below it, rows
  // 140 to 459 (the distance rounds a hair short, so the top row may be 141).
  for (int x : {40, 160, 320, 480, 600}) {
    EXPECT_TRUE(IsCeiling(At(x, 139))) << x;
    EXPECT_TRUE(IsWall(At(x, 141))) << x;
    EXPECT_TRUE(IsWall(At(x, 459))) << x;
    EXPECT_TRUE(IsFloor(At(x, 460))) << x;
  }
  // Texture column 128 + (x - 320) x 0.4, read through the width of 4.
  struct Case { int x; uint8_t texel; } cases[] = {{321, 16}, {326, 18}, {331, 16}, {336, 18}, {311, 16}, {306, 18}, {346, 18}};
  for (const Case& c : cases) EXPECT_EQ(At(c.x, 300), c.texel) << c.x;
  // The lines in view are marked seen, the west wall behind the player is not.
  EXPECT_FALSE(Level.lines[0].flags & kLineSeen);
  EXPECT_TRUE(Level.lines[2].flags & kLineSeen);
}

TEST_F(RendererTest, ThePitchMovesTheHorizonToTheViewEdges) {
  LoadRoom(kRoom);
  struct Case { int pitch, wallTop, wallEnd; } cases[] = {{0, 140, 460}, {32, 380, 480}, {-32, -100, 220}};
  for (const Case& c : cases) {
    Render(1, c.pitch);
    EXPECT_EQ(CentreY, 240 + 240 * c.pitch / 32) << c.pitch;
    if (c.wallTop > 0) EXPECT_TRUE(IsCeiling(At(320, c.wallTop - 1))) << c.pitch;
    EXPECT_TRUE(IsWall(At(320, std::max(c.wallTop + 1, 0)))) << c.pitch;
    EXPECT_TRUE(IsWall(At(320, c.wallEnd - 1))) << c.pitch;
    if (c.wallEnd < 480) EXPECT_TRUE(IsFloor(At(320, c.wallEnd))) << c.pitch;
  }
}

TEST_F(RendererTest, ViewSizesCentreTheViewAndClearTheBorder) {
  LoadRoom(kRoom);
  Render(0);
  std::vector<uint8_t> full = screen_;
  Render(1);
  EXPECT_EQ(screen_, full);  // sizes 0 and 1 are both the whole screen
  Render(11);
  EXPECT_EQ(ViewWidth, 320);
  EXPECT_EQ(ViewHeight, 240);
  // Scale 160 / 128 = 1.25 in a view at (160, 120).
  EXPECT_TRUE(IsCeiling(At(320, 120 + 69)));
  EXPECT_TRUE(IsWall(At(320, 120 + 71)));
  EXPECT_TRUE(IsWall(At(320, 120 + 229)));
  EXPECT_TRUE(IsFloor(At(320, 120 + 230)));
  for (auto [x, y] : {std::pair{0, 0}, {159, 240}, {480, 240}, {320, 119}, {320, 360}, {639, 479}}) EXPECT_EQ(At(x, y), 0) << x << " " << y;
}

TEST_F(RendererTest, ASkyCeilingDrawsSkyAboveTheWalls) {
  std::string text = kRoom;
  text.replace(text.find("floor ceiling 255"), 17, "floor sky 255");
  LoadRoom(text);
  Render(1);
  for (int y : {0, 70, 139}) EXPECT_EQ(At(320, y), kSky) << y;
  EXPECT_TRUE(IsWall(At(320, 141)));
}

TEST_F(RendererTest, ThingsInViewAreProjectedOnceAndDrawnOverTheFloor) {
  std::string text = kRoom;
  text += "thing 2011 248 128 difficulty 7\n";  // 120 units ahead
  LoadRoom(text);
  Render(1);
  ASSERT_EQ(SpriteCount, 1u);
  const SpriteRecord& r = *Sprites[0];
  EXPECT_NEAR(r.scale, FixedDivide(320 << 16, 120 << 16), 64);
  // 16 wide centred on the thing, 2.67 columns a unit; its top 16 units up, 72
  // below the eye.
  EXPECT_NEAR(r.x1, 320 - 22, 1);
  EXPECT_NEAR(r.x2, 320 + 20, 1);
  EXPECT_NEAR(r.topRow, 240 + 192, 1);
  uint8_t p = At(320, r.topRow + 5);
  EXPECT_FALSE(IsFloor(p) || IsWall(p)) << int(p);
}

TEST_F(RendererTest, ProjectionDropsNearAndSideThingsAndThe257thSprite) {
  LoadRoom(kRoom);
  Render(1);
  Thing* body = Player.thing;
  uint32_t pickup = 0;
  while (ThingTypes[pickup].mapNumber != 2011) ++pickup;
  Thing* t = Spawn(pickup, 128, 128);
  struct Case { double dx, dy; bool drawn; } cases[] = {
      {3.9, 0, false}, {4.5, 0, true}, {10, 3, true}, {10, 41, false}, {10, -41, false}, {-20, 0, false}};
  for (const Case& c : cases) {
    ResetSprites();
    t->x = body->x + F(c.dx);
    t->y = body->y + F(c.dy);
    ProjectSprite(t);
    EXPECT_EQ(SpriteCount, c.drawn ? 1u : 0u) << c.dx << " " << c.dy;
  }
  t->x = body->x + F(64);
  t->y = body->y;
  ResetSprites();
  for (int i = 0; i < 300; ++i) ProjectSprite(t);
  EXPECT_EQ(SpriteCount, kMaxSprites);
  // Sprite ids of 208 and above show resource 149's first frame; shadows mix.
  ThingState state{209u << 16, 1, nullptr, nullptr, nullptr};
  t->state = &state;
  t->flags |= kThingShadow;
  ResetSprites();
  ProjectSprite(t);
  ASSERT_EQ(SpriteCount, 1u);
  EXPECT_EQ(Sprites[0]->resource, kFallbackSpriteResource);
  EXPECT_TRUE(Sprites[0]->flags & kSpriteTranslucent);
}

TEST_F(RendererTest, ALineBetweenLikeSectorsWithMiddleTextureZeroStoresNoWall) {
  // The room cut at x = 192 by a two-sided line; the player stands west of it.
  const std::string split = R"(
vertex a 0 0
vertex b 0 256
vertex e 192 0
vertex f 192 256
vertex c 256 256
vertex d 256 0
sector near 0 128 floor ceiling 255
sector far 0 128 floor ceiling LIGHT
line a b front near middle wall
line b f front near middle wall
line f c front far middle wall
line c d front far middle wall
line d e front far middle wall
line e a front near middle wall
line e f front far MIDDLE back near MIDDLE
thing 1 128 128 angle 0 difficulty 7
)";
  struct Case { const char* middle; const char* light; bool stored; } cases[] = {
      {"middle none", "255", false}, {"", "255", true}, {"middle none", "254", true}};
  for (const Case& c : cases) {
    std::string text = split;
    for (size_t at; (at = text.find("MIDDLE")) != std::string::npos;) text.replace(at, 6, c.middle);
    text.replace(text.find("LIGHT"), 5, c.light);
    LoadRoom(text);
    Render(1);
    const Line* cut = &Level.lines[6];
    bool stored = false;
    for (const DrawnWall* w = FirstWall; w; w = w->next) stored |= w->segment->line == cut;
    EXPECT_EQ(stored, c.stored) << c.middle << " " << c.light;
    EXPECT_EQ((cut->flags & kLineSeen) != 0, c.stored) << c.middle << " " << c.light;
    // Nothing is closed by it: the east wall shows through, 128 units on.
    EXPECT_TRUE(IsWall(At(320, 300))) << c.middle << " " << c.light;
    EXPECT_TRUE(IsCeiling(At(320, 139))) << c.middle << " " << c.light;
  }
}

TEST_F(RendererTest, AFrameWithNoWallInViewDrawsNothing) {
  LoadRoom(kRoom);
  // Outside the room, looking away from it.
  Thing* body = Player.thing;
  UnlinkThing(body);
  body->x = F(400);
  LinkThing(body);
  SetWeaponState(&Player, nullptr);  // and no weapon drawn over the view
  Render(1);
  EXPECT_EQ(FirstWall, nullptr);
  EXPECT_EQ(screen_, std::vector<uint8_t>(640 * 480, 7));
}

TEST_F(RendererTest, SpritesAtOneScaleDrawInProjectionOrderAndShadowsMix) {
  std::string text = kRoom;
  text += "thing 2011 248 128 difficulty 7\nthing 2007 248 128 difficulty 7\n";
  LoadRoom(text);
  BuildTranslucencyTable();
  Render(1);
  ASSERT_EQ(SpriteCount, 2u);
  ASSERT_EQ(Sprites[0]->scale, Sprites[1]->scale);
  Thing* first = const_cast<Thing*>(Sprites[0]->thing);
  Thing* second = const_cast<Thing*>(Sprites[1]->thing);
  first->flags &= ~kThingShadow;  // a dropped pickup is a shadow: both solid here
  second->flags &= ~kThingShadow;
  Render(1);
  const int y = Sprites[1]->topRow + 8;
  const uint8_t both = At(320, y);
  // Each alone, then neither: the one projected second is the one on top.
  UnlinkThing(first);
  Render(1);
  const uint8_t secondAlone = At(320, y);
  UnlinkThing(second);
  LinkThing(first);
  Render(1);
  const uint8_t firstAlone = At(320, y);
  UnlinkThing(first);
  Render(1);
  const uint8_t behind = At(320, y);
  ASSERT_NE(firstAlone, secondAlone);
  EXPECT_EQ(both, secondAlone);
  // A shadow mixes with what is behind it: on the grey palette the mean of the two.
  LinkThing(second);
  second->flags |= kThingShadow;
  Render(1);
  EXPECT_EQ(At(320, y), (secondAlone + behind) / 2) << int(secondAlone) << " " << int(behind);
}

TEST_F(RendererTest, ASpriteBeyondADoorwayShowsOnlyBelowItsUpperWall) {
  // A low beam (ceiling 24) between two rooms; a 16-high box 200 units ahead.
  LoadRoom(R"(
vertex a 0 0
vertex b 0 256
vertex e 192 0
vertex f 192 256
vertex g 200 0
vertex h 200 256
vertex c 320 256
vertex d 320 0
sector west 0 128 floor ceiling 255
sector beam 0 24 floor ceiling 255
sector east 0 128 floor ceiling 255
line a b front west middle wall
line b f front west middle wall
line f h front beam middle wall
line h c front east middle wall
line c d front east middle wall
line d g front east middle wall
line g e front beam middle wall
line e a front west middle wall
line e f front beam upper wall back west upper wall
line g h front east upper wall back beam upper wall
thing 1 32 128 angle 0 difficulty 7
thing 2011 232 128 difficulty 7
)");
  Render(1);
  ASSERT_EQ(SpriteCount, 1u);
  // The beam's face is 160 units on (scale 2): its lower edge 64 below the eye, row
  // 368. The box (scale 1.6) spans rows 355 to 380.
  EXPECT_NEAR(Sprites[0]->topRow, 355, 1);
  for (int y : {358, 362, 366}) EXPECT_TRUE(IsWall(At(320, y))) << y;
  for (int y : {370, 374, 378}) {
    uint8_t p = At(320, y);
    EXPECT_FALSE(IsWall(p) || IsFloor(p) || IsCeiling(p)) << y << " " << int(p);
  }
}

TEST(MergeSortKeys, SortsLikeAPlainSort) {
  std::mt19937 random(7);
  for (uint32_t n : {0u, 1u, 2u, 3u, 5u, 8u, 13u, 64u, 100u, 255u, 256u}) {
    std::set<uint32_t> distinct;
    while (distinct.size() < n) distinct.insert(static_cast<uint32_t>(random()));
    std::vector<uint32_t> keys(distinct.begin(), distinct.end());
    std::shuffle(keys.begin(), keys.end(), random);
    std::vector<uint32_t> scratch(n + 1), expected = keys;
    std::sort(expected.begin(), expected.end());
    uint32_t* sorted = MergeSortKeys(scratch.data(), keys.data(), n);
    EXPECT_EQ(std::vector<uint32_t>(sorted, sorted + n), expected) << n;
  }
}

TEST_F(RendererTest, TheStatusBarShowsHealthAndAmmoAtEverySizeButZero) {
  LoadRoom(kRoom);
  LoadStatusBar();
  auto changedColumns = [&](int from, int to) {
    std::vector<int> xs;
    for (int x = from; x < to; ++x)
      for (int y = 405; y < 420; ++y)
        if (At(x, y) != 0xC4 && At(x, y) != 0xC6 && At(x, y) != 0x02) {
          xs.push_back(x);
          break;
        }
    return xs;
  };
  struct Case { uint32_t size, weapon; bool bar, ammo; } cases[] = {
      {0, 1, false, false}, {1, 1, true, true}, {3, 1, true, true}, {11, 1, true, true}, {3, 0, true, false}, {3, 9, true, false}};
  for (const Case& c : cases) {
    ViewSize = c.size;
    UpdateStatusBarVisibility();
    Player.currentWeapon = c.weapon;
    std::fill(screen_.begin(), screen_.end(), uint8_t{0xC4});
    DrawStatusBar();
    EXPECT_EQ(At(1, 401) == 0xCF, c.bar) << c.size;  // the bar's frame
    if (!c.bar) continue;
    std::vector<int> health = changedColumns(30, 170), ammo = changedColumns(470, 610);
    ASSERT_FALSE(health.empty());
    EXPECT_NEAR((health.front() + health.back()) / 2.0, 98, 2) << c.size;  // "100%" centred on 98
    EXPECT_EQ(!ammo.empty(), c.ammo) << c.size << " " << c.weapon;
    if (c.ammo) EXPECT_NEAR((ammo.front() + ammo.back()) / 2.0, 542, 2);
  }
  ReleaseStatusBar();
}

TEST_F(RendererTest, TheStatusBarShowsThePicturesOfTheHeldItems) {
  LoadRoom(kRoom);
  LoadStatusBar();
  ViewSize = 3;
  UpdateStatusBarVisibility();
  Player.items[kFirstShownItem + 3] = 1;  // sprites 190 and 194
  Player.items[kFirstShownItem + 7] = 2;
  std::fill(screen_.begin(), screen_.end(), uint8_t{0});
  DrawStatusBar();
  // The sample's item i is a disc of colour 0x58 + 16 (i mod 8) centred 14 i to the
  // right of (367, 433).
  for (uint32_t i = 0; i < 10; ++i) {
    const uint8_t disc = static_cast<uint8_t>(0x58 + 16 * (i % 8));
    EXPECT_EQ(At(367 + 14 * static_cast<int>(i), 433) == disc, i == 3 || i == 7) << i;
  }
  ReleaseStatusBar();
}

}  // namespace
