// The rating, rok level and match-state actions, called with their words as a firing
// handler calls them or run by compiled plans, on objects made by hand.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/InfoBar.h"
#include "graphics/Display.h"
#include "graphics/ModComp.h"
#include "graphics/ModelLibrary.h"
#include "host/mmsystem.h"
#include "world/ControlProcesses.h"
#include "world/Ratings.h"
#include "world/RokLevel.h"
#include "PlanActionFixture.h"

namespace {

constexpr uint32_t kControlled = (INDIRECT_TAG << 16) | 15;  // run-time selector 15: the controlled player

class MatchStateActions : public PlanActionWorld {
 protected:
  void SetUp() override {
    PlanActionWorld::SetUp();
    ResetScore();
  }
  void TearDown() override {
    for (CGameObject* o : world->objectTable)
      if (o && o->materials == &materials) o->materials = nullptr;
    ResetScore();
    PlanActionWorld::TearDown();
  }
  // The rok with its nine model components, and the multiplier with three materials.
  CRok* RokWithComponents() {
    auto* rok = dynamic_cast<CRok*>(Make(Sceneman::kRokSlot, 0, 0, kTypeRok));
    rok->components = std::make_unique<CModComp[]>(kRokComponents);
    rok->componentCount = kRokComponents;
    return rok;
  }
  CGameObject* Multiplier() {
    CGameObject* o = Make(kMultiplierSlot, 40, 0);
    materials.materials.assign(3, Material{});
    materials.materials[1].colour = 33;
    materials.materials[2].colour = -2;
    o->materials = &materials;
    return o;
  }
  static std::vector<int> Hidden(CRok* rok) {
    std::vector<int> off;
    for (int i = 0; i < kRokComponents; ++i)
      if (rok->components[i].flags & 16) off.push_back(i);
    return off;
  }
  CDromer* Dromer(int slot, float x = 0, float y = 0) { return dynamic_cast<CDromer*>(Make(slot, x, y, kTypeDromer)); }

  MaterialList materials;
};

TEST_F(MatchStateActions, TheRokLevelStepsByTwoBetweenMinusFourAndFourAndPostsOnlyRealSteps) {
  CRok* rok = RokWithComponents();
  Make(24, 50, 50);
  Multiplier();
  struct Run {
    const char* what;
    int16_t from;
    uint32_t goal;
    uint32_t value;
    std::vector<int> levels;
    int posted;
  } runs[] = {
      {"goal 7 from 0", 0, 7, 0, {2, 4, 4, 4, 4}, 2},
      {"goal 8 from 2", 2, 8, 0, {0, -2, -4}, 3},
      {"the message value: odd is goal 8", 0, MESSAGE_DATA, 3, {-2, -4}, 2},
      {"the message value: even is goal 7", 1, MESSAGE_DATA, 4, {2}, 1},  // 1 reads as 0
      {"another goal leaves the level", 2, 9, 0, {2}, 0},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.what);
    rok->level = r.from;
    ClearPosted();
    std::vector<int> levels;
    for (size_t k = 0; k < r.levels.size(); ++k) {
      Call(73, rok, {r.goal}, r.value);
      levels.push_back(rok->level);
    }
    EXPECT_EQ(levels, r.levels);
    EXPECT_EQ(Posted(24, 73), r.posted);
  }
}

