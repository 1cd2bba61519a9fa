// Debris pieces: their randomised start-ups (on the C library's generator) and
// their steps. Values to 1e-5 unless copied exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/crt.h"
#include "world/DebrisPiece.h"
#include "world/ObjectKinds.h"

namespace {

// Maps a rand() result of 0 to 32767 onto -1 to 1: 0 gives -1 and 32767 gives about 1.
float Unit(int r) { return float(r) * (1.0f / 32767.0f) * 2.0f - 1.0f; }
// The tiny offsets keep int() inside the range at both ends. For 0 to 4, a zero magnitude gives
// 0.0001, cut to 0, and a full one gives 4.9999, cut to 4.
int WholeIn(int r, int low, int high) {
  return int(std::fabs(Unit(r)) * (float(high - low) + 0.9998f) - 0.4999f + float(low) + 0.5f);
}
bool Whole(float v) { return v == std::trunc(v); }

}  // namespace

// Seeding with 77 twice lets the test record six draws and then have the piece consume the same
// six. The indices pin the order: velocity x, z, y, spin rate, triangle group, frame. An extra or
// swapped draw breaks the exact comparisons.
TEST(DebrisPiece, StartUpsDrawInOrder) {
  for (bool burst : {true, false}) {
    SCOPED_TRACE(burst ? "burst" : "scatter");
    srand(77);
    int r[6];
    for (int& v : r) v = rand();
    srand(77);
    CDebrisPiece piece;
    piece.position = {1, 2, 3};
    if (burst)
      piece.InitBurst(40, 64);
    else
      piece.InitScatter(40, 64);
    EXPECT_EQ(piece.position, (CVector{0, 0, 0}));
    EXPECT_EQ(piece.velocity.x, Unit(r[0]) * 40);
    EXPECT_EQ(piece.velocity.z, Unit(r[1]) * 40);
    float vy = burst ? std::fabs(Unit(r[2])) * 64 : Unit(r[2]) * 64;
    EXPECT_EQ(piece.velocity.y, vy);
    // Life follows the upward speed: 64 gives 4 for a burst and 2 for a scatter. A scatter may
    // start downwards, so its magnitude is used to keep life from going negative.
    float life = burst ? vy * 0.0625f : std::fabs(vy) * 0.03125f;
    EXPECT_EQ(piece.life, life);
    EXPECT_EQ(piece.initialLife, life);
    EXPECT_EQ(piece.spinRate, std::trunc(std::fabs(Unit(r[3])) * 100 + 0.5f));
    EXPECT_EQ(piece.triangleGroup, float(WholeIn(r[4], 0, 4)));
    EXPECT_EQ(piece.frame, float(WholeIn(r[5], 0, 19)));
  }
}

TEST(DebrisPiece, StartUpRanges) {
  srand(1);
  bool scatterDown = false;
  for (int i = 0; i < 2000; ++i) {
    CDebrisPiece burst, scatter;
    burst.InitBurst(30, 50);
    scatter.InitScatter(30, 50);
    EXPECT_GE(burst.velocity.y, 0.0f);  // never a downward start
    scatterDown |= scatter.velocity.y < 0;
    for (const CDebrisPiece* p : {&burst, &scatter}) {
      EXPECT_TRUE(Whole(p->spinRate) && p->spinRate >= 0 && p->spinRate <= 100);
      EXPECT_TRUE(Whole(p->triangleGroup) && p->triangleGroup >= 0 && p->triangleGroup <= 4);
      EXPECT_TRUE(Whole(p->frame) && p->frame >= 0 && p->frame < 20);
      EXPECT_LE(std::fabs(p->velocity.x), 30.0f);
      EXPECT_GE(p->life, 0.0f);
    }
  }
  // At least one of the 2000 scatters must start downwards, which tells the two start-ups apart.
  EXPECT_TRUE(scatterDown);
  // Without lift a piece starts dead.
  CDebrisPiece dead;
  dead.InitBurst(30, 0);
  EXPECT_EQ(dead.life, 0.0f);
  dead.InitScatter(30, 0);
  EXPECT_EQ(dead.life, 0.0f);
}

TEST(DebrisPiece, RandomInRangeCoversTheRange) {
  srand(5);
  // An even spread puts about 1000 draws on each value, so an empty slot means a value that cannot
  // be reached.
  int seen[20] = {};
  for (int i = 0; i < 20000; ++i) {
    int v = RandomInRange(0, 19);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 19);
    ++seen[v];
  }
  for (int v = 0; v < 20; ++v) EXPECT_GT(seen[v], 0) << v;
  for (int i = 0; i < 1000; ++i) {
    int v = RandomInRange(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LE(v, 3);
  }
}

// The sum wraps into 0 up to but not including 20: 19.5 + 41 = 60.5 leaves 0.5, and 2 - 3 = -1
// becomes 19. A NaN or infinite advance leaves the frame at 5.
TEST(DebrisPiece, AdvanceFrameWraps) {
  struct Case {
    float frame, n, want;
  } cases[] = {
      {19.5f, 41, 0.5f}, {0, 20, 0},      {10, 5, 15},    {19.75f, 0.25f, 0},
      {3, 1e9f, std::fmod(float(3 + 1e9f), 20.0f)}, {2, -3, 19},
      {5, std::numeric_limits<float>::quiet_NaN(), 5},
      {5, std::numeric_limits<float>::infinity(), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << " + " << c.n);
    CDebrisPiece p;
    p.frame = c.frame;
    p.AdvanceFrame(c.n);
    EXPECT_NEAR(p.frame, c.want, 1e-5f);
    EXPECT_GE(p.frame, 0.0f);
    EXPECT_LT(p.frame, 20.0f);
  }
}

TEST(DebrisPiece, Step) {
  CDebrisPiece p;
  p.velocity = {1, 10, -2};
  p.position = {0, 0, 0};
  p.spinRate = 50;
  p.frame = 19;
  // Three steps of 0.02 take life from 0.05 to 0.03, 0.01 and then exactly 0, not -0.01.
  p.life = p.initialLife = 0.05f;
  CVector g{0, -32, 0};
  p.Step(g, 0.02f);
  EXPECT_NEAR(p.velocity.y, 10 - 0.64f, 1e-5f);
  EXPECT_NEAR(p.position.y, (10 - 0.64f) * 0.02f, 1e-5f);  // with the new velocity
  EXPECT_NEAR(p.position.x, 0.02f, 1e-5f);
  EXPECT_NEAR(p.frame, 0.0f, 1e-5f);  // 19 + 1 wraps
  EXPECT_NEAR(p.life, 0.03f, 1e-5f);
  p.Step(g, 0.02f);
  p.Step(g, 0.02f);  // the life runs out mid-step
  EXPECT_EQ(p.life, 0.0f);
  EXPECT_EQ(p.initialLife, 0.05f);
}
