/*
 * Creates, moves, animates and frees the things of a level. SpawnThing appends to an age-ordered
 * list and links the thing into its sector's list and the block grid, and RunThings walks that
 * list once per frame: horizontal movement, vertical movement, then the countdown of the current
 * state. SetThingState enters states and runs their actions, any of which may remove the thing, so
 * a result of 0 means the pointer is dead. RemoveThing repairs the shared cursor, action stack and
 * visit stack, which lets loops already under way continue.
 */
#include "game/Things.h"

#include <algorithm>
#include <cstring>

#include "game/Actions.h"
#include "game/Combat.h"
#include "game/GameFlow.h"
#include "game/MoveChecks.h"
#include "game/Player.h"
#include "game/Specials.h"
#include "game/Weapons.h"
#include "lib/Memory.h"
#include "lib/Numbers.h"

// Runs from oldest to newest through `newer`. It owns the things; RemoveThing and DiscardThings
// free them.
ThingListHead ThingList = {nullptr, nullptr};
Thing* ThingCursor = nullptr;
Thing* ActiveThing = nullptr;

namespace {

constexpr Fixed kGravity = 4 * kFixedOne;
// A thing at rest in the air starts at -8 units per frame, and gravity then makes it -12, -16 and
// so on.
constexpr Fixed kFirstFall = 8 * kFixedOne;
constexpr Fixed kStopSpeed = 4095;  // below 1/16 a unit per frame things stop
// 210/256 leaves about 82 percent of the speed each frame.
constexpr Fixed kFriction = 210;    // x 1/256
constexpr Fixed kMaxStep = 16 * kFixedOne;
constexpr Fixed kMissileHeight = 32 * kFixedOne;
constexpr Fixed kAimRange = 1024 * kFixedOne;

// Lines carry the stamp of the last search that met them, so a new number makes them all unvisited
// without a clearing pass.
uint32_t g_searchStamp = 0;

// The next thing of each running ForThingsInBox, innermost last; a thing leaving
// its cell hands its place on to its successor.
constexpr int kMaxVisitDepth = 16;
Thing* g_visitNext[kMaxVisitDepth];
int g_visitDepth = 0;

// The things whose actions are running, innermost last; a removed one is cleared
// here so that SetThingState sees it gone.
constexpr int kMaxActionDepth = 32;
Thing* g_acting[kMaxActionDepth];
int g_actingDepth = 0;

Fixed Abs(Fixed v) { return v < 0 ? -v : v; }

// Finds the grid cell of a point, or returns false outside the grid. The 64-bit difference cannot
// overflow, and a negative one shifts to a negative cell and is refused.
bool CellOf(Fixed x, Fixed y, uint32_t* cell) {
  const BlockGrid& g = Level.grid;
  // Shifting by 23 drops 16 fraction bits and divides by 128 units: a point 300 units from the
  // origin is in column 2.
  int64_t column = (static_cast<int64_t>(x) - g.originX) >> 23, row = (static_cast<int64_t>(y) - g.originY) >> 23;
  if (column < 0 || row < 0 || column >= g.columns || row >= g.rows) return false;
  *cell = g.rowTable[row] + static_cast<uint32_t>(column);
  return true;
}

// The cells under a box, limited to the grid; false when it misses the grid.
struct CellRange {
  int64_t left, right, bottom, top;
};

// The margin widens the box on all sides. A box wholly beyond one edge ends up with left above
// right, or bottom above top, after the limits are applied, and so yields false.
bool CellsOf(const Fixed box[4], Fixed margin, CellRange* r) {
  const BlockGrid& g = Level.grid;
  if (!g.cells) return false;
  r->left = (static_cast<int64_t>(box[kBoxLeft]) - margin - g.originX) >> 23;
  r->right = (static_cast<int64_t>(box[kBoxRight]) + margin - g.originX) >> 23;
  r->bottom = (static_cast<int64_t>(box[kBoxBottom]) - margin - g.originY) >> 23;
  r->top = (static_cast<int64_t>(box[kBoxTop]) + margin - g.originY) >> 23;
  if (r->left < 0) r->left = 0;
  if (r->bottom < 0) r->bottom = 0;
  if (r->right >= g.columns) r->right = static_cast<int64_t>(g.columns) - 1;
  if (r->top >= g.rows) r->top = static_cast<int64_t>(g.rows) - 1;
  return r->left <= r->right && r->bottom <= r->top;
}

uint32_t DifficultyBit() {
  if (Difficulty == 0) return kDifficulty0Bit;
  if (Difficulty == 1) return kDifficulty1Bit;
  return kDifficulty23Bit;
}

// Forget every reference to a thing about to be freed.
void ForgetThing(Thing* gone) {
  // Walks the whole list because other things may hold this one as target; for a missile that is
  // its shooter.
  for (Thing* t = ThingList.oldest; t; t = t->newer)
    if (t->target == gone) t->target = nullptr;
  for (uint32_t s = 0; s < Level.sectorCount; ++s)
    if (Level.sectors[s].noiseSource == gone) Level.sectors[s].noiseSource = nullptr;
  if (Player.thing == gone) Player.thing = nullptr;
  if (Player.attacker == gone) Player.attacker = nullptr;
  // Moves RunThings on to the successor, so the thing's own `newer` must still be intact here.
  if (ThingCursor == gone) ThingCursor = gone->newer;
  if (ActiveThing == gone) ActiveThing = nullptr;
  for (int i = 0; i < g_actingDepth; ++i)
    if (g_acting[i] == gone) g_acting[i] = nullptr;
}

// Starts a missile half a step out; one that starts in a wall explodes at once.
void LaunchMissile(Thing* missile) {
  // The missile may already be freed when this returns, so callers must not touch it afterwards.
  Fixed x = missile->x + (missile->momentumX >> 1), y = missile->y + (missile->momentumY >> 1);
  missile->z += missile->momentumZ >> 1;
  if (!TryMove(missile, x, y)) ExplodeMissile(missile);
}

void SetMissileSpeed(Thing* missile, Angle angle) {
  int32_t speed = missile->type->speed;
  missile->angle = angle;
  missile->momentumX = speed * FineCosine[angle >> kFineAngleShift];
  missile->momentumY = speed * FineSine[angle >> kFineAngleShift];
}

// Slows things on the ground. Missiles, charging things and anything in the air keep their speed.
void ApplyFriction(Thing* t) {
  if (t->flags & (kThingMissile | kThingCharging)) return;
  if (t->z > t->floorZ) return;
  if ((t->flags & kThingCorpse) && t->floorZ != t->sector->floorHeight) return;  // slides off ledges
  if (Abs(t->momentumX) <= kStopSpeed && Abs(t->momentumY) <= kStopSpeed) {
    t->momentumX = t->momentumY = 0;
    return;
  }
  // Shifting first loses the low 8 bits but avoids overflow; multiplying first would exceed 32
  // bits from about 156 units per frame.
  t->momentumX = (t->momentumX >> 8) * kFriction;
  t->momentumY = (t->momentumY >> 8) * kFriction;
}

// 1 when the thing is done for this frame.
int MoveThingZ(Thing* t) {
  if (t->z != t->floorZ || t->momentumZ != 0) {
    t->z += t->momentumZ;
    if ((t->flags & kThingFloats) && t->target) FloatTowardTarget(t);
  }
  if (t->z > t->floorZ) {
    // Gravity changes the speed after this frame's move, so it takes effect in the next frame.
    if (!(t->flags & kThingNoGravity)) t->momentumZ = t->momentumZ == 0 ? -kFirstFall : t->momentumZ - kGravity;
  } else {
    if (t->momentumZ < 0) t->momentumZ = 0;
    t->z = t->floorZ;
    if (t->flags & kThingMissile) {
      // Exploding can free the thing, hence the return without another look at it.
      ExplodeMissile(t);
      return 1;
    }
  }
  if (t->z + t->height > t->ceilingZ) {
    if (t->momentumZ > 0) t->momentumZ = 0;
    t->z = t->ceilingZ - t->height;
    if (t->flags & kThingMissile) {
      ExplodeMissile(t);
      return 1;
    }
  }
  return 0;
}

void RunTics(Thing* t) {
  uint32_t n = TickStep;
  // Tested first because kForever is an ordinary large number that would otherwise be counted
  // down.
  if (t->tics == kForever) return;
  if (n < t->tics) {
    t->tics -= n;
    return;
  }
  if (t->flags & kThingShootable) {
    // Sight is checked when a state runs out, not every frame, and before the next state's action
    // runs.
    t->flags &= ~kThingTargetInSight;
    if (t->target && CheckSight(t, t->target)) t->flags |= kThingTargetInSight;
  }
  for (;;) {
    // Time left over carries into the next state: with 3 tics left and a step of 4, a following
    // 8-tic state starts at 7. Several short states may pass in one call.
    n -= t->tics;
    if (!SetThingState(t, t->state->next)) return;
    if (n == 0) return;
    if (t->tics > n) {
      if (t->tics != kForever) t->tics -= n;
      return;
    }
  }
}

}  // namespace