TEST_F(MatchStateActions, TheLevelColoursTheMultiplierAndComesBackToItsOwnColours) {
  Multiplier();
  struct Case {
    int level;
    int32_t m1, m2;
  } cases[] = {
      {2, 33, 144}, {0, 33, -2}, {4, 144, 144}, {1, 33, -2}, {-4, 160, 160}, {3, 33, -2}, {-2, 33, 160}, {0, 33, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ApplyRokLevel(c.level);
    EXPECT_EQ(materials.materials[1].colour, c.m1);
    EXPECT_EQ(materials.materials[2].colour, c.m2);
  }
  // A multiplier with fewer than three materials is left alone.
  materials.materials.resize(2);
  ApplyRokLevel(4);
  EXPECT_EQ(materials.materials[1].colour, 33);
}

TEST_F(MatchStateActions, TheRokShowsItsLevelOrItsTeamTag) {
  CRok* rok = RokWithComponents();
  Make(24, 50, 50);
  struct Case {
    int level;
    std::vector<int> hidden;
  } cases[] = {
      {0, {1, 2, 3, 4, 5, 6, 7, 8}},
      {-1, {1, 2, 3, 4, 5, 6, 7, 8}},
      {2, {0, 1, 2, 3, 4, 5, 6, 8}},
      {-4, {0, 1, 2, 3, 4, 5, 6, 7}},
      {3, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ShowRokLevel(c.level);
    EXPECT_EQ(Hidden(rok), c.hidden);
  }
  // Tagged for a team: component 2 shows, and the level no longer does.
  rok->level = 2;
  ClearPosted();
  Call(74, rok, {0});
  EXPECT_EQ(rok->teamTag, 1);
  EXPECT_EQ(Hidden(rok), (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(PostedValue(24, 47), 1);
  ShowRokLevel(4);
  EXPECT_EQ(Hidden(rok), (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8}));
  ClearPosted();
  Call(74, rok, {static_cast<uint32_t>(-1)});
  EXPECT_EQ(rok->teamTag, -1);
  EXPECT_EQ(Hidden(rok), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8}));  // the stored level, 2
  EXPECT_EQ(PostedValue(24, 47), 0);
}

TEST_F(MatchStateActions, TeamColoursAreSavedOnceAndComeBack) {
  CGameObject* o = Make(40, 0, 0, 12);  // team 0
  materials.materials.assign(2, Material{});
  materials.materials[0].colour = 5;
  materials.materials[1].colour = 6;
  o->materials = &materials;
  Call(82, o, {0});
  EXPECT_EQ(materials.materials[0].colour, 5);
  EXPECT_EQ(materials.materials[1].colour, 120);  // team 0 keeps 120 there
  Call(82, o, {1});
  const int32_t lit = thePalette->GetRange(1).first;
  EXPECT_EQ(materials.materials[0].colour, lit);
  EXPECT_EQ(materials.materials[1].colour, lit);
  Call(82, o, {0});
  EXPECT_EQ(materials.materials[0].colour, 5);
  // Another kind of object: nothing.
  CGameObject* other = Make(41, 10, 0, 13);
  other->materials = &materials;
  materials.materials[0].colour = 77;
  Call(82, other, {1});
  EXPECT_EQ(materials.materials[0].colour, 77);
}

TEST_F(MatchStateActions, ASpeedBurstRaisesTheFactorOnlyWithAReserveAndZeroEndsIt) {
  struct Case {
    const char* what;
    float reserve;
    uint32_t n;
    float factor;
  } cases[] = {
      {"a reserve of 0.3 or less: factor 1", 0.3f, 4, 1.0f},
      {"a reserve: 80 / n + 1", 0.5f, 4, 21.0f},
      {"n as an unsigned number", 0.5f, 0xFFFFFFFFu, 80.0f / 4294967295.0f + 1.0f},
  };
  int slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDromer* d = Dromer(slot++);
    d->ratings.SetRating(kBurstReserveRating, c.reserve);
    CMotion& m = *d->GetMotion();
    m.velocity = {};
    m.heading = {0, 1, 0};
    m.forwardInput = 0.5f;
    Call(6, d, {c.n});
    CProcess* p = d->GetProcessChain();
    while (p && p->typeId != 10) p = p->next;
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(static_cast<CSpeedFactor*>(p)->targetFactor, c.factor);
    EXPECT_FLOAT_EQ(m.surfaceSpeedFactor, 1.05f);
    EXPECT_FLOAT_EQ(m.forwardInput, 0.75f);
    EXPECT_FLOAT_EQ(m.friction, 0.1f);
    EXPECT_EQ(m.velocity.y, 1.0f);  // a still dromer starts along its heading
  }
}

