// The kinds of things and their sequences. The weapon states sit at the numbers
// the weapon code uses, the types at the indexes the game code names; the rest of
// both tables is laid out in order here.
#include "game/ThingTables.h"

#include <initializer_list>
#include <vector>

#include "game/Actions.h"
#include "game/Weapons.h"
#include "game/Things.h"

// Fixed arrays, so pointers into them stay valid for the whole run and a state's number is its
// distance from the start. Both begin zeroed; constructing g_tables at the end of this file fills
// them during static initialisation.
ThingState ThingStates[kStateCount];
ThingType ThingTypes[kThingTypeCount];
// Pointers into ThingStates for sequences whose numbers depend on the build order. The build
// functions set them as they append those sequences, so code elsewhere needs no fixed numbers for
// them.
NamedStates Named;

// Row n serves weapon n. Four weapons have states of their own, so rows 4 to 7 repeat the
// pistol's. The rows hold plain addresses and do not depend on the states being filled in yet.
const WeaponStates kWeaponStates[8] = {
    {&ThingStates[kStateFistRaise], &ThingStates[kStateFistLower], &ThingStates[kStateFistReady], &ThingStates[kStateFistAttack]},
    {&ThingStates[kStatePistolRaise], &ThingStates[kStatePistolLower], &ThingStates[kStatePistolReady], &ThingStates[kStatePistolAttack]},
    {&ThingStates[kStateSpreadRaise], &ThingStates[kStateSpreadLower], &ThingStates[kStateSpreadReady], &ThingStates[kStateSpreadAttack]},
    {&ThingStates[kStateRapidRaise], &ThingStates[kStateRapidLower], &ThingStates[kStateRapidReady], &ThingStates[kStateRapidAttack]},
    {&ThingStates[kStatePistolRaise], &ThingStates[kStatePistolLower], &ThingStates[kStatePistolReady], &ThingStates[kStatePistolAttack]},
    {&ThingStates[kStatePistolRaise], &ThingStates[kStatePistolLower], &ThingStates[kStatePistolReady], &ThingStates[kStatePistolAttack]},
    {&ThingStates[kStatePistolRaise], &ThingStates[kStatePistolLower], &ThingStates[kStatePistolReady], &ThingStates[kStatePistolAttack]},
    {&ThingStates[kStatePistolRaise], &ThingStates[kStatePistolLower], &ThingStates[kStatePistolReady], &ThingStates[kStatePistolAttack]},
};