// A new search needs a new stamp before it visits lines; see ForLinesInBox.
uint32_t NewSearchStamp() { return ++g_searchStamp; }

DivLine MakeDivLine(const Line* line) { return DivLine{line->x1, line->y1, line->x2 - line->x1, line->y2 - line->y1}; }

// The spawn state is set directly, so its action does not run now. The caller may change the new
// thing but does not own it.
Thing* SpawnThing(Fixed x, Fixed y, Fixed z, uint32_t type) {
  auto* t = static_cast<Thing*>(AllocPointer(sizeof(Thing)));
  if (!t) FatalLibraryError("Out of memory for a thing\n");
  std::memset(static_cast<void*>(t), 0, sizeof(Thing));
  ThingType* kind = &ThingTypes[type];
  t->type = kind;
  t->x = x;
  t->y = y;
  t->radius = kind->radius;
  t->height = kind->height;
  t->flags = kind->flags;
  t->health = kind->spawnHealth;
  t->reactionTime = kind->reactionTime;
  t->moveDirection = kDirectionNone;
  t->state = kind->spawnState ? kind->spawnState : &ThingStates[kStateNull];
  t->tics = t->state->tics;
  // Linking finds the sector, which the floor, ceiling and z below depend on; x, y and flags have
  // to be set before it.
  LinkThing(t);
  t->floorZ = t->sector->floorHeight;
  t->ceilingZ = t->sector->ceilingHeight;
  t->z = z == kOnFloor ? t->floorZ : z == kOnCeiling ? t->ceilingZ - t->height : z;
  t->older = ThingList.newest;
  if (ThingList.newest)
    ThingList.newest->newer = t;
  else
    ThingList.oldest = t;
  ThingList.newest = t;
  return t;
}

