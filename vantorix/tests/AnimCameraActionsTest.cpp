// The animation, camera and tuning actions called as a firing handler calls them, on
// objects made by hand.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "graphics/Camera.h"
#include "plans/AnimCameraActions.h"
#include "plans/Interactor.h"
#include "shell/KeyboardController.h"
#include "shell/MainWndProc.h"
#include "world/TrackingProcesses.h"
#include "MotionProcessTestFixture.h"

namespace {

// Writes down the animations it is asked to play.
class Animated : public CGameObject {
 public:
  explicit Animated(CObjectDef& d) : CGameObject(0, d) {}
  // Records the arguments as they arrive, so a test can see exactly what the action passed,
  // including an assembly of -1.
  void SetAnimation(int a, float b, int c) override { played.push_back({a, b, c}); }
  void SetAnimChannel(int i, float x, float y, float z) override { channels.push_back({i, x, y, z}); }
  struct Play {
    int a;
    float b;
    int c;
  };
  struct Channel {
    int i;
    float x, y, z;
  };
  std::vector<Play> played;
  std::vector<Channel> channels;
};

class AnimCameraActions : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    firing.changeTarget = NO_BEH_CHANGE;
  }
  // The tuning values and plan vectors are globals that outlive a test, so they are put back here;
  // twoPlayerMode is not among them and the test that changes it resets it itself.
  void TearDown() override {
    lookHeight = 2.0f;
    trackingHeight = 0.5f;
    minHeight = 1.0f;
    steadyCamBufferFactor = 0.9f;
    solarWindFactor = 30.0f;
    scanningModes = 0;
    for (CVector& v : PlanVectors) v = {};
    MotionWorld::TearDown();
  }
  // Gives null when the object made is not a CCamera. The tests use slot 9 for the main camera,
  // the one that actions without an owner work on.
  CCamera* MakeCamera(int slot, CVector at) { return dynamic_cast<CCamera*>(MakeAt(slot, at, kTypeCamera)); }
  // The action's DO_ACTION arguments after the action number, fired by `owner`.
  uint32_t Do(PlanAction action, int number, CGameObject* owner, std::vector<uint32_t> args, uint32_t a = 0) {
    // The action number is the first word, as in a plan, so the arguments given by a test start at
    // the second. A null owner also leaves the interactor out of the source, and the last
    // parameter is the value that MESSAGE_DATA stands for.
    args.insert(args.begin(), static_cast<uint32_t>(number));
    auto in = Words(args);
    firing.owner = owner;
    int16_t choice = -1;
    return action(ActionSource{owner ? &firing : nullptr, nullptr}, *in, &choice, a);
  }

  Interactor firing;
};

TEST_F(AnimCameraActions, TheTargetStepsThroughTheTableAndKeepsItsCycleOverAHole) {
  for (int slot : {0, 1, 3, 4}) Make(slot, static_cast<float>(slot) * 10, 0, kTypeDromer);
  CCamera* camera = MakeCamera(9, {0, 0, -50});
  // The camera counts as active too, which makes five. The expected cycle is four steps long, over
  // slots 0 to 3, so the object in slot 4 is never reached.
  ASSERT_EQ(world->activeCount, 5);
  std::vector<int> targets;
  for (int i = 0; i < 8; ++i) {
    Do(AnimCameraAction24, 24, nullptr, {});
    targets.push_back(camera->target ? camera->target->GetIndex() : -1);
  }
  // Slot 2 is empty: the target stays on 1 for that step.
  EXPECT_EQ(targets, (std::vector<int>{0, 1, 1, 3, 0, 1, 1, 3}));
  // Exactly one object may carry the flag, the target of the eighth step, so each step has to
  // clear it on the target it leaves.
  int flagged = 0;
  for (int slot : {0, 1, 3, 4}) flagged += (world->ObjectAt(slot)->flags & kObjectDrawnWithoutTest) != 0;
  EXPECT_EQ(flagged, 1);
  EXPECT_TRUE(world->ObjectAt(3)->flags & kObjectDrawnWithoutTest);
}