TEST_F(MatchStateActions, ARatedBurstTakesTheLeadingOrTrailingRatingAndNeverRemovesOne) {
  struct Case {
    const char* what;
    int slot;                // of team 0 each time
    int home, away;          // the score
    float ratingA, ratingB;  // Speedburst 1a and 1b
    uint32_t n;
    bool bursts;
  } cases[] = {
      {"level: the b rating", 0, 0, 0, 0.0f, 2.0f, 4, true},
      {"level, b below one: nothing", 2, 0, 0, 5.0f, 0.9f, 4, false},
      {"ahead: the a rating", 4, 1, 0, 2.0f, 0.0f, 4, true},
      {"ahead, a below one: nothing", 12, 1, 0, 0.9f, 5.0f, 4, false},
      {"n of 0 does nothing, and removes nothing", 14, 0, 0, 2.0f, 2.0f, 0, false},
  };
  constexpr int kSpeedburst1a = 19, kSpeedburst1b = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    blueScore = c.home;
    redScore = c.away;
    CDromer* d = Dromer(c.slot);
    d->ratings.SetRating(kBurstReserveRating, 0.5f);
    d->ratings.SetRating(kSpeedburst1a, c.ratingA);
    d->ratings.SetRating(kSpeedburst1b, c.ratingB);
    CMotion& m = *d->GetMotion();
    m.forwardInput = 0.5f;
    m.friction = 0.2f;
    Call(84, d, {1, c.n});
    int bursts = 0;
    for (CProcess* p = d->GetProcessChain(); p; p = p->next) bursts += p->typeId == 10;
    EXPECT_EQ(bursts, c.bursts ? 1 : 0);
    EXPECT_FLOAT_EQ(m.forwardInput, c.bursts ? 0.75f : 0.5f);
    EXPECT_FLOAT_EQ(m.friction, c.bursts ? 0.1f : 0.2f);
  }
  // On a dromer already bursting, n of 0 leaves its burst on.
  CDromer* d = dynamic_cast<CDromer*>(world->ObjectAt(0));
  Call(84, d, {1, 0});
  int bursts = 0;
  for (CProcess* p = d->GetProcessChain(); p; p = p->next) bursts += p->typeId == 10;
  EXPECT_EQ(bursts, 1);
}

TEST_F(MatchStateActions, CountersRatingsAndHealthStayInTheirRanges) {
  CDromer* d = Dromer(0);
  CGameObject* counter = Make(80, 30, 30);
  struct Step {
    int32_t delta;
    float counter;
  } steps[] = {{20, 8}, {-20, 0}, {3, 3}, {2, 5}, {20, 8}};
  for (const Step& s : steps) {
    Call(92, d, {static_cast<uint32_t>(s.delta)});
    EXPECT_EQ(counter->GetMotion()->forwardInput, s.counter) << s.delta;
  }
  counter->GetMotion()->forwardInput = 5;
  Call(92, d, {20});
  EXPECT_EQ(counter->GetMotion()->forwardInput, 8);

  // Health: clamped, and the owner finishes a dromer it brings to 0.
  CDromer* owner = Dromer(1, 20, 0);
  struct Hit {
    int32_t delta;
    float health;
    int finisher;
  } hits[] = {{-30, 70, -1}, {50, 100, -1}, {-150, 0, 1}, {10, 10, -1}};
  for (const Hit& h : hits) {
    Call(75, owner, {0, static_cast<uint32_t>(h.delta)});
    EXPECT_EQ(d->ratings.GetRating(kDamageRating), h.health) << h.delta;
    EXPECT_EQ(d->finisher, h.finisher) << h.delta;
  }
  // Ratings: clamped to 0-10; a number outside the table changes nothing.
  d->ratings.SetRating(4, 6);
  Call(91, owner, {4, 7, 0});
  EXPECT_EQ(d->ratings.GetRating(4), 10);
  Call(91, owner, {4, static_cast<uint32_t>(-20), 0});
  EXPECT_EQ(d->ratings.GetRating(4), 0);
  Call(91, owner, {60, 5, 0});
  Call(91, owner, {static_cast<uint32_t>(-1), 5, 0});

  // Statistics only through a selector word.
  const float before = d->stats.Get(3);
  Call(9, d, {0, 3});
  EXPECT_EQ(d->stats.Get(3), before);
  world->controlledSlot = 0;
  Call(9, d, {kControlled, 3});
  EXPECT_EQ(d->stats.Get(3), before + 1);

  // Partner, availability, flags.
  Call(98, d, {0});
  EXPECT_EQ(d->partner, -1);
  Call(98, d, {2});
  EXPECT_EQ(d->partner, 2);
  Call(98, d, {6});
  EXPECT_EQ(d->partner, -1);
  Call(103, owner, {4, 0});
  EXPECT_EQ(d->unavailable, 4);
  Call(110, d, {});
  EXPECT_EQ(d->unavailable, 0);
  Call(109, d, {3});
  Call(111, d, {5});
  Call(109, d, {});
  EXPECT_EQ(d->flagA, 3);
  EXPECT_EQ(d->flagB, 5);
}