// `kind` holds the difficulty bits as well as the map number. Numbers 0 and 2 to 4 place nothing,
// and neither does one that no type has.
void SpawnMapThing(const MapThing& map) {
  if (!(map.kind & DifficultyBit())) return;
  uint32_t number = map.kind & kMapNumberMask;
  if (number == 0 || (number >= 2 && number <= 4)) return;
  if (number == 1) {
    // Comes before the body takes over Player.health, so a reborn player starts with the reset
    // value and any other keeps his health.
    if (Player.state == kPlayerReborn) ResetPlayer();
    Thing* body = SpawnThing(map.x, map.y, kOnFloor, kTypePlayer);
    body->angle = map.angle;
    body->player = &Player;
    Player.thing = body;
    body->health = static_cast<int32_t>(Player.health);
    Player.state = kPlayerAlive;
    Player.flashLight = 0;
    Player.lookOffset = 0;
    Player.viewHeight = kPlayerViewHeight;
    // Keeps the eye at least 4 units below the ceiling.
    Player.viewZ = std::min(body->z + kPlayerViewHeight, body->ceilingZ - 4 * kFixedOne);
    BringUpWeapon(&Player);
    return;
  }
  for (uint32_t type = 0; type < kThingTypeCount; ++type) {
    if (ThingTypes[type].mapNumber != number) continue;
    Thing* t = SpawnThing(map.x, map.y, (ThingTypes[type].flags & kThingHangs) ? kOnCeiling : kOnFloor, type);
    // States of zero or endless tics are left alone, as they have no countdown to vary.
    if (t->tics != 0 && t->tics != kForever) t->tics = Random(t->tics) + 1;  // so that like things do not move in step
    t->angle = map.angle;
    return;
  }
}

void RemoveThing(Thing* thing) {
  // Unlinking comes first, as it hands running box visits on to the next thing; the memory is
  // freed last, after all references are gone.
  UnlinkThing(thing);
  ForgetThing(thing);
  if (thing->older)
    thing->older->newer = thing->newer;
  else
    ThingList.oldest = thing->newer;
  if (thing->newer)
    thing->newer->older = thing->older;
  else
    ThingList.newest = thing->older;
  FreePointer(thing);
}

