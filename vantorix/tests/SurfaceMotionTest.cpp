// The glide, the rail slide and the rok's flight, one frame at a time at 18 frames a
// second, on the field ellipsoid.
#include <gtest/gtest.h>

#include "MotionProcessTestFixture.h"

namespace {

// One second is 18 frames, and 18 squared is 324, so 32 units per second squared become about
// 0.0988 units per frame squared.
constexpr float kG = 32.0f / 324.0f;  // gravity per frame

class SurfaceMotion : public MotionWorld {
 protected:
  // A glider with its gravity and speed for the frame.
  CGameObject* Glider(int slot, float x, float y, int typeId = 0) {
    CGameObject* o = Make(slot, x, y, typeId);
    CMotion& m = *o->GetMotion();
    m.gravity = kG;
    m.speed = 3.0f;
    m.surfaceSpeedFactor = 1.0f;
    // Attached once the motion fields hold usable values; a test may still change them up to its
    // first Step, since nothing runs before that.
    Take<CGlideOnSurface>(o)->Attach();
    return o;
  }
  // Runs the object's whole chain once, so a process that the glide adds during the step can get
  // its first frame in the same call.
  static void Step(CGameObject* o) { o->GetMotion()->processChain->Process(0); }
  // Walks the linked chain and compares type ids before the cast; null means that no spin is
  // attached.
  static CSpinDecay* Spin(CGameObject* o) {
    for (CProcess* p = o->GetProcessChain(); p; p = p->next)
      if (p->typeId == CSpinDecay::kType) return static_cast<CSpinDecay*>(p);
    return nullptr;
  }
};

TEST_F(SurfaceMotion, AGliderWithFullFrictionCreepsAlongItsFacing) {
  CGameObject* o = Glider(40, 0, 0);
  CMotion& m = *o->GetMotion();
  m.friction = 1.0f;
  m.velocity = {1, 0, 0};
  m.extraDisplacement = {0.5f, 0, 0};
  const CVector at = m.position;
  Step(o);
  EXPECT_EQ(m.heading, (CVector{0, 1, 0}));  // the model's forward axis
  // Friction 1 takes away the old velocity and the push alike, yet the glider is not left at rest:
  // 0.01 along the heading remains, which is 0.01 * 18 = 0.18 per second.
  EXPECT_EQ(m.velocity, (CVector{0, 0.01f, 0}));
  EXPECT_EQ(m.extraDisplacement, (CVector{}));
  EXPECT_EQ(m.position, at);
  EXPECT_NEAR(m.velocityPerSecond.y, 0.18f, 1e-6f);
}

TEST_F(SurfaceMotion, GravityBrakesAPlayerUphillAndSpeedsAnObjectDownhill) {
  // On the wall at x = 80 the floor rises toward +x.
  struct Case {
    const char* what;
    int slot;
    float direction;  // +1 uphill, -1 downhill
    // Players and other objects differ only downhill: gravity slows both on the way up, but on the
    // way down only the object gains speed.
    int faster;       // against the same glide without gravity: -1 slower, 0 same, +1 faster
  } cases[] = {
      {"a player uphill", 0, 1, -1},
      {"a player downhill", 1, -1, 0},
      {"an object uphill", 40, 1, -1},
      {"an object downhill", 41, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float speeds[2];
    // Each case glides twice from the same state, first with zero gravity and then with kG, so the
    // difference in speed comes from gravity alone.
    for (int withGravity = 0; withGravity < 2; ++withGravity) {
      CGameObject* o = Glider(c.slot, 80, 0);
      CMotion& m = *o->GetMotion();
      m.gravity = withGravity ? kG : 0;
      m.speed = 5.0f;
      m.velocity = {3.0f * c.direction, 0, 0};
      m.heading = {c.direction, 0, 0};
      Step(o);
      speeds[withGravity] = Length(m.velocity);
      // The second run needs the same slot, so the first glider leaves completely: its process is
      // detached, then the slot is deactivated and emptied, and only then is the object deleted.
      o->GetProcessChain()->Detach();
      world->Deactivate(c.slot);
      world->RemoveObject(c.slot);
      delete o;
    }
    if (c.faster == 0) EXPECT_NEAR(speeds[1], speeds[0], 1e-6f);
    // The margin of 1e-4 keeps a mere rounding difference from passing as a change of speed.
    if (c.faster < 0) EXPECT_LT(speeds[1], speeds[0] - 1e-4f);
    if (c.faster > 0) EXPECT_GT(speeds[1], speeds[0] + 1e-4f);
  }
}

TEST_F(SurfaceMotion, BrakingThatWouldTurnAPlayerBackStopsIt) {
  struct Case {
    const char* what;
    int slot;
    uint16_t flags;
    bool stops;
  } cases[] = {
      {"a player", 0, 0, true},
      {"a player with a key held", 1, kKeyForward, false},
      {"another object", 40, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameObject* o = Glider(c.slot, 0, 0);
    CMotion& m = *o->GetMotion();
    // At the centre the floor is level, so no slope pulls the glider. A velocity of 0.1 forward
    // and a push of 0.3 back add up to -0.2, against the heading; friction of 0.2 weakens that but
    // leaves it beyond -0.1.
    m.friction = 0.2f;
    m.stateFlags = c.flags;
    m.velocity = {0.1f, 0, 0};
    m.heading = {1, 0, 0};
    m.extraDisplacement = {-0.3f, 0, 0};
    ClearPosted();
    Step(o);
    if (c.stops) {
      EXPECT_EQ(m.velocity, (CVector{}));
      // The stop is also announced with event 94; a held key or a slot that is not a player's
      // avoids the stop, and the glider then moves backward.
      EXPECT_GE(Posted(c.slot, 94), 1);
    } else {
      EXPECT_LT(m.velocity.x, -0.1f);
    }
  }
}

TEST_F(SurfaceMotion, ASlowPlayerThatTurnsRoundSpinsAndOneThatTurnsLessHearsSo) {
  struct Case {
    const char* what;
    CVector push;
    bool spins;
  } cases[] = {
      {"more than a right angle", {-0.1f, 0.05f, 0}, true},
      {"less than a right angle", {0.1f, 0.05f, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The gliders of both cases stay in the world, so each case takes a player slot of its own.
    CGameObject* o = Glider(c.spins ? 0 : 1, 0, 0);
    CMotion& m = *o->GetMotion();
    m.heading = {1, 0, 0};
    m.extraDisplacement = c.push;
    ClearPosted();
    Step(o);
    CSpinDecay* spin = Spin(o);
    EXPECT_EQ(spin != nullptr, c.spins);
    // The two answers exclude each other: a turn that starts a spin posts no event 94, and a
    // smaller turn posts exactly one.
    EXPECT_EQ(Posted(o->GetIndex(), 94), c.spins ? 0 : 1);
    if (spin) {
      CVector h = c.push;
      Normalize(h);
      // Turned to the left: the spin turns back; its first frame has run.
      EXPECT_NEAR(spin->angle, -std::acos(h.x) * 0.92f, 1e-5f);
    }
  }
}

TEST_F(SurfaceMotion, APlayerHoldingTheRokGlidesAtNineTenthsOfTheLimit) {
  CGameObject* rok = Make(6, 0, 50, kTypeRok);
  CAttachRecord held;
  float speeds[2];
  for (int holds = 0; holds < 2; ++holds) {
    CGameObject* o = Glider(holds, 0, 0);
    CMotion& m = *o->GetMotion();
    m.speed = 0.5f;
    m.velocity = {1, 0, 0};
    m.heading = {1, 0, 0};
    // On the first pass the record names slot 20, not the glider's slot 0; on the second it names
    // slot 1, the glider itself. Only then does the limit of 0.5 fall to 0.45.
    held.slot = static_cast<int16_t>(holds ? 1 : 20);
    rok->GetMotion()->attachment = &held;
    Step(o);
    speeds[holds] = Length(m.velocity);
  }
  // The record lives on this test's stack, so the rok must let go of it before the test body ends.
  rok->GetMotion()->attachment = nullptr;
  EXPECT_NEAR(speeds[0], 0.5f, 1e-5f);
  EXPECT_NEAR(speeds[1], 0.45f, 1e-5f);
}

TEST_F(SurfaceMotion, TheRokBouncesOffTheWallAboveTheRimAndOffTheBowl) {
  const float a = fieldEllipsoid.a, b = fieldEllipsoid.b;
  // Just outside the rim, above it, flying outward.
  const CVector out{0.5f * a * 1.02f, 0.8660254f * b * 1.02f, 2};
  CGameObject* rok = MakeAt(6, out, kTypeRok);
  CMotion& m = *rok->GetMotion();
  m.gravity = kG;
  m.speed = 60.0f / 18.0f;
  m.elasticity = 1.0f;
  // The gradient of the rim ellipse gives the straight outward direction. The factor 500 makes the
  // speed about 3.4, below the cap of twice m.speed, about 6.7, so the cap does not disturb the
  // bounce.
  m.velocity = CVector{out.x / (a * a), out.y / (b * b), 0} * 500.0f;  // under the speed cap
  Take<CProjectAndBounce>(rok)->Attach();
  ClearPosted();
  Step(rok);
  // Back on the rim line, the horizontal motion turned inward, the fall kept.
  EXPECT_NEAR(m.position.x * m.position.x / (a * a) + m.position.y * m.position.y / (b * b), 1.0f, 1e-4f);
  EXPECT_LT(Dot(m.velocity, CVector{out.x, out.y, 0}), 0);
  // The wall turns only the horizontal part, and elasticity 1 takes nothing away, so z holds
  // exactly one frame of gravity.
  EXPECT_FLOAT_EQ(m.velocity.z, -kG);

  // Dropped just above the floor at the centre: it meets the bowl, comes back up
  // from the hit point and says so.
  m.position = {0, 0, fieldEllipsoid.HeightAt(0, 0) + 0.05f};
  m.velocity = {0.2f, 0, -1};
  // Forgets what the rim bounce posted, so that the counts below belong to the floor alone.
  ClearPosted();
  Step(rok);
  EXPECT_TRUE(fieldEllipsoid.Contains(m.position));
  EXPECT_GT(m.velocity.z, 0);
  EXPECT_EQ(Posted(6, 58), 1);
  EXPECT_EQ(Posted(6, 10), 0);
  EXPECT_EQ(m.surface, &fieldEllipsoid);
}

TEST_F(SurfaceMotion, TheRokNeverFliesFasterThanTwiceItsSpeed) {
  // At z = -50 the centre of the floor is still 55 units below, so no bounce can change the speed
  // in this frame.
  CGameObject* rok = MakeAt(6, {0, 0, -50}, kTypeRok);
  CMotion& m = *rok->GetMotion();
  m.gravity = kG;
  m.speed = 60.0f / 18.0f;
  m.velocity = {30, 0, 0};
  Take<CProjectAndBounce>(rok)->Attach();
  Step(rok);
  EXPECT_NEAR(Length(m.velocity), 2 * m.speed, 1e-4f);
  EXPECT_NEAR(m.velocityPerSecond.x, m.velocity.x * 18.0f, 1e-3f);
}

TEST_F(SurfaceMotion, ARailSliderKeepsItsSpeedAndItsHeight) {
  CGameObject* coach = MakeAt(92, {fieldEllipsoid.a, 0, -1}, kTypeCoach);
  CMotion& m = *coach->GetMotion();
  m.velocity = {0, 2, 0};
  m.speedMagnitude = 2;
  Take<CRailSlide>(coach)->Attach();
  // Forty frames at speed 2 cover up to 80 units of the rim, enough for its direction to change,
  // while speed and height must not drift.
  for (int frame = 0; frame < 40; ++frame) {
    const CVector before = m.position;
    Step(coach);
    EXPECT_EQ(m.position.z, -1.0f);
    EXPECT_NEAR(Length(m.velocity), 2.0f, 1e-5f);
    // A constant velocity alone would not show that the coach moves, so each frame must also carry
    // it more than 0.5 units.
    EXPECT_GT(Length(m.position - before), 0.5f);
    EXPECT_EQ(m.normal, (CVector{0, 0, 1}));
  }
}

}  // namespace
