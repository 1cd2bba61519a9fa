// The sample match from the built data set, started as the match-start screen starts
// it and run for a minute of virtual time: the start of each object's first behaviour
// reaches the objects that listen to it at the frame's end, a rok put on a scoop is
// taken, and the match log follows the play; the event receiver's plan starts the
// period clock, plays the events' sounds, flashes the palette and sets off the
// explosion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "frontend/InfoBar.h"
#include "net/Packet.h"
#include "net/Player.h"
#include "graphics/Camera.h"
#include "graphics/GPalette.h"
#include "graphics/ModelLibrary.h"
#include "host/crt.h"
#include "plans/MatchStateActions.h"
#include "plans/Behavior.h"
#include "plans/Interactor.h"
#include "plans/MessageActions.h"
#include "plans/Plan.h"
#include "plans/RokActions.h"
#include "plans/Selectors.h"
#include "shell/KeyboardController.h"
#include "shell/SoundManager.h"
#include "shell/SoundSystem.h"
#include "world/MotionProcesses.h"
#include "world/ObjectKinds.h"
#include "world/Ratings.h"
#include "world/TrackingProcesses.h"
#include "WorldTestFixture.h"

namespace {

float Apart(const CVector& a, const CVector& b) { return std::sqrt(Dot(a - b, a - b)); }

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
  // The checker beside its victim, and its check's word (15, a body check), as a check
  // sends it; then a frame.
  void CheckFromBeside(CGameObject* hitter, CGameObject* victim) {
    CMotion& h = *hitter->GetMotion();
    h.position = h.previousPosition = victim->GetPosition() + CVector{3, 0, 0};
    hitter->Render();
    victim->PostMessage(15, 1, hitter->GetIndex(), 0);
    Frame();
  }
  // Lays the rok on `slot`'s scoop (bubble `scoop`) frame by frame until it takes it.
  void HandTheRokTo(int slot, int scoop) {
    CGameObject* rok = world->ObjectAt(6);
    CGameObject* holder = world->ObjectAt(slot);
    CBoundBubble* bubble = world->bubbleTable[scoop];
    ASSERT_NE(bubble, nullptr);
    for (int frame = 0; RokHolder() != slot && frame < 20; ++frame) {
      holder->Render();
      CVector on;
      bubble->GetCentre(on);
      rok->GetMotion()->position = rok->GetMotion()->previousPosition = on;
      rok->GetMotion()->velocity = {};
      rok->Render();
      Frame();
    }
    ASSERT_EQ(RokHolder(), slot);
  }
  // The rival fast at the holder's front, head-on, frame by frame until the rok is
  // loose (its "Loose" behaviour), for at most ten frames; whether it came off.
  bool ChargeHeadOn(CGameObject* rival, CGameObject* holder) {
    for (int frame = 0; frame < 10; ++frame) {
      CMotion& h = *holder->GetMotion();
      CMotion& r = *rival->GetMotion();
      r.heading = h.heading * -1.0f;
      r.position = h.position + h.heading * 2.0f;
      r.velocity = r.heading * 3.0f;
      r.speedMagnitude = 3.0f;
      r.previousPosition = r.position - r.velocity;
      holder->Render();
      rival->Render();
      Frame();
      if (Behavior(6) == 1) return true;
    }
    return false;
  }
  // A case of a table: a fresh world for each after the first, twenty frames in.
  void StartCaseTwentyFramesIn(bool first) {
    if (!first) {
      TearDown();
      SetUp();
    }
    StartTwentyFramesIn();
  }
  // The sample match on seed 1, started as the screen does and twenty frames in.
  void StartTwentyFramesIn() {
    srand(1);
    ASSERT_TRUE(world->Init("game.cfg"));
    world->StartMatch();
    StartAsTheScreenDoes();
    for (int frame = 0; frame < 20; ++frame) Frame();
  }
  // The sample world started with the message line, twenty frames into the match.
  bool StartWithMessageLine(CInfoBar& bar) {
    if (!world->Init("game.cfg")) return false;
    world->StartMatch();
    if (!bar.Load("infobtxt.lst")) return false;
    theInfoBar = &bar;
    ResetScore();
    StartAsTheScreenDoes();
    for (int frame = 0; frame < 20; ++frame) Frame();
    return true;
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
    EXPECT_EQ(p.y > 0, slot % 2 == 0);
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

  // Half a minute on, and on until the rok is loose; then it is put on the home
  // skater's scoop.
  for (int frame = 1; frame < 18 * 30; ++frame) Frame();
  for (int frame = 0; Behavior(6) != 1 && frame < 18 * 60; ++frame) Frame();
  ASSERT_EQ(Behavior(6), 1);
  CBoundBubble* scoop = world->bubbleTable[1];
  ASSERT_NE(scoop, nullptr);
  EXPECT_EQ(scoop->owner, world->ObjectAt(0));
  CGameObject* rok = world->ObjectAt(6);
  // Held at once, or as soon as its interactors are armed again after a kick.
  for (int frame = 0; Behavior(6) == 1 && frame < 20; ++frame) {
    CVector on;
    scoop->GetCentre(on);
    rok->GetMotion()->position = rok->GetMotion()->previousPosition = on;
    rok->GetMotion()->velocity = {};
    rok->GetMotion()->normal = {};
    rok->Render();  // the camera's object pass places its bubble
    Frame();
  }
  EXPECT_EQ(Behavior(6), 2);  // "Held"
  // The camera's pass placed the skater's bubbles too: it felt the rok and carries it.
  EXPECT_EQ(Behavior(0), humanBehavior + 1);  // "Carry"
  // On to the minute: the player at the keys skates nowhere and keeps it, unless a
  // rival's hard check knocks it off him (the explosion goes off where he is).
  while (world->currentTime < 60000) Frame();
  if (Behavior(6) != 2) {
    std::vector<std::string> events;
    for (const std::string& l : host::LogLines())
      if (l.rfind("match ", 0) == 0 && l.rfind("match t=", 0) != 0) events.push_back(l);
    auto taken = std::find_if(events.rbegin(), events.rend(), [](const std::string& l) {
      return l.rfind("match take ", 0) == 0 && l.find(" holder=0 ") != std::string::npos;
    });
    ASSERT_NE(taken, events.rend());
    ASSERT_NE(taken, events.rbegin());
    const std::string& next = *std::prev(taken);
    EXPECT_EQ(next.rfind("match explosion ", 0), 0u) << next;
    EXPECT_NE(next.find(" holder=-1 "), std::string::npos) << next;
    EXPECT_NE(next.find(" sender=0"), std::string::npos) << next;
  }

  // About one line a second, each with the rok and the score.
  EXPECT_GE(MatchLines("match t="), 59);
  std::vector<std::string> log = host::LogLines();
  auto line = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("match t=", 0) == 0; });
  ASSERT_NE(line, log.end());
  EXPECT_NE(line->find(" rok="), std::string::npos);
  EXPECT_NE(line->find(" holder=-1 score=0:0"), std::string::npos) << *line;
  const int goals = MatchLines("match goal t=");
  const std::string after = "score=" + std::to_string(blueScore) + ":" + std::to_string(redScore + 1);
  ScoreGoal(4);
  EXPECT_EQ(MatchLines("match goal t="), goals + 1);
  EXPECT_NE(host::LogLines().back().find(after), std::string::npos);
  EXPECT_TRUE(BoxTexts().empty());
}

