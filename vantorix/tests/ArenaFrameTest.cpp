// The sample world's arena drawn whole into a 640 x 480 frame from behind dromer 0:
// roof, floor and walls where the drome stands round the eye, the players of both
// teams and the rok where their positions project, each in its own palette ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ArenaFrame.h"
#include "world/Surface.h"
#include "WorldTestFixture.h"

namespace {

using namespace ramps;

class ArenaFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    arena = std::make_unique<SampleArena>(DX_PROGRAM_DIR);
    bytes.assign(kGuard + 640 * 480 + kGuard, 0xA5);
    arena->PlaceCamera();
    arena->DrawFrame(bytes.data() + kGuard);
  }
  uint8_t At(int x, int y) const { return bytes[kGuard + static_cast<size_t>(y * 640 + x)]; }
  PixelAt Pixels() const {
    return [this](int x, int y) { return At(x, y); };
  }
  int Count(Ramp ramp) const {
    return static_cast<int>(std::count_if(bytes.begin() + kGuard, bytes.end() - kGuard,
                                          [&](uint8_t p) { return ramp.Holds(p); }));
  }

  static constexpr size_t kGuard = 64;
  std::unique_ptr<SampleArena> arena;
  std::vector<uint8_t> bytes;
};

TEST_F(ArenaFrame, DromeSurroundsThePlayersAndTheRokInTheirRamps) {
  EXPECT_EQ(WorldFolderTest::BoxTexts(), std::vector<std::string>{});
  ExpectArenaSeenFromBehindDromer0(*arena->world, arena->camera->view, Pixels());
  for (Ramp r : {kRoof, kFloor, kWalls, kTeamA, kTeamB, kRok}) EXPECT_GT(Count(r), 20) << r.first;
  // Nothing outside the frame was touched, and the background shows nowhere: the drome
  // closes round the eye.
  for (size_t i = 0; i < kGuard; ++i) {
    EXPECT_EQ(bytes[i], 0xA5);
    EXPECT_EQ(bytes[bytes.size() - 1 - i], 0xA5);
  }
  EXPECT_EQ(Count({SampleArena::kBackground, SampleArena::kBackground}), 0);
}

// The camera's pass: an object drawn without a test is kept even behind the eye, one
// never drawn is skipped even in plain view.
TEST_F(ArenaFrame, CameraPassKeepsUntestedObjectsAndSkipsUndrawnOnes) {
  Sceneman& world = *arena->world;
  CGameObject* rok = world.ObjectAt(6);
  CGameObject* dromer = world.ObjectAt(0);
  ASSERT_EQ(rok->GetRenderFlag(), 1);
  ASSERT_EQ(dromer->GetRenderFlag(), 1);
  const int teamA = Count(kTeamA);
  CMotion* m = rok->GetMotion();
  m->position = arena->camera->meanPosition - arena->camera->meanHeading * 30.0f;
  rok->flags |= kObjectDrawnWithoutTest;
  dromer->flags |= kObjectNotDrawn;
  arena->DrawFrame(bytes.data() + kGuard);
  EXPECT_EQ(rok->GetRenderFlag(), 1);
  EXPECT_EQ(dromer->GetRenderFlag(), 0);
  EXPECT_LT(Count(kTeamA), teamA);
  rok->flags &= ~kObjectDrawnWithoutTest;
  arena->DrawFrame(bytes.data() + kGuard);
  EXPECT_EQ(rok->GetRenderFlag(), 0);  // behind the eye, tested
}

// Far to near: of two players on one line of sight the nearer shows, whichever of
// them comes first in the active list.
TEST_F(ArenaFrame, TheNearerOfTwoPlayersOnOneLineOfSightShows) {
  Sceneman& world = *arena->world;
  const CVector eye = arena->camera->meanPosition, ahead = arena->camera->meanHeading;
  const CVector nearTorso = eye + ahead * 8.0f, farTorso = eye + ahead * 16.0f;
  struct Case {
    int nearSlot, farSlot;
    Ramp nearRamp, farRamp;
  } cases[] = {{0, 1, kTeamA, kTeamB}, {1, 0, kTeamB, kTeamA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nearSlot);
    world.ObjectAt(c.nearSlot)->GetMotion()->position = nearTorso - CVector{0, 0, kChestUp};
    world.ObjectAt(c.farSlot)->GetMotion()->position = farTorso - CVector{0, 0, kChestUp};
    arena->DrawFrame(bytes.data() + kGuard);
    EXPECT_TRUE(SeenIn(arena->camera->view, nearTorso, c.nearRamp, 640, 480, Pixels()));
    EXPECT_FALSE(SeenIn(arena->camera->view, nearTorso, c.farRamp, 640, 480, Pixels()));
  }
}

