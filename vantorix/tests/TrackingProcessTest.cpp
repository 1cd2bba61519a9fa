// The camera tracking processes on cameras and players made by hand, 18 frames a
// second: the main camera's follow, orbit and ellipsoid limit, the shot camera's
// reticle, the trajectory's standing phase and the cameras without a target.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/Camera.h"
#include "shell/KeyboardController.h"
#include "world/TrackingProcesses.h"
#include "MotionProcessTestFixture.h"

namespace {

// Counts the steps passed on to it.
class CountingStep : public CProcess {
 public:
  // Both ways of stepping a process count alike, so the total shows a passed-on step whichever of
  // the two the caller used.
  void Process(int32_t) override { ++steps; }
  void ProcessNetDriven(int32_t) override { ++steps; }
  int steps = 0;
};

// Angle of v seen from above, with z left out. atan2 gives minus pi to pi; adding a whole turn to
// negative results brings them into 0 to 2 pi, so (0, -1) gives 4.712 instead of -1.571.
float GroundAngle(const CVector& v) {
  float a = std::atan2(v.y, v.x);
  return a < 0 ? a + 6.2831853f : a;
}

class Tracking : public MotionWorld {
 protected:
  CCamera* MakeCamera(int slot, CVector at) { return dynamic_cast<CCamera*>(MakeAt(slot, at, kTypeCamera)); }
  // Length of a step in seconds. A speed limit times this bounds the move of one step: 50 units a
  // second at 18 frames is about 2.78 units.
  float t() const { return world->frameTime; }
};

TEST_F(Tracking, ATargetChangeStartsALooseFollowAndTurnsTheHeadingOverAtMostSixSteps) {
  CGameObject* first = Make(0, 0, 0, kTypeDromer);
  CGameObject* second = Make(1, 60, 40, kTypeDromer);
  first->GetMotion()->heading = {0, 1, 0};
  CCamera* camera = MakeCamera(9, {0, -12, -40});
  SetCameraTarget(camera, first);
  auto* tracking = Take<CTracking>(camera);
  // Sixty steps let the loose follow of the first target run out. The zero checked next means that
  // the count read after the change belongs to the second target.
  for (int i = 0; i < 60; ++i) tracking->Process(0);
  EXPECT_EQ(tracking->orbitFrames, 0);

  SetCameraTarget(camera, second);
  EXPECT_FALSE(first->flags & kObjectDrawnWithoutTest);
  EXPECT_TRUE(second->flags & kObjectDrawnWithoutTest);
  CMotion& m = *camera->GetMotion();
  const float before = GroundAngle(m.heading);
  tracking->Process(0);
  // One step has already been taken, so the whole loose follow is what is left plus one. frames
  // starts at 1 for the same reason, and the two agree at the end if the counter drops by one a
  // step.
  const int loose = tracking->orbitFrames + 1;
  EXPECT_GE(loose, 10);
  // The first step covers a sixth of the turn toward the new target.
  const CVector aim = second->GetPosition() - m.position;
  const float toward = GroundAngle(aim);
  EXPECT_NEAR(GroundAngle(m.heading) - before, (toward - before) / 6.0f, 0.05f);
  CVector previous = m.position;
  int frames = 1;
  while (tracking->orbitFrames != 0) {
    tracking->Process(0);
    ++frames;
    EXPECT_LE(Length(m.position - previous), 50.0f * t() + 1e-4f) << "frame " << frames;
    previous = m.position;
  }
  EXPECT_EQ(frames, loose);
  CVector nowAim = second->GetPosition() - m.position;
  // The camera looks at a point shifted by lookHeight along z from the target's position, so the
  // aim is shifted too. A dot product of 0.98 between unit vectors is an angle of about 11.5
  // degrees.
  nowAim.z += lookHeight;
  Normalize(nowAim);
  EXPECT_NEAR(Dot(m.heading, nowAim), 1.0f, 0.02f);
  tracking->Release();
}

// The camera stands at a smaller y than the player, so a positive extra.y draws it in and a
// negative one drives it back. With L for camBungeeLength, distance 20 expects (20 - L) * 1.5 and
// distance 6 expects (6 - L) * 3. The case at 12 shares the factor of 6: it depends on the side of
// L, not on the size of the gap.
TEST_F(Tracking, ATargetCloserThanTheFollowDistanceIsPushedTwiceAsHardAsAFarOneIsPulled) {
  CGameObject* player = Make(0, 0, 0, kTypeDromer);
  const CVector f = player->GetPosition();
  struct Case {
    float distance;
    float factor;
  } cases[] = {{20.0f, 1.5f}, {6.0f, 3.0f}, {12.0f, 3.0f}};
  for (const Case& c : cases) {
    CCamera* camera = MakeCamera(9, {f.x, f.y - c.distance, f.z + trackingHeight});
    SetCameraTarget(camera, player);
    auto* tracking = Take<CTracking>(camera);
    tracking->Process(0);
    const CVector& extra = camera->GetMotion()->extraDisplacement;
    EXPECT_NEAR(extra.y, (c.distance - camera->camBungeeLength) * c.factor, 1e-3f) << c.distance;
    EXPECT_NEAR(extra.x, 0.0f, 1e-4f);
    tracking->Release();
    // The next case makes its camera in slot 9 again. The pointer is fetched before RemoveObject,
    // while the slot still leads to the object, and the test then deletes it itself.
    world->Deactivate(9);
    CGameObject* old = world->ObjectAt(9);
    world->RemoveObject(9);
    delete old;
  }
}

TEST_F(Tracking, APointOutsideTheArenaEllipsoidComesBackOntoItOnItsLineThroughTheOrigin) {
  const CEllipsoidSurface& e = arenaEllipsoid;
  const CVector cases[] = {{e.a * 1.5f, 0, 0}, {0, -e.b * 2, -10}, {e.a, e.b, -e.c}, {1, 2, 3}};
  for (const CVector& at : cases) {
    CVector p = at;
    PullInsideEllipsoid(p, e);
    // The quadratic form is 1 on the surface, less inside and more outside. (1.5a, 0, 0) has q0 =
    // 2.25, and dividing the point by the root, 1.5, lands on (a, 0, 0).
    const float q = p.x * p.x * e.inverseA2 + p.y * p.y * e.inverseB2 + p.z * p.z * e.inverseC2;
    const float q0 = at.x * at.x * e.inverseA2 + at.y * at.y * e.inverseB2 + at.z * at.z * e.inverseC2;
    if (q0 <= 1) {
      EXPECT_EQ(p, at);
      continue;
    }
    EXPECT_NEAR(q, 1.0f, 1e-4f);
    EXPECT_NEAR(Length(Cross(p, at)), 0.0f, 1e-2f);  // the same line through the origin
    EXPECT_GT(Dot(p, at), 0.0f);                      // and the nearer meeting
  }
}

TEST_F(Tracking, TheLooseFollowNeverOutrunsFiftyUnitsASecondAndTheChaseStaysInsideTheArena) {
  ASSERT_EQ(smartCam, 0);
  CGameObject* player = Make(0, -100, 0, kTypeDromer);
  CCamera* camera = MakeCamera(9, {60, 80, -40});
  SetCameraTarget(camera, player);
  auto* tracking = Take<CTracking>(camera);
  CMotion& m = *camera->GetMotion();
  CMotion& pm = *player->GetMotion();
  CVector previous = m.position;
  for (int i = 0; i < 200; ++i) {
    // The player skates round a circle, turning as it goes.
    const float angle = static_cast<float>(i) * 0.05f;
    // Two hundred steps of 0.05 radians make about one and a half rounds of a 100 by 60 ellipse.
    // The height is taken from fieldEllipsoid so that the player keeps to that surface.
    pm.position = {100 * std::cos(angle), 60 * std::sin(angle), 0};
    pm.position.z = fieldEllipsoid.HeightAt(pm.position.x, pm.position.y);
    pm.heading = {-std::sin(angle), std::cos(angle), 0};
    // Read before the step, because the step may bring the counter to 0; the last loose step is
    // then still held to the speed limit.
    const bool loose = tracking->orbitFrames != 0;
    tracking->Process(0);
    // The settling snap of the chase may jump further; the follow itself may not.
    if (loose) EXPECT_LE(Length(m.position - previous), 50.0f * t() + 1e-3f) << "frame " << i;
    const float q = m.position.x * m.position.x * arenaEllipsoid.inverseA2 +
                    m.position.y * m.position.y * arenaEllipsoid.inverseB2 +
                    m.position.z * m.position.z * arenaEllipsoid.inverseC2;
    EXPECT_LE(q, 1.0f + 1e-4f);
    previous = m.position;
  }
  tracking->Release();
}

TEST_F(Tracking, TheShotCameraReticleStaysWithinZeroToOneHoweverLongAKeyIsHeld) {
  CGameObject* player = Make(0, 0, 0, kTypeDromer);
  auto* keys = dynamic_cast<CController*>(MakeAt(86, {}, kTypeKeyboard));
  ASSERT_NE(keys, nullptr);
  // The player is tied to the keyboard object before the process is taken. SetCameraTarget is not
  // called here, yet the camera ends up with the player as its target.
  keys->controlledObject = player;
  CCamera* shot = MakeCamera(25, {0, -10, -10});
  auto* tracking = Take<CTracking2>(shot);
  EXPECT_EQ(shot->target, player);
  EXPECT_EQ(shot->nPos, 1);
  shot->reticleMode = 1;
  struct Case {
    uint16_t keys;
    float x, y;
  } cases[] = {{kKeyRight, 1, 0.5f}, {kKeyLeft, 0, 0.5f}, {0x01, 0, 0}, {0x02, 0, 1}, {kKeyLeft | 0x02, 0, 1}};
  // The reticle carries over from case to case, so the order matters: y is still 0.5 after the two
  // sideways cases, and the last case pushes on against a corner already reached.
  for (const Case& c : cases) {
    player->GetMotion()->stateFlags = c.keys;
    for (int i = 0; i < 200; ++i) {
      tracking->Process(0);
      ASSERT_GE(shot->reticleX, 0.0f);
      ASSERT_LE(shot->reticleX, 1.0f);
      ASSERT_GE(shot->reticleY, 0.0f);
      ASSERT_LE(shot->reticleY, 1.0f);
    }
    EXPECT_FLOAT_EQ(shot->reticleX, c.x) << c.keys;
    EXPECT_FLOAT_EQ(shot->reticleY, c.y) << c.keys;
  }
  // A player without a head component is ridden at its position.
  EXPECT_EQ(shot->GetMotion()->position, player->GetPosition());
  tracking->Release();
}

TEST_F(Tracking, InPhaseOneAtPhaseValue9500TheTrajectoryCameraStandsStill) {
  CGameObject* rok = Make(6, 10, 0, kTypeRok);
  CGameObject* player = Make(0, -30, 20, kTypeDromer);
  CCamera* camera = MakeCamera(9, {40, -60, -20});
  SetCameraTarget(camera, rok);
  camera->secondary = player;
  auto* path = Take<CTrackTrajectory>(camera);
  path->SetArcPath();
  struct Case {
    int value;
    bool moves;
  } cases[] = {{9500, false}, {9000, false}, {10000, false}, {500, true}};
  for (const Case& c : cases) {
    path->SetPhase(c.value);
    CMotion& m = *camera->GetMotion();
    // A copy, not a reference, since the step changes m.position in place. Standing still is then
    // checked as exact equality.
    const CVector before = m.position;
    path->Process(0);
    EXPECT_EQ(m.position == before, !c.moves) << c.value;
    // The heading must point at the secondary object, not at the target, and must do so in the
    // standing phase as well as the moving one.
    CVector aim = player->GetPosition() - m.position;
    Normalize(aim);
    EXPECT_NEAR(Dot(m.heading, aim), 1.0f, 1e-4f) << c.value;
  }
  path->Release();
}

TEST_F(Tracking, ACameraWithoutATargetPassesTheStepOnWithoutMoving) {
  CCamera* camera = MakeCamera(9, {10, 20, -30});
  const int types[] = {19, 20, 21, 22, 25};
  for (int type : types) {
    CProcess* p = IDTable.ProcessPool(type)->Acquire();
    p->Init(camera, nullptr);
    // Cleared after Init, because setting up a process can give the camera a target, as the shot
    // camera's test shows.
    camera->target = nullptr;
    CountingStep after;
    p->next = &after;
    p->Process(0);
    EXPECT_EQ(after.steps, 1) << type;
    EXPECT_EQ(camera->GetMotion()->position, (CVector{10, 20, -30})) << type;
    // The counting step lives on the stack and dies at the end of this round, so it is unhooked
    // before the process is released.
    p->next = nullptr;
    p->Release();
  }
}

}  // namespace