// Frees everything without unlinking, so sector lists and grid cells must not be used until they
// are rebuilt. Must not be called from an action or a box visit, as it resets both depths.
void DiscardThings() {
  for (Thing* t = ThingList.oldest; t;) {
    Thing* next = t->newer;
    FreePointer(t);
    t = next;
  }
  ThingList = ThingListHead{nullptr, nullptr};
  ThingCursor = ActiveThing = nullptr;
  g_actingDepth = 0;
  g_visitDepth = 0;
  if (Player.thing) Player.thing = nullptr;
}

uint32_t ThingCount() {
  uint32_t n = 0;
  for (Thing* t = ThingList.oldest; t; t = t->newer) ++n;
  return n;
}

// Returns 1 while the thing exists and 0 once it is removed. States of zero tics are passed
// through at once, so a loop made up of them would not end.
int SetThingState(Thing* thing, ThingState* state) {
  for (;;) {
    if (!state) {
      RemoveThing(thing);
      return 0;
    }
    thing->state = state;
    thing->tics = state->tics;
    // At 32 nested actions the state is still entered but its action is skipped.
    if (state->action && g_actingDepth < kMaxActionDepth) {
      Thing* outer = ActiveThing;
      g_acting[g_actingDepth++] = thing;
      ActiveThing = thing;
      state->action(thing);
      // ForgetThing clears this slot if the action removed the thing, which can be checked without
      // reading freed memory.
      bool gone = g_acting[--g_actingDepth] == nullptr;
      ActiveThing = outer;
      if (gone) return 0;
    }
    // An action may have moved the thing on to another state of its own.
    if (thing->tics != 0) return 1;
    // Goes by the thing's present state, not the local one, because the action may have changed
    // it.
    state = thing->state->next;
  }
}

void ShortenTics(Thing* thing) {
  uint32_t cut = Random(3);
  // Takes off no more than is left, so the unsigned count stops at 0 and cannot wrap round to a
  // huge one.
  thing->tics -= cut < thing->tics ? cut : thing->tics;
}

void ExplodeMissile(Thing* thing) {
  thing->momentumX = thing->momentumY = thing->momentumZ = 0;
  // The missile flag is still set while the first death action runs, and a type without a death
  // state is removed here.
  if (!SetThingState(thing, thing->type->deathState)) return;
  ShortenTics(thing);
  thing->flags &= ~kThingMissile;
  PlayPositionalSound(thing, thing->type->deathSound);
}

void SpawnPuff(Fixed x, Fixed y, Fixed z, bool ranged) {
  // Steps of 1/64 unit: a roll of 64 moves the puff up by one unit.
  z += RandomSigned(255) << 10;
  Thing* puff = SpawnThing(x, y, z, kTypePuff);
  puff->momentumZ = kFixedOne;
  // Affects the spawn state; a switch to the ranged state afterwards brings that state's full
  // tics.
  ShortenTics(puff);
  if (ranged) SetThingState(puff, Named.puffRanged);
}

void SpawnBlood(Fixed x, Fixed y, Fixed z, int32_t damage) {
  z += RandomSigned(255) << 10;
  Thing* blood = SpawnThing(x, y, z, kTypeBlood);
  blood->momentumZ = 2 * kFixedOne;
  ShortenTics(blood);
  // Below 9 small, 9 to 12 medium; from 13 the spawn sequence plays in full.
  if (damage < 9)
    SetThingState(blood, Named.bloodSmall);
  else if (damage <= 12)
    SetThingState(blood, Named.bloodMedium);
}