// The sample's goals and teams as the rules read them: the kept goal is the goal a
// dromer attacks, the other team's (goal 8 at the -y end for the home team, slots 0, 2
// and 4; goal 7 at the +y end for the visitors); each side starts in the half of its own
// goal; the radar points a holder at its kept goal (7 for an odd slot, 8 for an even
// one), the shot's lift and the passes' "ahead" (+1 for goal 7) run toward it, and the
// point where a goalie meets a shot (field point 8 for an even one) lies at its own goal.
TEST_F(SampleMatch, EachSideKeepsTheGoalItAttacksAndStartsInTheHalfOfItsOwn) {
  srand(1);
  ASSERT_TRUE(world->Init("game.cfg"));
  world->StartMatch();
  InitFieldReferencePoints();  // as the world's start-up does
  CVector start[6];
  for (int slot = 0; slot < 6; ++slot) start[slot] = world->ObjectAt(slot)->GetPosition();
  StartAsTheScreenDoes();
  Frame();
  struct Case {
    int slot;
    int own, attacked;
    float ahead;  // the y direction of the goal it attacks
  } cases[] = {{0, 7, 8, -1}, {1, 8, 7, 1}, {2, 7, 8, -1}, {3, 8, 7, 1}, {4, 7, 8, -1}, {5, 8, 7, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    auto* d = dynamic_cast<CDromer*>(world->ObjectAt(c.slot));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->keptGoal, c.attacked);
    EXPECT_EQ(c.slot % 2 ? 7 : 8, d->keptGoal);  // the radar's target goal
    EXPECT_EQ(d->keptGoal == 7 ? 1.0f : -1.0f, c.ahead);  // "ahead" for passes and the avoidance's side
    EXPECT_GT(world->ObjectAt(c.attacked)->GetPosition().y * c.ahead, 150.0f);
    EXPECT_LT(world->ObjectAt(c.own)->GetPosition().y * c.ahead, -150.0f);
    EXPECT_LT(start[c.slot].y * c.ahead, 0.0f);  // in its own goal's half
    if (c.slot >= 4) {
      EXPECT_LT(FieldReferencePoint(c.slot & 1 ? 9 : 8)->y * c.ahead, -150.0f);
    }
  }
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
  bool mateTookIt[4] = {};  // before the skater reached the rok
  for (int frame = 0; frame < 18 * 20; ++frame) {
    Frame();
    const CVector rok = world->ObjectAt(6)->GetPosition();
    for (int s : skaters) mateTookIt[s] = mateTookIt[s] || (nearest[s] >= 8.0f && RokHolder() == ((s + 2) & 3));
    if (rok.z < rokLowest) {
      rokLowest = rok.z;
      rokHighestAfterLowest = -1e9f;
    } else {
      rokHighestAfterLowest = std::max(rokHighestAfterLowest, rok.z);
    }
    // Loose, it never sinks into the floor; on a scoop or passed it is where the
    // scoop or the pass takes it.
    if (Behavior(6) == 1) EXPECT_GE(rok.z, fieldEllipsoid.HeightAt(rok.x, rok.y) - 1e-3f) << frame;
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
  // A body check on the way may turn one aside a little; one whose mate took the rok
  // first goes up to the shooting point before it gets there.
  for (int s : skaters)
    if (!mateTookIt[s]) EXPECT_LT(nearest[s], 8.0f) << s;
  // It fell to the floor and came up again: a bounce.
  EXPECT_LT(rokLowest, rokStart.z - 0.2f);
  EXPECT_GT(rokHighestAfterLowest, rokLowest);
  // Loose, on a scoop that came by, or on its spot for the face-off after a goal.
  EXPECT_TRUE(Behavior(6) == 1 || Behavior(6) == 2 || (Behavior(6) == 4 && MatchLines("match goal ") > 0)) << Behavior(6);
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

// A match played by the plans, the player at the keys touching none. The event
// receiver's plan stands the period clock for the start's three seconds, then runs it
// whatever the play tells it meanwhile; each take whistles and beeps; each hard hit sets
// the arena's explosion off at the one hit, with a thud and another way each time, its
// debris flying until every piece has died and the explosion is hidden; a hit on the
// controlled player blinks the rok's band and fades the open one for a second and a
// half, then gives the colours back.
TEST_F(SampleMatch, TheEventsPlanStartsTheClockPlaysFlashesAndExplodes) {
  srand(3);  // a seed whose play flashes the band
  ASSERT_TRUE(world->Init("game.cfg"));
  world->StartMatch();
  theSoundManager = new CSoundManager;
  theSoundManager->Init(nullptr);
  StartAsTheScreenDoes();
  CGameObject* events = world->ObjectAt(24);
  auto* explosion = dynamic_cast<CExplosion*>(world->ObjectAt(60));
  ASSERT_NE(events, nullptr);
  ASSERT_NE(explosion, nullptr);
  auto chained = [](CGameObject* o, int type) {
    int n = 0;
    for (CProcess* p = o->GetProcessChain(); p; p = p->next) n += p->typeId == type;
    return n;
  };
  const CPaletteRange rokBand = thePalette->GetRange(kRangeTheRok);
  PALETTEENTRY given[8], now[8];
  GetPaletteEntries(thePalette->hpalette, rokBand.first, 8, given);
  const int ways[] = {2, 3, 4, 1};  // "Behind", "Ahead", "Up", and "Listen" again
  DWORD started = 0;
  size_t read = host::LogLines().size();
  int explosions = 0, early = 0, exploding = 0, thuds = 0, takes = 0, whistled = 0, debrisFrames = 0, burnedOut = 0;
  int flashes = 0, flashFrames = 0, blinks = 0;
  while (world->currentTime < 240000 && (explosions < 5 || burnedOut < 2 || flashes < 1)) {
    const bool flashing = chained(events, 27) > 0, debris = chained(explosion, 32) > 0;
    Frame();
    if (world->currentTime < 2900) EXPECT_EQ(world->clockState, 0) << world->currentTime;
    if (!started && world->clockState == 1) started = world->periodStart;
    if (world->currentTime > 3500) EXPECT_EQ(world->clockState, 1) << world->currentTime;
    ASSERT_EQ(world->controlledSlot, 0);

    // What the frame played, and its lines of play.
    std::vector<std::string> played;
    for (CSoundChannel& c : theSoundSystem.channels) {
      if (c.entry) played.push_back(c.entry->name);
      c.Stop();
    }
    auto sounded = [&](const char* name) { return std::find(played.begin(), played.end(), name) != played.end(); };
    const std::vector<std::string> log = host::LogLines();
    std::vector<std::string> blasts;
    int taken = 0;
    for (; read < log.size(); ++read) {
      taken += log[read].rfind("match take t=", 0) == 0;
      if (log[read].rfind("match explosion t=", 0) == 0) blasts.push_back(log[read]);
    }
    if (taken) {
      takes += taken;
      early += world->clockState == 0;
      whistled += sounded("Whistle") && sounded("Beep1");
    }
    if (!blasts.empty()) {
      SCOPED_TRACE(blasts.back());
      // Set off this frame, where the line says, at the one hit; shown, its debris
      // stepped, and the next one another way.
      CVector at;
      int sender = -1;
      const size_t fields = blasts.back().find(" at=");
      ASSERT_NE(fields, std::string::npos);
      ASSERT_EQ(std::sscanf(blasts.back().c_str() + fields, " at=%f,%f,%f sender=%d", &at.x, &at.y, &at.z, &sender), 4);
      ASSERT_GE(sender, 0);
      ASSERT_LT(sender, 6);
      EXPECT_LT(Apart(at, explosion->GetPosition()), 0.05f);
      EXPECT_LT(Apart(at, world->ObjectAt(sender)->GetPosition()), 2.0f);
      explosions += static_cast<int>(blasts.size());
      ++exploding;
      early += world->clockState == 0;
      EXPECT_EQ(Behavior(24), ways[(explosions - 1) % 4]);
      EXPECT_EQ(chained(explosion, 32), 1);
      EXPECT_EQ(explosion->flags & 0x10, 0);
      thuds += sounded("Thud");
    }
    if (chained(explosion, 32)) {
      ++debrisFrames;
    } else if (debris) {
      ++burnedOut;
      EXPECT_NE(explosion->flags & 0x10, 0);  // hidden once every piece died
    }

    GetPaletteEntries(thePalette->hpalette, rokBand.first, 8, now);
    if (chained(events, 27)) {
      if (!flashing) {
        ++flashes;
        flashFrames = 0;
      }
      ++flashFrames;
      blinks += std::memcmp(given, now, sizeof given) != 0;
    } else {
      if (flashing) EXPECT_GE(flashFrames, 27) << world->currentTime;  // the effects' second and a half
      EXPECT_EQ(std::memcmp(given, now, sizeof given), 0) << world->currentTime;  // the band given back
    }
  }
  EXPECT_GE(started, 3000u);
  EXPECT_LT(started, 3200u);
  EXPECT_GT(takes, 0);
  EXPECT_EQ(whistled, takes);
  EXPECT_GE(explosions, 5);
  EXPECT_GT(early, 0);  // the face-off's take, or a charge, in the count-down, which goes on
  EXPECT_EQ(thuds, exploding);  // one thud a frame, however many went off in it
  EXPECT_GE(burnedOut, 2);
  EXPECT_GT(debrisFrames, 2 * burnedOut);
  EXPECT_GE(flashes, 1);
  EXPECT_GT(blinks, 0);
  EXPECT_TRUE(BoxTexts().empty());
  delete theSoundManager;
  theSoundManager = nullptr;
  theSoundSystem.Shutdown();
}

TEST_F(SampleMatch, TheRokInAGoalZoneScoresForTheOtherTeamOnceAndGoesBackToTheCentre) {
  srand(1);
  CInfoBar bar;
  ASSERT_TRUE(StartWithMessageLine(bar));
  ASSERT_EQ(Behavior(7), 1);  // "Open"
  ASSERT_EQ(Behavior(8), 1);
  CGameObject* rok = world->ObjectAt(6);
  struct Goal {
    int slot, zone;
    int blue, red;  // the score after it
  } goals[] = {{8, 22, 1, 0}, {7, 18, 1, 1}, {8, 22, 2, 1}};
  for (const Goal& g : goals) {
    SCOPED_TRACE(g.slot);
    ASSERT_EQ(Behavior(6), 1);  // "Loose"
    CVector zone;
    world->bubbleTable[g.zone]->GetCentre(zone);
    bar.shownAt = 0;
    int frames = 0;
    while (blueScore + redScore < g.blue + g.red && frames++ < 20) {
      rok->GetMotion()->position = rok->GetMotion()->previousPosition = zone;
      rok->GetMotion()->velocity = {};
      Frame();
    }
    EXPECT_EQ(blueScore, g.blue);
    EXPECT_EQ(redScore, g.red);
    EXPECT_NE(bar.shownAt, 0u);
    EXPECT_EQ(Behavior(g.slot), 2);  // "Scored": one goal a rok
    // The goal's broadcast puts the rok on the centre spot at the frame's end.
    Frame();
    EXPECT_NEAR(rok->GetPosition().x, 0.0f, 1e-3);
    EXPECT_NEAR(rok->GetPosition().y, 0.0f, 1e-3);
    const std::string last = std::string("score=") + std::to_string(g.blue) + ":" + std::to_string(g.red);
    EXPECT_GE(MatchLines("match goal t="), g.blue + g.red);
    std::vector<std::string> log = host::LogLines();
    auto line = std::find_if(log.rbegin(), log.rend(), [](const std::string& l) { return l.rfind("match goal t=", 0) == 0; });
    ASSERT_NE(line, log.rend());
    EXPECT_NE(line->find(last), std::string::npos) << *line;
    // The rok waits on the spot until God's face-off (96) drops it in and opens the goal again.
    EXPECT_EQ(Behavior(6), 4);  // "Spot"
    const DWORD scored = world->currentTime;
    frames = 0;
    while (Behavior(6) == 4 && frames++ < 18 * 10) {
      EXPECT_NEAR(rok->GetPosition().x, 0.0f, 1e-3);
      EXPECT_NEAR(rok->GetPosition().y, 0.0f, 1e-3);
      EXPECT_EQ(Behavior(g.slot), 2);
      Frame();
    }
    EXPECT_EQ(Behavior(6), 1);
    EXPECT_EQ(Behavior(g.slot), 1);
    EXPECT_GE(world->currentTime - scored, 2900u);
    EXPECT_LE(world->currentTime - scored, 3500u);
  }
  // Each goal counted for the rok's last holder: dromer 0 while no one has held it.
  EXPECT_EQ(dynamic_cast<CDromer*>(world->ObjectAt(0))->stats.Get(0), 3.0f);
  theInfoBar = nullptr;
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SampleMatch, AGoalieDampsTheRokOffItsBodyAndTurnsItBackOffItsReach) {
  struct Case {
    const char* what;
    float gap;  // from the goalie's middle, up the field (goalie 4 defends the +y end)
    bool back;  // turned back, else slowed on its way
  } cases[] = {{"off its body", 2.0f, false}, {"off its reach", 3.4f, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(StartCaseTwentyFramesIn(&k == cases));
    CGameObject* rok = world->ObjectAt(6);
    CGameObject* goalie = world->ObjectAt(4);
    CMotion& m = *rok->GetMotion();
    const CVector g = goalie->GetPosition();
    m.position = m.previousPosition = CVector{g.x, g.y - k.gap, g.z + 1.5f};
    // A shot's pace, over a unit a frame, that in its frame reaches the body from 2 but
    // not from 3.4, where only the reach meets it.
    m.velocity = CVector{0, 1.1f, 0};
    m.speedMagnitude = 1.1f;
    rok->Render();
    goalie->Render();
    Frame();
    // Half the speed back with a little spread, or three tenths of it on its way.
    EXPECT_NEAR(m.velocity.y, k.back ? -0.55f : 0.33f, 0.08f);
    EXPECT_EQ(Behavior(6), 1);  // still loose
    EXPECT_TRUE(BoxTexts().empty());
  }
}

// A loose rok that meets a goalie slowly, or lies still against it, is gathered onto its
// scoop; half a second on the goalie clears it to its team's first skater and goes back
// to its crease: no loose rok stays against it.
TEST_F(SampleMatch, AGoalieGathersASlowRokAndClearsItToItsFirstSkater) {
  struct Case {
    const char* what;
    int goalie, first;
    float speed;  // toward it, a frame
  } cases[] = {{"lying still against goalie 4", 4, 0, 0.0f}, {"rolling slowly into goalie 5", 5, 1, 0.3f}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(StartCaseTwentyFramesIn(&k == cases));
    CGameObject* rok = world->ObjectAt(6);
    CGameObject* goalie = world->ObjectAt(k.goalie);
    CMotion& m = *rok->GetMotion();
    const float up = k.goalie == 4 ? -1.0f : 1.0f;  // up the field from its goal
    for (int frame = 0; RokHolder() != k.goalie && frame < 20; ++frame) {
      const CVector g = goalie->GetPosition();
      m.position = m.previousPosition = CVector{g.x, g.y + up * 2.0f, g.z + 1.5f};
      m.velocity = CVector{0, -up * k.speed, 0};
      m.speedMagnitude = k.speed;
      rok->Render();
      goalie->Render();
      Frame();
    }
    ASSERT_EQ(RokHolder(), k.goalie);
    EXPECT_STREQ(goalie->GetPlan()->currentBehavior->name, "Hold");
    int frames = 0;
    while (RokHolder() == k.goalie && frames++ < 18 * 2) Frame();
    EXPECT_GT(frames, 18 * 4 / 10);  // held about half a second
    EXPECT_LT(frames, 18 * 7 / 10);
    EXPECT_EQ(Behavior(6), 3);  // "Pass": on its way to the first skater
    EXPECT_STREQ(goalie->GetPlan()->currentBehavior->name, "Back");
    auto* fly = dynamic_cast<CFlyToward*>(rok->GetPlan()->currentBehavior->processes[0]);
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(fly->target, world->ObjectAt(k.first));  // to its team's first skater
    for (int frame = 0; frame < 18; ++frame) Frame();
    EXPECT_GT(Apart(rok->GetPosition(), goalie->GetPosition()), 8.0f);  // away from it
    EXPECT_TRUE(BoxTexts().empty());
  }
}

// The pairs of the Human plan's rok touch are its own first bubble and the rok's: a
// bump with its mate leaves it skating; the rok on its scoop has it carry.
TEST_F(SampleMatch, AHumansRokTouchIsTheRoksNotAMatesBump) {
  ASSERT_NO_FATAL_FAILURE(StartTwentyFramesIn());
  CGameObject* human = world->ObjectAt(0);
  CGameObject* mate = world->ObjectAt(2);
  ASSERT_EQ(human->GetPlan()->name, "Human");
  ASSERT_STREQ(human->GetPlan()->currentBehavior->name, "Skate");
  for (int frame = 0; frame < 10; ++frame) {
    CMotion& h = *human->GetMotion();
    CMotion& k = *mate->GetMotion();
    h.position = h.previousPosition = CVector{-50, 100, fieldEllipsoid.HeightAt(-50, 100)};
    k.position = k.previousPosition = CVector{-48.5f, 100, fieldEllipsoid.HeightAt(-48.5f, 100)};
    human->Render();
    mate->Render();
    Frame();
    ASSERT_STREQ(human->GetPlan()->currentBehavior->name, "Skate") << frame;
  }
  world->ObjectAt(6)->GetMotion()->attachment = nullptr;  // loose, wherever it was
  ASSERT_NO_FATAL_FAILURE(HandTheRokTo(0, 1));
  EXPECT_STREQ(human->GetPlan()->currentBehavior->name, "Carry");
  EXPECT_TRUE(BoxTexts().empty());
}

// A rival running head-on into the holder checks it hard enough: the rok pops off the
// holder's scoop, loose, and the holder hears it was robbed and is marked so.
TEST_F(SampleMatch, AHardHeadOnCheckPopsTheRokOffItsHolder) {
  ASSERT_NO_FATAL_FAILURE(StartTwentyFramesIn());
  CGameObject* holder = world->ObjectAt(1);
  CGameObject* rival = world->ObjectAt(2);
  ASSERT_NO_FATAL_FAILURE(HandTheRokTo(1, 4));  // skater 1's scoop
  ASSERT_EQ(Behavior(6), 2);  // "Held"
  // The rival fast at the holder's front, head-on.
  EXPECT_TRUE(ChargeHeadOn(rival, holder));
  EXPECT_EQ(RokHolder(), -1);
  // Robbed, the holder is marked so (flag B) until it has the rok again.
  auto* robbed = dynamic_cast<CDromer*>(holder);
  ASSERT_NE(robbed, nullptr);
  Frame();
  EXPECT_EQ(robbed->flagB, 1);
  ASSERT_NO_FATAL_FAILURE(HandTheRokTo(1, 4));
  Frame();
  EXPECT_EQ(robbed->flagB, 0);
  EXPECT_TRUE(BoxTexts().empty());
}

// The rok flying fast into a goal's frame or the centre ramp bounces off it, and the
// bounce counts for its last holder: statistic 19 for a goal's frame, 20 for a ramp. Off
// the obstacle it no longer runs into it. A goal's place and run are given in the goal's
// own frame (y up, the net toward +z): a shot at a post or the crossbar bounces, one
// through the mouth does not.
TEST_F(SampleMatch, TheRokBouncesOffAGoalsFrameAndARampCountedForItsLastHolder) {
  struct Case {
    const char* name;
    int bubble;      // the obstacle's: a goal's case, the centre ramp's
    int statistic;
    bool inGoalFrame;  // place and velocity in the goal's frame, else from the bubble's centre in the world
    CVector place;
    CVector velocity;
    bool bounces;
  } cases[] = {
      {"right post", 19, 19, true, {4, 7, -1.5f}, {0, 0, 1.5f}, true},  // above the goal's zone
      {"left post", 19, 19, true, {-4, 7, -1.5f}, {0, 0, 1.5f}, true},
      {"crossbar", 19, 19, true, {0, 9.5f, -1.5f}, {0, 0, 1.5f}, true},
      {"through the mouth", 19, 19, true, {0, 5, -1.5f}, {0, 0, 1.5f}, false},
      {"wide of the post", 19, 19, true, {6, 7, -1.5f}, {0, 0, 1.5f}, false},
      {"the away goal's crossbar", 23, 19, true, {0, 9.5f, -1.5f}, {0, 0, 1.5f}, true},
      {"ramp", 29, 20, false, {6.5f, 0, 0}, {-3.0f, 0, 0}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ASSERT_NO_FATAL_FAILURE(StartCaseTwentyFramesIn(&k == cases));
    auto* rok = dynamic_cast<CRok*>(world->ObjectAt(6));
    ASSERT_NE(rok, nullptr);
    CBoundBubble* obstacle = world->bubbleTable[k.bubble];
    ASSERT_NE(obstacle, nullptr);
    rok->lastHolder = 3;
    const CPlayerStats& stats = dynamic_cast<CDromer*>(world->ObjectAt(3))->stats;
    const float before = stats.Get(k.statistic);
    CMotion& m = *rok->GetMotion();
    const CTransform& frame = obstacle->owner->worldTransform;
    CVector centre, velocity;
    bool bounced = false;
    for (int step = 0; !bounced && step < 10; ++step) {
      obstacle->owner->Render();
      obstacle->GetCentre(centre);
      if (k.inGoalFrame) {
        frame.TransformPoint(k.place.x, k.place.y, k.place.z, m.position);
        velocity = CVector{frame.M(0, 2), frame.M(1, 2), frame.M(2, 2)} * k.velocity.z;
      } else {
        m.position = centre + k.place;
        velocity = k.velocity;
      }
      m.velocity = velocity;
      m.previousPosition = m.position - m.velocity;
      m.speedMagnitude = std::sqrt(Dot(velocity, velocity));
      rok->Render();
      Frame();
      bounced = stats.Get(k.statistic) > before;
    }
    EXPECT_EQ(bounced, k.bounces);
    EXPECT_EQ(stats.Get(k.statistic), before + (k.bounces ? 1 : 0));
    if (k.bounces) {
      if (k.inGoalFrame)
        EXPECT_LE(IntoFrame(frame, m.velocity).z, 1e-3f);  // no longer into the goal
      else
        EXPECT_GE(Dot(m.velocity, centre - m.position), -1e-3f);
    }
    EXPECT_TRUE(BoxTexts().empty());
  }
}

// A skater running into the centre ramp steps onto the ramp's face under it: its next
// step glides on that face, above the bowl's floor, and then it is on the bowl again.
TEST_F(SampleMatch, ASkaterThatMeetsARampStepsOntoTheFaceUnderIt) {
  ASSERT_NO_FATAL_FAILURE(StartTwentyFramesIn());
  CBoundBubble* bubble = world->bubbleTable[29];
  ASSERT_NE(bubble, nullptr);
  auto* ramp = dynamic_cast<CRamp*>(bubble->owner);
  ASSERT_NE(ramp, nullptr);
  CGameObject* skater = world->ObjectAt(1);
  CMotion& m = *skater->GetMotion();
  // Four in from the ramp's middle, on the floor, running at it.
  ramp->Render();
  CVector centre;
  bubble->GetCentre(centre);
  m.velocity = CVector{-1.0f, 0, 0};
  m.position = centre + CVector{4.0f, 0, 0};
  m.position.z = fieldEllipsoid.HeightAt(m.position.x, m.position.y);
  m.previousPosition = m.position - m.velocity;
  skater->Render();
  Frame();
  ASSERT_EQ(m.surface, &ramp->FaceUnder(skater->GetRootPosition()));
  Frame();
  const CVector p = skater->GetPosition();
  EXPECT_GT(p.z - fieldEllipsoid.HeightAt(p.x, p.y), 1.0f);
  EXPECT_EQ(m.surface, &fieldEllipsoid);
  EXPECT_TRUE(BoxTexts().empty());
}

// A skater falling back to cover charges the rival close ahead of it: the rival reels
// in the softer spin TakeHit's reaction to a charge gives, and loses health.
TEST_F(SampleMatch, ACoveringSkaterChargesTheRivalCloseAheadWhoReelsFromIt) {
  ASSERT_NO_FATAL_FAILURE(StartTwentyFramesIn());
  CGameObject* coverer = world->ObjectAt(2);
  CGameObject* rival = world->ObjectAt(3);
  ASSERT_NE(RokHolder(), 2);
  CMotion& c = *coverer->GetMotion();
  CMotion& r = *rival->GetMotion();
  Plan* plan = coverer->GetPlan();
  ASSERT_NE(plan, nullptr);
  const int16_t cover = coverer->FindBehavior(plan, "Cover");
  ASSERT_GE(cover, 0);
  auto reeling = [&] {
    for (CProcess* p = rival->GetProcessChain(); p; p = p->next)
      if (auto* spin = dynamic_cast<CSpinDecay*>(p); spin && std::fabs(spin->decay - 0.8f) < 1e-4f) return true;
    return false;
  };
  ASSERT_FALSE(reeling());
  // The coverer 8 behind the rival, both going the rival's way, as it falls back to
  // cover; again while the frame's steering turns them out of the charge's cone.
  for (int attempt = 0; !reeling() && attempt < 10; ++attempt) {
    c.heading = r.heading;
    c.position = c.previousPosition = r.position - r.heading * 8.0f;
    c.velocity = r.velocity;
    coverer->Render();  // the objects' positions as the motions have them
    rival->Render();
    plan->ChangeToBehavior(static_cast<uint32_t>(cover));
    Frame();
  }
  EXPECT_TRUE(reeling());
  EXPECT_LT(dynamic_cast<CDromer*>(rival)->ratings.GetRating(kDamageRating), 100);
  EXPECT_TRUE(BoxTexts().empty());
}

// Skater 3 has the rok and says so (47): a rival chasing from behind him, nearer to him
// than to the rok, goes after him, and half a second on after the rok again; a mate
// starting its chase there goes up to its team's shooting point for a pass instead (and
// covers once there).
TEST_F(SampleMatch, ARivalChasingFromBehindTheHolderGoesAfterHimForHalfASecond) {
  struct Case {
    const char* what;
    int slot;
    bool afterHolder;
  } cases[] = {{"a rival", 2, true}, {"a mate", 1, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(StartCaseTwentyFramesIn(&k == cases));
    CGameObject* chaser = world->ObjectAt(k.slot);
    CGameObject* holder = world->ObjectAt(3);
    CGameObject* rok = world->ObjectAt(6);
    Plan* plan = chaser->GetPlan();
    Plan* holderPlan = holder->GetPlan();
    ASSERT_NE(plan, nullptr);
    ASSERT_NE(holderPlan, nullptr);
    const int16_t chase = chaser->FindBehavior(plan, "Chase"), carry = holder->FindBehavior(holderPlan, "Carry");
    ASSERT_GE(chase, 0);
    ASSERT_GE(carry, 0);
    auto target = [&]() -> CGameObject* {
      auto* steer = plan->currentIndex == chase ? dynamic_cast<CSteerToObject*>(plan->currentBehavior->processes[0]) : nullptr;
      return steer ? steer->target : nullptr;
    };
    ASSERT_NO_FATAL_FAILURE(HandTheRokTo(3, 10));  // skater 3's scoop
    // The chaser starts its chase again: after the rok.
    plan->ChangeToBehavior(static_cast<uint32_t>(chase));
    Frame();
    if (!k.afterHolder) {  // up to the shooting point, or already there and covering
      Frame();
      const int b = Behavior(k.slot);
      EXPECT_TRUE(b == chaser->FindBehavior(plan, "Attack") || b == chaser->FindBehavior(plan, "Cover")) << b;
      continue;
    }
    ASSERT_EQ(target(), rok);
    // Still, ten behind the holder on the line from the rok through it; the holder's
    // possession starts again.
    CVector along = rok->GetPosition() - holder->GetPosition();
    along.z = 0;
    Normalize(along);
    CMotion& c = *chaser->GetMotion();
    c.position = holder->GetPosition() - along * 10.0f;
    c.position.z = fieldEllipsoid.HeightAt(c.position.x, c.position.y);
    c.previousPosition = c.position;
    c.velocity = {};
    chaser->Render();
    holderPlan->ChangeToBehavior(static_cast<uint32_t>(carry));
    Frame();
    ASSERT_EQ(RokHolder(), 3);
    EXPECT_EQ(target(), k.afterHolder ? holder : rok);
    for (int frame = 0; frame < 12; ++frame) Frame();
    EXPECT_EQ(target(), rok);
    EXPECT_TRUE(BoxTexts().empty());
  }
}

TEST_F(SampleMatch, TheRokLightsTheMultiplierTurnsTheGreenRandomizerAndTradesTheRedOnesPlaces) {
  srand(1);
  ForgetSwapMemory();
  ForgetMatchStateMemory();
  CInfoBar bar;
  ASSERT_TRUE(StartWithMessageLine(bar));
  auto* rok = dynamic_cast<CRok*>(world->ObjectAt(6));
  CGameObject* multiplier = world->ObjectAt(27);
  CGameObject* green = world->ObjectAt(72);
  CGameObject* red = world->ObjectAt(80);
  CGameObject* twin = world->ObjectAt(81);
  ASSERT_NE(rok, nullptr);
  for (CGameObject* o : {multiplier, green, red, twin}) {
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->materials, nullptr);
  }
  ASSERT_GE(multiplier->materials->materials.size(), 3u);
  for (int slot : {27, 72, 80}) EXPECT_EQ(Behavior(slot), 1) << slot;  // ready once the match starts
  const int32_t lampA = multiplier->materials->materials[1].colour;
  std::vector<int32_t> greenOwn;
  for (const Material& m : green->materials->materials) greenOwn.push_back(m.colour);
  // The rok in an object's bubble, frame after frame until its plan has moved on.
  auto meet = [&](CGameObject* o, int bubble, int slot) {
    o->Render();  // the camera's object pass places the bubble
    CVector at;
    world->bubbleTable[bubble]->GetCentre(at);
    for (int frames = 0; Behavior(slot) == 1 && frames < 20; ++frames) {
      rok->GetMotion()->position = rok->GetMotion()->previousPosition = at;
      rok->GetMotion()->velocity = {};
      Frame();
    }
    EXPECT_EQ(Behavior(slot), 2) << slot;
  };

  // The multiplier: the level up a step, its second lamp in the level's colour, said
  // on the message line.
  bar.shownAt = 0;
  meet(multiplier, 49, 27);
  EXPECT_EQ(rok->level, 2);
  EXPECT_EQ(multiplier->materials->materials[1].colour, lampA);
  EXPECT_EQ(multiplier->materials->materials[2].colour, 144);
  EXPECT_NE(bar.shownAt, 0u);

  // The green randomizer: its colours the first team colour, the rok tagged.
  meet(green, 95, 72);
  const int teamColour = thePalette->GetRange(1).first;
  for (const Material& m : green->materials->materials) EXPECT_EQ(m.colour, teamColour);
  EXPECT_EQ(rok->teamTag, 1);

  // The red pair trade places; the twin hides; the first one counts the trade.
  const CVector redAt = red->GetPosition(), twinAt = twin->GetPosition();
  meet(red, 103, 80);
  EXPECT_NEAR(red->GetPosition().x, twinAt.x, 1e-3);
  EXPECT_NEAR(red->GetPosition().y, twinAt.y, 1e-3);
  EXPECT_NEAR(twin->GetMotion()->position.x, redAt.x, 1e-3);
  EXPECT_NEAR(twin->GetMotion()->position.y, redAt.y, 1e-3);
  EXPECT_NE(twin->flags & 0x10, 0);
  EXPECT_EQ(red->flags & 0x10, 0);
  EXPECT_EQ(red->GetMotion()->forwardInput, 1.0f);

  // A goal: the tag comes off, the green one's colours come back, all are ready again.
  world->Broadcast(95, 0, 23);
  Frame();
  EXPECT_EQ(rok->teamTag, -1);
  std::vector<int32_t> greenNow;
  for (const Material& m : green->materials->materials) greenNow.push_back(m.colour);
  EXPECT_EQ(greenNow, greenOwn);
  for (int slot : {27, 72, 80}) EXPECT_EQ(Behavior(slot), 1) << slot;
  EXPECT_EQ(rok->level, 2);  // the level stays until a multiplier steps it
  theInfoBar = nullptr;
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SampleMatch, AWholePeriodRunsByThePlansToItsEnd) {
  srand(3);  // a seed on which both teams score
  ASSERT_TRUE(world->Init("game.cfg"));
  world->StartMatch();
  ResetScore();
  StartAsTheScreenDoes();
  // The goalies: how far each comes off its crease, how often it goes out to a loose
  // rok and the longest it stays off its guard.
  int outs[2] = {}, offGuardFrames[2] = {}, longestOff[2] = {};
  float farthest[2] = {};
  int16_t guard[2] = {-1, -1}, out[2] = {-1, -1};
  for (int g = 0; g < 2; ++g) {
    CGameObject* goalie = world->ObjectAt(4 + g);
    ASSERT_NE(goalie, nullptr);
    guard[g] = goalie->FindBehavior(goalie->GetPlan(), "Guard");
    out[g] = goalie->FindBehavior(goalie->GetPlan(), "Out");
    ASSERT_GE(out[g], 0);
  }
  int frames = 0;
  while (MatchLines("match period-end") == 0 && frames++ < 18 * 330) {
    const int16_t was[2] = {static_cast<int16_t>(Behavior(4)), static_cast<int16_t>(Behavior(5))};
    Frame();
    for (int g = 0; g < 2; ++g) {
      const CVector p = world->ObjectAt(4 + g)->GetPosition();
      farthest[g] = std::max(farthest[g], std::hypot(p.x, p.y - (g ? -165.0f : 165.0f)));  // goalie 4 at the +y end
      const int now = Behavior(4 + g);
      outs[g] += now == out[g] && was[g] != out[g];
      // Back in its crease, a goalie can see the loose rok ahead and go out again in
      // the same frame: its plan's last behaviour tells it was on guard between.
      const bool guarded =
          now == guard[g] || (now != was[g] && world->ObjectAt(4 + g)->GetPlan()->previousIndex == guard[g]);
      offGuardFrames[g] = guarded ? 0 : offGuardFrames[g] + 1;
      longestOff[g] = std::max(longestOff[g], offGuardFrames[g]);
    }
  }
  ASSERT_EQ(MatchLines("match period-end"), 1);
  // A goalie came out to a loose rok and off its crease, and none stayed off its guard
  // longer than its two seconds out and three back, with a frame's messages each way.
  EXPECT_GT(outs[0] + outs[1], 0);
  EXPECT_GT(std::max(farthest[0], farthest[1]), 3.0f);
  for (int g = 0; g < 2; ++g) EXPECT_LT(longestOff[g], 18 * 5 + 10) << g;
  // The period is 300 s of the clock, which starts a few seconds in.
  EXPECT_GT(world->currentTime, 300000u);
  EXPECT_LT(world->currentTime, 310000u);
  EXPECT_GE(MatchLines("match t="), 295);
  std::vector<std::string> log = host::LogLines();
  auto end = std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("match period-end", 0) == 0; });
  ASSERT_NE(end, log.end());
  // Both teams shot and scored; each goal's line counts the score up by one.
  int kicks[2] = {}, goals[2] = {}, last[2] = {}, kicksBy[4] = {};
  for (auto it = log.begin(); it != log.end(); ++it) {
    const std::string& l = *it;
    int holder = 0, blue = 0, red = 0;
    if (std::sscanf(l.c_str(), "match kick t=%*u rok=%*f,%*f,%*f holder=%d", &holder) == 1 && holder >= 0 && holder < 4) {
      ++kicks[holder & 1];
      ++kicksBy[holder];
      // The shot's own line follows: the shooter, the power it put in (0-100) and the
      // pace the rok left with.
      int shooter = -1;
      float power = -1, speed = 0;
      ASSERT_NE(it + 1, log.end());
      const std::string& shot = *(it + 1);
      ASSERT_EQ(shot.rfind("match shot t=", 0), 0u) << shot;
      ASSERT_NE(shot.find(" shooter="), std::string::npos) << shot;
      ASSERT_EQ(std::sscanf(shot.c_str() + shot.find(" shooter="), " shooter=%d power=%f speed=%f", &shooter, &power,
                            &speed),
                3)
          << shot;
      EXPECT_EQ(shooter, holder) << shot;
      EXPECT_NE(shot.find(" holder=" + std::to_string(holder) + " "), std::string::npos) << shot;
      EXPECT_GE(power, 0) << shot;
      EXPECT_LE(power, 100) << shot;
      EXPECT_GT(speed, 0) << shot;
    }
    if (std::sscanf(l.c_str(), "match goal t=%*u rok=%*f,%*f,%*f holder=%*d score=%d:%d", &blue, &red) == 2) {
      EXPECT_EQ(blue + red, last[0] + last[1] + 1) << l;
      goals[blue > last[0] ? 0 : 1]++;
      last[0] = blue;
      last[1] = red;
    }
  }
  EXPECT_GT(kicks[0], 0);
  EXPECT_GT(kicks[1], 0);
  EXPECT_GT(goals[0], 0);
  EXPECT_GT(goals[1], 0);
  EXPECT_EQ(blueScore, goals[0]);
  EXPECT_EQ(redScore, goals[1]);
  // The period ends on the goals' score.
  EXPECT_NE(end->find(" score=" + std::to_string(goals[0]) + ":" + std::to_string(goals[1])), std::string::npos) << *end;
  // The skaters' statistics: goals for the scorer, shots, and the time each held
  // the rok before it shot.
  float scored = 0;
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    const CPlayerStats& stats = dynamic_cast<CDromer*>(world->ObjectAt(slot))->stats;
    scored += stats.Get(0);
    if (!kicksBy[slot]) continue;
    EXPECT_GE(stats.Get(1), static_cast<float>(kicksBy[slot]));
    EXPECT_GT(stats.Get(7), 1000.0f);
    EXPECT_LT(stats.Get(7), 300000.0f);
  }
  EXPECT_EQ(scored, static_cast<float>(goals[0] + goals[1]));
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SampleMatch, AGoalSendsEverySkaterBackToItsSpotUntilTheFaceOff) {
  srand(1);
  ASSERT_TRUE(world->Init("game.cfg"));
  world->StartMatch();
  ResetScore();
  CVector spot[6];
  for (int slot = 0; slot < 6; ++slot) spot[slot] = world->ObjectAt(slot)->GetPosition();
  StartAsTheScreenDoes();
  // Five seconds of play take the skaters off their spots.
  while (world->currentTime < 5000) Frame();
  float away = 0;
  for (int slot = 1; slot < 4; ++slot) away = std::max(away, Apart(world->ObjectAt(slot)->GetPosition(), spot[slot]));
  EXPECT_GT(away, 10.0f);
  // The rok in goal 8's zone: a goal, whose broadcast reaches everyone at the frame's end.
  CGameObject* rok = world->ObjectAt(6);
  rok->GetMotion()->attachment = nullptr;
  CVector zone;
  world->bubbleTable[22]->GetCentre(zone);
  for (int frames = 0; blueScore == 0 && frames < 20; ++frames) {
    rok->GetMotion()->position = rok->GetMotion()->previousPosition = zone;
    rok->GetMotion()->velocity = {};
    Frame();
  }
  ASSERT_EQ(blueScore, 1);
  Frame();
  const int faceOff = 7;
  int frames = 0;
  while (Behavior(6) == 4 && frames++ < 18 * 10) {
    for (int slot = 0; slot < 6; ++slot) {
      SCOPED_TRACE(slot);
      const CVector p = world->ObjectAt(slot)->GetPosition();
      EXPECT_NEAR(p.x, spot[slot].x, 0.5f);
      EXPECT_NEAR(p.y, spot[slot].y, 0.5f);
      EXPECT_NEAR(p.z, fieldEllipsoid.HeightAt(p.x, p.y), 0.1f);
      if (slot >= 1 && slot < 4) EXPECT_EQ(Behavior(slot), faceOff);
    }
    Frame();
  }
  // The face-off drops the rok in and the skaters chase it again.
  EXPECT_EQ(Behavior(6), 1);
  for (int slot = 1; slot < 4; ++slot) EXPECT_EQ(Behavior(slot), 0) << slot;
  for (int k = 0; k < 18; ++k) Frame();
  for (int slot = 1; slot < 4; ++slot) EXPECT_GT(Apart(world->ObjectAt(slot)->GetPosition(), spot[slot]), 2.0f) << slot;
  EXPECT_TRUE(BoxTexts().empty());
}

// A check that takes a computer skater's last health puts it out cold: out of play,
// marked so and finished by the check, on the message line. A goal heals it, puts it
// back in play and keeps hits off it until the face-off.
TEST_F(SampleMatch, ASkaterOutColdIsOutOfPlayUntilAGoalHealsItAndNoHitLandsBeforeTheFaceOff) {
  srand(1);
  CInfoBar bar;
  ASSERT_TRUE(StartWithMessageLine(bar));
  auto* victim = dynamic_cast<CDromer*>(world->ObjectAt(1));
  CGameObject* hitter = world->ObjectAt(2);
  ASSERT_NE(victim, nullptr);
  auto check = [&] { CheckFromBeside(hitter, victim); };
  victim->ratings.SetRating(kDamageRating, 4);
  bar.shownAt = 0;
  check();
  EXPECT_EQ(victim->ratings.GetRating(kDamageRating), 0);
  EXPECT_EQ(victim->unavailable, 1);
  EXPECT_EQ(victim->flagA, 1);
  EXPECT_EQ(victim->finisher, 33);  // finished by a check
  EXPECT_NE(bar.shownAt, 0u);
  // A goal: healed, in play again, no one's finish, and immune.
  world->Broadcast(95, 0, 7);
  Frame();
  EXPECT_EQ(victim->ratings.GetRating(kDamageRating), 100);
  EXPECT_EQ(victim->unavailable, 0);
  EXPECT_EQ(victim->flagA, 0);
  EXPECT_EQ(victim->finisher, -1);
  EXPECT_NE(victim->ratings.GetRating(10), 0);  // immunity
  check();
  EXPECT_EQ(victim->ratings.GetRating(kDamageRating), 100);
  // The face-off takes the immunity off: a check hurts again.
  for (int frames = 0; Behavior(1) != 0 && frames < 18 * 5; ++frames) Frame();
  ASSERT_EQ(Behavior(1), 0);  // "Chase"
  EXPECT_EQ(victim->ratings.GetRating(10), 0);
  check();
  EXPECT_LT(victim->ratings.GetRating(kDamageRating), 100);
  theInfoBar = nullptr;
  EXPECT_TRUE(BoxTexts().empty());
}

// Out cold with no goal coming: the skater lies where it fell, sliding to a stop, with no
// hit landing on it; four seconds on it gets up with some health back, in play again and
// no one's finish, and a second on it chases the rok once more.
TEST_F(SampleMatch, ASkaterOutColdLiesWhereItFellAndGetsUpFourSecondsOn) {
  srand(1);
  const int kVictim = 3;
  CInfoBar bar;
  ASSERT_TRUE(StartWithMessageLine(bar));
  auto* victim = dynamic_cast<CDromer*>(world->ObjectAt(kVictim));
  CGameObject* hitter = world->ObjectAt(2);
  ASSERT_NE(victim, nullptr);
  Plan* plan = victim->GetPlan();
  ASSERT_NE(plan, nullptr);
  const int16_t down = victim->FindBehavior(plan, "Down"), rise = victim->FindBehavior(plan, "Rise");
  ASSERT_GE(down, 0);
  ASSERT_GE(rise, 0);
  auto check = [&] { CheckFromBeside(hitter, victim); };
  victim->ratings.SetRating(kDamageRating, 4);
  check();
  Frame();
  ASSERT_EQ(victim->ratings.GetRating(kDamageRating), 0);
  EXPECT_EQ(victim->unavailable, 1);
  EXPECT_EQ(Behavior(kVictim), down);
  const unsigned outAt = world->currentTime;
  // Two seconds down: it has slid to a stop, and a check on it hurts nothing.
  while (world->currentTime < outAt + 2000) Frame();
  EXPECT_EQ(Behavior(kVictim), down);
  const CVector lying = victim->GetPosition();
  check();
  EXPECT_EQ(victim->ratings.GetRating(kDamageRating), 0);
  float nearest = 1e9f;  // the closest any other skater or goalie came to it
  for (int frame = 0; frame < 10; ++frame) {
    Frame();
    for (int slot = 0; slot < 6; ++slot)
      if (slot != kVictim && world->ObjectAt(slot) != hitter)
        nearest = std::min(nearest, Apart(world->ObjectAt(slot)->GetPosition(), victim->GetPosition()));
  }
  EXPECT_LT(Apart(victim->GetPosition(), lying), 2.0f) << "nearest other " << nearest << " at " << victim->GetPosition().x
                                                      << "," << victim->GetPosition().y;
  EXPECT_EQ(Behavior(kVictim), down);
  EXPECT_EQ(victim->unavailable, 1);
  // Up at four seconds: health, play and hits back.
  while (Behavior(kVictim) == down && world->currentTime < outAt + 6000) Frame();
  EXPECT_EQ(Behavior(kVictim), rise);
  EXPECT_GT(world->currentTime, outAt + 3900);
  EXPECT_EQ(victim->ratings.GetRating(kDamageRating), 40);
  EXPECT_EQ(victim->unavailable, 0);
  EXPECT_EQ(victim->flagA, 0);
  EXPECT_EQ(victim->finisher, -1);
  EXPECT_EQ(victim->ratings.GetRating(10), 0);  // immunity
  while (Behavior(kVictim) == rise && world->currentTime < outAt + 7000) Frame();
  EXPECT_NE(Behavior(kVictim), rise);  // after the rok again, or whatever its chase turns into
  EXPECT_NE(Behavior(kVictim), down);
  check();
  EXPECT_LT(victim->ratings.GetRating(kDamageRating), 40);
  theInfoBar = nullptr;
  EXPECT_TRUE(BoxTexts().empty());
}

// The view menu's Birds Eye (30) puts the main camera on its path round the drome; the
// camera's option (32) swings it aside on an arc, and its mode (24) holds it there.
TEST_F(SampleMatch, TheCameraGoesRoundTheDromeSwingsAsideOnAnArcAndHoldsThere) {
  ASSERT_NO_FATAL_FAILURE(StartTwentyFramesIn());
  CGameObject* camera = world->ObjectAt(9);
  Plan* plan = camera->GetPlan();
  ASSERT_NE(plan, nullptr);
  const int16_t trajectory = camera->FindBehavior(plan, "Trajectory");
  ASSERT_GE(trajectory, 0);
  camera->PostMessage1(30, 0);
  Frame();
  ASSERT_EQ(plan->currentIndex, trajectory);
  auto* path = dynamic_cast<CTrackTrajectory*>(plan->currentBehavior->processes[0]);
  ASSERT_NE(path, nullptr);
  Frame();
  EXPECT_EQ(path->phase, 0);
  EXPECT_EQ(path->phaseValue, 0);
  camera->PostMessage1(32, 0);
  Frame();
  EXPECT_EQ(path->phase, 1);
  EXPECT_EQ(path->phaseValue, 0);
  // On the arc it moves, drawn toward the bowl's side, and looks at the controlled skater.
  const CVector onPath = camera->GetPosition();
  for (int frame = 0; frame < 18; ++frame) Frame();
  EXPECT_GT(Apart(camera->GetPosition(), onPath), 1.0f);
  CVector look = world->ObjectAt(world->controlledSlot)->GetPosition() - camera->GetPosition();
  Normalize(look);
  EXPECT_GT(Dot(camera->GetMotion()->heading, look), 0.99f);
  camera->PostMessage1(24, 0);
  Frame();
  EXPECT_EQ(path->phaseValue, 9500);
  const CVector held = camera->GetPosition();
  for (int frame = 0; frame < 18; ++frame) Frame();
  EXPECT_LT(Apart(camera->GetPosition(), held), 1e-3f);
  EXPECT_EQ(plan->currentIndex, trajectory);
  EXPECT_TRUE(BoxTexts().empty());
}

// The match log of five virtual minutes from a fresh world on seed `seed`.
class SampleMatchPlay : public SampleMatch {
 protected:
  // What the frames showed on the way, from the processes and plans the match runs.
  struct Seen {
    int burstFrames = 0;  // frames with a computer skater's speed burst running
    int looseFrames = 0;  // frames with a skater's piece knocked off and loose
    float lowestHealth = 100;  // of the computer skaters
    // Frames with a skater steering by each steering action, told apart by the pull
    // each gives its steer: a challenge at a rival 0.2, the closing in on a holder 0.15
    // and the holder's hard steer for the goal it attacks 1.85.
    int challengeFrames = 0, convergeFrames = 0, hardSteerFrames = 0;
    // Frames with a computer skater spinning in the reaction TakeHit chose for a body
    // check taken (its spin decays by 0.9 a frame) or a charge or challenge (0.8).
    int checkReactionFrames = 0, chargeReactionFrames = 0;
  };
  void See(Seen& seen) {
    static constexpr float kPulls[3] = {0.2f, 0.15f, 1.85f};
    bool pulls[3] = {}, check = false, charge = false;
    for (int slot = 0; slot < 4; ++slot)
      for (CProcess* p = world->ObjectAt(slot)->GetProcessChain(); p; p = p->next) {
        if (auto* steer = dynamic_cast<CSteerToPoint*>(p); steer && steer->target)
          for (int k = 0; k < 3; ++k)
            pulls[k] = pulls[k] || (std::fabs(steer->gain - kPulls[k]) < 1e-4f && (k == 2 || steer->target->GetIndex() < 4));
        if (auto* spin = dynamic_cast<CSpinDecay*>(p); spin && slot > 0) {
          check = check || std::fabs(spin->decay - 0.9f) < 1e-4f;
          charge = charge || std::fabs(spin->decay - 0.8f) < 1e-4f;
        }
      }
    seen.challengeFrames += pulls[0];
    seen.convergeFrames += pulls[1];
    seen.hardSteerFrames += pulls[2];
    seen.checkReactionFrames += check;
    seen.chargeReactionFrames += charge;
  }
  std::vector<std::string> PlayFiveMinutes(unsigned seed, Seen* seen = nullptr) {
    if (played++) {
      TearDown();
      SetUp();
    }
    srand(seed);
    EXPECT_TRUE(world->Init("game.cfg"));
    world->StartMatch();
    ResetScore();
    StartAsTheScreenDoes();
    while (world->currentTime < 300000) {
      Frame();
      if (!seen) continue;
      bool burst = false, loose = false;
      for (int slot = 1; slot < 4; ++slot)
        for (CProcess* p = world->ObjectAt(slot)->GetProcessChain(); p; p = p->next) burst = burst || p->typeId == 10;
      for (int slot = 94; slot < 100; ++slot) loose = loose || Behavior(slot) == 1;
      seen->burstFrames += burst;
      seen->looseFrames += loose;
      for (int slot = 1; slot < 4; ++slot)
        seen->lowestHealth = std::min(seen->lowestHealth,
                                      dynamic_cast<CDromer*>(world->ObjectAt(slot))->ratings.GetRating(kDamageRating));
      See(*seen);
    }
    EXPECT_TRUE(BoxTexts().empty());
    std::vector<std::string> lines;
    for (const std::string& l : host::LogLines())
      if (l.rfind("match ", 0) == 0) lines.push_back(l);
    return lines;
  }
  int played = 0;
};

struct PlayEvent {
  std::string kind;  // take, steal, pass, kick
  int holder;
};

std::vector<PlayEvent> PlayEvents(const std::vector<std::string>& lines) {
  std::vector<PlayEvent> events;
  for (const std::string& l : lines) {
    char kind[16] = "";
    unsigned t = 0;
    float x = 0, y = 0, z = 0;
    int holder = 0;
    if (std::sscanf(l.c_str(), "match %15s t=%u rok=%f,%f,%f holder=%d", kind, &t, &x, &y, &z, &holder) == 6)
      events.push_back({kind, holder});
  }
  return events;
}

TEST_F(SampleMatchPlay, FiveMinutesBothTeamsTakeAndShootTheSameWayForASeed) {
  Seen seen;
  const std::vector<std::string> first = PlayFiveMinutes(1, &seen);
  const std::vector<PlayEvent> events = PlayEvents(first);
  // Holder on each line: the new holder for a take, the shooter for a kick and
  // the one robbed for a steal.
  int takes[2] = {}, kicks[2] = {}, steals[2] = {};
  for (const PlayEvent& e : events) {
    if (e.holder < 0 || e.holder > 5) continue;
    const int team = e.holder & 1;
    if (e.kind == "take") ++takes[team];
    if (e.kind == "kick") ++kicks[team];
    if (e.kind == "steal") ++steals[team ^ 1];
  }
  EXPECT_GT(takes[0], 0);
  EXPECT_GT(takes[1], 0);
  // Both teams shoot.
  EXPECT_GT(kicks[0], 0);
  EXPECT_GT(kicks[1], 0);
  // Both teams steal: a rival in reach of the holder tests its steal again while it
  // stays there.
  EXPECT_GT(steals[0], 0);
  EXPECT_GT(steals[1], 0);
  // A pass is caught by the mate it went to, or scooped by one on its way.
  int caught = 0;
  for (size_t k = 0; k + 1 < events.size(); ++k) {
    const PlayEvent& e = events[k];
    const PlayEvent& next = events[k + 1];
    caught += e.kind == "pass" && next.kind == "take" && next.holder != e.holder && (next.holder & 1) == (e.holder & 1);
  }
  EXPECT_GT(caught, 0);
  // Checks and charges cost health and had their reactions (TakeHit); hits knocked
  // pieces off; the skaters burst after the rok and away with it.
  EXPECT_LT(seen.lowestHealth, 100);
  EXPECT_GT(seen.checkReactionFrames, 0);
  EXPECT_GT(seen.chargeReactionFrames, 0);
  EXPECT_GT(seen.looseFrames, 0);
  EXPECT_GT(seen.burstFrames, 0);
  // Rivals were challenged, a holder closed in on, and holders steered hard for the goal.
  EXPECT_GT(seen.challengeFrames, 0);
  EXPECT_GT(seen.convergeFrames, 0);
  EXPECT_GT(seen.hardSteerFrames, 0);

  EXPECT_EQ(PlayFiveMinutes(1), first);
  EXPECT_NE(PlayFiveMinutes(2), first);
}


// The controlled skater holds the rok and taps its pass key (C): the keyboard's plan
// hands the pass action to it, it asks the rok to go to its mate, and the rok, lofted
// at the lob's pace, flies to the mate, who catches it.
TEST_F(SampleMatch, ThePassKeyLobsTheControlledHoldersRokToItsMateWhoCatchesIt) {
  ASSERT_NO_FATAL_FAILURE(StartTwentyFramesIn());
  ASSERT_EQ(world->controlledSlot, 0);
  CGameObject* rok = world->ObjectAt(6);
  CGameObject* holder = world->ObjectAt(0);
  ASSERT_NO_FATAL_FAILURE(HandTheRokTo(0, 1));  // skater 0's scoop
  ASSERT_EQ(Behavior(6), 2);  // "Held"
  const size_t before = host::LogLines().size();
  ASSERT_NE(theKeyboardController, nullptr);
  theKeyboardController->KeyDown('C');
  Frame();
  theKeyboardController->KeyUp('C');
  CFlyToward* fly = nullptr;
  float flightSpeed = 0;
  for (int frame = 0; RokHolder() != 2 && frame < 40; ++frame) {
    Frame();
    Plan* plan = rok->GetPlan();
    if (!fly && plan && plan->currentIndex == 3)  // "Pass"
      if ((fly = dynamic_cast<CFlyToward*>(plan->currentBehavior->processes[0]))) flightSpeed = rok->GetMotion()->speedMagnitude;
  }
  ASSERT_NE(fly, nullptr);
  EXPECT_EQ(fly->target, world->ObjectAt(2));
  const float shotPower = dynamic_cast<CDromer*>(holder)->ratings.GetScaledRating(5);
  // The lob's pace, not a flat pass's ((power x 0.02 + 0.9) x 100 x t, a tenth slower) nor
  // the still holder's; the frame's scaling and the holder's energy move it a little.
  EXPECT_NEAR(flightSpeed, (shotPower * 0.04f + 0.8f) * 110 * world->frameTime, 0.1f);
  EXPECT_EQ(RokHolder(), 2);
  std::vector<std::string> kinds;
  const std::vector<std::string> log = host::LogLines();
  for (size_t k = before; k < log.size(); ++k)  // the rok's lines; a hard hit on the way may set the explosion off too
    if (log[k].rfind("match ", 0) == 0 && log[k].rfind("match explosion ", 0) != 0) kinds.push_back(log[k].substr(0, log[k].find(" t=")) + log[k].substr(log[k].find(" holder="), 9));
  EXPECT_EQ(kinds, (std::vector<std::string>{"match pass holder=0", "match pass holder=0", "match take holder=2"}));
  EXPECT_TRUE(BoxTexts().empty());
}

// A position of a network game whose dromer a person plays on another machine; its ring
// is filled as the receive thread fills it, under its queue lock.
struct RemoteHuman : CPlayer {
  explicit RemoteHuman(int slot) : CPlayer(nullptr) {
    record.objectId = slot;
    record.remote = record.human = 1;
  }
  void Receive(const NetStateRecord& state) {
    EnterCriticalSection(&queueLock);
    EXPECT_TRUE(PushState(state));
    LeaveCriticalSection(&queueLock);
  }
};

// The host's copy of the joiner's dromer (slot 1) runs on the states the joiner sends.
// The rok, played here, meets the copy and is taken onto its scoop; the copy's own
// behaviour stays what the joiner's states say, and it follows them on, also once
// they say that it carries the rok.
TEST_F(SampleMatch, ACopyOfAnotherMachinesDromerThatTakesTheRokHereFollowsThatMachinesStatesOn) {
  RemoteHuman joiner(1);
  srand(1);
  ASSERT_TRUE(world->Init("game.cfg"));
  CGameObject* copy = world->ObjectAt(1);
  ASSERT_NE(copy, nullptr);
  copy->GetMotion()->networkPlayer = &joiner;
  struct Unbind {
    CGameObject* o;
    ~Unbind() { o->GetMotion()->networkPlayer = nullptr; }
  } unbind{copy};
  world->StartMatch();
  StartAsTheScreenDoes();
  ASSERT_EQ(copy->controlMode, 3);
  const int16_t human = copy->FindPlan("Human");
  ASSERT_EQ(copy->GetPlan()->index, human);
  const CVector start = copy->GetPosition();
  const float length = std::hypot(start.x, start.y);
  ASSERT_GT(length, 1.0f);
  // The joiner's dromer skates toward the centre and on, 10 units a second; a state a
  // frame, the first of a behaviour carrying the start (76) that the joiner's dromer
  // echoed when it entered it.
  const CVector way{-start.x / length, -start.y / length, 0};
  CVector sent = start;
  int16_t sentBehaviour = -1;
  auto send = [&](int16_t behaviour) {
    NetStateRecord r;
    r.object = 1;
    r.plan = human;
    r.behavior = behaviour;
    if (behaviour != sentBehaviour) r.event = static_cast<int32_t>(PackMessageData(76, 1, 0xFF)), r.eventValue = 0;
    sentBehaviour = behaviour;
    sent = sent + way * (10.0f * 0.055f);
    r.position[0] = sent.x, r.position[1] = sent.y, r.position[2] = sent.z;
    r.velocity[0] = way.x * 10.0f, r.velocity[1] = way.y * 10.0f;
    joiner.Receive(r);
  };
  auto behind = [&] { return std::hypot(copy->GetPosition().x - sent.x, copy->GetPosition().y - sent.y); };
  for (int frame = 0; frame < 20; ++frame) send(0), Frame();
  EXPECT_LT(behind(), 2.0f);

  // Here the bubbles of the copy's meeting with the rok (its Skate's collision
  // interactor, armed) are laid together and the rok on the copy's scoop (bubble 4),
  // frame by frame, until the rok's plan takes it there.
  Interactor* touch = copy->GetPlan()->currentBehavior->collisionInteractors;
  ASSERT_NE(touch, nullptr);
  EXPECT_EQ(touch->GetState(), 1);
  const int32_t firstId = touch->GetFirstId(), secondId = touch->GetSecondId();
  ASSERT_TRUE(firstId >= 0 && firstId < kBubbleIds && secondId >= 0 && secondId < kBubbleIds);
  CBoundBubble* first = world->bubbleTable[firstId];
  CBoundBubble* second = world->bubbleTable[secondId];
  ASSERT_TRUE(first && second);
  if (first->owner == copy) std::swap(first, second);
  CGameObject* rok = world->ObjectAt(6);
  for (int frame = 0; (RokHolder() != 1 || frame < 15) && frame < 30; ++frame) {
    copy->Render();
    second->owner->Render();
    CVector on, at;
    world->bubbleTable[4]->GetCentre(on);
    rok->GetMotion()->position = rok->GetMotion()->previousPosition = on;
    rok->GetMotion()->velocity = {};
    rok->Render();
    first->owner->Render();
    second->GetCentre(on);
    first->GetCentre(at);
    CMotion* laid = first->owner->GetMotion();
    laid->position = laid->previousPosition = laid->position + on - at;
    laid->velocity = {};
    first->owner->Render();
    send(0);
    Frame();
  }
  ASSERT_EQ(RokHolder(), 1);
  EXPECT_GE(MatchLines("match take"), 1);
  EXPECT_EQ(Behavior(1), 0);  // "Skate", as the joiner says
  const CVector taken = copy->GetPosition();
  for (int frame = 0; frame < 40; ++frame) send(0), Frame();
  EXPECT_LT(behind(), 2.0f);
  EXPECT_GT(std::hypot(copy->GetPosition().x - taken.x, copy->GetPosition().y - taken.y), 15.0f);

  // The joiner's own dromer takes it there: the copy carries it and follows on.
  const CVector carried = copy->GetPosition();
  for (int frame = 0; frame < 30; ++frame) send(1), Frame();
  EXPECT_EQ(Behavior(1), 1);  // "Carry"
  EXPECT_LT(behind(), 2.0f);
  EXPECT_GT(std::hypot(copy->GetPosition().x - carried.x, copy->GetPosition().y - carried.y), 10.0f);
  EXPECT_TRUE(BoxTexts().empty());
}

// The main camera's and the controlled holder's chains, and its current behaviour's name.
bool Chained(CGameObject* o, int type) {
  for (CProcess* p = o ? o->GetProcessChain() : nullptr; p; p = p->next)
    if (p->typeId == type) return true;
  return false;
}

std::string BehaviourName(CGameObject* o) {
  Plan* plan = o ? o->GetPlan() : nullptr;
  return plan && plan->currentBehavior && plan->currentBehavior->name ? plan->currentBehavior->name : "";
}

// The controlled holder lines a shot up at the goal it shoots at (Space held while it
// skates at it): the main camera watches him from behind against that goal, the shot
// camera rides his head, and the charge climbs. Let go, the rok flies, the charge is
// over, and the main camera takes the path after it, looking at it; three seconds on it
// follows the controlled player again.
TEST_F(SampleMatch, AShotLinedUpIsWatchedFromBehindTheShooterAndThePathFollowsTheRokAway) {
  ASSERT_NO_FATAL_FAILURE(StartTwentyFramesIn());
  CGameObject* holder = world->ObjectAt(0);
  auto* camera = dynamic_cast<CCamera*>(world->ObjectAt(9));
  auto* shotCamera = dynamic_cast<CCamera*>(world->ObjectAt(25));
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(shotCamera, nullptr);
  ASSERT_NO_FATAL_FAILURE(HandTheRokTo(0, 1));
  CGameObject* goal = world->ObjectAt(dynamic_cast<CDromer*>(holder)->keptGoal);
  ASSERT_NE(goal, nullptr);
  CVector at = goal->GetPosition() - holder->GetPosition();
  at.z = 0;
  Normalize(at);
  holder->GetMotion()->heading = at;  // on its way at the goal
  holder->GetMotion()->velocity = at * 0.3f;
  EXPECT_EQ(BehaviourName(camera), "Follow");
  theKeyboardController->KeyDown(VK_SPACE);
  int charges[2] = {};
  for (int frame = 0; frame < 8; ++frame) {
    Frame();
    if (frame == 3) charges[0] = shotCamera->charge;
  }
  charges[1] = shotCamera->charge;
  EXPECT_EQ(BehaviourName(camera), "Watch");
  EXPECT_TRUE(Chained(camera, 21));  // CWatch
  EXPECT_EQ(camera->secondary, goal);
  EXPECT_EQ(BehaviourName(shotCamera), "Aim");
  EXPECT_TRUE(Chained(shotCamera, 25));  // CTracking2
  EXPECT_TRUE(Chained(holder, 31));  // CShotCharge
  EXPECT_TRUE(Chained(holder, 28));  // CShotPowerDisplay
  EXPECT_GT(charges[0], 1);
  EXPECT_GT(charges[1], charges[0]);
  // Behind him and above him on the line from the goal (on the ground plane), looking
  // between him and it.
  CVector fromGoal = holder->GetPosition() - goal->GetPosition(), behind = camera->GetPosition() - holder->GetPosition();
  EXPECT_GT(behind.z, 0);
  fromGoal.z = behind.z = 0;
  Normalize(fromGoal);
  Normalize(behind);
  EXPECT_GT(Dot(fromGoal, behind), 0.9f);
  CVector between = (holder->GetPosition() + goal->GetPosition()) * 0.5f - camera->GetPosition();
  Normalize(between);
  EXPECT_GT(Dot(camera->GetMotion()->heading, between), 0.99f);

  theKeyboardController->KeyUp(VK_SPACE);
  for (int frame = 0; frame < 10; ++frame) Frame();
  EXPECT_EQ(RokHolder(), -1);
  EXPECT_EQ(BehaviourName(camera), "Trajectory");
  EXPECT_TRUE(Chained(camera, 20));  // CTrackTrajectory
  EXPECT_EQ(camera->target, world->ObjectAt(6));
  EXPECT_FALSE(shotCamera->chargeEnabled);
  EXPECT_FALSE(Chained(holder, 31));
  EXPECT_FALSE(Chained(holder, 28));
  CVector look = world->ObjectAt(6)->GetPosition() - camera->GetPosition();
  Normalize(look);
  EXPECT_GT(Dot(camera->GetMotion()->heading, look), 0.9f);
  int frames = 10;
  for (; BehaviourName(camera) == "Trajectory" && frames < 80; ++frames) Frame();
  EXPECT_EQ(BehaviourName(camera), "Follow");
  EXPECT_GE(frames * 55, 2900);
  EXPECT_LE(frames * 55, 3300);
  EXPECT_EQ(camera->target, world->ObjectAt(world->controlledSlot));
  EXPECT_EQ(camera->secondary, nullptr);
  EXPECT_TRUE(BoxTexts().empty());
}

// The controlled holder lines a shot up (Space held: the shot camera aims from his
// head, drawing its inset on every frame of its tracking chain) and then loses the rok
// by another road than the shot: a pass (C let go while Space is still held), a
// rival's hard head-on check that pops it off his scoop, or a rival's scoop taking it
// from him. The aim ends with it, the shot camera's chain is gone a second on, and
// letting Space go later, without the rok, starts nothing again.
TEST_F(SampleMatch, AShotLinedUpAndGivenUpByAnotherRoadEndsTheShotCamerasAim) {
  enum Road { kPass, kCheck, kSteal };
  struct Case {
    const char* road;
    Road how;
  } cases[] = {{"a pass", kPass}, {"a head-on check", kCheck}, {"a steal", kSteal}};
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    ASSERT_NO_FATAL_FAILURE(StartCaseTwentyFramesIn(first));
    first = false;
    auto* shotCamera = dynamic_cast<CCamera*>(world->ObjectAt(25));
    ASSERT_NE(shotCamera, nullptr);
    ASSERT_NO_FATAL_FAILURE(HandTheRokTo(0, 1));
    theKeyboardController->KeyDown(VK_SPACE);
    for (int frame = 0; frame < 6; ++frame) Frame();
    EXPECT_EQ(BehaviourName(shotCamera), "Aim");
    EXPECT_TRUE(Chained(shotCamera, 23));  // CTrackStep: the inset is drawn
    if (c.how == kPass) {
      theKeyboardController->KeyDown('C');
      for (int frame = 0; frame < 4; ++frame) Frame();
      theKeyboardController->KeyUp('C');
      for (int frame = 0; frame < 3; ++frame) Frame();
    } else if (c.how == kCheck) {
      EXPECT_TRUE(ChargeHeadOn(world->ObjectAt(1), world->ObjectAt(0)));
    } else {
      ASSERT_NO_FATAL_FAILURE(HandTheRokTo(3, 10));  // skater 3's scoop
    }
    EXPECT_NE(RokHolder(), 0);
    for (int frame = 0; frame < 18; ++frame) Frame();  // a second on, Space still held
    EXPECT_EQ(BehaviourName(shotCamera), "Ready");
    EXPECT_FALSE(Chained(shotCamera, 23));
    EXPECT_FALSE(Chained(shotCamera, 25));
    theKeyboardController->KeyUp(VK_SPACE);
    for (int frame = 0; frame < 5; ++frame) Frame();
    EXPECT_EQ(BehaviourName(shotCamera), "Ready");
    EXPECT_FALSE(Chained(shotCamera, 23));
    EXPECT_TRUE(BoxTexts().empty());
  }
}

