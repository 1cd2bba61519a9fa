/*
 * Traces shots and sight lines through the level's BSP and turns hits into damage, death, drops
 * and pickups. AimShot and LineAttack run TraceShot, which walks the leaves along a ray, puts the
 * crossings of things and lines in order and leaves the result in g_shot; LineAttack then shows
 * blood or a puff and calls DamageThing, which alone leads to Kill. Shots, sight checks, blasts
 * and crush checks keep their running data in file globals that their callbacks read, so a second
 * run of the same kind overwrites the first.
 */
#include "game/Combat.h"

#include <algorithm>

#include "game/GameFlow.h"
#include "game/MoveChecks.h"
#include "game/Player.h"
#include "game/Specials.h"
#include "game/Things.h"
#include "game/Weapons.h"
#include "lib/Numbers.h"

Thing* LineTarget = nullptr;
Thing* ShotHitThing = nullptr;
Line* ShotHitLine = nullptr;

namespace {

constexpr Fixed kShotHeightAboveMiddle = 32 * kFixedOne;
constexpr Fixed kWindowSlope = 40960;  // 0.625 up and down
constexpr Fixed kThingStopShort = 10 * kFixedOne;
constexpr Fixed kWallStopShort = 4 * kFixedOne;
constexpr Fixed kBloodRise = 24 * kFixedOne;
constexpr Fixed kMinSightFraction = 4;
constexpr int64_t kThrustScale = 1638400;
constexpr int32_t kMaxPush = 127;  // units per frame
constexpr Fixed kMaxMomentum = 128 * kFixedOne - 8;  // MoveThingXY's three halvings
constexpr int32_t kThrowDamage = 40;
constexpr Fixed kThrowHeight = 64 * kFixedOne;
constexpr uint32_t kPlayerPainSound = 65, kPlayerDeathSound = 64;
constexpr uint32_t kHalfDamagePower = 1;
constexpr uint32_t kPowerTime = 3600;
constexpr Fixed kPickupBelow = -8 * kFixedOne;
constexpr Fixed kCrushMargin = 32 * kFixedOne;
constexpr int32_t kCrushDamage = 10;

Fixed ToFixed(int64_t v) { return static_cast<Fixed>(std::clamp<int64_t>(v, kFixedMin, kFixedMax)); }

// The fraction num / den in 16.16, for cross products in map units.
Fixed Fraction(int64_t num, int64_t den) { return ToFixed(num * kFixedOne / den); }

int64_t Units(Fixed v) { return v >> 16; }

// Where the ray from (x1, y1) to (x2, y2) meets the line through (ax, ay) and
// (bx, by), as a fraction of the ray; false when they are parallel.
bool CrossingFraction(Fixed x1, Fixed y1, Fixed x2, Fixed y2, Fixed ax, Fixed ay, Fixed bx, Fixed by, Fixed* f) {
  // Whole map units keep the products well inside 64 bits, even after Fraction scales them by
  // 65536. A ray from (0, 0) to (100, 0) and a line from (50, -10) to (50, 10) give den 2000 and
  // num 1000, so the fraction is one half, 32768.
  int64_t rdx = Units(x2) - Units(x1), rdy = Units(y2) - Units(y1);
  int64_t ldx = Units(bx) - Units(ax), ldy = Units(by) - Units(ay);
  int64_t den = rdx * ldy - rdy * ldx;
  if (den == 0) return false;
  int64_t num = (Units(ax) - Units(x1)) * ldy - (Units(ay) - Units(y1)) * ldx;
  *f = Fraction(num, den);
  return true;
}

// Walks the BSP front to back along a ray, leaf by leaf, until the leaf function
// returns false.
template <typename LeafFunction>
bool WalkBsp(BspChild child, const DivLine& ray, Fixed endX, Fixed endY, LeafFunction& leaf) {
  while (!child.leaf) {
    const BspNode* node = child.node;
    DivLine partition{node->x, node->y, node->dx, node->dy};
    int side = PointOnSide(ray.x, ray.y, partition);
    if (!WalkBsp(node->child[side], ray, endX, endY, leaf)) return false;
    // With both ends on one side the ray does not enter the far child. True means keep walking; a
    // false from a leaf passes up through the recursion and ends the walk.
    if (side == PointOnSide(endX, endY, partition)) return true;
    child = node->child[side ^ 1];
  }
  return leaf(child.leaf);
}

bool WalkLevel(const DivLine& ray, Fixed endX, Fixed endY, auto& leaf) {
  BspChild root{Level.root, nullptr};
  return WalkBsp(root, ray, endX, endY, leaf);
}

// The running shot.
struct Crossing {
  Fixed fraction;
  Thing* thing;
  Line* line;
};

// topSlope and bottomSlope bound the window still open to the shot, as rise over distance, and
// two-sided lines narrow it on the way. aimSlope stays at the middle of the first window, which is
// 0, so walls are hit at the height the shot left from.
struct Shot {
  Thing* shooter;
  Fixed range;
  DivLine ray;
  Fixed endX, endY;
  Fixed z;
  Fixed topSlope, bottomSlope, aimSlope;
  Thing* hitThing;
  Fixed hitThingSlope;
  Line* hitLine;
  Fixed hitLineFraction;
  Fixed hitX, hitY, hitZ;
  bool ended;
  bool pending;
  Crossing waiting;
  uint32_t stamp;
} g_shot;

void PointAlongShot(Fixed fraction) {
  Shot& s = g_shot;
  s.hitX = s.ray.x + FixedMultiply(fraction, s.ray.dx);
  s.hitY = s.ray.y + FixedMultiply(fraction, s.ray.dy);
  s.hitZ = s.z + FixedMultiply(FixedMultiply(fraction, s.range), s.aimSlope);
}

void ShotCrossesThing(Thing* t, Fixed f) {
  Shot& s = g_shot;
  if (t == s.shooter || !(t->flags & kThingShootable)) return;
  Fixed d = FixedMultiply(s.range, f);
  // The thing's top and bottom as slopes seen from the shot's start. A shooter 56 high on floor 0
  // shoots from 60; a thing of the same height 128 units away spans about -0.47 to -0.03, and the
  // hit goes through the middle, -0.25. Outside the window the shot passes it by.
  Fixed top = FixedDivide(t->z + t->height - s.z, d);
  Fixed bottom = FixedDivide(t->z - s.z, d);
  if (top < s.bottomSlope || bottom > s.topSlope) return;
  s.hitThing = t;
  s.hitThingSlope = static_cast<Fixed>((static_cast<int64_t>(std::max(s.bottomSlope, bottom)) + std::min(s.topSlope, top)) / 2);
  Fixed before = f - FixedDivide(kThingStopShort, s.range);
  s.hitX = s.ray.x + FixedMultiply(before, s.ray.dx);
  s.hitY = s.ray.y + FixedMultiply(before, s.ray.dy);
  s.hitZ = s.z + FixedMultiply(FixedMultiply(before, s.range), s.hitThingSlope);
  s.ended = true;
}

void RecordWall(Line* line, Fixed f) {
  if (g_shot.hitLine) return;
  g_shot.hitLine = line;
  g_shot.hitLineFraction = f;
}

void ShotCrossesLine(Line* line, Fixed f) {
  Shot& s = g_shot;
  if (!line->backSector) {
    RecordWall(line, f);
    s.ended = true;
    return;
  }
  Fixed d = FixedMultiply(s.range, f);
  const Sector* front = line->frontSector;
  const Sector* back = line->backSector;
  if (front->floorHeight != back->floorHeight) {
    // The higher floor is the lower edge of the opening. With the aim at slope 0, a step that
    // reaches the shot's height is recorded as the wall hit; a lower one can only raise the
    // window's bottom.
    Fixed slope = FixedDivide(std::max(front->floorHeight, back->floorHeight) - s.z, d);
    if (slope >= s.aimSlope) RecordWall(line, f);
    s.bottomSlope = std::max(s.bottomSlope, slope);
  }
  if (front->ceilingHeight != back->ceilingHeight) {
    Fixed slope = FixedDivide(std::min(front->ceilingHeight, back->ceilingHeight) - s.z, d);
    if (slope <= s.aimSlope) RecordWall(line, f);
    s.topSlope = std::min(s.topSlope, slope);
  }
  if (s.topSlope <= s.bottomSlope) s.ended = true;
}

void HandleCrossing(const Crossing& c) {
  if (c.thing)
    ShotCrossesThing(c.thing, c.fraction);
  else
    ShotCrossesLine(c.line, c.fraction);
}

// Crossings come nearly in order: one waits, and a nearer one goes first.
void Cross(const Crossing& c) {
  // With fractions 0.2, 0.5 and 0.4 arriving in turn, 0.2 waits until 0.5 comes, then is handled;
  // 0.4 is handled at once, and 0.5 is left for TraceShot to finish. Crossings behind the start or
  // past the range are dropped.
  Shot& s = g_shot;
  if (c.fraction < 0 || c.fraction > kFixedOne) return;
  if (!s.pending) {
    s.waiting = c;
    s.pending = true;
  } else if (c.fraction > s.waiting.fraction) {
    Crossing now = s.waiting;
    s.waiting = c;
    HandleCrossing(now);
  } else {
    HandleCrossing(c);
  }
}

bool ShotLeaf(BspLeaf* leaf) {
  Shot& s = g_shot;
  const DivLine& ray = s.ray;
  for (Thing* t = leaf->sector->thingList; t && !s.ended; t = t->sectorNext) {
    Fixed r = t->radius;
    // The thing's box is tested as a single diagonal, the one lying across the ray: a ray towards
    // +x and +y takes the top left and bottom right corners. The sign bit of the xor tells whether
    // dx and dy agree.
    bool sameSign = (ray.dx ^ ray.dy) >= 0;
    Fixed ax = t->x - r, bx = t->x + r;
    Fixed ay = sameSign ? t->y + r : t->y - r, by = sameSign ? t->y - r : t->y + r;
    if (PointOnSide(ax, ay, ray) == PointOnSide(bx, by, ray)) continue;
    Fixed f;
    if (CrossingFraction(ray.x, ray.y, s.endX, s.endY, ax, ay, bx, by, &f)) Cross({f, t, nullptr});
  }
  const WallSegment* seg = leaf->firstSegment;
  for (uint32_t i = 0; i < leaf->segmentCount && !s.ended; ++i, ++seg) {
    Line* line = seg->line;
    // Several segments can share a line, and the stamp makes it count once per trace. Each trace
    // needs a new stamp, or lines marked by an earlier one would be skipped.
    if (line->checkStamp == s.stamp) continue;
    line->checkStamp = s.stamp;
    if (PointOnSide(line->x1, line->y1, ray) == PointOnSide(line->x2, line->y2, ray)) continue;
    Fixed f;
    if (CrossingFraction(ray.x, ray.y, s.endX, s.endY, line->x1, line->y1, line->x2, line->y2, &f)) Cross({f, nullptr, line});
  }
  return !s.ended;
}

void TraceShot(Thing* shooter, Angle angle, Fixed range) {
  Shot& s = g_shot;
  s = Shot{};
  s.stamp = NewSearchStamp();
  s.shooter = shooter;
  s.range = range;
  uint32_t fine = angle >> kFineAngleShift;
  s.ray = DivLine{shooter->x, shooter->y, FixedMultiply(range, FineCosine[fine]), FixedMultiply(range, FineSine[fine])};
  s.endX = s.ray.x + s.ray.dx;
  s.endY = s.ray.y + s.ray.dy;
  s.z = shooter->z + (shooter->height >> 1) + kShotHeightAboveMiddle;
  s.topSlope = kWindowSlope;
  s.bottomSlope = -kWindowSlope;
  s.aimSlope = (s.topSlope + s.bottomSlope) / 2;
  WalkLevel(s.ray, s.endX, s.endY, ShotLeaf);
  // One crossing can still be waiting when the leaves run out; without this the shot would pass
  // through it.
  if (s.pending && !s.hitThing && !s.ended) HandleCrossing(s.waiting);
  if (!s.hitThing && s.hitLine) PointAlongShot(s.hitLineFraction - FixedDivide(kWallStopShort, range));
}

// The sky hides the puff of a shot that hits above a sky ceiling, or between two.
bool PuffShows(const Line* line, Fixed z) {
  const Sector* front = line->frontSector;
  if (front->ceilingTexture != kSkyTexture) return true;
  if (z > front->ceilingHeight) return false;
  return !(line->backSector && line->backSector->ceilingTexture == kSkyTexture);
}

// The running sight check.
struct Sight {
  DivLine line;
  Fixed endX, endY;
  Fixed eyeZ;
  int64_t top, bottom;
  uint32_t stamp;
} g_sight;

bool SightLeaf(BspLeaf* leaf) {
  Sight& s = g_sight;
  const WallSegment* seg = leaf->firstSegment;
  for (uint32_t i = 0; i < leaf->segmentCount; ++i, ++seg) {
    Line* line = seg->line;
    if (line->checkStamp == s.stamp) continue;
    line->checkStamp = s.stamp;
    if (PointOnSide(line->x1, line->y1, s.line) == PointOnSide(line->x2, line->y2, s.line)) continue;
    Fixed f;
    if (!CrossingFraction(s.line.x, s.line.y, s.endX, s.endY, line->x1, line->y1, line->x2, line->y2, &f)) continue;
    // Dropping crossings close to the eye also keeps g at 1 or more, since 4 >> 2 is 1, so the
    // divisions below cannot be by zero. At the far end 65536 >> 2 is 16384, which still fits 16
    // bits.
    if (f < kMinSightFraction || f > kFixedOne) continue;
    if (!line->backSector) return false;
    const Sector* front = line->frontSector;
    const Sector* back = line->backSector;
    bool floors = front->floorHeight != back->floorHeight, ceilings = front->ceilingHeight != back->ceilingHeight;
    if (!floors && !ceilings) continue;
    Fixed floor = std::max(front->floorHeight, back->floorHeight);
    Fixed ceiling = std::min(front->ceilingHeight, back->ceilingHeight);
    if (floor >= ceiling) return false;
    int64_t g = static_cast<int16_t>(f >> 2);
    // Projects the edge to the target's distance by dividing its height over the eye by the
    // fraction. A floor 16 units above the eye halfway along has g 8192 and comes out at 32 units,
    // in the same terms as the target's top and bottom.
    if (floors) s.bottom = std::max(s.bottom, ((static_cast<int64_t>(floor) - s.eyeZ) * 64 / g) * 256);
    if (ceilings) s.top = std::min(s.top, ((static_cast<int64_t>(ceiling) - s.eyeZ) * 64 / g) * 256);
    if (s.bottom >= s.top) return false;
  }
  return true;
}

bool SightBlockedByTable(const Thing* looker, const Thing* target) {
  uint64_t n = Level.sectorCount;
  // One bit for each ordered pair of sectors: with 10 sectors, looker 2 and target 3 give bit 23,
  // which is bit 7 of byte 2. Without a table, or past its end, the trace decides.
  uint64_t bit = SectorIndex(looker->sector) * n + SectorIndex(target->sector);
  if (!Level.sight.bits || bit / 8 >= Level.sight.length) return false;
  return (Level.sight.bits[bit / 8] >> (bit % 8)) & 1;
}

// Drops the fraction and makes the whole units odd, so 64.5 and 65.5 both become 65. An end point
// therefore cannot lie on an axis-aligned line at an even coordinate.
Fixed SightPoint(Fixed v) { return static_cast<Fixed>((static_cast<uint32_t>(v) & 0xFFFF0000u) | 0x10000u); }

// Radius damage's spot and blame.
Thing* g_blastSpot = nullptr;
Thing* g_blastSource = nullptr;
int32_t g_blastDamage = 0;

int BlastThing(Thing* t) {
  if (!(t->flags & kThingShootable)) return 1;
  Fixed dx = t->x > g_blastSpot->x ? t->x - g_blastSpot->x : g_blastSpot->x - t->x;
  Fixed dy = t->y > g_blastSpot->y ? t->y - g_blastSpot->y : g_blastSpot->y - t->y;
  // The larger axis distance less the radius, in whole units. A blast of 128 with a thing 100
  // units off and a radius of 20 does 128 - 80 = 48.
  int32_t distance = (std::max(dx, dy) - t->radius) >> 16;
  if (distance < 0) distance = 0;
  if (distance < g_blastDamage) DamageThing(t, g_blastSpot, g_blastSource, g_blastDamage - distance);
  return 1;
}

Fixed ClampMomentum(int64_t v) { return static_cast<Fixed>(std::clamp<int64_t>(v, -kMaxMomentum, kMaxMomentum)); }

void Knockback(Thing* t, const Thing* inflictor, int32_t n) {
  Angle angle = PointToAngle(Delta(t->x, inflictor->x), Delta(t->y, inflictor->y));
  // Comes to n * 25 / mass in map units: 20 damage on mass 100 pushes 5 units per frame. The
  // fraction is cut below, so 3 damage on the same mass pushes nothing.
  int64_t thrust = static_cast<int64_t>(n) * kThrustScale / std::max<uint32_t>(t->type->mass, 1);
  // A weak killing blow from well below may pull the thing towards the inflictor with four times
  // the thrust. The test needs the health from before the damage, so DamageThing has to call this
  // before subtracting.
  if (n < kThrowDamage && n > t->health && t->z - inflictor->z > kThrowHeight && Random(1) == 1) {
    angle += kAngle180;
    thrust *= 4;
  }
  int64_t push = std::clamp<int64_t>(thrust >> 16, -kMaxPush, kMaxPush);
  uint32_t fine = angle >> kFineAngleShift;
  t->momentumX = ClampMomentum(t->momentumX + push * FineCosine[fine]);
  t->momentumY = ClampMomentum(t->momentumY + push * FineSine[fine]);
}

// Drops by Random(9): type 3's and type 4's own tables, else the common pair.
constexpr uint32_t kDropsOf3[10] = {70, 70, 70, 70, 70, 70, 71, 71, 71, 72};
constexpr uint32_t kDropsOf4[10] = {73, 73, 73, 73, 73, 73, 68, 68, 68, 69};

void Kill(Thing* t) {
  t->health = 0;
  t->flags &= ~(kThingCharging | kThingFloats | kThingShootable);
  ThingType* kind = t->type;
  if (kind != &ThingTypes[kTypeFlyer]) t->flags &= ~kThingNoGravity;
  t->height >>= 2;
  t->flags |= kThingCorpse | kThingDropOff;
  if (PlayerState* p = t->player) {
    t->flags &= ~kThingSolid;
    p->state = kPlayerDead;
    WeaponLowerOnDeath(p);
    PlayPositionalSound(t, kPlayerDeathSound);
  }
  Fixed x = t->x, y = t->y;
  if (SetThingState(t, kind->deathState)) ShortenTics(t);
  // Drawn even when nothing drops. For type 3, 0 to 5 give 70, 6 to 8 give 71 and 9 gives 72; the
  // drop itself appears one time in four.
  uint32_t r = Random(9);
  uint32_t drop = kind == &ThingTypes[3] ? kDropsOf3[r] : kind == &ThingTypes[4] ? kDropsOf4[r] : r < 7 ? kTypeDropHealth : kTypeDropHarm;
  if (Random(3) == 0) SpawnThing(x, y, kOnFloor, drop)->flags |= kThingDropped;
}

// The rows of the pickup table that give ammunition.
constexpr uint32_t kA1[4] = {15, 10, 5, 5}, kA2[4] = {30, 20, 10, 10};
constexpr uint32_t kB1[4] = {10, 6, 4, 4}, kB2[4] = {20, 12, 8, 8};
constexpr uint32_t kC1[4] = {8, 6, 4, 4}, kC2[4] = {15, 10, 5, 5};

struct AmmoPickup {
  uint32_t sprite, type;
  const uint32_t* byDifficulty;  // or the amount below
  uint32_t amount;
  uint32_t weapon;  // kNoWeapon for plain ammunition
  uint32_t sound;
};

constexpr AmmoPickup kAmmoPickups[] = {
    {149, 0, nullptr, 6, 1, 83},         {150, 0, kA1, 0, kNoWeapon, 86}, {151, 0, kA2, 0, kNoWeapon, 86},
    {152, 1, nullptr, 4, 2, 96},         {153, 1, kB1, 0, kNoWeapon, 95}, {154, 1, kB2, 0, kNoWeapon, 95},
    {155, 0, nullptr, 20, 3, 120},       {156, 2, nullptr, 10, 5, 37},    {157, 2, kC1, 0, kNoWeapon, 37},
    {158, 2, kC2, 0, kNoWeapon, 37},     {159, 4, nullptr, 1, 7, 1},      {160, 3, nullptr, 1, 6, 36},
    {161, 3, nullptr, 4, kNoWeapon, 36},
};

// False when the pickup is refused and stays.
bool TakeAmmoPickup(PlayerState* p, const AmmoPickup& row) {
  uint32_t amount = row.byDifficulty ? row.byDifficulty[Difficulty & 3] : row.amount;
  // A weapon not yet owned is taken even when its ammunition is full, while an owned one is
  // refused unless some was added. The ammunition goes first, so the new weapon replaces whatever
  // switch GiveAmmo chose.
  int given = GiveAmmo(p, row.type, amount);
  if (row.weapon == kNoWeapon) return given != 0;
  if (p->ownedWeapons[row.weapon]) return given != 0;
  p->ownedWeapons[row.weapon] = 1;
  p->pendingWeapon = row.weapon;
  return true;
}

void Heal(PlayerState* p, Thing* body, uint32_t amount) {
  // Health already above the maximum is kept: with a maximum of 100, 90 plus 20 gives 100 while
  // 150 stays 150. The body holds its own copy, which has to match.
  p->health = std::min(p->health + amount, std::max(p->health, p->maxHealth));
  body->health = static_cast<int32_t>(p->health);
}

// The crush check's results.
bool g_misfit = false;
bool g_crush = false;

int CrushCheckThing(Thing* t) {
  // Read before floorZ is replaced, so a thing that stood on the floor moves with it.
  bool onFloor = t->z == t->floorZ;
  CheckThingPosition(t, t->x, t->y);
  t->floorZ = MoveFloorZ;
  t->ceilingZ = MoveCeilingZ;
  if (onFloor)
    t->z = t->floorZ;
  else if (t->z + t->height > t->ceilingZ)
    t->z = t->ceilingZ - t->height;
  if (t->ceilingZ - t->floorZ >= t->height) return 1;
  // A body that no longer fits loses its size instead of counting as a misfit.
  if (t->health <= 0) {
    t->radius = t->height = 0;
    t->type = &ThingTypes[kTypePuff];
    return 1;
  }
  if (t->flags & kThingDropped) {
    RemoveThing(t);
    return 1;
  }
  if (!(t->flags & kThingShootable)) return 1;
  g_misfit = true;
  if (g_crush && Pulse15) {
    DamageThing(t, nullptr, nullptr, kCrushDamage);
    Thing* blood = SpawnThing(t->x, t->y, t->z + t->height / 2, kTypeBlood);
    blood->momentumX = RandomSigned(256) << 12;
    blood->momentumY = RandomSigned(256) << 12;
  }
  return 1;
}

}  // namespace