// A component in the +y half (its centre's world y above 0), the home team's, is lit
// by light A, one in the -y half by light B: the rok's shades follow only its own
// side's light.
TEST_F(ArenaFrame, EachComponentIsLitByTheLightOfItsSideOfTheHalfwayLine) {
  Sceneman& world = *arena->world;
  // The camera behind dromer 0 standing in its own half near the halfway line, looking
  // toward the goal it attacks, so both sides are in view.
  CGameObject* dromer = world.ObjectAt(0);
  dromer->GetMotion()->position = {0, 6, fieldEllipsoid.HeightAt(0, 6)};
  arena->PlaceCamera();
  const CVector eye = arena->camera->meanPosition, ahead = arena->camera->meanHeading;
  const CVector lit = RenderState.lightA, other{0, 0, -1};
  CGameObject* rok = world.ObjectAt(6);
  // The rok's pixels alone, with both lights set: those in its ramps that the frame
  // without it lacks (objects on the far end wall share its ramps).
  auto rokWith = [&](CVector a, CVector b) {
    RenderState.lightA = a;
    RenderState.lightB = b;
    rok->flags |= kObjectNotDrawn;
    arena->DrawFrame(bytes.data() + kGuard);
    const std::vector<uint8_t> without(bytes.begin() + kGuard, bytes.end() - kGuard);
    rok->flags &= ~kObjectNotDrawn;
    arena->DrawFrame(bytes.data() + kGuard);
    std::vector<uint8_t> shown(bytes.begin() + kGuard, bytes.end() - kGuard);
    for (size_t i = 0; i < shown.size(); ++i)
      if (!kRok.Holds(shown[i]) || shown[i] == without[i]) shown[i] = 0;
    return shown;
  };
  struct Case {
    const char* what;
    float along;
    bool byLightA;
  } cases[] = {{"this side", 9.0f, true}, {"beyond the line", 28.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rok->GetMotion()->position = eye + ahead * c.along;
    const std::vector<uint8_t> mixed = rokWith(lit, other);
    ASSERT_EQ(rok->GetPosition().y > 0, c.byLightA);
    const std::vector<uint8_t> onlyLit = rokWith(lit, lit), onlyOther = rokWith(other, other);
    ASSERT_NE(onlyLit, onlyOther);  // the two lights shade it apart
    EXPECT_GT(std::count_if(mixed.begin(), mixed.end(), [](uint8_t p) { return p != 0; }), 20);
    EXPECT_EQ(mixed == onlyLit, c.byLightA);
    EXPECT_EQ(mixed == onlyOther, !c.byLightA);
  }
}

// Every player in view lays its shadow on the floor before the players are drawn,
// except the goalies in slots 4 and 5.
TEST_F(ArenaFrame, PlayersInViewCastShadowsButTheGoaliesDoNot) {
  Sceneman& world = *arena->world;
  const CVector eye = arena->camera->meanPosition, ahead = arena->camera->meanHeading;
  CVector level{ahead.x, ahead.y, 0};
  Normalize(level);
  const CVector ground = eye + level * 12.0f;
  for (int slot = 0; slot < 6; ++slot) world.ObjectAt(slot)->flags |= kObjectNotDrawn;
  std::vector<uint8_t> bare(bytes.size());
  arena->DrawFrame(bare.data() + kGuard);
  for (int slot = 0; slot < 6; ++slot) {
    SCOPED_TRACE(slot);
    CGameObject* player = world.ObjectAt(slot);
    ASSERT_GT(player->GetShadowVertexCount(), 0);
    // The player itself hidden, so only its shadow can show.
    for (int i = 0; i < player->GetComponentCount(); ++i) player->components[i].flags |= kModCompHidden;
    player->GetMotion()->position = {ground.x, ground.y, fieldEllipsoid.HeightAt(ground.x, ground.y)};
    player->flags &= ~kObjectNotDrawn;
    arena->DrawFrame(bytes.data() + kGuard);
    EXPECT_EQ(player->GetRenderFlag(), 1);
    int changed = 0;
    for (size_t i = kGuard; i < bytes.size() - kGuard; ++i) changed += bytes[i] != bare[i];
    if (slot == 4 || slot == 5)
      EXPECT_EQ(changed, 0);
    else
      EXPECT_GT(changed, 10);
    player->flags |= kObjectNotDrawn;
  }
}

}  // namespace