TEST_F(AnimCameraActions, TheSteadyCamLagsFollowTheFrameRateWithinOneToTwentyFive) {
  CCamera* camera = MakeCamera(9, {0, 0, -50});
  struct Case {
    float factor;
    int positionLag, targetLag;
  } cases[] = {{0.9f, 8, 6}, {0.0f, 1, 1}, {10.0f, 25, 25}, {2.0f, 18, 14}};
  // The lags depend on the frame rate, so the table holds only at 18. The position lags agree with
  // half of factor times rate: 0.9 * 18 / 2 = 8.1 gives 8 and 2.0 gives 18, while 0 is raised to 1
  // and 10, which would give 90, is held to 25.
  ASSERT_FLOAT_EQ(world->frameRate, 18.0f);
  for (const Case& c : cases) {
    steadyCamBufferFactor = c.factor;
    Do(AnimCameraAction41, 41, nullptr, {});
    EXPECT_EQ(camera->nPos, c.positionLag) << c.factor;
    EXPECT_EQ(camera->nDir, c.targetLag) << c.factor;
  }
  // The factor itself comes from a plan in tenths.
  Do(AnimCameraAction60, 60, nullptr, {9});
  EXPECT_FLOAT_EQ(steadyCamBufferFactor, 0.9f);
}

// Actions 57 to 59 take signed tenths, so 25 becomes 2.5 and -5, passed as an unsigned word,
// becomes -0.5. Action 62 takes the bits of a float instead: the integer 30 gives a tiny denormal,
// not 30.0. It lies 30 representable steps above zero, beyond the 4 that EXPECT_FLOAT_EQ
// tolerates, so a plain 0 would fail.
TEST_F(AnimCameraActions, TuningActionsSetTheirValuesAndSolarWindTakesTheRealsBits) {
  struct Case {
    PlanAction action;
    int number;
    uint32_t argument;
    float* value;
    float expected;
  } cases[] = {
      {AnimCameraAction57, 57, 7, &trackingHeight, 0.7f},
      {AnimCameraAction58, 58, 25, &minHeight, 2.5f},
      {AnimCameraAction59, 59, static_cast<uint32_t>(-5), &lookHeight, -0.5f},
      {AnimCameraAction62, 62, std::bit_cast<uint32_t>(30.0f), &solarWindFactor, 30.0f},
      {AnimCameraAction62, 62, 30, &solarWindFactor, std::bit_cast<float>(30u)},
  };
  for (const Case& c : cases) {
    Do(c.action, c.number, nullptr, {c.argument});
    EXPECT_FLOAT_EQ(*c.value, c.expected) << c.number << " " << c.argument;
  }
  // Any setting is reduced to a switch: 3 is stored as 1.
  Do(AnimCameraAction61, 61, nullptr, {3});
  EXPECT_EQ(scanningModes, 1);
  Do(AnimCameraAction61, 61, nullptr, {0});
  EXPECT_EQ(scanningModes, 0);
}

TEST_F(AnimCameraActions, PlanVectorsSetAndMoveTheCameraOffsetAndOutOfRangeIndexesChangeNothing) {
  CCamera* camera = MakeCamera(9, {0, 0, -50});
  // The first argument is the vector's index and the rest are tenths: 10, -20 and 35 give (1, -2,
  // 3.5). The indexes 5 and -1 below must leave the other four vectors at zero.
  Do(AnimCameraAction53, 53, nullptr, {2, 10, static_cast<uint32_t>(-20), 35});
  EXPECT_EQ(PlanVectors[2], (CVector{1.0f, -2.0f, 3.5f}));
  Do(AnimCameraAction53, 53, nullptr, {5, 1, 1, 1});
  Do(AnimCameraAction53, 53, nullptr, {static_cast<uint32_t>(-1), 1, 1, 1});
  for (int i : {0, 1, 3, 4}) EXPECT_EQ(PlanVectors[i], CVector{});

  Do(AnimCameraAction22, 22, camera, {2});
  EXPECT_FLOAT_EQ(camera->offset[1], -2.0f);
  // One argument to action 22 or 23 names a plan vector; three give the numbers themselves. Here
  // they are tenths added to the offset: (1, -2, 3.5) plus (1, 0, 0.5) is (2, -2, 4).
  Do(AnimCameraAction23, 23, camera, {10, 0, 5});
  EXPECT_FLOAT_EQ(camera->offset[0], 2.0f);
  EXPECT_FLOAT_EQ(camera->offset[2], 4.0f);
  Do(AnimCameraAction22, 22, camera, {7});
  Do(AnimCameraAction23, 23, camera, {9});
  EXPECT_FLOAT_EQ(camera->offset[0], 2.0f);
  // Given directly to action 22, the three numbers are whole units, not tenths.
  Do(AnimCameraAction22, 22, camera, {3, 4, 5});
  EXPECT_EQ((CVector{camera->offset[0], camera->offset[1], camera->offset[2]}), (CVector{3, 4, 5}));

  // Action 54 sets the length in tenths and 52 adds to it: 15.0 - 2.0 = 13.0.
  Do(AnimCameraAction54, 54, camera, {150});
  Do(AnimCameraAction52, 52, camera, {static_cast<uint32_t>(-20)});
  EXPECT_FLOAT_EQ(camera->camBungeeLength, 13.0f);

  // Without an interactor the owner's actions do nothing.
  Do(AnimCameraAction54, 54, nullptr, {10});
  EXPECT_FLOAT_EQ(camera->camBungeeLength, 13.0f);

  CMotion& m = *camera->GetMotion();
  m.heading = {1, 0, 0};
  // The result agrees with hundredths added to the heading and the sum normalized: (1, 1, 0) has
  // length 1.4142, so both parts become 0.7071.
  Do(AnimCameraAction56, 56, camera, {0, 100, 0});
  EXPECT_NEAR(m.heading.x, 0.7071f, 1e-4f);
  EXPECT_NEAR(m.heading.y, 0.7071f, 1e-4f);
}