Fixed AimShot(Thing* shooter, Angle angle, Fixed range) {
  TraceShot(shooter, angle, range);
  LineTarget = g_shot.hitThing;
  return LineTarget ? g_shot.hitThingSlope : 0;
}

void LineAttack(Thing* shooter, Angle angle, Fixed range, int32_t damage) {
  TraceShot(shooter, angle, range);
  const Shot& s = g_shot;
  ShotHitThing = s.hitThing;
  ShotHitLine = s.hitThing ? nullptr : s.hitLine;
  bool ranged = range != kMeleeRange;
  if (Thing* t = s.hitThing) {
    // Copied because s refers to the shared g_shot, which a trace started from the calls below
    // would overwrite.
    Fixed x = s.hitX, y = s.hitY, z = s.hitZ + kBloodRise;
    if (t->flags & kThingNoBlood)
      SpawnPuff(x, y, z, ranged);
    else
      SpawnBlood(x, y, z, damage);
    DamageThing(t, shooter, shooter, damage);
  } else if (Line* line = s.hitLine) {
    Fixed x = s.hitX, y = s.hitY, z = s.hitZ;
    if (line->special) ShootLineSpecial(shooter, line);
    if (PuffShows(line, z)) SpawnPuff(x, y, z, ranged);
  }
}

