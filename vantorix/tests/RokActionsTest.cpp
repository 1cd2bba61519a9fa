// Taking, stealing, kicking and passing the rok and the hit reactions, each called as
// a firing interactor's handler calls it, on dromers, goals and a rok made by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Camera.h"
#include "host/crt.h"
#include "host/host.h"
#include "plans/Interactor.h"
#include "plans/Primitives.h"
#include "plans/RokActions.h"
#include "plans/Selectors.h"
#include "world/Bubble.h"
#include "world/ControlProcesses.h"
#include "world/Sceneman.h"
#include "plans/Plan.h"
#include "plans/Behavior.h"
#include "plans/PlanCompiler.h"
#include "world/ObjectDef.h"
#include "tools/vantorix/PlanFormat.h"
#include "RokPlayFixture.h"

namespace {

// ---- possession

TEST_F(RokPlay, TakeRokHandsTheRokOnAndKeepsItsHoldersTheOddOnesApart) {
  Collide(TakeRok, 4, 27, rok);  // dromer 1's scoop
  ASSERT_NE(M(rok).attachment, nullptr);
  EXPECT_EQ(RokHolder(), 1);
  EXPECT_EQ(M(rok).attachment->bubbleId, 4);
  EXPECT_EQ(Posted(1, 3), 1);
  EXPECT_EQ(Posted(24, 11), 1);
  EXPECT_EQ(rok->lastHolder, 1);
  EXPECT_EQ(rok->lastOddHolder, 1);
  ClearPosted();

  // A message naming dromer 2 takes its scoop; the old holder hears of it.
  Message(TakeRok, rok, 2);
  EXPECT_EQ(RokHolder(), 2);
  EXPECT_EQ(M(rok).attachment->bubbleId, 7);
  EXPECT_EQ(Posted(1, 2), 1);
  EXPECT_EQ(Posted(2, 3), 1);
  EXPECT_EQ(rok->holderBefore, 1);
  EXPECT_EQ(rok->lastOddPrevious, 1);
  EXPECT_EQ(rok->lastHolder, 2);
  EXPECT_EQ(rok->lastOddHolder, 1);

  // An argument names the bubble.
  Message(TakeRok, rok, 0, {10});
  EXPECT_EQ(RokHolder(), 3);
  EXPECT_EQ(rok->lastOddHolder, 3);
  EXPECT_EQ(rok->holderBefore, 2);

  ReleaseRok(ActionSource{&coll, nullptr}, *Words({1}), nullptr, 0);
  EXPECT_EQ(RokHolder(), -1);
}

TEST_F(RokPlay, TakeRokWithAMissingBubbleShowsTheErrorAndLeavesTheRokAsItWas) {
  Hold(1);
  for (uint32_t bubble : {40u, 117u, 0xFFFFFFFFu, 500u}) {
    Message(TakeRok, rok, 0, {bubble});
    EXPECT_EQ(RokHolder(), 1) << bubble;
  }
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 4u);
  for (const std::string& box : boxes) EXPECT_EQ(box, "ERROR: GetColObjPtr: NULL Pointer\\n");
}

TEST_F(RokPlay, StealCheckTakesTheRokOnlyForAFasterRivalCloseBy) {
  auto in = Words({0, 0, 0});
  struct Case {
    const char* name;
    int holder;       // -1 free
    int challenger;   // its scoop bubble fires
    float distance;   // challenger from the rok along x
    float challengerSpeed, holderSpeed;
    int16_t before;
    int16_t expected;
  } cases[] = {
      {"free rok, far", -1, 1, 50, 0, 0, -1, 0},
      {"free rok, choice made", -1, 1, 50, 0, 0, 1, 0},
      {"rival faster and near", 0, 1, 3, 1.0f, 0.5f, -1, 0},
      {"mate faster and near", 0, 2, 3, 1.0f, 0.5f, -1, 1},
      {"rival too far", 0, 1, 7.5f, 1.0f, 0.5f, -1, 1},
      {"rival too slow", 0, 1, 3, 0.4f, 0.5f, -1, 1},
      {"choice already made", 0, 1, 3, 1.0f, 0.5f, 1, 1},
  };
  for (const Case& c : cases) {
    if (c.holder >= 0) Hold(c.holder); else M(rok).attachment = nullptr;
    M(rok).position = {0, 0, 0};
    scoops[c.challenger].sphere->x = c.distance;
    scoops[c.challenger].sphere->y = 0;
    scoops[c.challenger].sphere->z = 0;
    // Both head along +y: (3 - 1) x challenger speed x 0.5 against the holder's.
    M(dromers[c.challenger]).heading = {0, 1, 0};
    M(dromers[c.challenger]).speedMagnitude = c.challengerSpeed;
    if (c.holder >= 0) {
      M(dromers[c.holder]).heading = {0, 1, 0};
      M(dromers[c.holder]).speedMagnitude = c.holderSpeed;
    }
    coll.owner = rok;
    coll.firstField = 3 * c.challenger + 1;
    coll.secondField = 27;
    int16_t choice = c.before;
    StealCheck(&coll, *in, &choice, 0);
    EXPECT_EQ(choice, c.expected) << c.name;
  }
}