void SpawnMissile(Thing* source, Thing* target, uint32_t type) {
  Thing* missile = SpawnThing(source->x, source->y, source->z + kMissileHeight, type);
  PlayPositionalSound(source, missile->type->seeSound);
  // A missile's target is its shooter, not what it flies at.
  missile->target = source;
  Angle angle = PointToAngle(Delta(target->x, source->x), Delta(target->y, source->y));
  // Shadowy targets are harder to hit. The roll counts in 1/4096 turns, so 255 is about 22
  // degrees.
  if (target->flags & kThingShadow) angle += static_cast<uint32_t>(RandomSigned(255)) << 20;
  SetMissileSpeed(missile, angle);
  uint32_t speed = static_cast<uint32_t>(missile->type->speed) << 16;
  // The flight time in frames: 400 units at speed 20 make 20 steps, so a target 100 units higher
  // gives 5 units per frame. At least one step prevents a division by zero.
  uint32_t steps = speed ? static_cast<uint32_t>(ApproxDistance(Delta(target->x, source->x), Delta(target->y, source->y))) / speed : 1;
  if (steps < 1) steps = 1;
  missile->momentumZ = static_cast<Fixed>((static_cast<int64_t>(target->z) - source->z) / steps);
  LaunchMissile(missile);
}

void SpawnPlayerMissile(Thing* source, uint32_t type) {
  Angle angle = source->angle;
  Fixed slope = AimShot(source, angle, kAimRange);
  if (!LineTarget) {
    // 1/64 turn, about 5.6 degrees. The later subtraction of twice that tries the other side; with
    // no target on any of the three lines the shot goes straight and level.
    angle += 0x4000000;
    slope = AimShot(source, angle, kAimRange);
    if (!LineTarget) {
      angle -= 0x8000000;
      slope = AimShot(source, angle, kAimRange);
      if (!LineTarget) {
        angle = source->angle;
        slope = 0;
      }
    }
  }
  Thing* missile = SpawnThing(source->x, source->y, source->z + kMissileHeight, type);
  PlayPositionalSound(source, missile->type->seeSound);
  missile->target = source;
  SetMissileSpeed(missile, angle);
  // The slope is height per unit of distance, and the missile covers `speed` units per frame.
  missile->momentumZ = slope * missile->type->speed;
  LaunchMissile(missile);
}

void FloatTowardTarget(Thing* thing) {
  Thing* target = thing->target;
  int64_t dz = static_cast<int64_t>(target->z) + (thing->height >> 1) - thing->z;
  Fixed d = ApproxDistance(Delta(target->x, thing->x), Delta(target->y, thing->y));
  // Climbs or sinks 8 units when the height difference exceeds a third of the distance: at 300
  // units, more than 100. The caller makes sure there is a target.
  if (3 * dz > d)
    thing->z += 8 * kFixedOne;
  else if (-3 * dz > d)
    thing->z -= 8 * kFixedOne;
}

// Returns 1 when the thing is finished for this frame and possibly freed.
int MoveThingXY(Thing* t) {
  // With the low three bits clear, up to three halvings below are exact.
  t->momentumX &= ~7;
  t->momentumY &= ~7;
  Fixed stepX = t->momentumX, stepY = t->momentumY;
  uint32_t steps = 1;
  // Short steps keep fast things from skipping over obstacles: 40 units become four steps of 10.
  while (Abs(stepX) > kMaxStep || Abs(stepY) > kMaxStep) {
    stepX >>= 1;
    stepY >>= 1;
    steps <<= 1;
  }
  for (uint32_t i = 0; i < steps; ++i) {
    if (TryMove(t, t->x + stepX, t->y + stepY)) continue;
    if (t->flags & kThingCharging) {
      RushHitThing(t, nullptr);
      return 1;
    }
    if (!(t->flags & kThingMissile)) {
      // Other things just stop and return 0, so they still fall and animate this frame.
      t->momentumX = t->momentumY = 0;
      return 0;
    }
    if (MoveBlockingLine && MoveBlockingLine->backSector && MoveBlockingLine->backSector->ceilingTexture == kSkyTexture)
      RemoveThing(t);  // into the sky: gone without a blast
    else
      MissileHitThing(t, nullptr);
    return 1;
  }
  ApplyFriction(t);
  return 0;
}

void RunThings() {
  for (Thing* t = ThingList.oldest; t; t = ThingCursor) {
    // Fetched before the thing runs, since it may be freed. Things spawned meanwhile join at the
    // end and are reached in this pass, unless the cursor was already past the last one.
    ThingCursor = t->newer;
    if (t->player) continue;
    if ((t->momentumX || t->momentumY) && MoveThingXY(t)) continue;
    if (MoveThingZ(t)) continue;
    RunTics(t);
  }
  ThingCursor = nullptr;
}