bool CheckSight(Thing* looker, Thing* target) {
  if (SightBlockedByTable(looker, target)) return false;
  Sight& s = g_sight;
  s.stamp = NewSearchStamp();
  Fixed x1 = SightPoint(looker->x), y1 = SightPoint(looker->y);
  s.endX = SightPoint(target->x);
  s.endY = SightPoint(target->y);
  s.line = DivLine{x1, y1, s.endX - x1, s.endY - y1};
  s.eyeZ = looker->z + static_cast<Fixed>(static_cast<int64_t>(looker->height) * 3 / 4);
  s.top = static_cast<int64_t>(target->z) + target->height - s.eyeZ;
  s.bottom = static_cast<int64_t>(target->z) - s.eyeZ;
  return WalkLevel(s.line, s.endX, s.endY, SightLeaf);
}

void RadiusAttack(Thing* spot, Thing* source, int32_t damage) {
  g_blastSpot = spot;
  g_blastSource = source;
  g_blastDamage = damage;
  Fixed box[4] = {spot->y, spot->y, spot->x, spot->x};
  ForThingsInBox(box, ToFixed(static_cast<int64_t>(damage) << 16), BlastThing);
}

void DamageThing(Thing* t, Thing* inflictor, Thing* source, int32_t n) {
  if (!(t->flags & kThingShootable) || t->health <= 0) return;
  if (t->flags & kThingCharging) t->momentumX = t->momentumY = t->momentumZ = 0;
  PlayerState* p = t->player;
  if (p && Difficulty == 0) n >>= 1;
  // Uses n before the power halves it. A player with weapon 0 in hand does not push what is hit,
  // and damage without an inflictor has no direction to push in.
  if (inflictor && !(source && source->player && source->player->currentWeapon == 0)) Knockback(t, inflictor, n);
  if (p) {
    if (p->powers[kHalfDamagePower]) n >>= 1;
    PlayPositionalSound(t, kPlayerPainSound);
    p->health = n > 0 && static_cast<uint32_t>(n) >= p->health ? 0 : p->health - static_cast<uint32_t>(std::max(n, 0));
    p->attacker = source;
  }
  if (n >= t->health) {
    Kill(t);
    return;
  }
  t->health -= n;
  if (Random(255) < t->type->painChance && !(t->flags & kThingCharging) && t->type->painState) {
    t->flags |= kThingJustHurt;
    if (!SetThingState(t, t->type->painState)) return;
  }
  t->reactionTime = 0;
  // The thing turns on its attacker once its threshold has run out, then holds that target while
  // MonsterChase counts the 105 down.
  if (t->threshold == 0 && source) {
    t->target = source;
    t->threshold = 105;
    if (t->state == t->type->spawnState && t->type->seeState) SetThingState(t, t->type->seeState);
  }
}

