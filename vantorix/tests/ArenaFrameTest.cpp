// The sample world's arena drawn whole into a 640 x 480 frame from behind dromer 0:
// roof, floor and walls where the drome stands round the eye, the players of both
// teams and the rok where their positions project, each in its own palette ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ArenaFrame.h"
#include "WorldTestFixture.h"

namespace {

struct Ramp {
  int first, last;
  bool Holds(int index) const { return index >= first && index <= last; }
};
constexpr Ramp kRoof{32, 47}, kFloor{48, 63}, kWalls{64, 79}, kTeamA{128, 159}, kTeamB{160, 191}, kRok{192, 223};

class ArenaFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    arena = std::make_unique<SampleArena>(DX_PROGRAM_DIR);
    bytes.assign(kGuard + 640 * 480 + kGuard, 0xA5);
    arena->PlaceCamera();
    arena->DrawFrame(bytes.data() + kGuard);
  }
  uint8_t At(int x, int y) const { return bytes[kGuard + static_cast<size_t>(y * 640 + x)]; }
  // Whether a pixel within two of the point's projection lies in the ramp.
  bool SeenIn(CVector p, Ramp ramp) const {
    const CViewTransform& v = arena->camera->view;
    float q[4];
    for (int r = 0; r < 4; ++r) q[r] = v.M(r, 0) * p.x + v.M(r, 1) * p.y + v.M(r, 2) * p.z + v.M(r, 3);
    if (q[3] <= 0) return false;
    const int sx = static_cast<int>(q[0] / q[3]), sy = static_cast<int>(q[1] / q[3]);
    for (int y = std::max(sy - 2, 0); y <= std::min(sy + 2, 479); ++y)
      for (int x = std::max(sx - 2, 0); x <= std::min(sx + 2, 639); ++x)
        if (ramp.Holds(At(x, y))) return true;
    return false;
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
  // The drome: roof above, its floor below the eye, walls at the sides.
  struct Region {
    const char* what;
    int x, y;
    Ramp ramp;
  } regions[] = {{"roof", 320, 5, kRoof}, {"floor", 320, 470, kFloor}, {"left wall", 10, 120, kWalls},
                 {"right wall", 630, 120, kWalls}};
  for (const Region& r : regions) {
    SCOPED_TRACE(r.what);
    EXPECT_TRUE(r.ramp.Holds(At(r.x, r.y))) << int(At(r.x, r.y));
  }
  // Each object shows where its position projects, in its team's or its own ramps.
  const Sceneman& world = *arena->world;
  struct Seen {
    int slot;
    float up;  // from its position to the part looked at
    Ramp ramp;
  } seen[] = {{0, 1.8f, kTeamA}, {6, 0.0f, kRok}};
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.slot);
    CVector p = world.ObjectAt(s.slot)->GetPosition();
    EXPECT_TRUE(SeenIn({p.x, p.y, p.z + s.up}, s.ramp));
  }
  bool awaySeen = false;
  for (int slot : {1, 3, 5}) {
    CVector p = world.ObjectAt(slot)->GetPosition();
    awaySeen = awaySeen || SeenIn({p.x, p.y, p.z + 1.8f}, kTeamB);
  }
  EXPECT_TRUE(awaySeen);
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

}  // namespace
