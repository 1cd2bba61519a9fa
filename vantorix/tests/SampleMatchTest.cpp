// The sample match from the built data set, started as the match-start screen starts
// it and run for a minute of virtual time: the start of each object's first behaviour
// reaches the objects that listen to it at the frame's end, a rok put on a scoop is
// taken, and the match log follows the play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "host/crt.h"
#include "plans/Plan.h"
#include "shell/KeyboardController.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "WorldTestFixture.h"

namespace {

class SampleMatch : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    std::filesystem::copy(std::string(DX_PROGRAM_DIR) + "/Data", dir + "/Data",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    host::SetSetting("MATCH_LOG", "1");
  }
  void TearDown() override {
    host::SetSetting("MATCH_LOG", "");
    WorldFolderTest::TearDown();
  }
  // The match-start screen's start, by hand.
  void StartAsTheScreenDoes() {
    world->NewGame();
    if (CGameObject* receiver = world->ObjectAt(24)) receiver->PostMessage1(85, 0);
    world->runState = 1;
    world->ResetForNewGame();
    world->Broadcast(91, 0, 23);
  }
  void Frame() {
    host::test::AdvanceMs(55);
    world->Update();
  }
  int Behavior(int slot) {
    CGameObject* o = world->ObjectAt(slot);
    return o && o->GetPlan() ? o->GetPlan()->currentIndex : -1;
  }
  static int MatchLines(const std::string& lead) {
    std::vector<std::string> log = host::LogLines();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(lead, 0) == 0; }));
  }
};