TEST_F(RokPlay, TheMatchLogGivesALineForEachTakeStealPassKickAndShot) {
  host::SetSetting("MATCH_LOG", "1");
  auto lines = [] {
    std::vector<std::string> out;
    for (const std::string& l : host::LogLines())
      if (l.rfind("match ", 0) == 0) {
        const size_t holder = l.find(" holder=");
        out.push_back(l.substr(0, l.find(" t=")) + l.substr(holder, l.find(' ', holder + 1) - holder));
      }
    return out;
  };
  const size_t before = lines().size();
  Collide(TakeRok, 4, 27, rok);  // dromer 1 takes it
  // Dromer 0 closes fast on it: the steal is logged with the one robbed.
  M(rok).position = {0, 0, 0};
  scoops[0].sphere->x = 3;
  scoops[0].sphere->y = scoops[0].sphere->z = 0;
  M(dromers[0]).heading = M(dromers[1]).heading = {0, 1, 0};
  M(dromers[0]).speedMagnitude = 1;
  M(dromers[1]).speedMagnitude = 0.1f;
  coll.firstField = 1;
  coll.secondField = 27;
  int16_t choice = -1;
  StealCheck(&coll, *Words({0, 0}), &choice, 0);
  ASSERT_EQ(choice, 0);
  Collide(TakeRok, 1, 27, rok);
  Message(PassRok, rok, 2);
  M(rok).baseSpeed = 2;
  Message(KickRok, rok, 0, {Real(1)});
  // Messages a failed steal and a lob by a computer holder add nothing.
  choice = -1;
  M(dromers[0]).speedMagnitude = 0;
  StealCheck(&coll, *Words({0, 0}), &choice, 0);
  world->controlledSlot = 3;
  Message(LobRok, rok, 0);
  host::SetSetting("MATCH_LOG", "");
  const std::vector<std::string> all = lines();
  const std::vector<std::string> logged(all.begin() + static_cast<long>(before), all.end());
  EXPECT_EQ(logged, (std::vector<std::string>{"match take holder=1", "match steal holder=1", "match take holder=0",
                                              "match pass holder=0", "match kick holder=0",
                                              "match shot holder=0"}));
}