namespace {

// Sprite ids of the kinds the tables draw (pickups use theirs, 148-197). Ours lie
// between the weapons' and the pickups', clear of the ids of the levels the demo
// ships (level n takes n x 11 + 24 to n x 11 + 34).
constexpr uint32_t kSpriteNull = 199;
// A sprite id goes into the upper 16 bits of ThingState::frame, so it has to fit in 16 bits;
// StateSprite shifts it back out.
constexpr uint32_t kSpriteFist = 101;
constexpr uint32_t kSpritePistol = 102;
constexpr uint32_t kSpriteSpread = 103;
constexpr uint32_t kSpriteRapid = 104;
constexpr uint32_t kSpritePlayer = 110;
// Indexed in the order of the blocks in BuildMonsters, not by type: type 13 takes entry 5, which
// is 116, and type 15 takes entry 7.
constexpr uint32_t kSpriteMonster[8] = {111, 112, 113, 114, 115, 116, 117, 118};  // types 1-5, 13-15
constexpr uint32_t kSpriteClawMissile = 120, kSpriteBlastMissile = 121, kSpriteBoltMissile = 122;
constexpr uint32_t kSpriteSprayMissile = 123, kSpriteSpitMissile = 124;
constexpr uint32_t kSpriteBlood = 125, kSpritePuff = 126, kSpriteSprayFlash = 127;
constexpr uint32_t kSpriteDecoration = 130;  // one frame per kind
constexpr uint32_t kSpriteTrigger = 131;

// Both markers are negative so that they cannot collide with a state number, 0 included. This is
// why the sequence functions take `next` as an int.
constexpr int kRemoved = -1;
constexpr int kLoop = -2;  // back to the sequence's first state

// One state of a sequence: frame (kFrameBright for full brightness), tics, action.
struct Step {
  uint32_t frame;
  uint32_t tics;
  ThingAction action = nullptr;
};

uint32_t g_nextState = 41;  // the first state after the weapons'

// Writes one weapon state at a fixed number. The thing action stays null and the action goes into
// weaponAction, which takes the player record instead of a thing.
ThingState* Put(uint32_t index, uint32_t sprite, uint32_t frame, uint32_t tics, WeaponAction action, uint32_t next) {
  ThingState& s = ThingStates[index];
  // Sprite 102 with frame 1 | kFrameBright gives 102 << 16 | 0x101. The next state may still be
  // unfilled here, since its address alone is stored.
  s = ThingState{sprite << 16 | frame, tics, nullptr, action, &ThingStates[next]};
  return &s;
}

// Appends a sequence; its last state leads to `next` (a state number, kLoop or
// kRemoved). Returns its first state.
ThingState* SequenceOf(uint32_t sprite, const std::vector<Step>& steps, int next) {
  // The list needs at least one step: with none, `last` below would be the final state of the
  // sequence built before and would be relinked. All sequences together have to end below
  // kStateCount.
  uint32_t first = g_nextState;
  for (const Step& step : steps) {
    ThingState& s = ThingStates[g_nextState++];
    // Links the state to the slot after it, which the following step fills. The final state's link
    // is provisional and gets replaced after the loop.
    s = ThingState{sprite << 16 | step.frame, step.tics, step.action, nullptr, &ThingStates[g_nextState]};
  }
  ThingState& last = ThingStates[g_nextState - 1];
  // A null link makes SetThingState remove the thing. Where the last state lasts kForever, RunTics
  // does not get as far as the link, so kRemoved then simply means that the thing stays.
  last.next = next == kRemoved ? nullptr : next == kLoop ? &ThingStates[first] : &ThingStates[next];
  return &ThingStates[first];
}

// Lets the callers write their steps in braces; lists that are computed go to SequenceOf directly.
ThingState* Sequence(uint32_t sprite, std::initializer_list<Step> steps, int next) {
  return SequenceOf(sprite, std::vector<Step>(steps), next);
}

// A sequence of n like states, their frames counting up.
std::vector<Step> Times(uint32_t n, uint32_t frame, uint32_t tics, ThingAction action = nullptr) {
  std::vector<Step> steps;
  for (uint32_t i = 0; i < n; ++i) steps.push_back(Step{frame + i, tics, action});
  return steps;
}

// Turns a state pointer back into its number, so that a later sequence can name an already built
// one as its `next`.
int Number(const ThingState* s) { return static_cast<int>(s - ThingStates); }

// Fills states 0 to 40, the range below g_nextState's start. The numbers written here have to
// agree with the kState constants in the header, which kWeaponStates and other code rely on.
void BuildWeaponStates() {
  // The null state lasts forever and so does not reach its null link. SpawnThing falls back to it
  // for kinds without a spawn state, which keeps such things in the world.
  ThingStates[kStateNull] = ThingState{kSpriteNull << 16, kForever, nullptr, nullptr, nullptr};
  // Numbers 1 and 24 lie between the weapons' runs and belong to none of them.
  ThingStates[1] = ThingStates[24] = ThingStates[kStateNull];
  // Lower and raise follow directly on ready: for the pistol, ready 12 puts lower at 13 and raise
  // at 14, matching the header.
  const struct {
    uint32_t sprite, ready;
  } kWeapons[4] = {{kSpriteFist, 2}, {kSpritePistol, 12}, {kSpriteSpread, 21}, {kSpriteRapid, 33}};
  for (const auto& w : kWeapons) {
    // These three states lead back to themselves, so the weapon stays in one, coming round every 4
    // tics, until something switches it to another.
    Put(w.ready, w.sprite, 0, 4, WeaponReady, w.ready);
    Put(w.ready + 1, w.sprite, 0, 4, WeaponLower, w.ready + 1);
    Put(w.ready + 2, w.sprite, 0, 4, WeaponRaise, w.ready + 2);
  }
  // The blow sits in the third state, behind two of 4 tics. One pass from 5 to 11 takes 5 x 4 + 20
  // + 4 = 44 tics before it leads back to ready.
  Put(5, kSpriteFist, 1, 4, nullptr, 6);
  Put(6, kSpriteFist, 2, 4, nullptr, 7);
  Put(7, kSpriteFist, 3, 4, FistAttack, 8);
  Put(8, kSpriteFist, 4, 4, nullptr, 9);
  Put(9, kSpriteFist, 5, 4, nullptr, 10);
  Put(10, kSpriteFist, 6, 20, nullptr, 11);
  Put(11, kSpriteFist, 0, 4, WeaponRefire, 2);
  // The shot belongs to the second state, which is also the bright one, so the flash shows
  // together with it. A pass takes 8 + 8 + 10 + 8 + 8 + 8 = 50 tics.
  Put(15, kSpritePistol, 0, 8, nullptr, 16);
  Put(16, kSpritePistol, 1 | kFrameBright, 8, SingleShotAttack, 17);
  Put(17, kSpritePistol, 3, 10, nullptr, 18);
  Put(18, kSpritePistol, 2, 8, nullptr, 19);
  Put(19, kSpritePistol, 3, 8, nullptr, 20);
  Put(20, kSpritePistol, 0, 8, WeaponRefire, 12);
  // Here the shot comes in the first state and the bright frame in the next. The whole pass takes
  // 8 + 12 + 5 x 8 + 12 = 72 tics.
  Put(25, kSpriteSpread, 0, 8, SpreadShotAttack, 26);
  Put(26, kSpriteSpread, 1 | kFrameBright, 12, nullptr, 27);
  // States 27 to 31 show frames 2 to 6, and the last of them leads to 32, written below.
  for (uint32_t i = 27; i <= 31; ++i) Put(i, kSpriteSpread, i - 25, 8, nullptr, i + 1);
  Put(32, kSpriteSpread, 0, 12, WeaponRefire, 21);
  // Two states fire in each pass of 4 x 5 = 20 tics, and the two after them carry the flash
  // actions.
  Put(36, kSpriteRapid, 0, 5, RapidShotAttack, 37);
  Put(37, kSpriteRapid, 1 | kFrameBright, 5, RapidShotAttack, 38);
  Put(38, kSpriteRapid, 2 | kFrameBright, 5, FlashLow, 39);
  Put(39, kSpriteRapid, 3, 5, FlashOff, 40);
  // Zero tics: this state exists for its action and takes no time of its own, so the rate of fire
  // stays at two shots per 20 tics.
  Put(40, kSpriteRapid, 1, 0, WeaponRefire, 33);
}

struct Sounds {
  uint32_t see, attack, pain, death, active;
};

// Sets the fields that every kind needs. Radius and height come in whole units and become fixed
// point here. States, sounds, speed and damage keep the table's zeroes unless the caller sets
// them, and the mass starts at 100.
ThingType& Kind(uint32_t index, uint32_t mapNumber, Fixed radius, Fixed height, int32_t health, uint32_t flags) {
  ThingType& t = ThingTypes[index];
  t.mapNumber = mapNumber;
  t.radius = radius * kFixedOne;
  t.height = height * kFixedOne;
  t.spawnHealth = health;
  t.flags = flags;
  t.mass = 100;
  return t;
}

// Zero entries are copied like any others, so a list of five zeroes leaves the kind's sounds as
// the table started them.
void SetSounds(ThingType& t, Sounds s) {
  t.seeSound = s.see;
  t.attackSound = s.attack;
  t.painSound = s.pain;
  t.deathSound = s.death;
  t.activeSound = s.active;
}

// The player has no map number because SpawnMapThing handles number 1 itself and spawns
// kTypePlayer by index.
void BuildPlayer() {
  ThingType& t = Kind(kTypePlayer, kNoMapNumber, 16, 56, 100, kThingSolid | kThingShootable | kThingPicksUp);
  t.painChance = 255;
  // Built first, because the attack and pain sequences below end by returning to this state's
  // number.
  Named.playerStand = Sequence(kSpritePlayer, {{0, kForever}}, kRemoved);
  Named.playerRun = Sequence(kSpritePlayer, {{0, 8}, {1, 8}, {2, 8}, {3, 8}}, kLoop);
  Named.playerAttack = Sequence(kSpritePlayer, {{4, 8}, {5 | kFrameBright, 16}}, Number(Named.playerStand));
  t.spawnState = Named.playerStand;
  t.seeState = Named.playerRun;
  t.missileState = Named.playerAttack;
  t.painState = Sequence(kSpritePlayer, {{6, 8}, {6, 8}}, Number(Named.playerStand));
  // Frames 7 to 12 for 20 tics each, then frame 13 for good: the body comes to rest after 120
  // tics.
  t.deathState = SequenceOf(kSpritePlayer, [] {
    std::vector<Step> s = Times(6, 7, 20);
    s.push_back(Step{13, kForever});
    return s;
  }(), kRemoved);
}

// A monster's sequences: spawn (looping), see (looping), pain and attack back to
// the first see state, death ending in a corpse or removed.
struct MonsterKind {
  // The order matters to the brace lists below: {1, 68, 50, 20, 112, 8, 180, ...} is type 1, map
  // number 68, health 50, radius 20, height 112, speed 8 and pain chance 180.
  uint32_t type, mapNumber;
  int32_t health;
  uint32_t radius, height, speed, painChance;
  Sounds sounds;
};

// Fills in everything but the state pointers, which the caller sets on the returned entry. Passing
// flags replaces the default pair entirely, so a caller has to repeat solid and shootable if it
// wants them.
ThingType& Monster(const MonsterKind& m, uint32_t flags = kThingSolid | kThingShootable) {
  ThingType& t = Kind(m.type, m.mapNumber, m.radius, m.height, m.health, flags);
  t.speed = static_cast<uint8_t>(m.speed);
  t.reactionTime = 8;
  t.painChance = m.painChance;
  SetSounds(t, m.sounds);
  return t;
}

// Four frames shown twice each, 0 0 1 1 2 2 3 3, with the action in all eight states. The action
// thus runs twice as often as the picture changes; with 6 tics a full cycle takes 48.
std::vector<Step> See(uint32_t tics, ThingAction action) {
  std::vector<Step> s;
  for (uint32_t i = 0; i < 8; ++i) s.push_back(Step{i / 2, tics, action});
  return s;
}

// Like See, but with tics of 4 and 8 in turn, so each frame shows for 12 tics while the action
// comes at uneven intervals. The cycle is again 48 tics.
std::vector<Step> Alternating(ThingAction action) {
  std::vector<Step> s;
  for (uint32_t i = 0; i < 8; ++i) s.push_back(Step{i / 2, i % 2 ? 8u : 4u, action});
  return s;
}

// Each block builds the see sequence before pain and attack, because those need its number to
// return to. SetThingState runs an action on entering its state, so an action takes effect after
// the tics of the steps before it.
void BuildMonsters() {
  const uint32_t none = kNoMapNumber;
  // 1: a heavy brawler.
  {
    uint32_t sp = kSpriteMonster[0];
    ThingType& t = Monster({1, 68, 50, 20, 112, 8, 180, {49, 50, 51, 52, 53}});
    // A single looping state leads to itself, so entering it again every 20 tics repeats
    // MonsterLook.
    t.spawnState = Sequence(sp, {{0, 20, MonsterLook}}, kLoop);
    t.seeState = SequenceOf(sp, See(6, MonsterChase), kLoop);
    int see = Number(t.seeState);
    t.painState = Sequence(sp, {{4, 4}, {4, 4, PainSound}}, see);
    // Four turns of 8 tics come first, so the blow falls 32 tics into the attack.
    t.meleeState = Sequence(sp, {{5, 8, FaceTarget}, {5, 8, FaceTarget}, {5, 8, FaceTarget}, {5, 8, FaceTarget}, {6, 16, MonsterMelee}}, see);
    // The body stops being solid 16 + 16 + 8 + 8 = 48 tics after death and then stays as a corpse
    // in the kForever state.
    t.deathState = Sequence(sp, {{7, 16}, {8, 16, DeathScream}, {9, 8}, {10, 8}, {11, 8, BecomeNonSolid}, {12, 8}, {13, kForever}}, kRemoved);
  }
  // 2: a quick biter that idles now and then.
  {
    uint32_t sp = kSpriteMonster[1];
    ThingType& t = Monster({2, 58, 60, 20, 50, 12, 180, {21, 23, 25, 24, 22}});
    t.spawnState = Sequence(sp, {{0, 20, MonsterLook}}, kLoop);
    t.seeState = SequenceOf(sp, See(3, ChaseOrIdle), kLoop);
    int see = Number(t.seeState);
    t.painState = Sequence(sp, {{4, 4}, {4, 4, PainSound}, {4, 4}, {4, 24}, {4, 4}, {4, 4}, {4, 4}, {4, 4}}, see);
    t.meleeState = Sequence(sp, {{5, 8, FaceTarget}, {5, 8, FaceTarget}, {6, 16, MonsterMelee}}, see);
    t.deathState = Sequence(sp, {{7, 16}, {8, 16, DeathScream}, {9, 8, BecomeNonSolid}, {10, kForever}}, kRemoved);
    // Not reachable through the type's own state pointers, hence the entry in Named. It lasts 48
    // tics and returns to the chase.
    Named.monsterIdle = Sequence(sp, {{0, 8, IdleSound}, {1, 8}, {0, 8}, {1, 8}, {0, 16}}, see);
  }
  // 3: fires spreads; its death drops from the second table.
  {
    uint32_t sp = kSpriteMonster[2];
    ThingType& t = Monster({3, 67, 75, 20, 56, 8, 170, {67, 69, 71, 70, 68}});
    t.spawnState = Sequence(sp, {{0, 20, MonsterLook}}, kLoop);
    t.seeState = SequenceOf(sp, See(6, MonsterChase), kLoop);
    int see = Number(t.seeState);
    t.painState = Sequence(sp, {{4, 4}, {4, 4}, {4, 8, PainSound}}, see);
    // Four turns of 6 tics delay the spread shot by 24 tics.
    t.missileState = Sequence(sp, {{5, 6, FaceTarget}, {5, 6, FaceTarget}, {5, 6, FaceTarget}, {5, 6, FaceTarget},
                                   {6 | kFrameBright, 20, MonsterSpreadShot}, {5, 8, FaceTarget}, {5, 8, FaceTarget}}, see);
    t.deathState = Sequence(sp, {{7, 8}, {8, 12, DeathScream}, {9, 8, BecomeNonSolid}, {10, 12}, {11, 12}, {12, kForever}}, kRemoved);
  }
  // 4: fires single shots; its death drops from the first table.
  {
    uint32_t sp = kSpriteMonster[3];
    ThingType& t = Monster({4, 10, 80, 20, 56, 8, 170, {39, 117, 47, 43, 40}});
    t.spawnState = Sequence(sp, {{0, 20, MonsterLook}}, kLoop);
    t.seeState = SequenceOf(sp, See(6, MonsterChase), kLoop);
    int see = Number(t.seeState);
    t.painState = Sequence(sp, {{4, 4}, {4, 8, PainSound}}, see);
    // The shot comes after 3 x 6 = 18 tics. The second bright state has no action, so one pass
    // fires once.
    t.missileState = Sequence(sp, {{5, 6, FaceTarget}, {5, 6, FaceTarget}, {5, 6, FaceTarget}, {6 | kFrameBright, 6, MonsterShoot},
                                   {5, 12}, {6 | kFrameBright, 6}, {5, 8}, {5, 8, FaceTarget}}, see);
    t.deathState = Sequence(sp, {{7, 8}, {8, 12, DeathScream}, {9, 8, BecomeNonSolid}, {10, 12}, {11, 12}, {12, 12}, {13, 12}, {14, kForever}}, kRemoved);
  }
  // 5: claws up close, throws from afar.
  {
    uint32_t sp = kSpriteMonster[4];
    ThingType& t = Monster({5, 3003, 75, 20, 56, 8, 200, {0, 0, 0, 0, 0}});
    t.spawnState = Sequence(sp, {{0, 20, MonsterLook}}, kLoop);
    t.seeState = SequenceOf(sp, Alternating(MonsterChase), kLoop);
    int see = Number(t.seeState);
    t.painState = Sequence(sp, {{4, 4}, {4, 4, PainSound}}, see);
    // This kind has no missileState; its one attack sequence hangs on meleeState, and the action
    // in the last step runs after 5 x 8 = 40 tics.
    t.meleeState = Sequence(sp, {{5, 8, FaceTarget}, {5, 8, FaceTarget}, {5, 8, FaceTarget}, {5, 8, FaceTarget}, {5, 8, FaceTarget},
                                 {6, 12, MonsterSpitOrClaw}}, see);
    t.deathState = Sequence(sp, {{7, 16}, {8, 16, DeathScream}, {9, 12}, {10, 12, BecomeNonSolid}, {11, kForever}}, kRemoved);
  }
  // 13: a floating rusher.
  {
    uint32_t sp = kSpriteMonster[5];
    // Floating and free of gravity, so MoveThingZ lets it hang in the air and steers it toward its
    // target's height.
    ThingType& t = Monster({kTypeFlyer, none, 60, 16, 56, 8, 256, {0, 1034, 1017, 1011, 1050}},
                           kThingSolid | kThingShootable | kThingFloats | kThingNoGravity);
    t.mass = 50;
    t.damage = 3;
    t.spawnState = Sequence(sp, {{0, 20}, {1, 20, MonsterLook}}, kLoop);
    t.seeState = Sequence(sp, {{0, 12}, {1, 12, MonsterChase}}, kLoop);
    int see = Number(t.seeState);
    t.painState = Sequence(sp, {{4, 4}, {4, 8, PainSound}}, see);
    // Built with kRemoved as a stand-by ending; the link is redirected to the rush below.
    t.missileState = Sequence(sp, {{5, 20, FaceTarget}, {6 | kFrameBright, 8, MonsterCharge}}, kRemoved);
    // A sequence of its own because kLoop returns to a sequence's first state: looping the attack
    // itself would turn and charge anew each time round. This loop has no actions and runs until
    // something else changes the state.
    ThingState* rush = Sequence(sp, {{5 | kFrameBright, 8}, {6 | kFrameBright, 8}}, kLoop);
    t.missileState->next->next = rush;
    // The last state has finite tics, so after 6 x 12 = 72 tics the thing is removed and leaves no
    // corpse.
    t.deathState = Sequence(sp, {{7, 12}, {8, 12, DeathScream}, {9, 12}, {10, 12, BecomeNonSolid}, {11, 12}, {12, 12}}, kRemoved);
  }
  // 14 and 15: kinds the levels cannot place.
  {
    uint32_t sp = kSpriteMonster[6];
    ThingType& t = Monster({14, none, 20, 20, 56, 8, 200, {1024, 82, 1018, 1037, 1048}});
    t.spawnState = Sequence(sp, {{0, 20}, {1, 20, MonsterLook}}, kLoop);
    t.seeState = SequenceOf(sp, See(8, MonsterChase), kLoop);
    int see = Number(t.seeState);
    t.painState = Sequence(sp, {{4, 4}, {4, 8, PainSound}}, see);
    t.missileState = Sequence(sp, {{5, 20, FaceTarget}, {6 | kFrameBright, 16, MonsterShoot}, {5, 16}}, see);
    t.deathState = Sequence(sp, {{7, 8}, {8, 12, DeathScream}, {9, 8, BecomeNonSolid}, {10, 12}, {11, kForever}}, kRemoved);
  }
  {
    uint32_t sp = kSpriteMonster[7];
    ThingType& t = Monster({15, none, 30, 20, 56, 8, 170, {1025, 0, 1018, 1038, 1048}});
    t.spawnState = Sequence(sp, {{0, 20}, {1, 20, MonsterLook}}, kLoop);
    t.seeState = SequenceOf(sp, Alternating(MonsterChase), kLoop);
    int see = Number(t.seeState);
    t.painState = Sequence(sp, {{4, 4}, {4, 8, PainSound}}, see);
    t.missileState = Sequence(sp, {{5, 20, FaceTarget}, {6 | kFrameBright, 20, MonsterSpreadShot}, {5, 20}}, see);
    t.deathState = Sequence(sp, {{7, 8}, {8, 12, DeathScream}, {9, 8, BecomeNonSolid}, {10, 12}, {11, kForever}}, kRemoved);
  }
}

// Outside the block grid, so ForThingsInBox does not come across missiles, and without gravity, so
// they keep their vertical speed.
constexpr uint32_t kMissileFlags = kThingMissile | kThingDropOff | kThingNoGravity | kThingNoBlockGrid;

// Speed is in whole units per frame, as SetMissileSpeed multiplies it by the sine and cosine.
// Speed and damage are stored in one byte each and have to stay below 256.
ThingType& Missile(uint32_t type, uint32_t radius, uint32_t speed, uint32_t damage, uint32_t flags, uint32_t launch, uint32_t blast) {
  ThingType& t = Kind(type, kNoMapNumber, radius, 8, 1000, flags);
  t.speed = static_cast<uint8_t>(speed);
  t.damage = static_cast<uint8_t>(damage);
  t.seeSound = launch;
  t.deathSound = blast;
  return t;
}

void BuildMissilesAndEffects() {
  {
    ThingType& t = Missile(kTypeClawMissile, 6, 20, 3, kMissileFlags | kThingShadow, 30, 31);
    uint32_t sp = kSpriteClawMissile;
    t.spawnState = Sequence(sp, {{0 | kFrameBright, 8}, {1 | kFrameBright, 8}}, kRemoved);
    // Frames 0 and 1 play once, for 16 tics, and lead into a separate loop of frames 2 to 4 that
    // lasts for the rest of the flight.
    t.spawnState->next->next = Sequence(sp, {{2 | kFrameBright, 12}, {3 | kFrameBright, 12}, {4 | kFrameBright, 12}}, kLoop);
    t.deathState = Sequence(sp, {{5 | kFrameBright, 12}, {6 | kFrameBright, 12}, {7 | kFrameBright, 12}}, kRemoved);
  }
  {
    ThingType& t = Missile(kTypeBlastMissile, 11, 40, 20, kMissileFlags, 32, 33);
    uint32_t sp = kSpriteBlastMissile;
    t.spawnState = Sequence(sp, {{0 | kFrameBright, 4}}, kLoop);
    // ExplosionDamage sits in the first death state, so ExplodeMissile triggers it at the moment
    // of impact.
    t.deathState = Sequence(sp, {{1 | kFrameBright, 16, ExplosionDamage}, {2 | kFrameBright, 12}, {3 | kFrameBright, 8}}, kRemoved);
  }
  {
    ThingType& t = Missile(kTypeBoltMissile, 13, 50, 5, kMissileFlags, 34, 35);
    uint32_t sp = kSpriteBoltMissile;
    t.spawnState = Sequence(sp, {{0 | kFrameBright, 12}, {1 | kFrameBright, 12}}, kLoop);
    t.deathState = SequenceOf(sp, Times(5, 2 | kFrameBright, 8), kRemoved);
  }
  {
    ThingType& t = Missile(kTypeSprayMissile, 13, 30, 100, kMissileFlags, 38, 39);
    uint32_t sp = kSpriteSprayMissile;
    t.spawnState = Sequence(sp, {{0 | kFrameBright, 8}, {1 | kFrameBright, 8}}, kLoop);
    std::vector<Step> death = Times(6, 2 | kFrameBright, 16);
    // The third death state, entered two states of 16 tics after the impact, less what ShortenTics
    // takes off the first.
    death[2].action = SprayAttack;
    t.deathState = SequenceOf(sp, death, kRemoved);
  }
  {
    ThingType& t = Missile(kTypeSpitMissile, 6, 20, 3, kMissileFlags, 30, 31);
    uint32_t sp = kSpriteSpitMissile;
    t.spawnState = Sequence(sp, {{0 | kFrameBright, 8}, {1 | kFrameBright, 8}}, kLoop);
    t.deathState = Sequence(sp, {{2 | kFrameBright, 12}, {3 | kFrameBright, 12}, {4 | kFrameBright, 12}}, kRemoved);
  }
  {
    ThingType& t = Kind(kTypeBlood, kNoMapNumber, 20, 16, 1000, kThingNoBlockGrid);
    t.spawnState = SequenceOf(kSpriteBlood, Times(4, 0, 12), kRemoved);
    // Weaker hits enter the same sequence later and so vanish sooner: 48 tics from the start, 36
    // from the second state, 24 from the third.
    Named.bloodMedium = t.spawnState->next;
    Named.bloodSmall = t.spawnState->next->next;
  }
  {
    ThingType& t = Kind(kTypePuff, kNoMapNumber, 20, 16, 1000, kThingNoBlockGrid | kThingNoGravity | kThingShadow);
    t.spawnState = Sequence(kSpritePuff, {{0 | kFrameBright, 8}, {1, 8}}, kRemoved);
    // Runs on into the ordinary puff, so a ranged one lasts 16 + 16 = 32 tics.
    Named.puffRanged = Sequence(kSpritePuff, {{2, 8}, {3, 8}}, Number(t.spawnState));
  }
  {
    ThingType& t = Kind(kTypeSprayFlash, kNoMapNumber, 20, 16, 1000, kThingNoBlockGrid | kThingNoGravity);
    t.spawnState = SequenceOf(kSpriteSprayFlash, Times(4, 0 | kFrameBright, 16), kRemoved);
  }
  // Has no states, so SpawnThing gives it the null state. It is in neither the sector lists nor
  // the block grid and can be found through ThingList.
  Kind(kTypeTeleportDestination, 14, 20, 16, 1000, kThingNoSector | kThingNoBlockGrid);
}

// The type indexes left to the placed kinds, in order.
struct FreeTypes {
  // Types 0 to 17 have fixed indexes. Take skips 68 to 73, 86, 87 and the trigger's 111, which are
  // also fixed, so those kinds can be filled in before or after.
  uint32_t next = 18;
  uint32_t Take() {
    while (next == 68 || (next > 68 && next <= 73) || next == 86 || next == 87 || next == kTypeTrigger) ++next;
    return next++;
  }
};

struct Decoration {
  uint32_t mapNumber, radius, height, flags;
};

// Has to run before BuildPickups on the same FreeTypes. The 49 kinds listed here take types 18 to
// 66, and the pickups carry on from 67.
void BuildDecorations(FreeTypes& free) {
  std::vector<Decoration> kinds = {{2201, 32, 16, kThingSolid}};
  for (uint32_t n = 2202; n <= 2213; ++n) kinds.push_back({n, 16, 16, kThingSolid});
  for (uint32_t n = 2151; n <= 2159; ++n) kinds.push_back({n, 16, 16, kThingSolid});
  for (uint32_t n = 2116; n <= 2119; ++n) kinds.push_back({n, 32, 16, kThingSolid});
  for (uint32_t n : {28, 29, 49, 50, 51}) kinds.push_back({n, 32, 60, kThingSolid});
  for (uint32_t n = 2101; n <= 2108; ++n) kinds.push_back({n, 32, 16, 0});
  for (uint32_t n = 2141; n <= 2144; ++n) kinds.push_back({n, 32, 16, 0});
  for (uint32_t n = 2109; n <= 2111; ++n) kinds.push_back({n, 32, 16, 0});
  kinds.push_back({2501, 32, 16, 0});
  kinds.push_back({2601, 32, 16, kThingShadow});
  kinds.push_back({2510, 40, 32, kThingShadow});
  // The position in the list is also the frame number, so inserting a kind shifts the frames of
  // all later ones. Numbers have to stay below 0x100, clear of kFrameBright.
  for (uint32_t k = 0; k < kinds.size(); ++k) {
    ThingType& t = Kind(free.Take(), kinds[k].mapNumber, kinds[k].radius, kinds[k].height, 1000, kinds[k].flags);
    t.spawnState = Sequence(kSpriteDecoration, {{k, kForever}}, kRemoved);
  }
  ThingType& trigger = Kind(kTypeTrigger, 2800, 40, 16, 1000, kThingShadow);
  // One state looping on itself, so the action runs every 4 tics.
  trigger.spawnState = Sequence(kSpriteTrigger, {{0, 4, ProximityTrigger}}, kLoop);
  // Four bright states of 8 tics, after which the trigger is removed.
  Named.triggered = SequenceOf(kSpriteTrigger, Times(4, 1 | kFrameBright, 8), kRemoved);
}

struct Pickup {
  uint32_t mapNumber, sprite;
  bool shadow;
};

// A pickup is a single unchanging frame that lies there until something removes it.
ThingType& PickupKind(uint32_t type, const Pickup& p) {
  ThingType& t = Kind(type, p.mapNumber, 40, 16, 1000, kThingPickup | (p.shadow ? kThingShadow : 0));
  t.spawnState = Sequence(p.sprite, {{0, kForever}}, kRemoved);
  return t;
}

void BuildPickups(FreeTypes& free) {
  // The two drop tables' items.
  PickupKind(70, {2008, 153, false});
  // These indexes are given outright because they are fixed, unlike those that Take hands out.
  PickupKind(71, {2049, 154, false});
  PickupKind(72, {2001, 152, false});
  PickupKind(73, {2007, 150, false});
  PickupKind(68, {2048, 151, false});
  PickupKind(69, {82, 149, false});
  // The common drops count down while they lie, once per 16 ticks.
  for (auto [type, p] : {std::pair{kTypeDropHealth, Pickup{2011, 173, true}}, std::pair{kTypeDropHarm, Pickup{2012, 174, true}}}) {
    ThingType& t = Kind(type, p.mapNumber, 40, 16, 20, kThingPickup | kThingShadow);
    // The action is in the first of two 8-tic states, which gives the 16 ticks. The spawn health
    // is 20 here, against 1000 for other pickups.
    t.spawnState = Sequence(p.sprite, {{0, 8, DroppedItemCountdown}, {0, 8}}, kLoop);
  }
  std::vector<Pickup> kinds = {{2005, 148, false}, {2002, 155, false}, {2004, 156, false}, {2047, 157, false},
                               {17, 158, false},   {2006, 159, false}, {2010, 160, false}, {2046, 161, false},
                               {83, 162, false},   {2013, 163, false}, {2022, 164, false}, {2024, 165, false},
                               {2025, 166, false}, {2026, 167, false}, {2023, 175, true},  {36, 183, false}};
  // Map numbers and sprites rise together: 2301 to 2311 use sprites 176 to 186, and 2401 to 2411
  // use 187 to 197.
  for (uint32_t i = 0; i < 11; ++i) kinds.push_back({2301 + i, 176 + i, false});
  for (uint32_t i = 0; i < 11; ++i) kinds.push_back({2401 + i, 187 + i, false});
  // These 38 kinds take types 67, 74 to 85, 88 to 110, 112 and 113.
  for (const Pickup& p : kinds) PickupKind(free.Take(), p);
}

struct Tables {
  Tables() {
    BuildWeaponStates();
    BuildPlayer();
    BuildMonsters();
    BuildMissilesAndEffects();
    FreeTypes free;
    BuildDecorations(free);
    BuildPickups(free);
    // The rest of both tables holds nothing a level can reach.
    for (uint32_t i = g_nextState; i < kStateCount; ++i) ThingStates[i] = ThingStates[kStateNull];
    for (ThingType& t : ThingTypes)
      if (t.mapNumber == 0) t.mapNumber = kNoMapNumber;
  }
};

// Its constructor does the work, so static initialisers in other source files must not count on
// filled tables.
const Tables g_tables;

}  // namespace