TEST_F(MatchStateActions, BubbleRadiusFollowsTheRatingAndIgnoresNumbersOutOfRange) {
  CDromer* d = Dromer(0);
  d->ratings.SetRating(5, 5);
  CBoundBubble bubble;
  PlaceBubble(bubble, d, {0, 0, 0}, 1.0f);
  world->bubbleTable[3] = &bubble;
  Call(71, d, {3, 5, 2, 12});
  EXPECT_FLOAT_EQ(bubble.radius, 7.0f);
  for (std::vector<uint32_t> args : std::vector<std::vector<uint32_t>>{{200, 5, 0, 1}, {3, 60, 0, 1}, {4, 5, 0, 1}}) {
    Call(71, d, args);
    EXPECT_FLOAT_EQ(bubble.radius, 7.0f);
  }
  world->bubbleTable[3] = nullptr;
}

TEST_F(MatchStateActions, SpeedSnapshotsSetAndRestoreTheSpeeds) {
  for (int s = 0; s < 4; ++s) Dromer(s, static_cast<float>(s) * 10, 0)->ratings.SetRating(kSpeedRating, 4.0f + s);
  CGameObject* owner = world->ObjectAt(0);
  // Opponents of dromer 0 (1 and 3) to 150 % of dromer 0's speed 4: trunc(6.04 + 0.5) + 0.99.
  Call(86, owner, {0, 50, 0});
  EXPECT_FLOAT_EQ(RatingsOf(world->ObjectAt(1))->GetRating(kSpeedRating), 6.99f);
  EXPECT_FLOAT_EQ(RatingsOf(world->ObjectAt(3))->GetRating(kSpeedRating), 6.99f);
  Call(86, owner, {1, 0, 0});
  EXPECT_FLOAT_EQ(RatingsOf(world->ObjectAt(1))->GetRating(kSpeedRating), 4.0f);
  // Its own, held to 10.99.
  Call(99, owner, {0, 500, 2});
  EXPECT_FLOAT_EQ(RatingsOf(world->ObjectAt(2))->GetRating(kSpeedRating), 10.99f);
  Call(99, owner, {1, 500, 2});
  EXPECT_FLOAT_EQ(RatingsOf(world->ObjectAt(2))->GetRating(kSpeedRating), 6.0f);
  // A dromer outside 0-3: nothing.
  Call(99, owner, {0, 50, 7});
}

TEST_F(MatchStateActions, ScoreAndMessageLineFromAPlan) {
  CompilePlan("Scorer", {
                            "GLOBAL_INTERACTORS _2_",
                            "  SET_MESSAGE_INTERACTOR _2_ id_MSG_40 { Enable _2_ { DO_ACTION _2_ id_ACT_ScoreGoalFor _1_ "
                            "DO_ACTION _2_ id_ACT_ShowInfoText _2_ } }",
                            "  SET_MESSAGE_INTERACTOR _2_ id_MSG_41 { Enable _1_ { DO_ACTION _2_ id_ACT_ScoreGoalFor _0_ } }",
                            "DECLARE_BEHAVIOR _2_ id_BEH_SetInPlace \"Here\"",
                            "END_PLAN",
                        });
  CInfoBar bar;
  ASSERT_TRUE(bar.Load("infobtxt.lst"));
  ASSERT_GT(bar.count, 2);
  theInfoBar = &bar;
  DisplayState.hud.MessageShown = 0;
  CGameObject* o = WithPlan(40, "Scorer", 0, 0);
  Handle(o, 40);
  Handle(o, 40);
  Handle(o, 41);
  EXPECT_EQ(blueScore, 2);
  EXPECT_EQ(redScore, 1);
  EXPECT_EQ(DisplayState.hud.MessageShown, 1);
  EXPECT_NE(bar.shownAt, 0u);
  theInfoBar = nullptr;
}

}  // namespace