// A goalie that stops a shot, by body, reach or gathering it, is logged as one save;
// the rok lying against it afterwards, or a shot someone else took first, adds none.
TEST_F(RokPlay, AGoalieStoppingAShotIsLoggedAsOneSave) {
  CBoundBubble rokBubble, goalieScoop;
  PlaceBubble(rokBubble, rok, {0, 0, 0});
  world->bubbleTable[27] = &rokBubble;
  CGameObject* goalie = world->ObjectAt(4);
  PlaceBubble(goalieScoop, goalie, goalie->GetPosition());
  goalieScoop.attach = std::make_unique<CAttachRecord>();
  goalieScoop.attach->slot = 4;
  world->bubbleTable[13] = &goalieScoop;
  auto saves = [] {
    int n = 0;
    for (const std::string& l : host::LogLines()) n += l.rfind("match save ", 0) == 0 && l.find(" by=4 ") != std::string::npos;
    return n;
  };
  auto shoot = [&] {
    Hold(1);  // a computer holder
    M(rok).speedMagnitude = 1;
    Message(KickRok, rok, 0);
    M(rok).attachment = nullptr;
  };
  struct Case {
    const char* what;
    std::function<void()> play;
    int saves;
  } cases[] = {
      {"a loose rok no one shot", [&] { Collide(DampedHit, 14, 27, goalie); }, 0},
      {"a shot off its body, then lying against it",
       [&] {
         shoot();
         for (int k = 0; k < 3; ++k) Collide(DampedHit, 14, 27, goalie);
       },
       1},
      {"a shot off its reach", [&] { shoot(); Collide(DeflectHit, 12, 27, goalie); Collide(DeflectHit, 12, 27, goalie); }, 1},
      {"a shot it gathers", [&] { shoot(); Message(TakeRok, rok, 0, {13}); }, 1},
      {"a shot a skater took first",
       [&] {
         shoot();
         Collide(TakeRok, 4, 27, rok);
         M(rok).attachment = nullptr;
         Collide(DampedHit, 14, 27, goalie);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world->shotUnstopped = false;
    host::SetSetting("MATCH_LOG", "1");
    const int before = saves();
    c.play();
    host::SetSetting("MATCH_LOG", "");
    EXPECT_EQ(saves() - before, c.saves);
  }
}

// ---- kicks

// The rok's base speed is per second: the shot leaves at a frame's share of it, the
// same pace in units a second at 18, 30 or 60 frames a second; its lift and the
// goalie's flight time are counted in frames.
TEST_F(RokPlay, TheControlledHoldersShotAimsByTheReticleAndTellsTheGoalAndItsGoalie) {
  for (const float t : {1.0f / 18, 1.0f / 30, 1.0f / 60}) {
    SCOPED_TRACE(1 / t);
    world->frameTime = t;
    world->frameTimeSquared = t * t;
    ClearPosted();
    Hold(0);  // dromer 0 keeps goal 7 and shoots at goal 8's end
    M(rok).position = {2, 5, -1};
    M(rok).baseSpeed = 90;
    M(rok).velocity = {0.1f, 0.1f, 0};
    M(camera).heading = {0, 1, 0};
    camera->reticleX = 0.75f;
    camera->reticleY = 0.25f;
    camera->charge = 60;
    dromers[0]->ratings.SetRating(5, 4);  // shot power
    dromers[0]->ratings.SetRating(9, 0);  // no long shots
    host::SetSetting("MATCH_LOG", "1");
    Message(KickRok, rok, 0);
    host::SetSetting("MATCH_LOG", "");
    const float b = fieldEllipsoid.b;
    // u = (1, 0, 0): the reticle's x moves the aim sideways.
    const CVector v{-2 + 0.25f * 16, b - 5, (0.5f - 0.25f) * 16 + 1 - 10};
    const float P = (60 + 100) * 0.5f, D = Length(v);
    const float k = (P * 0.015f + 0.1f) * 90 * t / D;
    const float R = (4 + 5) * P * 0.12333f + 30;
    EXPECT_NEAR(M(rok).velocity.x, v.x * k, 1e-4);
    EXPECT_NEAR(M(rok).velocity.y, v.y * k, 1e-4);
    EXPECT_NEAR(M(rok).velocity.z, v.z * k + (R >= D ? 16 * t * t / k : 0), 1e-4);
    // At (0.6 x 2 + 0.1) x 90 a second along the aim, whatever the frame rate.
    EXPECT_NEAR(Length(CVector{M(rok).velocity.x, M(rok).velocity.y, v.z * k}) / t, 1.3f * 90, 1e-2);
    EXPECT_EQ(PostedValue(7, 80), 0);
    EXPECT_EQ(PostedValue(4, 80), static_cast<int>(1 / k));  // the flight in frames
    // The match log's shot line: the shooter, the charge it shot with, the rok's pace.
    char fields[64];
    std::snprintf(fields, sizeof fields, " shooter=0 power=60 speed=%.2f", Length(M(rok).velocity));
    ASSERT_FALSE(host::LogLines().empty());
    const std::string shot = host::LogLines().back();
    EXPECT_EQ(shot.rfind("match shot t=", 0), 0u) << shot;
    EXPECT_NE(shot.find(fields), std::string::npos) << shot;
  }
}

TEST_F(RokPlay, AComputerHoldersShotHeadsForTheGoalItAttacksWithoutMessage80) {
  Hold(1);  // dromer 1 keeps goal 8 and shoots at -b
  world->controlledSlot = 2;
  M(rok).position = {4, 10, 0};
  M(rok).speedMagnitude = 0.5f;
  Message(KickRok, rok, 0);
  const CVector v = M(rok).velocity;
  const float b = fieldEllipsoid.b;
  EXPECT_GT(Length(v), 0);
  EXPECT_NEAR(v.x / Length(v), -4 / Length(CVector{-4, -b - 10, 0}), 1e-4);
  EXPECT_LT(v.y, 0);
  EXPECT_EQ(Posted(7, 80) + Posted(8, 80) + Posted(4, 80) + Posted(5, 80), 0);
}

TEST_F(RokPlay, AKickOfADromerLiftsItsHeadingAndAShotWithoutPaceLeavesTheRok) {
  M(dromers[2]).heading = {1, 0, 0};
  Message(KickRok, dromers[2], 0, {Real(6.0f)});
  const float z = 10 * world->frameTime;
  EXPECT_NEAR(M(dromers[2]).velocity.x, 6, 1e-5);
  EXPECT_NEAR(M(dromers[2]).velocity.z, 6 * z, 1e-5);
  EXPECT_EQ(Posted(2, 9), 1);

  // A rok without base speed has no pace to give: the velocity stays.
  Hold(0);
  M(rok).baseSpeed = 0;
  M(rok).velocity = {0.25f, 0.5f, 0};
  Message(KickRok, rok, 0);
  EXPECT_FLOAT_EQ(M(rok).velocity.x, 0.25f);
  EXPECT_FLOAT_EQ(M(rok).velocity.y, 0.5f);
  EXPECT_EQ(Posted(7, 80), 0);
  // A free rok or one another machine drives is not kicked.
  M(rok).attachment = nullptr;
  M(rok).baseSpeed = 3;
  Message(KickRok, rok, 0);
  EXPECT_FLOAT_EQ(M(rok).velocity.x, 0.25f);
}

// ---- passes

TEST_F(RokPlay, APassFlysTheHeldRokToTheReceiverByArgumentValueOrSelector) {
  Hold(0);
  dromers[0]->ratings.SetRating(5, 6);
  const float speed = (dromers[0]->ratings.GetScaledRating(5) * 0.02f + 0.9f) * 100 * world->frameTime;
  struct Case {
    std::vector<uint32_t> args;
    uint32_t value;
    int receiver;
  } cases[] = {
      {{2}, 0, 2},
      {{}, 3, 3},
      {{}, (INDIRECT_TAG << 16) | 17, 2},  // the controlled player's mate
  };
  for (const Case& c : cases) {
    M(rok).position = {0, 0, 0};
    Message(PassRok, rok, c.value, c.args);
    const CVector to = dromers[c.receiver]->GetPosition();
    const CVector expected = to * (speed / Length(to));
    EXPECT_NEAR(M(rok).velocity.x, expected.x, 1e-4) << c.receiver;
    EXPECT_NEAR(M(rok).velocity.y, expected.y, 1e-4) << c.receiver;
    EXPECT_NEAR(M(rok).velocity.z, expected.z, 1e-4) << c.receiver;
    // The pace is the rok's own, not its still holder's: the fly that follows keeps it.
    EXPECT_NEAR(M(rok).speedMagnitude, speed, 1e-4) << c.receiver;
  }
  // A free rok goes at its base speed.
  M(rok).attachment = nullptr;
  M(rok).baseSpeed = 2;
  Message(PassRok, rok, 0, {1});
  EXPECT_NEAR(Length(M(rok).velocity), 2, 1e-4);
  EXPECT_NEAR(M(rok).speedMagnitude, 2, 1e-4);
}

TEST_F(RokPlay, APassToNoDromerShowsTheFatalText) {
  Hold(0);
  M(rok).velocity = {0.5f, 0, 0};
  for (uint32_t receiver : {4u, 0xFFFFu, 102u}) Message(PassRok, rok, 0, {receiver});
  Message(PassRok, rok, 0xFFFFFFFFu);
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 4u);
  for (const std::string& box : boxes) EXPECT_EQ(box, "Fatal failure to initialize the receiver of a pass!");
  EXPECT_FLOAT_EQ(M(rok).velocity.x, 0.5f);
}

TEST_F(RokPlay, APassMessageToAPlanFliesItsOwnerToTheReceiverItNames) {
  WriteData("enumIDs.h", vxdata::EnumIDsText());
  WriteData("AnimData/AnimAssm.txt", vxdata::AnimAssemblyText());
  WriteData("SndFiles.lst", vxdata::SoundListText());
  WriteData("infobtxt.lst", vxdata::InfoBarListText());
  CompilePlan("Passer", {
                  "DECLARE_BEHAVIOR _3_ id_BEH_DoNothing \"Wait\"",
                  "{",
                  "  SET_MESSAGE_INTERACTOR _3_ id_MSG_12",
                  "  {",
                  "    Enable _1_ { DO_ACTION _2_ id_ACT_PassRok _2_ }",
                  "    CHANGE_TO_BEHAVIOR _1_ \"Pass\"",
                  "  }",
                  "}",
                  "DECLARE_BEHAVIOR _2_ id_BEH_FlyToward \"Pass\"",
                  "END_PLAN",
              });
  if (HasFailure()) return;
  CObjectDef d("null");
  d.name = "passer";
  d.planNames = {"Passer"};
  CGameObject* o = world->CreateObject(d, 40);
  o->controlMode = 1;
  o->CompilePlans();
  o->ChooseStartPlan();
  world->runState = 1;
  M(o).position = {0, 0, 0};
  M(o).baseSpeed = 1.5f;
  for (int frame = 0; frame < 12; ++frame) {
    host::test::AdvanceMs(50);
    world->Update();
  }
  M(o).position = {0, 0, 0};
  o->PostMessage1(12, 0);
  world->DispatchMessages();
  Plan* plan = o->GetPlan();
  ASSERT_NE(plan, nullptr);
  ASSERT_STREQ(plan->currentBehavior->name, "Pass");
  auto* fly = dynamic_cast<CFlyToward*>(plan->currentBehavior->processes[0]);
  ASSERT_NE(fly, nullptr);
  EXPECT_EQ(fly->target, dromers[2]);
  // It left standing still, and flies on at the pass's pace.
  host::test::AdvanceMs(50);
  world->Update();
  EXPECT_NEAR(Length(M(o).position), 1.5f, 1e-3);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(RokPlay, ALobRisesOnlyForTheControlledHolder) {
  Hold(1);
  M(rok).heading = {1, 0, 0};
  M(rok).velocity = {};
  Message(LobRok, rok, 0);
  EXPECT_FLOAT_EQ(Length(M(rok).velocity), 0);
  Hold(0);
  Message(LobRok, rok, 0);
  const float speed = (dromers[0]->ratings.GetScaledRating(5) * 0.04f + 0.8f) * 110 * world->frameTime;
  EXPECT_NEAR(Length(M(rok).velocity), speed, 1e-4);
  EXPECT_NEAR(M(rok).speedMagnitude, speed, 1e-4);
  EXPECT_NEAR(M(rok).velocity.z / M(rok).velocity.x, 0.5f, 1e-5);
}

TEST_F(RokPlay, TheGoalieMeetsTheShotWithoutAnyVelocityAlongY) {
  CGameObject* goalie = world->ObjectAt(4);
  M(goalie).heading = {0, 1, 0};
  Message(GoalieMeetShot, goalie, 0);
  EXPECT_NEAR(M(goalie).velocity.y, 2, 1e-5);  // no flight time: along its heading
  for (uint32_t frames : {1u, 5u, 30u}) {
    Message(GoalieMeetShot, goalie, frames);
    EXPECT_EQ(M(goalie).velocity.y, 0) << frames;
    EXPECT_LE(M(goalie).velocity.z * world->frameRate, 22.0f + 1e-4f) << frames;
  }
}

// ---- hits

TEST_F(RokPlay, HitSectorSplitsTheCircleAroundTheHeading) {
  M(dromers[0]).position = {0, 0, 0};
  M(dromers[0]).heading = {1, 0, 0};
  struct Case {
    CVector at;
    int sector;
  } cases[] = {
      {{10, 0, 0}, 4},    // straight ahead: the cross product is 0
      {{10, 1, 0}, 3},    // slightly to the left
      {{10, -1, 0}, 4},   // slightly to the right
      {{1, 5, 0}, 2},     {{-1, 5, 0}, 1},  {{-10, 1, 0}, 0},
      {{-10, 0, 0}, 7},   // straight behind
      {{-10, -1, 0}, 7},  {{-1, -5, 0}, 6}, {{1, -5, 0}, 5},
  };
  for (const Case& c : cases) {
    M(dromers[1]).position = c.at;
    EXPECT_EQ(HitSector(dromers[0], dromers[1]), c.sector) << c.at.x << "," << c.at.y;
  }
}

TEST_F(RokPlay, ADeflectionKeepsTheVelocityWithinItsSpreadAndPlaysTheHitAnimation) {
  for (int r = 0; r < kHitAnimRows; ++r)
    for (int c = 0; c < kHitAnimColumns; ++c) HitAnimTable[r][c] = static_cast<int16_t>(10 * r + c);
  CMotion& m = M(dromers[0]);
  for (int trial = 0; trial < 20; ++trial) {
    ClearPosted();
    m.velocity = {0.4f, -0.3f, 0.2f};
    m.heading = {1, 0, 0};
    m.baseSpeed = 1;
    m.speedMagnitude = 0.6f;
    Collide(DeflectHit, 4, 1, dromers[1], {100});
    const float spread = Length(CVector{0.4f, -0.3f, 0.2f}) * 0.125f;
    EXPECT_LE(std::fabs(m.velocity.x - 0.4f), spread * 0.5f + 1e-6f);
    EXPECT_LE(std::fabs(m.velocity.y + 0.3f), spread * 0.5f + 1e-6f);
    EXPECT_LE(std::fabs(m.velocity.z - 0.2f), spread * 0.5f + 1e-6f);
    // Row 0.6 x 4 = 2; heading x velocity points down: column 4.
    EXPECT_EQ(hitRow, 2);
    EXPECT_EQ(hitColumn, Cross(m.heading, m.velocity).z > 0 ? 3 : 4);
    EXPECT_EQ(PostedValue(0, 28), 20 + hitColumn);
    EXPECT_EQ(PostedValue(0, 17), 0);
    EXPECT_EQ(PostedValue(24, 12), 0);  // dromer 0 is the controlled player
  }
  EXPECT_TRUE(InChain(dromers[0], 17));

  // Without a factor the hit turns back at half speed; without a base speed row 0.
  m.velocity = {1, 0, 0};
  m.baseSpeed = 0;
  Collide(DeflectHit, 4, 1, dromers[1]);
  EXPECT_NEAR(m.velocity.x, -0.5f, 0.5f * 0.125f * 0.5f + 1e-6f);
  EXPECT_EQ(hitRow, 0);
  EXPECT_FALSE(std::isnan(m.velocity.y));
}

TEST_F(RokPlay, ADampedHitSlowsWithoutSpreadOrSpin) {
  CMotion& m = M(dromers[3]);
  m.velocity = {1, 2, 0};
  m.heading = {0, 1, 0};
  m.baseSpeed = 1;
  m.speedMagnitude = 2;
  Collide(DampedHit, 4, 10, dromers[1]);
  EXPECT_FLOAT_EQ(m.velocity.x, 0.3f);
  EXPECT_FLOAT_EQ(m.velocity.y, 0.6f);
  EXPECT_FALSE(InChain(dromers[3], 17));
  EXPECT_EQ(hitRow, 4);
  EXPECT_EQ(Posted(3, 28), 1);
  EXPECT_EQ(Posted(24, 12), 0);  // dromer 3 is not the controlled player
}

TEST_F(RokPlay, ABodyCheckKnocksTheLighterDromerAndTellsTheRok) {
  for (int r = 0; r < kHitAnimRows; ++r)
    for (int c = 0; c < kHitAnimColumns; ++c) HitAnimTable[r][c] = static_cast<int16_t>(100 + 10 * r + c);
  CMotion& s = M(dromers[1]);
  CMotion& o = M(dromers[2]);
  s.position = {0, 0, 0};
  o.position = {1, 0, 0};
  s.heading = {1, 0, 0};
  o.heading = {-1, 0, 0};
  s.velocity = {2, 0, 0};
  s.speedMagnitude = 2;
  o.velocity = {-0.05f, 0, 0};
  o.speedMagnitude = 0.05f;
  s.baseSpeed = o.baseSpeed = 1;
  dromers[1]->ratings.SetRating(0, 9);
  dromers[2]->ratings.SetRating(0, 1);
  Collide(BodyCheck, 7, 4, dromers[2]);  // s owns the second bubble (4), o the first (7)
  EXPECT_EQ(PostedValue(kRokSlotId, 18), 2);  // the struck one is knocked hard
  EXPECT_EQ(Posted(2, 28), 1);
  EXPECT_GE(PostedValue(2, 28), 100);

  // Bodies moving alike do nothing.
  ClearPosted();
  o.velocity = s.velocity;
  Collide(BodyCheck, 7, 4, dromers[2]);
  EXPECT_EQ(world->MessagesToProcess.count, 0);
}

// ---- bounces off goal frames and arena furniture

TEST_F(RokPlay, ShapeNormalFacesOutOfEachObstaclesShape) {
  for (int slot : {30, 40, 53, 66, 80, 90}) Make(slot, 0, 0);
  struct Case {
    const char* name;
    int obstacle;
    bool turned;  // a quarter turn about z: its x is the world's y
    CVector p;
    CVector normal;
  } cases[] = {
      {"frame, off its end", 66, false, {6, 2, 0}, {1, 0, 0}},
      {"frame, in front", 66, false, {0, 2, -3}, {0, 0, -1}},
      {"frame, behind", 66, false, {0, 2, 1}, {0, 0, 1}},
      {"frame turned, off its end", 66, true, {0, 6, 0}, {0, 1, 0}},
      {"frame, past a corner", 66, false, {8, 2, 6}, {0.8f, 0, 0.6f}},
      {"right post, in front", 40, false, {3, 5, 0}, {0, 0, -1}},
      {"right post, outside", 40, false, {6, 5, 0}, {1, 0, 0}},
      {"right post, past a corner", 40, false, {6, 5, 3}, {0.894427f, 0, 0.447214f}},
      {"left post, outside", 40, false, {-6, 5, 0}, {-1, 0, 0}},
      {"mouth, beyond the posts", 40, false, {40, 5, 0}, {1, 0, 0}},
      {"mouth, above the crossbar", 40, false, {0, 20, 3}, {0, 0, 1}},
      {"goal turned, right post outside", 40, true, {0, 6, 0}, {0, 1, 0}},
      {"pole", 30, false, {3, 4, 7}, {0.6f, 0.8f, 0}},
      {"pillar", 53, false, {-4, 3, 1}, {-0.8f, 0.6f, 0}},
      {"ramp post", 80, false, {0, -2, 5}, {0, -1, 0}},
      {"another id", 90, false, {6, 2, 0}, {0, 0, 0}},
      {"a dromer", 1, false, {6, 2, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    CTransform& w = world->ObjectAt(c.obstacle)->worldTransform;
    w.Identity();
    if (c.turned) {
      w.M(0, 0) = 0, w.M(0, 1) = -1, w.M(1, 0) = 1, w.M(1, 1) = 0;
    }
    w.SetTranslation(0, 0, 0);
    const CVector n = ShapeNormal(world->ObjectAt(c.obstacle), c.p);
    EXPECT_NEAR(n.x, c.normal.x, 1e-5) << c.name;
    EXPECT_NEAR(n.y, c.normal.y, 1e-5) << c.name;
    EXPECT_NEAR(n.z, c.normal.z, 1e-5) << c.name;
  }
}

TEST_F(RokPlay, ABounceTurnsAFastMoverAlongTheObstacleAndSlowsASlowOne) {
  for (int r = 0; r < kHitAnimRows; ++r)
    for (int c = 0; c < kHitAnimColumns; ++c) HitAnimTable[r][c] = static_cast<int16_t>(10 * r + c);
  for (int slot : {40, 66, 90}) Make(slot, 0, 0);
  constexpr int kNone = -9;
  constexpr uint32_t kData = MESSAGE_DATA;
  struct Case {
    const char* name;
    PlanAction action;
    int obstacle;
    bool message;  // message form: the first argument names the mover
    std::vector<uint32_t> args;
    int mover;
    CVector velocity;  // per frame; heading along it
    float baseSpeed;
    CVector after;
    int row, column, anim, secondAnim;  // kNone: no reaction
  } cases[] = {
      // Movers have no model, so their root is the origin: each obstacle sits at
      // (-6, -2, 0), which puts the mover off the end of its box, normal (1, 0, 0).
      {"frame, fast", FrameBounce, 66, false, {}, 0, {-2, 1, 0}, 4, {0, 1, 0}, 2, 3, 11, kNone},
      {"frame, fast, factor 50", FrameBounce, 66, false, {50}, 1, {-2, 1, 0}, 4, {0, 1, 0}, 2, 4, 11, kNone},
      {"frame, message", FrameBounce, 66, true, {0, kData}, 0, {-2, 1, 0}, 1, {0, 1, 0}, 4, 3, 11, kNone},
      {"frame, message without data", FrameBounce, 66, true, {0, 5}, 0, {-2, 1, 0}, 4, {-2, 1, 0}, kNone, kNone,
       kNone, kNone},
      {"frame, no base speed", FrameBounce, 66, false, {}, 0, {-2, 1, 0}, 0, {0, 1, 0}, 0, 3, 11, kNone},
      {"goal post, fast", ShapeBounce, 40, false, {}, 0, {-2, 1, 0}, 4, {0, 1, 0}, 2, 3, 23, 23},
      {"frame shape, message", ShapeBounce, 66, true, {1}, 1, {-2, 1, 0}, 4, {0, 1, 0}, 2, 3, 23, 23},
      {"shape, no base speed", ShapeBounce, 40, false, {}, 0, {-2, 1, 0}, 0, {0, 1, 0}, 0, 3, 3, 3},
      {"shape of another id", ShapeBounce, 90, false, {}, 0, {-2, 1, 0}, 4, {-2, 1, 0}, 2, 4, 24, 24},
      {"the rok", ShapeBounce, 40, true, {kRokSlotId}, kRokSlotId, {-2, 1, 0}, 4, {0, 1, 0}, kNone, kNone, kNone,
       kNone},
      {"slow, gliding", ShapeBounce, 40, false, {}, 0, {0.25f, 0, 0}, 4, {1 / 6.0f, 0, 0}, kNone, kNone, kNone,
       kNone},
      {"slow, crawling", FrameBounce, 66, false, {}, 0, {0.1f, 0, 0}, 4, {0.1f, 0, 0}, kNone, kNone, kNone, kNone},
  };
  CBoundBubble obstacleBubble;
  for (const Case& c : cases) {
    ClearPosted();
    hitRow = hitColumn = kNone;
    CGameObject* obstacle = world->ObjectAt(c.obstacle);
    obstacle->worldTransform.Identity();
    obstacle->worldTransform.SetTranslation(-6, -2, 0);
    M(obstacle).friction = 0;
    CGameObject* mover = world->ObjectAt(c.mover);
    CMotion& m = M(mover);
    m.velocity = c.velocity;
    m.speedMagnitude = Length(c.velocity);
    m.heading = c.velocity * (1 / m.speedMagnitude);
    m.baseSpeed = c.baseSpeed;
    m.normal = {0, 0, 1};
    m.friction = 0;
    if (c.message) {
      Message(c.action, obstacle, 0, c.args);
    } else {
      PlaceBubble(obstacleBubble, obstacle, {-6, -2, 0});
      world->bubbleTable[50] = &obstacleBubble;
      Collide(c.action, 50, 3 * c.mover + 1, obstacle, c.args);
    }
    EXPECT_NEAR(m.velocity.x, c.after.x, 1e-5) << c.name;
    EXPECT_NEAR(m.velocity.y, c.after.y, 1e-5) << c.name;
    EXPECT_NEAR(m.velocity.z, c.after.z, 1e-5) << c.name;
    EXPECT_EQ(hitRow, c.row) << c.name;
    EXPECT_EQ(hitColumn, c.column) << c.name;
    EXPECT_EQ(PostedValue(c.mover, 28), c.anim == kNone ? -1 : c.anim) << c.name;
    EXPECT_EQ(PostedValue(c.mover, 17), c.secondAnim == kNone ? -1 : c.secondAnim) << c.name;
    // The event receiver hears of a reaction of the controlled player only.
    EXPECT_EQ(Posted(24, 12), c.anim != kNone && c.mover == 0 ? 1 : 0) << c.name;
  }
  world->bubbleTable[50] = nullptr;
  EXPECT_TRUE(InChain(dromers[0], 17));
}

}  // namespace
