/*
 * Tests whether a thing's box can stand at a spot and, in TryMove, puts it there. CheckAt stores
 * the mover, the spot and the box in file variables, takes the first heights from the sector at
 * the centre, then runs the two contact callbacks, which read those variables and narrow the
 * heights. The results are overwritten by the next check, so read them before starting another.
 * Contacts can deal damage or take pickups, even through CheckThingPosition.
 */
#include "game/MoveChecks.h"

#include "game/Actions.h"
#include "game/Combat.h"
#include "lib/Numbers.h"

Fixed MoveFloorZ = 0, MoveCeilingZ = 0, MoveDropFloorZ = 0;
Line* MoveBlockingLine = nullptr;
uint8_t MoveFits = 0;

namespace {

Fixed g_box[4];
Fixed g_x = 0, g_y = 0;
Thing* g_mover = nullptr;

int CheckAt(Thing* t, Fixed x, Fixed y) {
  g_mover = t;
  g_x = x;
  g_y = y;
  g_box[kBoxTop] = y + t->radius;
  g_box[kBoxBottom] = y - t->radius;
  g_box[kBoxLeft] = x - t->radius;
  g_box[kBoxRight] = x + t->radius;
  Sector* sector = PointInLeaf(x, y)->sector;
  MoveFloorZ = MoveDropFloorZ = sector->floorHeight;
  MoveCeilingZ = sector->ceilingHeight;
  MoveBlockingLine = nullptr;
  if (t->flags & kThingPassThrough) return 1;
  // Things come first: when one blocks, the lines are not looked at and the heights are still
  // those of the centre's sector.
  return ForThingsInBox(g_box, kMaxThingRadius, CheckThingContact) && ForLinesInBox(g_box, CheckLineContact);
}

int32_t ContactDamage(const Thing* t) { return static_cast<int32_t>(Random(t->type->damage)) + 1; }

}  // namespace

int CheckThingContact(Thing* other) {
  Thing* t = g_mover;
  if (other == t || !(other->flags & (kThingPickup | kThingSolid | kThingShootable))) return 1;
  if (!WithinDistance(Delta(other->x, g_x), Delta(other->y, g_y), t->radius + other->radius)) return 1;
  if (t->flags & kThingCharging) {
    RushHitThing(t, other);
    return 0;
  }
  if (t->flags & kThingMissile) {
    // Exact touching counts as a hit: over a thing 56 high at z 0, a missile at z 56 hits.
    if (other->z + other->height < t->z || t->z + t->height < other->z) return 1;  // over or under
    if (t->target && other->type == t->target->type) {
      if (other == t->target) return 1;
      if (other->type != &ThingTypes[kTypePlayer]) return 0;  // no harm to its own kind
    }
    if (!(other->flags & kThingShootable)) return (other->flags & kThingSolid) ? 0 : 1;
    DamageThing(other, t, t->target, ContactDamage(t));
    return 0;
  }
  if ((other->flags & kThingPickup) && (t->flags & kThingPicksUp)) TouchPickup(other, t);
  return (other->flags & kThingSolid) ? 0 : 1;
}

int CheckLineContact(Line* line) {
  Thing* t = g_mover;
  DivLine div = MakeDivLine(line);
  int a, b;
  // Picks the two box corners farthest apart across the line: top left and bottom right when dx
  // and dy have the same sign, the other pair when they differ. Both on one side means the box
  // does not cross it.
  if ((div.dx ^ div.dy) >= 0) {
    a = PointOnSide(g_box[kBoxLeft], g_box[kBoxTop], div);
    b = PointOnSide(g_box[kBoxRight], g_box[kBoxBottom], div);
  } else {
    a = PointOnSide(g_box[kBoxRight], g_box[kBoxTop], div);
    b = PointOnSide(g_box[kBoxLeft], g_box[kBoxBottom], div);
  }
  if (a == b) return 1;
  if (!line->backSector) {
    MoveBlockingLine = line;
    return 0;
  }
  if (!(t->flags & kThingMissile)) {
    if (line->flags & kLineBlocks) return 0;
    if ((line->flags & kLineBlocksMonsters) && !t->player) return 0;
  }
  const Sector* front = line->frontSector;
  const Sector* back = line->backSector;
  if (front->floorHeight == front->ceilingHeight || back->floorHeight == back->ceilingHeight) {
    MoveBlockingLine = line;
    return 0;
  }
  // Floors 0 and 24 with ceilings 128 and 96 leave an opening from 24 to 96 and a drop floor of 0.
  Fixed ceiling = front->ceilingHeight < back->ceilingHeight ? front->ceilingHeight : back->ceilingHeight;
  Fixed high = front->floorHeight > back->floorHeight ? front->floorHeight : back->floorHeight;
  Fixed low = front->floorHeight > back->floorHeight ? back->floorHeight : front->floorHeight;
  if (ceiling < MoveCeilingZ) MoveCeilingZ = ceiling;
  if (high > MoveFloorZ) MoveFloorZ = high;
  if (low < MoveDropFloorZ) MoveDropFloorZ = low;
  return 1;
}

int CheckThingPosition(Thing* thing, Fixed x, Fixed y) { return CheckAt(thing, x, y); }

int TryMove(Thing* t, Fixed x, Fixed y) {
  MoveFits = 0;
  if (!CheckAt(t, x, y)) return 0;
  if (!(t->flags & kThingPassThrough)) {
    if (MoveCeilingZ - MoveFloorZ < t->height) return 0;
    // Set before the remaining tests, so a failed move with MoveFits 1 means the opening is tall
    // enough but head room, step or drop refused it.
    MoveFits = 1;
    if (!(t->flags & kThingTeleporting)) {
      if (MoveCeilingZ - t->z < t->height) return 0;  // no head room
      if (MoveFloorZ - t->z > kMaxStepUp) return 0;   // the step is too high
    }
    if (!(t->flags & (kThingDropOff | kThingFloats)) && MoveFloorZ - MoveDropFloorZ > kMaxStepUp) return 0;
  }
  // Unlinked while x and y still hold the old spot, and linked again only once they hold the new
  // one.
  UnlinkThing(t);
  t->floorZ = MoveFloorZ;
  t->ceilingZ = MoveCeilingZ;
  t->x = x;
  t->y = y;
  LinkThing(t);
  return 1;
}