// The thing must not be linked already. Outside the grid it joins no cell, and its null links let
// UnlinkThing cope with that.
void LinkThing(Thing* t) {
  t->sector = PointInLeaf(t->x, t->y)->sector;
  if (!(t->flags & kThingNoSector)) {
    t->sectorPrevious = nullptr;
    t->sectorNext = t->sector->thingList;
    if (t->sectorNext) t->sectorNext->sectorPrevious = t;
    t->sector->thingList = t;
  }
  if (!(t->flags & kThingNoBlockGrid)) {
    uint32_t cell;
    t->blockPrevious = t->blockNext = nullptr;
    if (CellOf(t->x, t->y, &cell)) {
      Thing** head = &Level.grid.thingLinks[cell];
      t->blockNext = *head;
      if (*head) (*head)->blockPrevious = t;
      *head = t;
    }
  }
}

// Call this before changing x, y or the link flags: the head cell is found again from the
// position, and the flags tell which lists to leave.
void UnlinkThing(Thing* t) {
  if (!(t->flags & kThingNoSector)) {
    if (t->sectorNext) t->sectorNext->sectorPrevious = t->sectorPrevious;
    if (t->sectorPrevious)
      t->sectorPrevious->sectorNext = t->sectorNext;
    else if (t->sector && t->sector->thingList == t)
      t->sector->thingList = t->sectorNext;
    t->sectorNext = t->sectorPrevious = nullptr;
  }
  if (!(t->flags & kThingNoBlockGrid)) {
    // Has to read blockNext before it is cleared below.
    for (int i = 0; i < g_visitDepth; ++i)
      if (g_visitNext[i] == t) g_visitNext[i] = t->blockNext;
    if (t->blockNext) t->blockNext->blockPrevious = t->blockPrevious;
    uint32_t cell;
    if (t->blockPrevious)
      t->blockPrevious->blockNext = t->blockNext;
    else if (CellOf(t->x, t->y, &cell) && Level.grid.thingLinks[cell] == t)
      Level.grid.thingLinks[cell] = t->blockNext;
    t->blockNext = t->blockPrevious = nullptr;
  }
}

// Calls the function for lines whose boxes meet this one. It returns 0 as soon as the function
// does, otherwise 1, also for a box off the grid.
int ForLinesInBox(const Fixed box[4], int (*function)(Line* line)) {
  CellRange r;
  if (!CellsOf(box, 0, &r)) return 1;
  uint32_t stamp = NewSearchStamp();
  const BlockGrid& g = Level.grid;
  for (int64_t row = r.bottom; row <= r.top; ++row)
    for (int64_t column = r.left; column <= r.right; ++column)
      for (Line* const* p = g.cells[g.rowTable[row] + column]; *p; ++p) {
        Line* line = *p;
        // A line is listed in every cell it crosses; the stamp keeps it to one call per search.
        if (line->checkStamp == stamp) continue;
        line->checkStamp = stamp;
        // The edges are not treated alike: a vertical line at x = 100 counts for a box whose right
        // edge is 100, but not for one whose left edge is.
        if (line->box[kBoxLeft] > box[kBoxRight] || line->box[kBoxRight] <= box[kBoxLeft] ||
            line->box[kBoxBottom] > box[kBoxTop] || line->box[kBoxTop] <= box[kBoxBottom])
          continue;
        if (!function(line)) return 0;
      }
  return 1;
}

// Things are listed by the cell of their centre, so the margin has to cover how far they can reach
// into the box. The function must test the actual overlap itself.
int ForThingsInBox(const Fixed box[4], Fixed margin, int (*function)(Thing* thing)) {
  CellRange r;
  if (!CellsOf(box, margin, &r)) return 1;
  if (g_visitDepth >= kMaxVisitDepth) return 1;
  const BlockGrid& g = Level.grid;
  // A reference into the shared stack, not a local copy, so that UnlinkThing can correct it while
  // the function runs.
  Thing*& next = g_visitNext[g_visitDepth++];
  for (int64_t row = r.bottom; row <= r.top; ++row)
    for (int64_t column = r.left; column <= r.right; ++column)
      for (Thing* t = g.thingLinks[g.rowTable[row] + column]; t;) {
        next = t->blockNext;  // the function may move or remove this thing or the next
        if (!function(t)) {
          // The early exit has to give its slot back too, or later visits would run out of depth.
          --g_visitDepth;
          return 0;
        }
        t = next;
      }
  --g_visitDepth;
  return 1;
}