// The controlled holder holds the pass key: the main camera watches the pass prepared,
// from behind him at his mate, the pass meter's display on its chain; let go, the rok
// flies to the mate, the display is gone and the camera takes the path after the rok.
TEST_F(SampleMatch, APassPreparedIsWatchedAtTheMateWithTheMeterAndThePathFollowsIt) {
  ASSERT_NO_FATAL_FAILURE(StartTwentyFramesIn());
  auto* camera = dynamic_cast<CCamera*>(world->ObjectAt(9));
  ASSERT_NE(camera, nullptr);
  ASSERT_NO_FATAL_FAILURE(HandTheRokTo(0, 1));
  theKeyboardController->KeyDown('C');
  for (int frame = 0; frame < 4; ++frame) Frame();
  EXPECT_EQ(BehaviourName(camera), "PassPrep");
  EXPECT_TRUE(Chained(camera, 22));  // CTrackPassPrep
  EXPECT_TRUE(Chained(camera, 29));  // CPassMeterDisplay
  EXPECT_EQ(camera->secondary, world->ObjectAt(2));
  CVector look = world->ObjectAt(2)->GetPosition() - camera->GetPosition();
  Normalize(look);
  EXPECT_GT(Dot(camera->GetMotion()->heading, look), 0.9f);
  theKeyboardController->KeyUp('C');
  for (int frame = 0; frame < 3; ++frame) Frame();
  EXPECT_NE(RokHolder(), 0);
  EXPECT_EQ(BehaviourName(camera), "Trajectory");
  EXPECT_FALSE(Chained(camera, 29));
  EXPECT_EQ(camera->target, world->ObjectAt(6));
  EXPECT_TRUE(BoxTexts().empty());
}

