// The message, placement and steering actions, run by compiled plans or called with
// their words as a firing handler calls them, on objects made by hand.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "plans/AnimCameraActions.h"
#include "plans/Plan.h"
#include "world/TrackingProcesses.h"
#include "PlanActionFixture.h"

namespace {

class MessageActions : public PlanActionWorld {
 protected:
  void TearDown() override {
    for (CVector& v : PlanVectors) v = {};
    for (CBoundBubble*& b : world->bubbleTable) b = nullptr;
    PlanActionWorld::TearDown();
  }
  template <class T>
  static T* Find(CGameObject* o) {
    for (CProcess* p = o->GetProcessChain(); p; p = p->next)
      if (p->typeId == T::kType) return static_cast<T*>(p);
    return nullptr;
  }
};

TEST_F(MessageActions, SendIsHandledBeforeTheActionReturnsAPostWaitsForTheDispatchAndABroadcastSkipsTheSender) {
  CompilePlan("Sender", {
                            "GLOBAL_INTERACTORS _4_",
                            "  SET_MESSAGE_INTERACTOR _2_ id_MSG_40 { Enable _1_ { DO_ACTION _4_ id_ACT_SendMessageTo _41_ _42_ _9_ } }",
                            "  SET_MESSAGE_INTERACTOR _2_ id_MSG_41 { Enable _1_ { DO_ACTION _4_ id_ACT_PostMessageTo _41_ _42_ _MESSAGE_DATA_ } }",
                            "  SET_MESSAGE_INTERACTOR _2_ id_MSG_43 { Enable _1_ { DO_ACTION _3_ id_ACT_PostMessageTo _BROADCAST_ _44_ } }",
                            "  SET_MESSAGE_INTERACTOR _1_ id_MSG_44",
                            "DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"Here\"",
                            "END_PLAN",
                        });
  CompilePlan("Receiver", {
                              "DECLARE_BEHAVIOR _4_ id_BEH_SetInPlace \"Waiting\"",
                              "  SET_MESSAGE_INTERACTOR _2_ id_MSG_42 { CHANGE_TO_BEHAVIOR _1_ \"Got\" }",
                              "  SET_MESSAGE_INTERACTOR _1_ id_MSG_44",
                              "DECLARE_BEHAVIOR _3_ id_BEH_SetInPlace \"Got\"",
                              "  SET_MESSAGE_INTERACTOR _1_ id_MSG_44",
                              "END_PLAN",
                          });
  CGameObject* sender = WithPlan(40, "Sender", 0, 0);
  CGameObject* receiver = WithPlan(41, "Receiver", 10, 0);
  CGameObject* other = WithPlan(42, "Receiver", 20, 0);
  ClearPosted();

  Handle(sender, 40);
  EXPECT_STREQ(BehaviorName(receiver), "Got");
  EXPECT_EQ(world->MessagesToProcess.count, 0);

  receiver->GetPlan()->ChangeToBehavior(0);
  Handle(sender, 41, 7);
  EXPECT_STREQ(BehaviorName(receiver), "Waiting");
  ASSERT_EQ(Posted(41, 42), 1);
  EXPECT_EQ(PostedValue(41, 42), 7);  // the message value, by _MESSAGE_DATA_
  EXPECT_EQ(world->MessagesToProcess.sender[0], 40);
  world->DispatchMessages();
  EXPECT_STREQ(BehaviorName(receiver), "Got");
  EXPECT_STREQ(BehaviorName(other), "Waiting");

  ClearPosted();
  Handle(sender, 43);
  EXPECT_EQ(Posted(40, 44), 0);
  EXPECT_EQ(Posted(41, 44), 1);
  EXPECT_EQ(Posted(42, 44), 1);
}

TEST_F(MessageActions, PlaceAtPointTakesAFieldPointOrCoordinatesAndStopsTheObject) {
  CompilePlan("Placed", {
                            "DECLARE_LOCAL_REALS _1_ \"x\"",
                            "GLOBAL_INTERACTORS _2_",
                            "  SET_MESSAGE_INTERACTOR _2_ id_MSG_50 { Enable _1_ { DO_ACTION _2_ id_ACT_PlaceAtPoint _MESSAGE_DATA_ } }",
                            "  SET_MESSAGE_INTERACTOR _2_ id_MSG_51 { Enable _1_ { DO_ACTION _3_ id_ACT_PlaceAtPoint \"x\" -5 } }",
                            "DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"Here\"",
                            "END_PLAN",
                        });
  CGameObject* o = WithPlan(40, "Placed", 30, 20, kTypeDromer);
  CMotion& m = *o->GetMotion();
  o->GetPlan()->localReals[0] = 12.0f;
  struct Case {
    const char* what;
    int message, value;
    bool moves;
    CVector at;
  } cases[] = {
      {"field point 3 from the message value", 50, 3, true, *FieldReferencePoint(3)},
      {"field point 0", 50, 0, true, *FieldReferencePoint(0)},
      {"no field point 10: nothing", 50, 10, false, {}},
      {"a negative point: nothing", 50, -1, false, {}},
      {"x from a local real, y as a number, z from the field",
       51, 0, true, {12, -5, fieldEllipsoid.HeightAt(12, -5)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.position = m.previousPosition = {30, 20, fieldEllipsoid.HeightAt(30, 20)};
    m.velocity = {1, 2, 0};
    const CVector before = m.position;
    Handle(o, c.message, c.value);
    const CVector want = c.moves ? c.at : before;
    EXPECT_NEAR(m.position.x, want.x, 1e-4);
    EXPECT_NEAR(m.position.y, want.y, 1e-4);
    EXPECT_NEAR(m.position.z, want.z, 1e-4);
    EXPECT_EQ(m.previousPosition.x, m.position.x);
    EXPECT_EQ(Length(m.velocity), c.moves ? 0.0f : Length(CVector{1, 2, 0}));
    if (const CVector* n = c.moves ? fieldEllipsoid.NormalAt(m.position) : nullptr) EXPECT_NEAR(m.normal.z, n->z, 1e-5);
  }
  // A local real past the plan's reals reads 666.666.
  auto in = Words({18, (LOCAL_REAL_TAG << 16) | 4, 1});
  ActionSource source{nullptr, o->GetPlan()->currentBehavior};
  IDTable.CallAction(18, source, *in, nullptr, 0);
  EXPECT_NEAR(m.position.x, LOCAL_REAL_MISSING, 1e-3);
}

TEST_F(MessageActions, SetMotionVectorLaunchesAlongAPlanVectorAndKeepsTheHeadingForATinyOne) {
  CGameObject* o = Make(40, 0, 0);
  CMotion& m = *o->GetMotion();
  PlanVectors[2] = {3, 4, 0};
  PlanVectors[3] = {0.0005f, 0.0005f, 0};
  struct Case {
    const char* what;
    std::vector<uint32_t> args;
    bool moves;
    CVector v, heading;
  } cases[] = {
      {"plan vector 2", {2}, true, {3, 4, 0}, {0.6f, 0.8f, 0}},
      {"a vector of length 0.001 or less", {3}, true, {0.0005f, 0.0005f, 0}, {1, 0, 0}},
      {"no plan vector 5: nothing", {5}, false, {}, {1, 0, 0}},
      {"three numbers", {0, static_cast<uint32_t>(-2), 0}, true, {0, -2, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.heading = {1, 0, 0};
    m.velocity = m.extraDisplacement = {};
    m.previousPosition = m.position;
    Call(19, o, c.args);
    if (!c.moves) {
      EXPECT_EQ(Length(m.velocity), 0.0f);
      EXPECT_EQ(Length(m.previousPosition - m.position), 0.0f);
      continue;
    }
    EXPECT_EQ(Length(m.velocity - c.v), 0.0f);
    EXPECT_EQ(Length(m.extraDisplacement - c.v), 0.0f);
    EXPECT_NEAR(Length(m.position - m.previousPosition - c.v), 0.0f, 1e-5);
    EXPECT_NEAR(Length(m.heading - c.heading), 0.0f, 1e-5);
  }
}

TEST_F(MessageActions, ChallengeOpponentSteersAtTheOpponentAheadAndTellsIt) {
  CGameObject* owner = Make(0, 0, 0, kTypeDromer);
  CGameObject* near = Make(1, 20, 0, kTypeDromer);  // (0 + 1) & 3, ahead
  Make(3, -20, 0, kTypeDromer);                        // behind
  for (int slot : {0, 1, 3}) world->ObjectAt(slot)->GetMotion()->heading = {1, 0, 0};
  struct Case {
    const char* what;
    std::vector<uint32_t> args;
    bool steers;
    float reach, dot;
    int budget;
    float minimum;
  } cases[] = {
      {"two arguments: the defaults for all three", {10, 10}, true, 100, 0.2f, 20, 0},
      {"reach 10 is short of the opponent", {10, 55, 60}, false, 0, 0, 0, 0},
      {"reach, cone and dot from the words", {30, 55, 60, 1, 40, 3}, true, 30, 0.2f, 40, 3},
      {"the named target, wherever it is", {30, 55, 80, 3}, true, 30, 0.6f, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (CSteerToPoint* old = Find<CSteerToPoint>(owner)) old->Detach();
    ClearPosted();
    Call(42, owner, c.args);
    CSteerToPoint* steer = Find<CSteerToPoint>(owner);
    ASSERT_EQ(steer != nullptr, c.steers);
    if (!c.steers) {
      EXPECT_EQ(world->MessagesToProcess.count, 0);
      continue;
    }
    CGameObject* target = c.args.size() >= 4 ? world->ObjectAt(static_cast<int>(c.args[3])) : near;
    EXPECT_EQ(steer->target, target);
    EXPECT_EQ(steer->targetPoint, &target->GetMotion()->position);
    EXPECT_FLOAT_EQ(steer->gain, 0.2f);
    EXPECT_FLOAT_EQ(steer->maximum, c.reach);
    EXPECT_NEAR(steer->cosineThreshold, c.dot, 1e-5);
    EXPECT_EQ(steer->budget, c.budget);
    EXPECT_FLOAT_EQ(steer->minimum, c.minimum);
    EXPECT_EQ(steer->matchSpeed, c.minimum > 0 ? 1 : 0);
    EXPECT_EQ(PostedValue(target->GetIndex(), 15), 2);
    EXPECT_EQ(world->MessagesToProcess.sender[0], 0);
  }
}

TEST_F(MessageActions, ConvergeAndChargeSetTheirSteeringValues) {
  CGameObject* owner = Make(0, 0, 0, kTypeDromer);
  CGameObject* a = Make(2, 10, 10, kTypeDromer);
  CGameObject* b = Make(4, 10, -10, kTypeDromer);
  Call(34, owner, {2, 4});
  for (auto [o, reach] : {std::pair{a, 55.0f}, std::pair{b, 45.0f}}) {
    CSteerToPoint* steer = Find<CSteerToPoint>(o);
    ASSERT_NE(steer, nullptr);
    EXPECT_EQ(steer->target, owner);
    EXPECT_FLOAT_EQ(steer->gain, 0.15f);
    EXPECT_FLOAT_EQ(steer->rest, 10.0f);
    EXPECT_FLOAT_EQ(steer->maximum, reach);
    EXPECT_EQ(steer->budget, 150);
  }

  CGameObject* opponent = Make(1, 15, 0, kTypeDromer);
  owner->GetMotion()->heading = opponent->GetMotion()->heading = {1, 0, 0};
  ClearPosted();
  Call(17, owner, {});
  CSteerToPoint* steer = Find<CSteerToPoint>(owner);
  CUpdateRelativePos* relative = Find<CUpdateRelativePos>(owner);
  ASSERT_NE(steer, nullptr);
  ASSERT_NE(relative, nullptr);
  EXPECT_EQ(relative->reference, opponent);
  EXPECT_EQ(relative->targetPoint, FieldReferencePoint(1));
  EXPECT_EQ(relative->mode, 1);
  EXPECT_FLOAT_EQ(relative->a, -7);
  EXPECT_EQ(steer->target, opponent);
  EXPECT_FLOAT_EQ(steer->maximum, 35);
  EXPECT_EQ(steer->budget, 100);  // no rok: a free rok
  EXPECT_EQ(PostedValue(1, 15), 2);
}

TEST_F(MessageActions, SetLocalRealWritesOnlyTheDeclaredRealsAndTheGoalFlagFollowsItsArgument) {
  CompilePlan("Reals", {"DECLARE_LOCAL_REALS _2_ \"a\" \"b\"", "DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"Here\"",
                        "END_PLAN"});
  CGameObject* o = WithPlan(40, "Reals", 0, 0);
  Plan* plan = o->GetPlan();
  ASSERT_EQ(plan->localReals.size(), 2u);
  Call(70, o, {(LOCAL_REAL_TAG << 16) | 1, std::bit_cast<uint32_t>(2.5f)});
  EXPECT_EQ(plan->localReals[1], 2.5f);
  Call(70, o, {2, std::bit_cast<uint32_t>(9.0f)});  // past the two: nothing, and no overrun
  Call(70, o, {0xFFFFu, std::bit_cast<uint32_t>(9.0f)});
  EXPECT_EQ(plan->localReals[0], 0.0f);
  EXPECT_EQ(plan->localReals[1], 2.5f);

  Call(72, o, {0});
  EXPECT_NE(o->flags & 0x10, 0);
  Call(72, o, {1});
  EXPECT_EQ(o->flags & 0x10, 0);
}

// The swap remembers the object it last moved in; once that object is gone and another
// stands in its slot (a team chosen again), the next swap trades with the one there.
TEST_F(MessageActions, ASwapAfterTheRememberedObjectIsReplacedTradesWithTheObjectNowInItsSlot) {
  ForgetSwapMemory();
  CGameObject* red = Make(80, 30, 20);
  CGameObject* twin = Make(81, -30, 20);
  const CVector redAt = red->GetPosition(), twinAt = twin->GetPosition();
  Call(90, red, {81});
  EXPECT_NEAR(red->GetPosition().x, twinAt.x, 1e-3);
  EXPECT_NEAR(twin->GetPosition().x, redAt.x, 1e-3);
  EXPECT_NE(twin->flags & 0x10, 0);

  world->Deactivate(81);
  world->RemoveObject(81);
  delete twin;
  CGameObject* newcomer = Make(81, 0, -40);
  red->flags &= ~0x10;
  // The newcomer is the one remembered: it takes red's place, and red goes back to where
  // the first swap found the pair's first object.
  Call(90, newcomer, {80});
  EXPECT_NEAR(newcomer->GetPosition().x, twinAt.x, 1e-3);
  EXPECT_NEAR(newcomer->GetPosition().y, twinAt.y, 1e-3);
  EXPECT_NEAR(red->GetPosition().x, redAt.x, 1e-3);
  EXPECT_NEAR(red->GetPosition().y, redAt.y, 1e-3);
  EXPECT_NE(red->flags & 0x10, 0);
  EXPECT_EQ(newcomer->flags & 0x10, 0);
  ForgetSwapMemory();
}

TEST_F(MessageActions, CameraPathActionsActOnlyOnATrajectoryProcess) {
  CompilePlan("Path", {"DECLARE_BEHAVIOR _2_ id_BEH_TrackTrajectory \"T\"", "END_PLAN"});
  CompilePlan("Still", {"DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"S\"", "END_PLAN"});
  CGameObject* tracked = WithPlan(9, "Path", 0, 0, kTypeCamera);
  CProcess* first = tracked->GetPlan()->currentBehavior->processes[0];
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->typeId, CTrackTrajectory::kType);
  auto* path = static_cast<CTrackTrajectory*>(first);
  Call(29, tracked, {7});
  EXPECT_EQ(path->phaseValue, 7.0f);
  Call(35, tracked, {});
  EXPECT_EQ(path->phaseValue, 0.0f);

  // Another owner's friction, and the surface speed factor from 26 on.
  CGameObject* other = WithPlan(40, "Still", 0, 0);
  CMotion& m = *other->GetMotion();
  m.surfaceSpeedFactor = 0.5f;
  Call(29, other, {25});
  EXPECT_FLOAT_EQ(m.friction, 0.25f);
  EXPECT_EQ(m.surfaceSpeedFactor, 0.5f);
  Call(29, other, {26});
  EXPECT_EQ(m.surfaceSpeedFactor, 1.0f);
  // Not a trajectory: the phase actions do nothing and do not crash.
  Call(35, other, {});
  Call(27, other, {1, 1, 2, 3});
}

}  // namespace
