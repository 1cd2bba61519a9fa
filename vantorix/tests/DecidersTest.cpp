// The deciders over one table of (world, value, branches) to choice, asked as a
// firing interactor's DECIDE asks them, with a seeded generator and a set clock.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <cstring>

#include "graphics/AnimPlayer.h"
#include "graphics/Animation.h"
#include "net/NetSetup.h"
#include "net/Player.h"
#include "plans/BehaviorClasses.h"
#include "plans/Deciders.h"
#include "plans/Plan.h"
#include "plans/Selectors.h"
#include "shell/SoundManager.h"
#include "world/Ratings.h"
#include "RokPlayFixture.h"

namespace {

// The table's setups reach this fixture through a plain `Deciders&`, so the helpers they call are
// public. Much of what a decider reads (scores, draw and event times, the network flag) lives
// outside the fixture object and would carry over from one test to the next, so SetUp and TearDown
// put back what they can.
class Deciders : public RokPlay {
 protected:
  void SetUp() override {
    RokPlay::SetUp();
    ResetScore();
    lastScorer = 0;
    lastDrawTime = lastEventTime = lastEvaluationTime = 0;
    // With the event, draw and evaluation times at 0, a clock of 100000 makes each of them look
    // long past until a test says otherwise.
    world->currentTime = 100000;
  }
  // Dromer 2's plan may point at `matePlan`, a member of this fixture, so the pointer is cleared
  // before the base teardown runs and before the member goes away.
  void TearDown() override {
    ResetScore();
    dromers[2]->currentPlan = nullptr;
    RokPlay::TearDown();
  }
 public:
  // The decider's choice for a DECIDE of `branches` branches fired on `owner`'s
  // message interactor with `value` (or on a collision of `first` and `second`).
  int16_t Ask(PlanDecider decider, int owner, uint32_t value = 0, int branches = 3, int16_t before = -1,
              int first = -1, int second = -1) {
    // A DECIDE carries one word more than it has branches, so 3 branches need 4 words. They stay
    // zero because the choice comes back through `choice` and no branch is followed here.
    std::vector<uint32_t> words(static_cast<size_t>(branches) + 1, 0);
    auto in = Words(words);
    Interactor* firing = &msg;
    // A `first` of 0 or more switches the firing interactor from the message to the collision;
    // `second` counts only together with it. Both interactors belong to the fixture and keep their
    // fields between calls, so what is needed is written again each time.
    if (first >= 0) {
      coll.firstField = first;
      coll.secondField = second;
      firing = &coll;
    }
    firing->owner = world->ObjectAt(owner);
    msg.firstField = owner;  // the sender's slot
    // Starting from `before`, normally -1, shows whether the decider wrote at all. The rows "in
    // path of nobody" and "near value object" expect -1, meaning the choice was left as it came.
    int16_t choice = before;
    decider(firing, *in, &choice, value);
    return choice;
  }
  // Sets the position alone, with z at 0. Heading and velocity stay as they were, so a case that
  // depends on them uses Face or sets them itself. The slot must already hold an object.
  void Place(int slot, float x, float y) {
    CMotion& m = M(world->ObjectAt(slot));
    m.position = {x, y, 0};
  }
  void Rate(int slot, int n, float v) { dromers[slot]->ratings.SetRating(n, v); }
  void Face(int slot, float x, float y, CVector heading) {
    Place(slot, x, y);
    M(dromers[slot]).heading = heading;
  }
  // Object 80, made when missing, with its counter.
  void Counter(float n) {
    // The object is made once and then reused: of the two counter rows in the table, the first
    // makes it and the second just overwrites its counter.
    if (!world->ObjectAt(80)) Make(80, 0, 0);
    M(world->ObjectAt(80)).forwardInput = n;
  }
  // Dromer 1 heading across dromer 0's path at `speed` while dromer 0 skates at 1.
  void Crossing(float speed) {
    // Both headings have length 1 (0.36 + 0.64), and the paths cross at x = 5, y = 6.67. Dromer 0
    // gets there after 5 / 0.6 = 8.33 time units. Dromer 1, starting at x = 10, arrives at the
    // same moment with speed 1 and after 16.67 units with speed 0.5, which makes it the late
    // crosser. Dromers 2 and 3 are put far off so that they play no part.
    Face(0, 0, 0, {0.6f, 0.8f, 0});
    M(dromers[0]).velocity = {0.6f, 0.8f, 0};
    Face(1, 10, 0, {-0.6f, 0.8f, 0});
    M(dromers[1]).velocity = CVector{-0.6f, 0.8f, 0} * speed;
    Place(2, -50, -50);
    Place(3, 50, -50);
  }
  // Dromer 2 glides between its goal and the rok facing `covered`, as a covering mate does.
  void MateCovers(int covered) {
    // The decider finds the covered object by going from dromer 2 to its plan, from there to the
    // current behavior and then to `objects[2]`. Dromer 2 is the mate of dromer 0, so this helper
    // suits questions asked for owner 0. Passing 6, the rok, gives a mate that faces no opponent.
    cover.objects[2] = world->ObjectAt(covered);
    matePlan.currentBehavior = &cover;
    dromers[2]->currentPlan = &matePlan;
  }
  // Both are members, not locals of MateCovers, because dromer 2 keeps raw pointers to them and
  // the decider follows those after the helper has returned.
  Plan matePlan;
  GlideBetweenFacing cover;
};

// One row: the setup runs on a freshly reset world, then the decider is asked, and `expected` is
// the index of the branch it must choose. Rows that leave out `first` and `second` fire from the
// message.
struct Case {
  const char* name;
  PlanDecider decider;
  int owner;
  uint32_t value;
  int branches;
  std::function<void(Deciders&)> setup;
  int16_t expected;
  int first = -1, second = -1;  // a collision of these bubbles fires it
};

TEST_F(Deciders, EachDeciderChoosesItsBranchForItsWorld) {
  // Static, because the setups capture nothing and can take the address only of objects with
  // static storage. The two assemblies are told apart by their names alone.
  static CAnimAssembly duck, skate;
  std::strcpy(duck.name, "AA_QuikDuck");
  std::strcpy(skate.name, "AA_Skate");
  // Slots 0 and 2 are one team and 1 and 3 the other: for owner 1 a rok held by 3 is a mate's and
  // one held by 0 a rival's. Slot 6 is the rok. Nibbles count from the low end, so nibble 1 of
  // 0x1234 is (0x1234 >> 4) & 15 = 3, and nibble 4 of 0x70000 is 7.
  const Case cases[] = {
      {"last scorer even", LastScorerCheck, 0, 0, 2, [](Deciders&) { lastScorer = 0; }, 0},
      {"last scorer odd", LastScorerCheck, 1, 0, 2, [](Deciders&) { lastScorer = 0; }, 1},
      {"object in play", ObjectOutCheck, 1, 0, 3, [](Deciders& d) { d.Rate(0, kDamageRating, 5); }, 2},
      {"object unavailable", ObjectOutCheck, 1, 0, 3,
       [](Deciders& d) { d.Rate(0, kDamageRating, 5); d.dromers[0]->unavailable = 1; }, 1},
      {"object worn out", ObjectOutCheck, 1, 0, 3, [](Deciders& d) { d.Rate(0, kDamageRating, 0); }, 1},
      {"object out in a network game", ObjectOutCheck, 1, 0, 3,
       [](Deciders& d) { d.Rate(0, kDamageRating, 0); NetSetupState.started = 1; }, 2},
      {"owner holds", RokOwnershipCheck, 1, 0, 3, [](Deciders& d) { d.Hold(1); }, 1},
      {"mate holds", RokOwnershipCheck, 1, 0, 3, [](Deciders& d) { d.Hold(3); }, 0},
      {"rival holds", RokOwnershipCheck, 1, 0, 3, [](Deciders& d) { d.Hold(0); }, 2},
      {"rok free", RokOwnershipCheck, 1, 0, 3, [](Deciders&) {}, 2},
      {"holder team odd", RokHolderTeam, 0, 0, 3, [](Deciders& d) { d.Hold(3); }, 1},
      {"holder team even", RokHolderTeam, 0, 0, 3, [](Deciders& d) { d.Hold(2); }, 0},
      {"holder team free", RokHolderTeam, 0, 0, 3, [](Deciders&) {}, 2},
      {"value", ValueBranch, 0, 2, 3, [](Deciders&) {}, 2},
      {"nibble 0", ValueNibble0, 0, 0x1234, 16, [](Deciders&) {}, 4},
      {"nibble 1", ValueNibble1, 0, 0x1234, 16, [](Deciders&) {}, 3},
      {"nibble 4", ValueNibble4, 0, 0x70000, 16, [](Deciders&) {}, 7},
      {"nibble sum", ValueNibbleSum, 0, 0x21, 16, [](Deciders&) {}, 5},
      {"quadrant", QuadrantCheck, 2, 0, 4, [](Deciders& d) { d.Place(2, -5, -5); }, 3},
      {"lead check even", LeadCheck, 0, 0, 3, [](Deciders&) { redScore = 7; }, 1},
      {"lead check odd", LeadCheck, 0, 1, 3, [](Deciders&) { redScore = 7; }, 2},
      {"close score", CloseScoreCheck, 0, 0, 2, [](Deciders&) { redScore = 12; }, 0},
      {"team ahead", TeamAheadCheck, 1, 0, 2, [](Deciders&) { redScore = 1; }, 0},
      {"team behind", TeamAheadCheck, 0, 0, 2, [](Deciders&) { redScore = 1; }, 1},
      {"dromers placed", DromersInPlaceCheck, 0, 0, 2,
       [](Deciders& d) { d.Place(0, 10, 10); d.Place(1, 10, -10); d.Place(2, -10, 10); d.Place(3, -10, -10); }, 0},
      {"dromer on a bound", DromersInPlaceCheck, 0, 0, 2,
       [](Deciders& d) { d.Place(0, 80, 10); d.Place(1, 10, -10); d.Place(2, -10, 10); d.Place(3, -10, -10); }, 1},
      {"pass ahead", PassAheadCheck, 0, 0, 3, [](Deciders& d) { d.Hold(0); d.Place(0, 0, 0); d.Place(2, 0, 25); }, 0},
      {"pass ahead not far enough", PassAheadCheck, 0, 0, 3,
       [](Deciders& d) { d.Hold(0); d.Place(0, 0, 0); d.Place(2, 0, 15); }, 2},
      {"pass ahead tired", PassAheadCheck, 0, 0, 3, [](Deciders& d) { d.dromers[0]->ratings.energy = 40; }, 1},
      {"open mate ahead", OpenMateCheck, 0, 0, 2,
       [](Deciders& d) { d.Place(0, 0, 0); d.Place(2, 0, 30); d.Place(1, 50, 0); d.Place(3, -50, 0); }, 0},
      {"mate covered", OpenMateCheck, 0, 0, 2,
       [](Deciders& d) { d.Place(0, 0, 0); d.Place(2, 0, 30); d.Place(1, 1, 30); d.Place(3, -50, 0); }, 1},
      {"mate level", OpenMateCheck, 0, 0, 2,
       [](Deciders& d) { d.Place(0, 0, 0); d.Place(2, 0, 5); d.Place(1, 50, 0); d.Place(3, -50, 0); }, 1},
      {"rated open mate, margin 40", OpenMateRated, 0, 0, 2,
       [](Deciders& d) {
         // The places are those of "open mate ahead", where the unrated check accepts the mate.
         // Here rating 30 asks for a margin of 40 while the mate is just 30 further along y, so
         // the answer turns to 1.
         d.Place(0, 0, 0); d.Place(2, 0, 30); d.Place(1, 50, 0); d.Place(3, -50, 0);
         d.Rate(0, 30, 40); d.Rate(0, 31, 100); d.Rate(0, 32, 60);
       }, 1},
      {"rated open mate, margin 10", OpenMateRated, 0, 0, 2,
       [](Deciders& d) {
         d.Place(0, 0, 0); d.Place(2, 0, 30); d.Place(1, 50, 0); d.Place(3, -50, 0);
         // Nothing but rating 30 differs from the row before: a margin of 10 is met by the mate's
         // lead of 30, and the choice becomes 0.
         d.Rate(0, 30, 10); d.Rate(0, 31, 100); d.Rate(0, 32, 60);
       }, 0},
      {"opponent by the passer", InterceptLaneCheck, 0, 0, 2,
       [](Deciders& d) { d.Place(0, 0, 0); d.Place(2, 0, 40); d.Place(1, 0, -10); d.Place(3, 90, 90); }, 0},
      {"lane open", InterceptLaneCheck, 0, 0, 2,
       [](Deciders& d) { d.Place(0, 0, 0); d.Place(2, 0, 40); d.Place(1, 60, 20); d.Place(3, 90, 90); }, 1},
      {"goal line near", GoalLineDistanceCheck, 0, 0, 2,
       [](Deciders& d) { d.Place(8, 0, 100); d.Place(0, 0, 40); d.Rate(0, 54, 70); }, 0},
      {"goal line far", GoalLineDistanceCheck, 0, 0, 2,
       [](Deciders& d) { d.Place(8, 0, 100); d.Place(0, 0, 20); d.Rate(0, 54, 70); }, 1},
      {"goal line bad rating is 70", GoalLineDistanceCheck, 0, 0, 2,
       [](Deciders& d) { d.Place(8, 0, 100); d.Place(0, 0, 40); d.Rate(0, 54, 500); }, 0},
      {"nearest ahead first", NearestOpponentAhead, 0, 0, 3,
       [](Deciders& d) {
         // The heading is set here because the reset between rows leaves headings alone. Along +y
         // the opponents are 10 and 20 ahead, so dromer 1, the first opponent, is the nearer and
         // gives branch 0.
         d.Place(0, 0, 0); d.M(d.dromers[0]).heading = {0, 1, 0}; d.Place(1, 0, 10); d.Place(3, 0, 20);
       }, 0},
      {"none ahead", NearestOpponentAhead, 0, 0, 3,
       [](Deciders& d) {
         // With the same heading the opponents now lie at -10 and -20 along it, both behind, which
         // leaves the last of the three branches.
         d.Place(0, 0, 0); d.M(d.dromers[0]).heading = {0, 1, 0}; d.Place(1, 0, -10); d.Place(3, 0, -20);
       }, 2},
      {"threat from the nearer", HolderThreat, 6, 0, 5,
       [](Deciders& d) {
         // The owner is the rok, so ahead and near are measured from its holder, dromer 0. Dromer
         // 1 at 10 is nearer than dromer 3 at 30. With nobody holding, the next row expects the
         // last branch, 4.
         d.Hold(0); d.Place(0, 0, 0); d.M(d.dromers[0]).heading = {0, 1, 0}; d.Place(1, 0, 10); d.Place(3, 0, 30);
       }, 1},
      {"no threat with the rok free", HolderThreat, 6, 0, 5, [](Deciders&) {}, 4},
      {"rated approach close", RatedRokApproach, 0, 0, 4,
       [](Deciders& d) { d.Place(6, 0, 0); d.Place(0, 1, 0); d.Place(2, 30, 0); d.Rate(0, 34, 3); }, 3},
      {"rated approach bad rating", RatedRokApproach, 0, 0, 4,
       [](Deciders& d) { d.Place(6, 0, 0); d.Place(0, 1, 0); d.Place(2, 30, 0); d.Rate(0, 34, 9); }, 0},
      {"rok level rated", RokLevelRated, 0, 0, 2, [](Deciders& d) { d.Hold(0); d.rok->level = 1; d.Rate(0, 40, 2); }, 0},
      {"rok level rated free", RokLevelRated, 0, 0, 2, [](Deciders&) {}, 1},
      {"held by a mask of none", RatedHolderAction, 0, 0, 9,
       [](Deciders& d) { for (int n = 47; n <= 51; ++n) d.Rate(0, n, 0); }, 1},
      {"fighting 1 always", RatedHolderAction, 0, 0, 9,
       [](Deciders& d) { d.Rate(0, 47, -1); d.Rate(0, 48, 200); }, 2},
      {"flag B set", DromerStateCheck, 0, 0, 5, [](Deciders& d) { d.dromers[0]->flagB = 1; }, 4},
      {"mate holds state", DromerStateCheck, 0, 0, 5, [](Deciders& d) { d.Hold(2); }, 3},
      {"finished by a check", FinisherKind, 0, 0, 4, [](Deciders& d) { d.dromers[0]->finisher = 33; }, 1},
      {"untagged rok", RokUntaggedCheck, 0, 0, 2, [](Deciders&) {}, 1},
      {"tagged rok", RokUntaggedCheck, 0, 0, 2, [](Deciders& d) { d.rok->teamTag = 1; }, 0},
      {"decider 90", Decider90, 0, 0, 2, [](Deciders&) {}, 0},
      {"own id", OwnIdBranch, 3, 0, 4, [](Deciders&) {}, 3},
      {"in path", InPathCheck, 0, 1, 2,
       [](Deciders& d) { d.Place(0, 0, 0); d.Place(1, 0, 10); d.M(d.dromers[1]).heading = {0, -1, 0}; }, 0},
      {"in path of nobody", InPathCheck, 0, 300, 2, [](Deciders&) {}, -1},
      {"near value object", NearValueObjectCheck, 0, 40, 3, [](Deciders&) {}, -1},
      {"holder is value", HolderIsValueCheck, 6, 1, 2, [](Deciders& d) { d.Hold(1); }, 1},
      {"holder is not value", HolderIsValueCheck, 6, 2, 2, [](Deciders& d) { d.Hold(1); }, 0},
      {"unheld owner", HolderIsValueCheck, 0, 0, 2, [](Deciders&) {}, 0},
      {"pop from the holder", RokPopFromHolder, 6, 1, 2, [](Deciders& d) { d.Hold(1); }, 0},
      {"pop from nobody", RokPopFromHolder, 0, 0, 2, [](Deciders&) {}, 1},
      {"controlled holds", ControlledHolderCheck, 3, 0, 2, [](Deciders& d) { d.Hold(0); }, 0},
      {"first situation: mate holds", ControlledPlayerSituation, 3, 24, 8, [](Deciders& d) { d.Hold(2); }, 1},
      {"free rok, long after the event", ControlledPlayerSituation, 3, 0, 8, [](Deciders&) {}, 7},
      {"opponent ahead running along", LockOnOpponentAhead, 0, 0, 3,
       [](Deciders& d) { d.Face(0, 0, 0, {0, 1, 0}); d.Face(1, 0, 20, {0, 1, 0}); d.Face(3, 0, -20, {0, 1, 0}); }, 0},
      {"second opponent ahead", LockOnOpponentAhead, 0, 0, 3,
       [](Deciders& d) { d.Face(0, 0, 0, {0, 1, 0}); d.Face(1, 0, -20, {0, 1, 0}); d.Face(3, 0, 20, {0, 1, 0}); }, 1},
      {"opponent ahead coming the other way", LockOnOpponentAhead, 0, 0, 3,
       [](Deciders& d) { d.Face(0, 0, 0, {0, 1, 0}); d.Face(1, 0, 20, {0, -1, 0}); d.Face(3, 0, -20, {0, 1, 0}); }, 2},
      {"opponent ahead but far", LockOnOpponentAhead, 0, 0, 3,
       [](Deciders& d) { d.Face(0, 0, 0, {0, 1, 0}); d.Face(1, 0, 45, {0, 1, 0}); d.Face(3, 0, -20, {0, 1, 0}); }, 2},
      {"opponent ahead but out", LockOnOpponentAhead, 0, 0, 3,
       [](Deciders& d) {
         d.Face(0, 0, 0, {0, 1, 0}); d.Face(1, 0, 20, {0, 1, 0}); d.Face(3, 0, -20, {0, 1, 0});
         // This placement alone would choose dromer 1, as in "opponent ahead running along". A
         // damage rating of 0 puts it out of play, and dromer 3 is behind, so no opponent is left.
         d.Rate(1, kDamageRating, 0);
       }, 2},
      {"cover with the rok free", OpponentToCover, 0, 0, 3, [](Deciders&) {}, 2},
      {"cover the nearer second opponent", OpponentToCover, 0, 0, 3,
       [](Deciders& d) { d.Hold(2); d.Place(0, 0, 0); d.Place(1, 30, 0); d.Place(3, 10, 0); }, 1},
      {"cover the nearer first opponent", OpponentToCover, 0, 0, 3,
       [](Deciders& d) { d.Hold(2); d.Place(0, 0, 0); d.Place(1, 10, 0); d.Place(3, 30, 0); }, 0},
      {"cover the second when the first is out", OpponentToCover, 0, 0, 3,
       [](Deciders& d) { d.Hold(2); d.Place(1, 10, 0); d.Place(3, 30, 0); d.Rate(1, kDamageRating, 0); }, 1},
      // A covering mate leaves the other opponent, whichever is nearer.
      {"mate covers the first, cover the second", OpponentToCover, 0, 0, 3,
       [](Deciders& d) { d.Hold(2); d.Place(1, 10, 0); d.Place(3, 30, 0); d.MateCovers(1); }, 1},
      {"mate covers the second, cover the first", OpponentToCover, 0, 0, 3,
       [](Deciders& d) { d.Hold(2); d.Place(1, 30, 0); d.Place(3, 10, 0); d.MateCovers(3); }, 0},
      {"mate covers the second, the first is out", OpponentToCover, 0, 0, 3,
       [](Deciders& d) { d.Hold(2); d.MateCovers(3); d.Rate(1, kDamageRating, 0); }, 1},
      {"mate faces the rok: the nearer one", OpponentToCover, 0, 0, 3,
       [](Deciders& d) { d.Hold(2); d.Place(1, 30, 0); d.Place(3, 10, 0); d.MateCovers(6); }, 1},
      {"cover nobody when both are out", OpponentToCover, 0, 0, 3,
       [](Deciders& d) { d.Hold(2); d.Rate(1, kDamageRating, 0); d.Rate(3, kDamageRating, 0); }, 2},
      {"counter up", Object80CounterCheck, 0, 0, 2, [](Deciders& d) { d.Counter(2); }, 0},
      {"counter down", Object80CounterCheck, 0, 0, 2, [](Deciders& d) { d.Counter(0); }, 1},
      {"no sound manager, no sound 15", SoundLoopCheck, 0, 3, 3, [](Deciders&) {}, 2},
      // Dromer 1 closes on dromer 0 across its path, slowly (column 5) or level (column 3).
      {"pressed from the side, steered", NeighbourPressure, 0, 1, 3, [](Deciders& d) { d.Crossing(0.5f); }, 0},
      {"pressed, late crosser", NeighbourPressure, 0, 0, 3, [](Deciders& d) { d.Crossing(0.5f); }, 2},
      {"pressed, level crosser", NeighbourPressure, 0, 0, 3, [](Deciders& d) { d.Crossing(1.0f); }, 1},
      {"nobody near, from a nibble", NeighbourPressure, 0, 2, 3, [](Deciders&) {}, 0},
      // Dromer 1's scoop is the second bubble.
      {"ducking", NotDuckingCheck, 0, 0, 2, [](Deciders& d) { d.dromers[1]->animPlayer->current = &duck; }, 0, 1, 4},
      {"skating", NotDuckingCheck, 0, 0, 2, [](Deciders& d) { d.dromers[1]->animPlayer->current = &skate; }, 1, 1, 4},
      {"no animation", NotDuckingCheck, 0, 0, 2, [](Deciders& d) { d.dromers[1]->animPlayer->current = nullptr; }, 1,
       1, 4},
      {"ducking, from a message", NotDuckingCheck, 0, 0, 2,
       [](Deciders& d) { d.dromers[1]->animPlayer->current = &duck; }, 1},
  };
  // The rows share one world, so what earlier rows changed is put back before each setup.
  // Headings, animations, the clock, `lastScorer` and the places of slots above 3 are not among
  // it: a row that depends on one of those has to set it itself.
  for (const Case& c : cases) {
    for (CDromer* d : dromers) {
      // Fresh ratings undo every Rate call of the row before, as well as the energy that "pass
      // ahead tired" writes directly.
      d->ratings = CRatings();
      d->flagB = 0;
      d->finisher = -1;
      d->unavailable = 0;
    }
    // Left at 1, this flag would change later answers: the worn-out object gives branch 1 in a
    // local game but 2 in a network game.
    NetSetupState.started = 0;
    dromers[2]->currentPlan = nullptr;
    for (CDromer* d : dromers) M(d).velocity = {};
    hitColumn = 0;
    // Clearing the attachment lets go of the rok, so rows with an empty setup, such as "rok free"
    // and "holder team free", start with no holder.
    M(rok).attachment = nullptr;
    rok->level = 0;
    // A tag of -1 means untagged, since 0 and up can name a team; "untagged rok" relies on this
    // reset alone.
    rok->teamTag = -1;
    lastDrawTime = lastEventTime = lastEvaluationTime = 0;
    // Red is the score of the odd slots: at 1 to 0 owner 1 is ahead (branch 0) and owner 0 behind
    // (branch 1).
    redScore = blueScore = 0;
    // The default line-up is a row along x at 0, 10, 20 and 30 with y at 0. Setups that place only
    // some of the dromers leave the others standing there.
    for (int slot = 0; slot < 4; ++slot) Place(slot, 10.0f * static_cast<float>(slot), 0);
    c.setup(*this);
    // The row's name is printed on a mismatch, because all rows share this one line.
    EXPECT_EQ(Ask(c.decider, c.owner, c.value, c.branches, -1, c.first, c.second), c.expected) << c.name;
  }
  // The last row leaves dromer 1's player pointing at the static `duck`, and the network flag
  // outlives the fixture, so both are put back before the teardown.
  NetSetupState.started = 0;
  dromers[1]->animPlayer->current = nullptr;
}

// Returns the first process of type T in the object's chain, or nullptr when there is none. The
// object keeps ownership of what is returned.
template <class T>
T* FindInChain(CGameObject* o) {
  // Comparing `typeId` with `T::kType` first is what makes the static_cast valid, as the chain
  // mixes processes of different types.
  for (CProcess* p = o->GetProcessChain(); p; p = p->next)
    if (p->typeId == T::kType) return static_cast<T*>(p);
  return nullptr;
}

// The table checks just the chosen branch; this test checks what the same deciders leave behind,
// namely the processes added to the owner's chain and the messages posted.
TEST_F(Deciders, LockingOnAndPressureSteerTheOwnerAtTheOneTheyChose) {
  Face(0, 0, 0, {0, 1, 0});
  Face(1, 0, 20, {0, 1, 0});
  Face(3, 0, -20, {0, 1, 0});
  ASSERT_EQ(Ask(LockOnOpponentAhead, 0), 0);
  auto* relative = FindInChain<CUpdateRelativePos>(dromers[0]);
  // An assertion that ends the test, since the lines after it read through the pointer.
  ASSERT_NE(relative, nullptr);
  EXPECT_EQ(relative->reference, dromers[1]);
  EXPECT_EQ(relative->targetPoint, FieldReferencePoint(1));
  // Both dromers head along +y and dromer 0 is 20 behind the one it locked on to, hence the
  // negative sign.
  EXPECT_FLOAT_EQ(relative->b, -20);
  EXPECT_EQ(relative->mode, 1);
  // Nobody to lock on to adds nothing.
  M(dromers[3]).heading = {0, -1, 0};
  // Turned towards -y at y = -20, dromer 3 now has dromer 0, at y = 0, 20 behind it instead of
  // ahead.
  EXPECT_EQ(Ask(LockOnOpponentAhead, 3), 2);
  EXPECT_EQ(FindInChain<CUpdateRelativePos>(dromers[3]), nullptr);

  // A crosser closing on dromer 0: with a low nibble it steers at it, without one the
  // event receiver hears of the pressure.
  Crossing(0.5f);
  // The counts of posted messages below have to start from nothing, whatever the earlier questions
  // posted.
  ClearPosted();
  // 0x11 and 0x10 differ in the low nibble alone. With 1 the owner gets a steering process and
  // branch 0, and nothing is posted; with 0 the answer is 2, as for the table's late crosser, and
  // one message goes out.
  ASSERT_EQ(Ask(NeighbourPressure, 0, 0x11), 0);
  auto* steer = FindInChain<CSteerToPoint>(dromers[0]);
  ASSERT_NE(steer, nullptr);
  EXPECT_EQ(steer->target, dromers[1]);
  EXPECT_FLOAT_EQ(steer->gain, 1.85f);
  EXPECT_FLOAT_EQ(steer->minimum, 1.0f);
  EXPECT_FLOAT_EQ(steer->cosineThreshold, 0.7f);
  EXPECT_EQ(Posted(24, 15), 0);
  EXPECT_EQ(Ask(NeighbourPressure, 0, 0x10), 2);
  EXPECT_EQ(Posted(24, 15), 1);
}

TEST_F(Deciders, TheLoopingSoundCheckNeedsSound15PlayingAndAListedSound) {
  // The table covers the case without a manager, which gives 2. This test builds one to reach the
  // other two branches.
  theSoundManager = new CSoundManager;
  theSoundManager->soundList = new CSoundList;
  CSoundList& list = *theSoundManager->soundList;
  // Sixteen entries, so that index 15, the sound whose state the decider looks at, is the last one
  // in the list.
  for (int n = 0; n < 16; ++n) {
    list.entries.push_back(new SoundEntry);
    list.entries.back()->index = n;
  }
  // The count is set by hand because filling `entries` directly does not touch it. It makes 16 the
  // first value outside the list.
  list.soundCount = 16;
  // Entries 4 and 5 are told apart by their group: with sound 15 playing, group 666 gives branch 0
  // and group 3 gives branch 1.
  list.entries[4]->group = 666;
  list.entries[5]->group = 3;
  // Sound 15 is tested first: when it is not playing the answer is 2 even for entry 4. When it is,
  // a value past the list (16, or 0xFFFFFFFF, which would be -1 as a signed number) gives 1, the
  // same as a listed sound of another group.
  struct Case {
    bool playing;
    uint32_t value;
    int16_t expected;
  } cases[] = {{false, 4, 2}, {true, 4, 0}, {true, 5, 1}, {true, 16, 1}, {true, 0xFFFFFFFF, 1}};
  for (const Case& c : cases) {
    list.entries[15]->state = c.playing ? kSoundPlaying : kSoundLoaded;
    EXPECT_EQ(Ask(SoundLoopCheck, 0, c.value), c.expected) << c.value;
  }
  delete theSoundManager;
  // The pointer is global, and the table's row "no sound manager, no sound 15" depends on finding
  // it null.
  theSoundManager = nullptr;
}

TEST_F(Deciders, TwoRemotePlayersOnTheControlledTeamTakeNoRokChoices) {
  // The players are locals that the dromers point to, so the pointers have to be cleared again
  // before this test ends.
  CPlayer remote(nullptr), remoteMate(nullptr), local(nullptr);
  remote.record.remote = remoteMate.record.remote = 1;
  M(dromers[0]).networkPlayer = &remote;
  M(dromers[2]).networkPlayer = &remoteMate;
  M(dromers[2]).heading = {-1, 0, 0};  // the mate faces the controlled player
  // The value picks which situation is asked about. With 24 the rows expect 2, though a holding
  // mate gives 1 in the table; with 0 they expect 7, the last of the 8 branches, both 500 ms and
  // 100 ms after the event.
  struct Case {
    const char* name;
    int holder;
    uint32_t value;
    uint32_t now;
    int16_t expected;
  } cases[] = {
      {"controlled holds", 0, 24, 100000, 2},
      {"mate holds", 2, 24, 100000, 2},
      {"mate holds long after the event", 2, 0, 100500, 7},  // 5 without remotes
      {"mate holds just after the event", 2, 0, 100100, 7},  // 6 without remotes
  };
  for (const Case& c : cases) {
    Hold(c.holder);
    // Both times are written anew before each question, so that no answer depends on what the one
    // before it left in them.
    lastEventTime = 100000;
    lastEvaluationTime = 0;
    world->currentTime = c.now;
    EXPECT_EQ(Ask(ControlledPlayerSituation, 0, c.value, 8), c.expected) << c.name;
  }
  // One local player keeps its choices.
  M(dromers[2]).networkPlayer = &local;
  // Dromer 0's player is still remote and only the mate's has become local, yet the choices 1 and
  // 6 come back. It takes two remote players to lose them.
  Hold(2);
  EXPECT_EQ(Ask(ControlledPlayerSituation, 0, 24, 8), 1);
  lastEventTime = 100000;
  lastEvaluationTime = 0;
  world->currentTime = 100100;
  EXPECT_EQ(Ask(ControlledPlayerSituation, 0, 0, 8), 6);
  // `remote` and `local` go out of scope here, so the dromers must not keep pointing at them into
  // the teardown.
  M(dromers[0]).networkPlayer = M(dromers[2]).networkPlayer = nullptr;
}

TEST_F(Deciders, RandomBranchesAreEvenAndTheThrottledDrawKeepsToItsClock) {
  // A fixed seed makes the draws below the same in each run with the same C library.
  srand(3);
  std::set<int> seen;
  // The set records which branches came up, not how often.
  for (int k = 0; k < 200; ++k) seen.insert(Ask(RandomBranch, 0, 0, 2));
  EXPECT_EQ(seen, (std::set<int>{0, 1}));

  // The first throttled draw is free; within 15 s of it the last branch comes.
  world->currentTime = 20000;
  // Of the 4 branches the draw uses 0 to 2 and keeps 3 for asking too soon. The draw is free
  // because SetUp left `lastDrawTime` at 0, and 20000 ms is more than the 15000 needed.
  const int16_t first = Ask(ThrottledRandomBranch, 0, 0, 4);
  EXPECT_GE(first, 0);
  EXPECT_LE(first, 2);
  world->currentTime = 20000 + 14999;
  EXPECT_EQ(Ask(ThrottledRandomBranch, 0, 0, 4), 3);
  world->currentTime = 20000 + 15000;
  seen.clear();
  // Each question comes exactly 15000 ms after the draw before it. As 3 must not turn up in the
  // set, this pins the limit: 14999 ms is still too soon and 15000 is enough. Forty draws leave
  // less than a one in a million chance of missing one of three even branches.
  for (int k = 0; k < 40; ++k) {
    world->currentTime += 15000;
    seen.insert(Ask(ThrottledRandomBranch, 0, 0, 4));
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST_F(Deciders, AMaskOfRepertoireBitsChoosesOnlyItsSetBits) {
  std::set<int> seen;
  Rate(0, 52, 5);  // bits 0 and 2
  for (int k = 0; k < 100; ++k) seen.insert(Ask(RatedMaskBranch5, 0, 0, 5));
  EXPECT_EQ(seen, (std::set<int>{0, 2}));
  seen.clear();
  // A mask of 0 does not mean no branch: the decider then draws from all five.
  Rate(0, 52, 0);
  for (int k = 0; k < 200; ++k) seen.insert(Ask(RatedMaskBranch5, 0, 0, 5));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
  seen.clear();
  // 64 is 1 << 6, so bit 6 is the only one set and a few draws are enough, each giving the last of
  // the seven branches.
  Rate(0, 53, 64);
  for (int k = 0; k < 20; ++k) seen.insert(Ask(RatedMaskBranch7, 0, 0, 7));
  EXPECT_EQ(seen, (std::set<int>{6}));
}

TEST_F(Deciders, TakeHitAppliesTheCheckAndChoosesTheReaction) {
  // The branches run from 0 to 24, so k - 2 = 24 is the last, taken when the hit changes nothing,
  // and k - 3 = 23 is the one before it, taken when the victim is out.
  const int k = 26;  // the DECIDE's words: 25 branches
  // Type 0 takes 4 from the health (80 to 76), and the side picks the reaction: 0 from ahead, 1
  // from behind. Type 6 gives reaction 10 and takes nothing. At a distance of 11 the hitter is out
  // of reach, and 300 is no slot in the world's table, so both leave the health at 80.
  struct Hit {
    const char* name;
    int hitter;
    uint32_t type;
    float health;
    float distance;  // along the victim's heading (+ ahead)
    int16_t expected;
    float healthAfter;
  } cases[] = {
      {"rok message, healthy", 6, 6, 100, 1, k - 2, 100},
      {"rok message, out", 6, 6, 0, 1, k - 3, 0},
      {"extra holder 54, healthy", 54, 54, 50, 1, k - 2, 50},
      {"type 6 leaves health", 1, 6, 80, 1, 10, 80},
      {"type 0 from the front", 1, 0, 80, 1, 0, 76},
      {"type 0 from behind", 1, 0, 80, -1, 1, 76},
      {"type 1 finishes", 1, 1, 4, 1, k - 3, 0},
      {"too far away", 1, 1, 80, 11, k - 2, 80},
      {"sender outside the table", 300, 1, 80, 1, k - 2, 80},
  };
  for (const Hit& c : cases) {
    dromers[0]->finisher = -1;
    dromers[0]->ratings.SetRating(10, 0);  // no immunity
    dromers[0]->ratings.SetRating(kDamageRating, c.health);
    // With the victim at the origin facing +y, dromer 1's y is its signed distance along the
    // heading: 1 is in front and -1 behind.
    Place(0, 0, 0);
    M(dromers[0]).heading = {0, 1, 0};
    Place(1, 0, c.distance);
    std::vector<uint32_t> words(static_cast<size_t>(k), 0);
    auto in = Words(words);
    // The message is filled in here and not through Ask, which would name the owner itself as the
    // sender.
    msg.owner = dromers[0];
    msg.firstField = c.hitter;
    int16_t choice = -1;
    TakeHit(&msg, *in, &choice, c.type);
    EXPECT_EQ(choice, c.expected) << c.name;
    EXPECT_FLOAT_EQ(dromers[0]->ratings.GetRating(kDamageRating), c.healthAfter) << c.name;
  }
  // The check that brought the health to 0 is its finisher.
  EXPECT_EQ(dromers[0]->finisher, -1);
  // Type 0 takes 4, as the rows above show, so a health of 4 lands exactly on 0.
  dromers[0]->ratings.SetRating(kDamageRating, 4);
  Place(1, 0, 1);
  // The last row left 300 here, a sender whose hits do not count.
  msg.firstField = 1;
  auto in = Words(std::vector<uint32_t>(static_cast<size_t>(k), 0));
  int16_t choice = -1;
  TakeHit(&msg, *in, &choice, 0);
  EXPECT_EQ(dromers[0]->finisher, 33);
  // The finisher that TakeHit stored is read back by another decider, which gives the same branch
  // as the table row that sets 33 by hand.
  EXPECT_EQ(Ask(FinisherKind, 0, 0, 4), 1);
}

TEST_F(Deciders, SweptContactsTellThePostsFromTheInnerBoxAndABodyFromAFastRunner) {
  // The rok has no model: its root is at the origin, so the goal's place sets p.
  CGameObject* goal = world->ObjectAt(7);
  // The world's table gets the addresses of these two locals at 18 and 27, the numbers Ask passes
  // as the colliding pair. Both entries are cleared at the end, before the locals go away.
  CBoundBubble goalBubble, rokBubble;
  PlaceBubble(goalBubble, goal, {0, 0, 0});
  PlaceBubble(rokBubble, rok, {0, 0, 0}, 1.0f);
  world->bubbleTable[18] = &goalBubble;
  world->bubbleTable[27] = &rokBubble;
  // Equal previous and present positions mean that neither object moved during the frame, so each
  // case tests a single place and not a path.
  M(goal).previousPosition = M(goal).position;
  M(rok).previousPosition = M(rok).position;
  // `p` is the rok's place in the goal's own frame. Branch 0 is the frame, 2 the inner box alone
  // and 1 neither; at x = 3.4 the rok touches both a post and the box, and the post wins.
  struct Case {
    const char* name;
    CVector p;
    int16_t expected;
  } cases[] = {
      {"right post", {4, 5, 0}, 0},       {"left post", {-4, 5, 0}, 0},
      {"crossbar", {0, 10.5f, 0}, 0},     {"post and inner box", {3.4f, 5, 0}, 0},
      {"inner box alone", {0, 5, 0}, 2},  {"wide of the goal", {0, 5, 3}, 1},
  };
  for (const Case& c : cases) {
    // The rok stays at the origin, so moving the goal to -p puts the rok at p as the goal sees it:
    // for the right post the goal goes to (-4, -5, 0).
    goal->worldTransform.SetTranslation(-c.p.x, -c.p.y, -c.p.z);
    EXPECT_EQ(Ask(GoalFrameContact, 7, 0, 3, -1, 18, 27), c.expected) << c.name;
  }
  // A goal stood up (its y along the world's z, its z along the world's -y) answers
  // the same in its own frame.
  goal->worldTransform.Identity();
  // A cosine of 0 and a sine of 1 make a quarter turn about x. The loop below replaces only the
  // translation, so the turn holds for all its cases.
  goal->worldTransform.cosX = 0, goal->worldTransform.sinX = 1;
  goal->worldTransform.ApplyRotationX();
  for (const Case& c : cases) {
    // In this stance a local p lies at (x, -z, y) in the world, and the goal is moved by the
    // negative of that. For "wide of the goal", {0, 5, 3}, this gives (0, 3, -5).
    goal->worldTransform.SetTranslation(-c.p.x, c.p.z, -c.p.y);
    EXPECT_EQ(Ask(GoalFrameContact, 7, 0, 3, -1, 18, 27), c.expected) << "stood up: " << c.name;
  }
  goal->worldTransform.Identity();
  // From a message there is no contact to test.
  EXPECT_EQ(Ask(GoalFrameContact, 7, 0, 3), 1);
  // Each decider has its own branch for no contact: 1 of two here, and 2 of three for the body
  // check, the same 2 it gives below when the rok is away.
  EXPECT_EQ(Ask(BoxContactA, 7, 0, 2), 1);
  EXPECT_EQ(Ask(BodyContact, 7, 0, 3), 2);

  // A body meeting the goal's (empty) model box: fast is 1, slow 0, away 2.
  goal->worldTransform.SetTranslation(0, -2, 0);
  // Speed is kept as distance per frame, so dividing by the frame rate gives 36 and then 1 per
  // second at whatever rate the world runs.
  M(rok).speedMagnitude = 36 / world->frameRate;
  EXPECT_EQ(Ask(BodyContact, 7, 0, 3, -1, 18, 27), 1);
  M(rok).speedMagnitude = 1 / world->frameRate;
  EXPECT_EQ(Ask(BodyContact, 7, 0, 3, -1, 18, 27), 0);
  // At 20 units the rok no longer meets the box, so the answer is 2 and speed does not come into
  // it.
  goal->worldTransform.SetTranslation(0, -20, 0);
  EXPECT_EQ(Ask(BodyContact, 7, 0, 3, -1, 18, 27), 2);
  world->bubbleTable[18] = world->bubbleTable[27] = nullptr;
}

}  // namespace