TEST_F(SampleMatch, AMinuteOfPlayDeliversTheStartMessagesAndTakesTheRok) {
  srand(1);
  ASSERT_TRUE(world->Init("game.cfg"));
  world->StartMatch();
  EXPECT_TRUE(BoxTexts().empty());
  // Every kind the factory builds is in the match.
  struct Kind {
    int slot;
    bool is;
  } kinds[] = {
      {0, dynamic_cast<CDromer*>(world->ObjectAt(0)) != nullptr},
      {4, dynamic_cast<CDromer*>(world->ObjectAt(4)) != nullptr},
      {6, dynamic_cast<CRok*>(world->ObjectAt(6)) != nullptr},
      {7, dynamic_cast<CGoal*>(world->ObjectAt(7)) != nullptr},
      {9, dynamic_cast<CCamera*>(world->ObjectAt(9)) != nullptr},
      {10, dynamic_cast<CDrome*>(world->ObjectAt(10)) != nullptr},
      {12, dynamic_cast<CRamp*>(world->ObjectAt(12)) != nullptr},
      {54, dynamic_cast<CMine*>(world->ObjectAt(54)) != nullptr},
      {55, dynamic_cast<CMine*>(world->ObjectAt(55)) != nullptr},
      {60, dynamic_cast<CExplosion*>(world->ObjectAt(60)) != nullptr},
      {86, dynamic_cast<CKeyboardController*>(world->ObjectAt(86)) != nullptr},
      {92, dynamic_cast<CCoach*>(world->ObjectAt(92)) != nullptr},
  };
  for (const Kind& k : kinds) EXPECT_TRUE(k.is) << k.slot;
  EXPECT_EQ(theKeyboardController, world->ObjectAt(86));
  // The teams in their own halves, on the floor; ratings on the game's scale.
  for (int slot = 0; slot < 6; ++slot) {
    SCOPED_TRACE(slot);
    const CVector& p = world->ObjectAt(slot)->GetPosition();
    EXPECT_EQ(p.y < 0, slot % 2 == 0);
    EXPECT_NEAR(p.z, fieldEllipsoid.HeightAt(p.x, p.y), 0.1f);
  }
  auto* skater = dynamic_cast<CDromer*>(world->ObjectAt(0));
  EXPECT_EQ(skater->ratings.GetRating(kSpeedRating), 7.0f);
  EXPECT_EQ(skater->ratings.GetRating(kDamageRating), 100.0f);
  EXPECT_EQ(world->ObjectAt(4)->GetPlan()->name, "Goalie");

  StartAsTheScreenDoes();
  // The roster: each first behaviour's start is queued, not yet handled.
  const int roster[] = {4, 5, 6, 7, 8, 9, 23, 24, 25};
  for (int slot : roster) EXPECT_EQ(Behavior(slot), 0) << slot;
  EXPECT_GT(world->MessagesToProcess.count, 0);
  Frame();
  // At the frame's end it reached every object that listens: each moved on.
  for (int slot : roster) EXPECT_EQ(Behavior(slot), 1) << slot;
  EXPECT_EQ(world->MessagesToProcess.count, 0);
  const int humanBehavior = Behavior(0);

  // Half a minute on; then the rok is put on the home skater's scoop.
  for (int frame = 1; frame < 18 * 30; ++frame) Frame();
  EXPECT_EQ(Behavior(6), 1);
  CBoundBubble* scoop = world->bubbleTable[1];
  ASSERT_NE(scoop, nullptr);
  EXPECT_EQ(scoop->owner, world->ObjectAt(0));
  CVector on;
  scoop->GetCentre(on);
  CGameObject* rok = world->ObjectAt(6);
  rok->GetMotion()->position = on;
  rok->GetMotion()->normal = {};
  rok->Render();  // the camera's object pass places its bubble
  Frame();
  EXPECT_EQ(Behavior(6), 2);  // "Held"
  // The camera's pass placed the skater's bubbles too: it felt the rok and carries it.
  EXPECT_EQ(Behavior(0), humanBehavior + 1);  // "Carry"
  while (world->currentTime < 60000) Frame();
  EXPECT_EQ(Behavior(6), 2);

  // About one line a second, each with the rok and the score.
  EXPECT_GE(MatchLines("match t="), 59);
  std::vector<std::string> log = host::LogLines();
  auto line = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("match t=", 0) == 0; });
  ASSERT_NE(line, log.end());
  EXPECT_NE(line->find(" rok="), std::string::npos);
  EXPECT_NE(line->find(" holder=-1 score=0:0"), std::string::npos) << *line;
  ScoreGoal(4);
  EXPECT_EQ(MatchLines("match goal t="), 1);
  EXPECT_NE(host::LogLines().back().find("score=0:1"), std::string::npos);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SampleMatch, SkatersGlideAfterTheRokThatBouncesInTheBowl) {
  srand(1);
  ASSERT_TRUE(world->Init("game.cfg"));
  world->StartMatch();
  StartAsTheScreenDoes();
  const CVector rokStart = world->ObjectAt(6)->GetPosition();
  EXPECT_EQ(rokStart.x, 0);
  EXPECT_EQ(rokStart.y, 0);
  const int skaters[] = {1, 2, 3};
  CVector start[4];
  float nearest[4] = {1e9f, 1e9f, 1e9f, 1e9f};
  for (int s : skaters) start[s] = world->ObjectAt(s)->GetPosition();
  float rokLowest = rokStart.z, rokHighestAfterLowest = -1e9f;
  int chasing = 0;
  for (int frame = 0; frame < 18 * 20; ++frame) {
    Frame();
    const CVector rok = world->ObjectAt(6)->GetPosition();
    if (rok.z < rokLowest) {
      rokLowest = rok.z;
      rokHighestAfterLowest = -1e9f;
    } else {
      rokHighestAfterLowest = std::max(rokHighestAfterLowest, rok.z);
    }
    EXPECT_GE(rok.z, fieldEllipsoid.HeightAt(rok.x, rok.y) - 1e-3f) << frame;
    for (int s : skaters) {
      const CVector& p = world->ObjectAt(s)->GetPosition();
      EXPECT_NEAR(p.z, fieldEllipsoid.HeightAt(p.x, p.y), 0.05f) << s << " frame " << frame;
      const CVector to = rok - p;
      nearest[s] = std::min(nearest[s], std::sqrt(to.x * to.x + to.y * to.y));
    }
    if (frame == 18) {
      // A second in, each one is on its way to the rok.
      for (int s : skaters) {
        const CVector& p = world->ObjectAt(s)->GetPosition();
        const CVector before = start[s] - rok, now = p - rok;
        chasing += Dot(now, now) < Dot(before, before) - 25.0f;
      }
    }
  }
  EXPECT_EQ(chasing, 3);
  for (int s : skaters) EXPECT_LT(nearest[s], 6.0f) << s;
  // It fell to the floor and came up again: a bounce.
  EXPECT_LT(rokLowest, rokStart.z - 0.2f);
  EXPECT_GT(rokHighestAfterLowest, rokLowest);
  EXPECT_EQ(Behavior(6), 1);  // still loose: no home scoop came by
  // Every point the match log gave is inside the drome, on or above its floor.
  int points = 0;
  for (const std::string& line : host::LogLines()) {
    unsigned t = 0;
    float x = 0, y = 0, z = 0;
    if (std::sscanf(line.c_str(), "match t=%u rok=%f,%f,%f", &t, &x, &y, &z) != 4) continue;
    ++points;
    EXPECT_GE(z, fieldEllipsoid.HeightAt(x, y) - 0.01f) << line;
    EXPECT_LE(x * x / (105.0f * 105.0f) + y * y / (187.5f * 187.5f), 1.0f) << line;
  }
  EXPECT_GE(points, 19);
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