// A hard hit knocks a skater's piece off: it flies up off him, comes down in the bowl
// and lies where it fell, and the main camera watching the rok meanwhile is told
// nothing of it (a piece resting on the floor is no rok lost through it).
TEST_F(SampleMatch, AKnockedOffPieceFliesLandsAndLiesWhereItFellUnheardByTheCameras) {
  ASSERT_NO_FATAL_FAILURE(StartTwentyFramesIn());
  CGameObject* camera = world->ObjectAt(9);
  CGameObject* shotCamera = world->ObjectAt(25);
  CGameObject* piece = world->ObjectAt(95);  // dromer 1's
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(shotCamera, nullptr);
  ASSERT_NE(piece, nullptr);
  camera->PostMessage1(24, 0);  // watching the rok
  Frame();
  ASSERT_EQ(BehaviourName(camera), "Watch");
  const std::string shotCameraWas = BehaviourName(shotCamera);
  world->ObjectAt(1)->PostMessage1(28, 0);  // the hardest hit reactions' own word
  Frame();
  ASSERT_EQ(BehaviourName(piece), "Loose");
  Frame();
  const float flying = piece->GetPosition().z;
  float highest = flying;
  for (int frames = 0; BehaviourName(piece) == "Loose" && frames < 18 * 8; ++frames) {
    Frame();
    highest = std::max(highest, piece->GetPosition().z);
  }
  EXPECT_EQ(BehaviourName(piece), "Lying");
  EXPECT_GT(highest, flying + 0.2f);  // thrown up, not dropped
  const CVector lying = piece->GetPosition();
  EXPECT_NEAR(lying.z, fieldEllipsoid.HeightAt(lying.x, lying.y), 1.5f);
  for (int frame = 0; frame < 18 * 2; ++frame) Frame();
  EXPECT_LT(Apart(piece->GetPosition(), lying), 1e-3f);
  EXPECT_EQ(BehaviourName(piece), "Lying");
  EXPECT_EQ(BehaviourName(camera), "Watch");
  EXPECT_EQ(BehaviourName(shotCamera), shotCameraWas);
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
