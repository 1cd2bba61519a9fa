// The steering, attachment and orientation processes on objects made by hand, stepped
// through their owners' chains at 18 frames a second.
#include <gtest/gtest.h>

#include "plans/Selectors.h"
#include "MotionProcessTestFixture.h"
#include "RenderTestSupport.h"

namespace {

class Steering : public MotionWorld {
 protected:
  // The motion pointed along a direction on the floor, at rest.
  static void Head(CGameObject* o, CVector heading) {
    Normalize(heading);
    o->GetMotion()->heading = heading;
  }
  static float TurnRate() { return (5.0f * 0.1f + 1.5f) * (1.0f / 324.0f) * 40.0f; }
};

TEST_F(Steering, TheSharedRulePushesTowardTheGoalBySideAndAmount) {
  CGameObject* o = Make(40, 0, 0);
  CMotion& m = *o->GetMotion();
  m.normal = {0, 0, 1};
  struct Case {
    const char* what;
    CVector toward;
    CVector push;  // per unit of turn rate
  } cases[] = {
      {"straight ahead", {1, 0, 0}, {0, 0, 0}},
      {"within the dead band", {1, 0.0009f, 0}, {0, 0, 0}},
      {"to the left", {0, 1, 0}, {0, 1, 0}},
      {"to the right", {0, -1, 0}, {0, -1, 0}},
      {"just off straight behind", {-1, 0.01f, 0}, {0, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.heading = {1, 0, 0};
    m.secondExtraDisplacement = {};
    CVector d = c.toward;
    Normalize(d);
    SteerToward(m, d, 1.0f);
    EXPECT_NEAR(m.secondExtraDisplacement.x, c.push.x, 1e-3f);
    EXPECT_NEAR(m.secondExtraDisplacement.y, c.push.y, 1e-3f);
    EXPECT_NEAR(m.secondExtraDisplacement.z, c.push.z, 1e-3f);
  }
}

TEST_F(Steering, SteeringToAnObjectLeadsAFastOneAndArrivesByItsRadius) {
  CGameObject* o = Make(0, 0, 0, kTypeDromer);
  struct Case {
    const char* what;
    int targetSlot;
    CVector offset;      // target - owner
    CVector velocity;    // the target's, per frame
    float side;          // expected push along +y per unit of turn rate
    bool arrives;
  } cases[] = {
      {"a slow rok just inside its radius", 6, {1.4f, 0, 0}, {}, 0, true},
      {"a slow rok just outside", 6, {1.42f, 0, 0}, {}, 0, false},
      {"a slow object inside its radius", 7, {7.0f, 0, 0}, {}, 0, true},
      {"a slow object outside", 7, {7.1f, 0, 0}, {}, 0, false},
      {"a fast one whose lead is under 1.5", 7, {15, 0, 0}, {0, 1, 0}, 0, false},
      {"a fast one led by 2 frames", 7, {20, 0, 0}, {0, 1, 0}, 1 - 20 / std::sqrt(404.0f), false},
      {"a fast one led by at most 5", 7, {40, 0, 0}, {0, 1, 0}, 1 - 40 / std::sqrt(1625.0f), false},
      {"a fast one inside 5", 7, {4.9f, 0, 0}, {0, 1, 0}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameObject* target = Make(c.targetSlot, c.offset.x, c.offset.y);
    CMotion& t = *target->GetMotion();
    t.position = o->GetPosition() + c.offset;
    t.velocity = c.velocity;
    t.speedMagnitude = Length(c.velocity);
    CMotion& m = *o->GetMotion();
    m.heading = {1, 0, 0};
    m.normal = {0, 0, 1};
    m.secondExtraDisplacement = {};
    auto* steer = Take<CSteerToObject>(o);
    steer->SetTarget(c.targetSlot);
    steer->Attach();
    ClearPosted();
    o->GetMotion()->processChain->Process(0);
    EXPECT_NEAR(m.secondExtraDisplacement.y, c.side * TurnRate(), 1e-5f);
    EXPECT_EQ(Posted(0, 44), c.arrives ? 1 : 0);
    // Still there a frame later: the arrival is not posted again.
    o->GetMotion()->processChain->Process(0);
    EXPECT_EQ(Posted(0, 44), c.arrives ? 1 : 0);
    steer->Detach();
    world->Deactivate(c.targetSlot);
    world->RemoveObject(c.targetSlot);
    delete target;
  }
}

TEST_F(Steering, APullWithTwentyFiveFramesEndsOnTheTwentySeventh) {
  CGameObject* o = Make(0, 0, 0, kTypeDromer);
  CGameObject* target = Make(7, 0, 50);
  Head(o, {0, 1, 0});
  auto words = Words({7, 7});
  auto* pull = Take<CSteerToPoint>(o);
  pull->Hook(o, nullptr, words.get(), 0);
  pull->Attach();
  int endedOn = 0;
  for (int frame = 1; frame <= 30 && !endedOn; ++frame) {
    ClearPosted();
    o->GetMotion()->processChain->Process(0);
    o->GetMotion()->heading = {0, 1, 0};
    if (!InChain(o, CSteerToPoint::kType)) endedOn = frame;
  }
  EXPECT_EQ(endedOn, 27);
  EXPECT_EQ(Posted(7, 16), 1);  // the target hears that the pull ended
  // The pull is the distance times the gain, each frame.
  EXPECT_NEAR(o->GetMotion()->extraDisplacement.y, 27 * (target->GetPosition().y - o->GetPosition().y), 0.5f);
}

TEST_F(Steering, APointPullTakesFieldPointSixAndAStillOwnerKeepsItsVelocity) {
  CGameObject* o = Make(0, 0, 0, kTypeDromer);
  Head(o, {1, 0, 0});
  auto words = Words({7, 0xFFFFFFFFu, 30, static_cast<uint32_t>(-20)});
  auto* pull = Take<CSteerToPoint>(o);
  pull->Hook(o, nullptr, words.get(), 0);
  EXPECT_EQ(pull->targetPoint, FieldReferencePoint(6));
  EXPECT_EQ(*FieldReferencePoint(6), (CVector{30, -20, fieldEllipsoid.HeightAt(30, -20)}));
  EXPECT_EQ(pull->budget, 75);
  EXPECT_EQ(pull->gain, 2.0f);
  EXPECT_EQ(pull->cosineThreshold, -1.0f);
  // A selector that names none gives the point form too.
  auto* viaSelector = Take<CSteerToPoint>(o);
  auto tagged = Words({7, INDIRECT_TAG << 16 | 18u, 1, 2});
  viaSelector->Hook(o, nullptr, tagged.get(), 0);
  EXPECT_EQ(viaSelector->targetPoint, FieldReferencePoint(6));
  viaSelector->Release();

  // A target behind the rest distance pulls back and scales the speed to the
  // target's; with no speed of its own the owner keeps its velocity.
  CGameObject* target = Make(7, 2, 0);
  auto objectWords = Words({7, 7});
  pull->Hook(o, nullptr, objectWords.get(), 0);
  pull->rest = 10;
  pull->Attach();
  CMotion& m = *o->GetMotion();
  m.velocity = {0.5f, 0, 0};
  m.speedMagnitude = 0;
  target->GetMotion()->speedMagnitude = 0.2f;
  ClearPosted();
  m.processChain->Process(0);
  EXPECT_EQ(m.velocity, (CVector{0.5f, 0, 0}));
  EXPECT_EQ(Posted(0, 44), 1);
  EXPECT_FALSE(std::isnan(m.velocity.x));
}

TEST_F(Steering, ASpinOfNineHundredthsEndsInItsFirstFrameAndALargerOneDecays) {
  struct Case {
    int slot;
    float angle;
    int endsOn;
  } cases[] = {{40, 0.09f, 1}, {41, -0.09f, 1}, {42, 1.0f, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    CGameObject* o = Make(c.slot, 0, 0);
    auto words = Words({17, Real(c.angle)});
    auto* spin = Take<CSpinDecay>(o);
    spin->Hook(o, nullptr, words.get(), 0);
    spin->Attach();
    const CTransform before = *o->GetTransform();
    int endedOn = 0;
    ClearPosted();
    for (int frame = 1; frame <= 40 && !endedOn; ++frame) {
      o->GetMotion()->processChain->Process(0);
      if (!o->GetMotion()->processChain) endedOn = frame;
    }
    EXPECT_EQ(endedOn, c.endsOn);
    EXPECT_EQ(Posted(o->GetIndex(), 23), 1);
    EXPECT_NE(o->GetTransform()->M(0, 0), before.M(0, 0));  // it turned
  }
}

TEST_F(Steering, TheOrientationLimitsAHeadingPointingDown) {
  for (bool limit : {false, true}) {
    SCOPED_TRACE(limit);
    CGameObject* o = Make(limit ? 41 : 40, 0, 0);
    CMotion& m = *o->GetMotion();
    m.normal = {0, 0, 1};
    m.heading = {0, 0.7071068f, -0.7071068f};
    auto* orient = Take<COrientToSurface>(o);
    orient->pitchLimit = limit;
    orient->Attach();
    m.processChain->Process(0);
    const CTransform& t = *o->GetTransform();
    if (limit) {
      EXPECT_NEAR(m.heading.z, -0.3f / std::sqrt(0.5f + 0.09f), 1e-5f);
    } else {
      EXPECT_NEAR(m.heading.z, -0.7071068f, 1e-6f);
    }
    // The right and up axes are square to the heading the step used.
    const CVector right{t.M(0, 0), t.M(1, 0), t.M(2, 0)}, up{t.M(0, 2), t.M(1, 2), t.M(2, 2)};
    EXPECT_NEAR(Dot(right, m.heading), 0, 1e-5f);
    EXPECT_NEAR(Dot(up, m.heading), 0, 1e-5f);
    EXPECT_NEAR(Length(up), 1, 1e-5f);
  }
}

// A skater turned to the bowl as it skates, on the floor and up the slopes to the
// wall, seen from behind and above as the main camera follows it: its skates' shadow,
// laid straight down on the surface, lies under its soles on the picture.
TEST_F(Steering, ASkaterTurnedToTheBowlHasItsShadowUnderItsSoles) {
  WriteSampleModels();
  struct Case {
    float x, y;
    CVector heading;  // along the surface, before the orientation
  } cases[] = {{0, 0, {0, 1, 0}}, {50, 20, {0, 1, 0}}, {85, 0, {0, 1, 0}}, {97, 10, {0, 1, 0}}, {0, 165, {1, 0, 0}},
               {85, 0, {0, 0, -1}}};
  int slot = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
    CObjectDef d = ModelDefinition("Dromer", "Vipers");
    d.x = c.x;
    d.y = c.y;
    d.z = fieldEllipsoid.HeightAt(c.x, c.y);
    CGameObject* o = world->CreateObject(d, slot++);
    CMotion& m = *o->GetMotion();
    m.SetNormalAt(m.position);
    // The heading along the surface: the wanted direction less its part along the normal.
    CVector n;
    ASSERT_TRUE(NormalizeTo(m.normal, n));
    m.heading = c.heading - n * Dot(c.heading, n);
    ASSERT_TRUE(Normalize(m.heading));
    Take<COrientToSurface>(o)->Attach();
    m.processChain->Process(0);
    o->Render();
    // The soles' mid point: each skate's bottom face centre, 0.04 below its own centre.
    CVector soles{};
    for (int skate : {11, 12}) {
      CVector p;
      o->components[skate].world.TransformPoint(0, 0, -0.04f, p);
      soles = soles + p * 0.5f;
    }
    EXPECT_NEAR(Dot(soles - m.position, n), 0, 0.05f);  // on the surface
    const CVector eye = m.position - m.heading * 7.0f + n * 3.0f;
    TestFrame frame(320, 240);
    frame.LookFrom(eye, m.position + n * 1.0f);
    o->RenderShadow(&fieldEllipsoid);
    float v[4];
    const CTransform& view = *RenderState.view;
    for (int r = 0; r < 4; ++r)
      v[r] = r == 3 && !view.projective ? 1
                                        : view.M(r, 0) * soles.x + view.M(r, 1) * soles.y + view.M(r, 2) * soles.z + view.M(r, 3);
    const float sx = v[0] / v[3], sy = v[1] / v[3];
    float nearest = 1e9f;
    int shadow = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x)
        if (frame.At(x, y) == 16) {
          ++shadow;
          nearest = std::min(nearest, std::hypot(x + 0.5f - sx, y + 0.5f - sy));
        }
    EXPECT_GT(shadow, 20);
    EXPECT_LE(nearest, 4.0f);
    EXPECT_TRUE(frame.GuardsIntact());
  }
}

TEST_F(Steering, FacingAnglesStayNumbersWhenRoundingPassesOne) {
  const CVector h{0.6f, 0.8f, 0};
  EXPECT_FALSE(std::isnan(FacingAngle(h, h * 1.0000001f)));
  EXPECT_FLOAT_EQ(FacingAngle(h, h * 1.0000001f), 0);
  EXPECT_NEAR(FacingAngle({1, 0, 0}, {0, 1, 0}), 1.5707963f, 1e-6f);
  EXPECT_NEAR(FacingAngle({1, 0, 0}, {0, -1, 0}), -1.5707963f, 1e-6f);
}

TEST_F(Steering, MissingTargetsPassTheStepOnAndANonDromerHasNoKeptGoal) {
  CGameObject* o = Make(40, 10, 10);
  // Each type below with nothing to steer by leaves the motion alone.
  auto* steer = Take<CSteerToObject>(o);
  steer->SetTarget(200);
  steer->Attach();
  // A reference far off in y: mode 0 would post 70, but this owner keeps no goal.
  Make(3, 0, 60);
  const CVector point4 = *FieldReferencePoint(4);
  auto* relative = Take<CUpdateRelativePos>(o);
  auto words = Words({2, 3, 4, 0});
  relative->Hook(o, nullptr, words.get(), 0);
  relative->Attach();
  auto* fly = Take<CFlyToward>(o);
  fly->SetTargetObject(102);
  fly->Attach();
  auto* avoid = Take<CAvoidance>(o);
  auto two = Words({8, 150, 151});
  avoid->Hook(o, nullptr, two.get(), 0);
  avoid->Attach();
  CMotion& m = *o->GetMotion();
  const CVector position = m.position;
  ClearPosted();
  m.processChain->Process(0);
  EXPECT_EQ(m.position, position);
  EXPECT_EQ(m.extraDisplacement, (CVector{}));
  EXPECT_EQ(m.secondExtraDisplacement, (CVector{}));
  EXPECT_EQ(Posted(40, 70), 0);
  EXPECT_EQ(*FieldReferencePoint(4), point4);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(Steering, AFlightSeatsTheRokOnACatcherWithoutAScoop) {
  CGameObject* rok = Make(6, 0, 0, kTypeRok);
  CGameObject* catcher = Make(2, 3, 0, kTypeDromer);
  catcher->GetMotion()->heading = {-1, 0, 0};  // facing the rok, 3 away: within reach
  catcher->GetMotion()->velocity = {0.2f, 0, 0};
  auto* fly = Take<CFlyToward>(rok);
  fly->SetTargetObject(2);
  fly->Attach();
  ClearPosted();
  rok->GetMotion()->processChain->Process(0);
  EXPECT_EQ(rok->GetPosition(), catcher->GetPosition());
  EXPECT_EQ(rok->GetMotion()->velocity, catcher->GetMotion()->velocity);
  EXPECT_EQ(PostedValue(6, 21), 2);
}

TEST_F(Steering, AvoidanceTakesAtMostTwoObstacles) {
  CGameObject* o = Make(0, 0, 0, kTypeDromer);
  for (int slot : {1, 2, 3}) Make(slot, 5.0f * slot, 0);
  auto* avoid = Take<CAvoidance>(o);
  avoid->AddObstacle(1);
  avoid->AddObstacle(2);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  avoid->AddObstacle(3);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't avoid more than a coupla things."});
  // An obstacle ahead pushes back and aside.
  Head(o, {1, 0, 0});
  avoid->Attach();
  o->GetMotion()->processChain->Process(0);
  EXPECT_LT(o->GetMotion()->extraDisplacement.x, 0);
  avoid->Detach();
}

}  // namespace