TEST_F(AnimCameraActions, TheControlledPlayerFollowsTheMainCamerasNewTarget) {
  for (int slot : {0, 1, 6}) Make(slot, static_cast<float>(slot) * 10, 0, slot == 6 ? kTypeRok : kTypeDromer);
  CCamera* camera = MakeCamera(9, {0, 0, -50});
  struct Case {
    int twoPlayers;
    uint32_t object;
    int controlled;
    int human1, human2;
  } cases[] = {
      {0, 1, 1, 1, 1}, {0, 6, 1, 1, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 0, 1},
  };
  // The rows build on each other. Object 6 is not a kTypeDromer, so the camera follows it but
  // control stays on 1 from the first row. In two-player mode, choosing 0 changes the first human
  // and keeps the second, and choosing 1 then changes only the controlled slot.
  for (const Case& c : cases) {
    twoPlayerMode = c.twoPlayers;
    Do(AnimCameraAction20, 20, nullptr, {MESSAGE_DATA}, c.object);
    EXPECT_EQ(camera->target, world->ObjectAt(static_cast<int>(c.object)));
    EXPECT_EQ(world->controlledSlot, c.controlled);
    EXPECT_EQ(world->humanPlayer1, world->ObjectAt(c.human1));
    EXPECT_EQ(world->humanPlayer2, world->ObjectAt(c.human2));
  }
  twoPlayerMode = 0;

  // Without an interactor, action 21 and 25 work on the main camera.
  world->controlledSlot = 0;
  // Takes the camera from object 1 back to the controlled slot, and the object it leaves must lose
  // its drawing flag.
  Do(AnimCameraAction21, 21, nullptr, {});
  EXPECT_EQ(camera->target, world->ObjectAt(0));
  EXPECT_FALSE(world->ObjectAt(1)->flags & kObjectDrawnWithoutTest);
  Do(AnimCameraAction25, 25, nullptr, {6});
  EXPECT_EQ(camera->secondary, world->ObjectAt(6));
  Do(AnimCameraAction25, 25, nullptr, {STRAIGHTAHEAD});
  EXPECT_EQ(camera->secondary, nullptr);
}

TEST_F(AnimCameraActions, AnOwnerTurnsToFaceAnObjectWithADecayingSpin) {
  CGameObject* owner = Make(0, 0, 0, kTypeDromer);
  CGameObject* left = Make(1, 0, 30, kTypeDromer);
  CGameObject* right = Make(2, 0, -30, kTypeDromer);
  struct Case {
    CGameObject* object;
    bool positive;
  } cases[] = {{left, false}, {right, true}};
  for (const Case& c : cases) {
    CMotion& m = *owner->GetMotion();
    m.heading = {1, 0, 0};
    Do(AnimCameraAction47, 47, owner, {static_cast<uint32_t>(c.object->GetIndex())});
    CVector d = c.object->GetPosition() - m.position;
    Normalize(d);
    EXPECT_NEAR(Dot(m.heading, d), 1.0f, 1e-5f);
    // The velocity becomes the unit heading itself, whatever the distance to the object.
    EXPECT_EQ(m.velocity, m.heading);
    CSpinDecay* spin = nullptr;
    for (CProcess* p = owner->GetProcessChain(); p; p = p->next)
      if (p->typeId == CSpinDecay::kType) spin = static_cast<CSpinDecay*>(p);
    ASSERT_NE(spin, nullptr);
    EXPECT_FLOAT_EQ(spin->decay, 0.8f);
    EXPECT_EQ(spin->angle > 0, c.positive);
    EXPECT_GT(std::fabs(spin->angle), 1.0f);
    // Taken out before the next case, so that the search cannot find an old spin and the last
    // check of the chain starts from none.
    spin->Detach();
    spin->Release();
  }
  // Two objects at one point: nothing turns, nothing spins.
  CGameObject* same = Make(3, 0, 0, kTypeDromer);
  owner->GetMotion()->heading = {1, 0, 0};
  // The direction between equal positions has no length and cannot be normalized, so the heading
  // must stay as it was.
  Do(AnimCameraAction47, 47, owner, {static_cast<uint32_t>(same->GetIndex())});
  EXPECT_EQ(owner->GetMotion()->heading, (CVector{1, 0, 0}));
  EXPECT_FALSE(InChain(owner, CSpinDecay::kType));
}