int GiveAmmo(PlayerState* p, uint32_t type, uint32_t amount) {
  if (type >= 5) return 0;
  uint32_t had = p->ammo[type];
  if (had >= p->maxAmmo[type]) return 0;
  p->ammo[type] = std::min(had + amount, p->maxAmmo[type]);
  // A weapon switch is considered when the new count equals the amount given, as it does from an
  // empty stock: 0 plus 10 gives 10 and goes on, 5 plus 10 gives 15 and stops here.
  if (p->ammo[type] != amount) return 1;
  const uint32_t current = p->currentWeapon;
  const bool low = current == 0 || current == 1;
  switch (type) {
    case 0:
      if (current == 0) p->pendingWeapon = p->ownedWeapons[3] ? 3 : 1;
      break;
    case 1:
      if (low && p->ownedWeapons[2]) p->pendingWeapon = 2;
      break;
    case 2:
      if (low && p->ownedWeapons[5]) p->pendingWeapon = 5;
      break;
    case 3:
      p->ownedWeapons[6] = 1;
      if (low) p->pendingWeapon = 6;
      break;
    default:
      p->ownedWeapons[7] = 1;
      if (low) p->pendingWeapon = 7;
      break;
  }
  return 1;
}

void TouchPickup(Thing* pickup, Thing* toucher) {
  Fixed dz = pickup->z - toucher->z;
  // The pickup may lie no higher than the toucher's top and no more than 8 units below its feet,
  // and the dead take nothing.
  if (dz > toucher->height || dz < kPickupBelow || toucher->health <= 0) return;
  PlayerState* p = toucher->player;
  if (!p) return;
  // The sprite of the current state, not the type, tells what the pickup is. One that matches no
  // branch is still removed, with sound 92.
  uint32_t sprite = StateSprite(pickup->state);
  uint32_t sound = 92;
  const AmmoPickup* row = nullptr;
  for (const AmmoPickup& r : kAmmoPickups)
    if (r.sprite == sprite) row = &r;
  if (row) {
    if (!TakeAmmoPickup(p, *row)) return;
    sound = row->sound;
  } else if (sprite == 148) {
    if (!p->ownedWeapons[0]) p->pendingWeapon = 0;
    p->ownedWeapons[0] = 1;
    sound = 18;
  } else if (sprite >= 162 && sprite <= 165) {
    static constexpr uint32_t kSounds[4] = {1, 91, 79, 78};
    p->powers[sprite - 162] += kPowerTime;
    sound = kSounds[sprite - 162];
  } else if (sprite == 167) {
    p->powers[4] += kPowerTime;
    sound = 132;
  } else if (sprite == 166) {
    p->health = p->maxHealth = 200;
    toucher->health = 200;
    sound = 20;
  } else if (sprite == 173 || sprite == 175) {
    Heal(p, toucher, sprite == 173 ? 20 : 50);
    sound = 62;
  } else if (sprite == 174) {
    DamageThing(toucher, nullptr, nullptr, 20);
    sound = 63;
  } else if (sprite >= kFirstCollectibleSprite && sprite < kFirstCollectibleSprite + kCollectibleCount) {
    ++p->items[sprite - kFirstCollectibleSprite];
    sound = sprite == 183 ? 72 : 74;
  }
  RemoveThing(pickup);
  PlayPositionalSound(toucher, sound);
}

int CrushCheck(Sector* sector, bool crush) {
  Player.noiseSector = nullptr;
  g_misfit = false;
  // CrushCheckThing is handed just the thing, so the request and the answer travel in globals that
  // must be set before the walk.
  g_crush = crush;
  ForThingsInBox(sector->box, kCrushMargin, CrushCheckThing);
  return g_misfit ? 1 : 0;
}