TEST_F(AnimCameraActions, AnAssemblyPastTheListPlaysNoneAndTheChannelTakesTheMessageValue) {
  CAnimList list;
  // Only the count is set, with no assemblies behind it, since the action is tested on its range
  // check alone: 2 is the last valid index, and 3 and 7 play -1.
  list.assemblyCount = 3;
  CAnimList* saved = theAnimList;
  theAnimList = &list;
  CObjectDef d = NullDefinition("animated");
  Animated owner(d);
  Do(AnimCameraAction30, 30, &owner, {2});
  Do(AnimCameraAction30, 30, &owner, {3});
  Do(AnimCameraAction30, 30, &owner, {MESSAGE_DATA}, 1);
  // The blend time travels as the bits of a float and the last argument as a plain integer; with
  // only an assembly given, the blend time is -1.
  Do(AnimCameraAction30, 30, &owner, {7, std::bit_cast<uint32_t>(2.0f), 4});
  ASSERT_EQ(owner.played.size(), 4u);
  EXPECT_EQ(owner.played[0].a, 2);
  EXPECT_EQ(owner.played[0].b, -1);
  EXPECT_EQ(owner.played[1].a, -1);
  EXPECT_EQ(owner.played[2].a, 1);
  EXPECT_EQ(owner.played[3].a, -1);
  EXPECT_EQ(owner.played[3].b, 2);
  EXPECT_EQ(owner.played[3].c, 4);

  // With three words the message value 9 fills both x and z; with four, each axis has its own word
  // and the 9 goes unused.
  Do(AnimCameraAction32, 32, &owner, {1, MESSAGE_DATA, 3}, 9);
  Do(AnimCameraAction32, 32, &owner, {1, 2, 3, 4}, 9);
  ASSERT_EQ(owner.channels.size(), 2u);
  EXPECT_FLOAT_EQ(owner.channels[0].x, 9.0f);
  EXPECT_FLOAT_EQ(owner.channels[0].z, 9.0f);
  EXPECT_FLOAT_EQ(owner.channels[1].x, 2.0f);
  EXPECT_FLOAT_EQ(owner.channels[1].z, 4.0f);
  // The list is a local object, so the global pointer must be put back before it goes out of
  // scope.
  theAnimList = saved;
  list.assemblyCount = 0;
}

TEST_F(AnimCameraActions, TheReticleActionsResetTheReticleAndSetItsMode) {
  CCamera* shot = MakeCamera(25, {0, 0, -50});
  CCamera* main = MakeCamera(9, {0, 0, -50});
  shot->reticleX = 0.2f;
  Do(AnimCameraAction48, 48, shot, {});
  EXPECT_FLOAT_EQ(shot->reticleX, 0.5f);
  EXPECT_EQ(shot->reticleMode, 1);
  Do(AnimCameraAction48, 48, shot, {9, 2});
  EXPECT_EQ(main->reticleMode, 2);
  shot->reticleY = 0.9f;
  // The two-word form sets the mode of the camera in slot 9, while the reticle put back to 0.5 is
  // that of the firing camera.
  Do(AnimCameraAction48, 48, shot, {9, 0});
  EXPECT_EQ(main->reticleMode, 0);
  EXPECT_FLOAT_EQ(shot->reticleY, 0.5f);
  Do(AnimCameraAction48, 48, shot, {9});  // another form does nothing
  Do(AnimCameraAction49, 49, shot, {});
  EXPECT_EQ(shot->reticleMode, 0);

  // 50: the camera jumps ahead of its target; 45: the main camera's offset is its position.
  CGameObject* player = Make(0, 10, 0, kTypeDromer);
  SetCameraTarget(shot, player);
  player->GetMotion()->velocity = {1, 2, 0};
  Do(AnimCameraAction50, 50, shot, {});
  // Three times the target's velocity is added to its position: (1, 2, 0) gives (3, 6, 0).
  EXPECT_EQ(shot->GetMotion()->position, (player->GetPosition() + CVector{3, 6, 0}));
  main->GetMotion()->position = {4, 5, 6};
  Do(AnimCameraAction45, 45, nullptr, {});
  EXPECT_EQ((CVector{main->offset[0], main->offset[1], main->offset[2]}), (CVector{4, 5, 6}));
}

}  // namespace
