/*
 * Turns line and sector special numbers into running effects. CrossSpecialLine, UseLineSpecial and
 * ShootLineSpecial look up the number on a line and start doors, floors, ceilings, platforms,
 * lights, exits or teleports; one-shot lines are spent by setting their special to 0.
 * StartSectorSpecials starts the sector effects and collects the scrolling lines, which
 * AnimateTextures then shifts on each call until FreeScrollers drops them. The searches over
 * adjoining sectors share ForNeighbours, and both sound entry points end in PlayFrom.
 */
#include "game/Specials.h"

#include <algorithm>

#include "game/Combat.h"
#include "game/GameFlow.h"
#include "game/Geometry.h"
#include "game/Level.h"
#include "game/MoveChecks.h"
#include "game/Movers.h"
#include "game/Player.h"
#include "game/Things.h"
#include "lib/Memory.h"
#include "lib/Numbers.h"
#include "lib/Sound.h"

bool LevelTeleportPending = false;
uint32_t LevelTeleportTag = 0;

namespace {

// Starting value of HighestNeighbourFloor, so its answer is never below -500 units, and it is
// exactly this when the sector has no neighbour.
constexpr Fixed kNoFloorBelow = -500 * kFixedOne;
constexpr Fixed kNoHeight = 0x7FFFFFFF;

// An owned array of pointers into Level.lines, valid only as long as those lines are. The count is
// 0 whenever the array is null, so loops over it need no null check.
Line** g_scrollers = nullptr;
uint32_t g_scrollerCount = 0;

constexpr uint32_t kFirstNotSound = 300;
constexpr Fixed kOutOfHearing = 3600 * kFixedOne;
constexpr Fixed kPannedFrom = 200 * kFixedOne;
// The sine, multiplied by this and shifted down 16, gives the change in pan: a sine of 1.0 moves
// it by 0x6000 from the centre.
constexpr Fixed kPanSwing = 0x60000000;

// The pan is the sound library's: low on the left, high on the right.
void PlayFrom(bool positioned, Fixed x, Fixed y, uint32_t id) {
  if (id == 0 || id >= kFirstNotSound) return;
  const Thing* body = Player.thing;
  // A sound at the player's own position has no direction, so it skips the distance and pan steps
  // and leaves NextSoundPan alone. The same goes when there is no player body to measure from.
  if (positioned && body && (x != body->x || y != body->y)) {
    // Taken wide: a sound from the far side of a huge map is out of hearing, not
    // wrapped round to near.
    int64_t dx = static_cast<int64_t>(x) - body->x, dy = static_cast<int64_t>(y) - body->y;
    // Past this test each difference is within 3600 units, or 235,929,600 as a Fixed, so the casts
    // below to 32 bits lose nothing.
    if (dx > kOutOfHearing || dx < -kOutOfHearing || dy > kOutOfHearing || dy < -kOutOfHearing) return;
    Fixed d = ApproxDistance(static_cast<Fixed>(dx), static_cast<Fixed>(dy));
    // Both axes can pass the test above while the diagonal is too long: 3000 units on each is
    // about 4240 apart.
    if (d > kOutOfHearing) return;
    if (d >= kPannedFrom) {
      // The bearing is taken relative to the view and wraps as an unsigned angle. A source to the
      // left has a positive sine, which lowers the pan; straight ahead and straight behind both
      // have a sine near 0 and stay at the centre.
      Angle side = PointToAngle(static_cast<Fixed>(dx), static_cast<Fixed>(dy)) - body->angle;
      NextSoundPan = static_cast<uint32_t>(static_cast<int32_t>(kPanCentre) -
                                           (FixedMultiply(kPanSwing, FineSine[side >> kFineAngleShift]) >> 16));
    }
  }
  PlaySoundEffect(id);
}

// The specials a monster bumping into a line may use.
constexpr uint32_t kMonsterDoor = 1;

// Spends a one-shot line only if its effect really began, so a use that started nothing can be
// tried again.
void ClearIf(Line* line, bool started) {
  if (started) line->special = 0;
}

// Specials that UseLineSpecial hands whole to UseManualDoor, before its own switch is reached. The
// monsters' door, 1, has to stay in this list for their use of it to work.
bool IsManualDoor(uint32_t special) {
  switch (special) {
    case 1: case 26: case 27: case 28: case 31: case 32: case 33: case 34:
    case 99: case 100: case 105: case 106: case 107: case 108:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The index is tested first, so one past the sector's last line gives false instead of reading
// beyond the array. Both the flag and a back sector are required, as in OtherSector.
bool SectorLineTwoSided(const Sector* sector, uint32_t line) {
  return line < sector->lineCount && (sector->lines[line]->flags & kLineTwoSided) && sector->lines[line]->backSector;
}

// The sector passed in should be one of the line's two sides; any other gets the front sector. A
// line with the same sector on both sides gives that sector back, so a sector can count as its own
// neighbour.
Sector* OtherSector(const Line* line, const Sector* sector) {
  if (!(line->flags & kLineTwoSided) || !line->backSector) return nullptr;
  return line->frontSector == sector ? line->backSector : line->frontSector;
}

namespace {

// Calls f once for each two-sided line, so a neighbour that shares three lines is seen three
// times. That does no harm to a minimum or maximum, but a sum or count built on this would be
// wrong.
template <typename F>
void ForNeighbours(const Sector* sector, F f) {
  for (uint32_t i = 0; i < sector->lineCount; ++i)
    if (const Sector* other = OtherSector(sector->lines[i], sector)) f(*other);
}

}  // namespace

// Starts from the sector's own floor, so the result is never above it and a sector without
// neighbours gets its own height back.
Fixed LowestFloorAround(const Sector* sector) {
  Fixed floor = sector->floorHeight;
  ForNeighbours(sector, [&](const Sector& s) { floor = std::min(floor, s.floorHeight); });
  return floor;
}

Fixed HighestNeighbourFloor(const Sector* sector) {
  Fixed floor = kNoFloorBelow;
  ForNeighbours(sector, [&](const Sector& s) { floor = std::max(floor, s.floorHeight); });
  return floor;
}

// The comparison is strict, so neighbours level with the given height are passed over: from 64,
// with floors at 64, 96 and 128 around, the answer is 96. With none higher it returns kNoHeight,
// which a caller must not take for a real floor.
Fixed NextHigherFloor(const Sector* sector, Fixed height) {
  Fixed floor = kNoHeight;
  ForNeighbours(sector, [&](const Sector& s) {
    if (s.floorHeight > height) floor = std::min(floor, s.floorHeight);
  });
  return floor;
}

// The sector's own ceiling takes no part; without neighbours the result is kNoHeight.
Fixed LowestNeighbourCeiling(const Sector* sector) {
  Fixed ceiling = kNoHeight;
  ForNeighbours(sector, [&](const Sector& s) { ceiling = std::min(ceiling, s.ceilingHeight); });
  return ceiling;
}

// The search starts at 0, so the result is 0 when there is no neighbour or when no ceiling around
// is above 0.
Fixed HighestNeighbourCeiling(const Sector* sector) {
  Fixed ceiling = 0;
  ForNeighbours(sector, [&](const Sector& s) { ceiling = std::max(ceiling, s.ceilingHeight); });
  return ceiling;
}

// The level passed in is the starting value, so the result is never brighter than it and is the
// same level when there are no neighbours.
uint32_t LowestNeighbourLight(const Sector* sector, uint32_t level) {
  ForNeighbours(sector, [&](const Sector& s) { level = std::min(level, s.lightLevel); });
  return level;
}

uint32_t BrightestNeighbourLight(const Sector* sector, uint32_t level) {
  ForNeighbours(sector, [&](const Sector& s) { level = std::max(level, s.lightLevel); });
  return level;
}

// Begin with -1 and pass each result back in until -1 returns; i + 1 then makes the first search
// start at sector 0.
int32_t NextTaggedSector(const Line* line, int32_t i) {
  for (uint32_t s = static_cast<uint32_t>(i + 1); s < Level.sectorCount; ++s)
    if (Level.sectors[s].tag == line->tag) return static_cast<int32_t>(s);
  return -1;
}

// Finds the destination, kills what stands there, then moves the thing. Returns 0 when no
// destination exists or TryMove refuses the spot.
int TeleportToTag(uint32_t tag, Thing* thing, bool setAngle) {
  Thing* destination = nullptr;
  // Sectors are tried in index order, and a tagged sector without a destination thing is passed
  // over. Within a sector the oldest destination wins.
  for (uint32_t s = 0; s < Level.sectorCount && !destination; ++s) {
    if (Level.sectors[s].tag != tag) continue;
    for (Thing* t = ThingList.oldest; t; t = t->newer)
      if (t->type == &ThingTypes[kTypeTeleportDestination] && t->sector == &Level.sectors[s]) {
        destination = t;
        break;
      }
  }
  if (!destination) return 0;
  // Stays set through the damage and the move, and is cleared before the result of TryMove is
  // looked at, so a refused move does not leave it behind.
  thing->flags |= kThingTeleporting;
  // Whatever stands on the arrival spot is telefragged.
  for (Thing* t = ThingList.oldest; t;) {
    // The link is read before DamageThing runs, so the walk does not depend on what becomes of t.
    Thing* next = t->newer;
    if (t != thing && (t->flags & kThingShootable) &&
        WithinDistance(Delta(t->x, destination->x), Delta(t->y, destination->y), t->radius + thing->radius)) {
      DamageThing(t, thing, thing, kTeleportDamage);
      // Without these flags the victim's body no longer counts as solid when TryMove tests the
      // same spot below.
      t->flags &= ~(kThingSolid | kThingShootable);
    }
    t = next;
  }
  int moved = TryMove(thing, destination->x, destination->y);
  thing->flags &= ~kThingTeleporting;
  if (!moved) return 0;
  thing->z = thing->floorZ;
  // TeleportLine passes false, so a thing that walks through a line keeps its direction and
  // momentum.
  if (setAngle) {
    thing->angle = destination->angle;
    thing->momentumX = thing->momentumY = thing->momentumZ = 0;
  }
  return 1;
}

int TeleportLine(Line* line, Thing* thing) {
  if (thing->flags & kThingMissile) return 0;
  if (!PointOnSide(thing->x, thing->y, MakeDivLine(line))) return 0;  // still in front: it came from behind
  // Lower numbers move the thing within this level. From kFirstLevelTeleport up the number itself
  // names the level, so 9705 selects level 5, and the line's tag is kept for the arrival there.
  if (line->special < kFirstLevelTeleport) return TeleportToTag(line->tag, thing, false);
  LevelTeleportPending = true;
  LevelTeleportTag = line->tag;
  CurrentLevel = line->special - kFirstLevelTeleport;
  LevelExitCode = kExitTeleport;
  return 1;
}

// Acts for players only. The first switch holds the one-shot lines and the second the repeatable
// ones, so many effects appear in both under different numbers: 2 opens doors once, 86 does the
// same each time.
void CrossSpecialLine(Line* line, Thing* thing) {
  if (!thing->player) return;
  const uint32_t special = line->special;
  if (special >= kFirstLevelTeleport && special <= kLastLevelTeleport) {
    // Level teleport lines return here and keep their special.
    TeleportLine(line, thing);
    return;
  }
  bool once = true;
  switch (special) {
    case 2: StartDoors(line, 3); break;
    case 3: StartDoors(line, 2); break;
    case 4: StartDoors(line, 0); break;
    case 5: StartFloors(line, 3); break;
    case 6: StartCeilings(line, 4); break;
    case 8: BuildStairs(line); break;
    case 10: StartPlatforms(line, 1, 0); break;
    case 12: SetTaggedLight(line, 0); break;
    case 13: SetTaggedLight(line, 255); break;
    case 16: StartDoors(line, 1); break;
    case 17: StartStrobing(line); break;
    case 19: StartFloors(line, 0); break;
    case 22: StartPlatforms(line, 3, 0); break;
    case 25: StartCeilings(line, 3); break;
    case 30: StartFloors(line, 5); break;
    case 35: SetTaggedLight(line, 35); break;
    case 36: StartFloors(line, 2); break;
    case 37: StartFloors(line, 6); break;
    case 38: StartFloors(line, 1); break;
    case 39: TeleportLine(line, thing); break;
    case 40:
      StartCeilings(line, 1);
      StartFloors(line, 1);
      break;
    case 44: StartCeilings(line, 2); break;
    case 52: ExitNormal(); break;
    case 53: StartPlatforms(line, 0, 0); break;
    case 54: StopPlatforms(line); break;
    case 56: StartFloors(line, 9); break;
    case 57: StopCrushers(line); break;
    case 58: StartFloors(line, 7); break;
    case 59: StartFloors(line, 8); break;
    case 104: LightToDarkestNeighbour(line); break;
    default:
      // Not a one-shot number, so the line keeps its special and the second switch gets its turn.
      once = false;
      break;
  }
  if (once) {
    // Crossing spends the line whatever the effect returned, unlike most one-shot lines in
    // UseLineSpecial, which wait until something started.
    line->special = 0;
    return;
  }
  switch (special) {
    case 72: StartCeilings(line, 2); break;
    case 73: StartCeilings(line, 3); break;
    case 77: StartCeilings(line, 4); break;
    case 74: StopCrushers(line); break;
    case 75: StartDoors(line, 2); break;
    case 76: StartDoors(line, 1); break;
    case 86: StartDoors(line, 3); break;
    case 90: StartDoors(line, 0); break;
    case 79: SetTaggedLight(line, 35); break;
    case 80: SetTaggedLight(line, 0); break;
    case 81: SetTaggedLight(line, 255); break;
    case 82: StartFloors(line, 1); break;
    case 83: StartFloors(line, 0); break;
    case 84: StartFloors(line, 6); break;
    case 91: StartFloors(line, 3); break;
    case 92: StartFloors(line, 7); break;
    case 93: StartFloors(line, 8); break;
    case 94: StartFloors(line, 9); break;
    case 96: StartFloors(line, 5); break;
    case 98: StartFloors(line, 2); break;
    case 87: StartPlatforms(line, 0, 0); break;
    case 88: StartPlatforms(line, 1, 0); break;
    case 95: StartPlatforms(line, 3, 0); break;
    case 89: StopPlatforms(line); break;
    case 97: TeleportLine(line, thing); break;
    default: break;
  }
}

// A monster may use only special 1, and not on a line marked secret. For a player the result is
// true even when the number has no effect here, so true means the use was allowed, not that
// something moved.
bool UseLineSpecial(Thing* thing, Line* line) {
  if (!thing->player) {
    if (line->flags & kLineSecret) return false;
    if (line->special != kMonsterDoor) return false;
  }
  const uint32_t special = line->special;
  if (IsManualDoor(special)) {
    UseManualDoor(line, thing);
    return true;
  }
  switch (special) {
    // Cleared once something started, kept while the tagged sectors are busy.
    case 7: ClearIf(line, BuildStairs(line)); break;
    case 9: ClearIf(line, StartDonut(line)); break;
    case 14: ClearIf(line, StartPlatforms(line, 2, 32)); break;
    case 15: ClearIf(line, StartPlatforms(line, 2, 24)); break;
    case 18: ClearIf(line, StartFloors(line, 4)); break;
    case 20: ClearIf(line, StartPlatforms(line, 3, 0)); break;
    case 21: ClearIf(line, StartPlatforms(line, 1, 0)); break;
    case 23: ClearIf(line, StartFloors(line, 1)); break;
    case 29: ClearIf(line, StartDoors(line, 0)); break;
    case 41: ClearIf(line, StartCeilings(line, 0)); break;
    case 49: ClearIf(line, StartCeilings(line, 2)); break;
    case 50: ClearIf(line, StartDoors(line, 2)); break;
    case 55: ClearIf(line, StartFloors(line, 9)); break;
    case 71: ClearIf(line, StartFloors(line, 2)); break;
    case 101: ClearIf(line, StartFloors(line, 3)); break;
    case 102: ClearIf(line, StartFloors(line, 0)); break;
    case 103: ClearIf(line, StartDoors(line, 3)); break;
    // The exits are cleared without a test, as there is no start result to wait for.
    case 11:
      ExitNormal();
      line->special = 0;
      break;
    case 51:
      ExitSecret();
      line->special = 0;
      break;
    // Repeatable.
    case 42: StartDoors(line, 2); break;
    case 43: StartCeilings(line, 0); break;
    case 45: StartFloors(line, 0); break;
    case 60: StartFloors(line, 1); break;
    case 61: StartDoors(line, 3); break;
    case 63: StartDoors(line, 0); break;
    case 62: StartPlatforms(line, 1, 0); break;
    case 64: StartFloors(line, 3); break;
    case 65: StartFloors(line, 9); break;
    case 69: StartFloors(line, 4); break;
    case 70: StartFloors(line, 2); break;
    case 66: StartPlatforms(line, 2, 24); break;
    case 67: StartPlatforms(line, 2, 32); break;
    case 68: StartPlatforms(line, 3, 0); break;
    default: break;
  }
  return true;
}

// Monsters' shots work only special 46, which is also the one that stays on the line; 24 and 47
// are spent by the first shot.
void ShootLineSpecial(Thing* thing, Line* line) {
  if (!thing->player && line->special != 46) return;
  switch (line->special) {
    case 24:
      StartFloors(line, 3);
      line->special = 0;
      break;
    case 46: StartDoors(line, 3); break;
    case 47:
      StartPlatforms(line, 3, 0);
      line->special = 0;
      break;
    default: break;
  }
}

void SectorFloorEffect(PlayerState* player, Sector* sector) {
  Thing* body = player->thing;
  // Only a body exactly at floor height is affected, so one in the air above the sector takes no
  // damage and finds no secret.
  if (body->z != sector->floorHeight) return;
  switch (sector->special) {
    case 4:
      if (Pulse60) {
        Random(255);
        DamageThing(body, nullptr, nullptr, 20);
      }
      break;
    case 5:
      if (Pulse60) DamageThing(body, nullptr, nullptr, 10);
      break;
    case 7:
      if (Pulse60) DamageThing(body, nullptr, nullptr, 5);
      break;
    // Clearing the special makes the secret count once and ends any further effect of this sector.
    case 9: sector->special = 0; break;  // a secret found
    // Does not wait for Pulse60, unlike the other damaging floors.
    case 16: DamageThing(body, nullptr, nullptr, 10000); break;
    default: break;
  }
}

void StartSectorSpecials() {
  // Drops the previous list first; otherwise its array would leak and the count below would go on
  // from the old total.
  FreeScrollers();
  for (uint32_t i = 0; i < Level.sectorCount; ++i) {
    Sector* s = &Level.sectors[i];
    switch (s->special) {
      case 1: StartFlicker(s); break;
      case 2: StartStrobe(s, 30, false); break;
      case 3: StartStrobe(s, 60, false); break;
      case 8: StartGlow(s); break;
      case 10: StartTimedClose(s); break;
      case 12: StartStrobe(s, 60, true); break;
      case 13: StartStrobe(s, 30, true); break;
      case 14: StartTimedRaise(s); break;
      default: break;
    }
  }
  uint32_t count = 0;
  // Counts first so that the array can be allocated at its exact size. The filling loop below must
  // use the same test or it would run past the end.
  for (uint32_t i = 0; i < Level.lineCount; ++i) count += Level.lines[i].special == kScrollingLine;
  if (!count) return;
  g_scrollers = static_cast<Line**>(AllocPointer(count * static_cast<uint32_t>(sizeof(Line*))));
  // The count is still 0 here, so a failed allocation only means that nothing scrolls.
  if (!g_scrollers) return;
  for (uint32_t i = 0; i < Level.lineCount; ++i)
    if (Level.lines[i].special == kScrollingLine) g_scrollers[g_scrollerCount++] = &Level.lines[i];
}

void FreeScrollers() {
  if (g_scrollers) FreePointer(g_scrollers);
  g_scrollers = nullptr;
  g_scrollerCount = 0;
}

void AnimateTextures() {
  const TextureList& list = Level.textures;
  for (uint32_t k = 0; k < list.animationCount; ++k) {
    TextureAnimation* a = list.animations[k];
    uint32_t n = TickStep;
    // Steps over as many frames as the elapsed time covers. With 3 ticks left, frames of 5 and a
    // step of 10, it spends 3, then 5, and the second new frame keeps 5 - 2 = 3 ticks.
    if (a->timeLeft <= n) {
      // The loader makes sure some frame of each animation lasts.
      do {
        n -= a->timeLeft;
        a->currentFrame = (a->currentFrame + 1) % a->frameCount;
        // The texture's own pixel pointer is swapped, so whatever draws through this texture shows
        // the new frame without being told.
        a->texture->pixels = a->frames[a->currentFrame].pixels;
        a->timeLeft = a->frames[a->currentFrame].duration;
      } while (a->timeLeft <= n);
    }
    a->timeLeft -= n;
  }
  // One unit for each call, whatever TickStep is.
  for (uint32_t i = 0; i < g_scrollerCount; ++i) g_scrollers[i]->frontSide->xOffset += kFixedOne;
}

// With no source the position is ignored and the sound plays without distance or pan.
void PlayPositionalSound(const Thing* at, uint32_t id) {
  if (at)
    PlayFrom(true, at->x, at->y, id);
  else
    PlayFrom(false, 0, 0, id);
}

void PlayPositionalSound(Fixed x, Fixed y, uint32_t id) { PlayFrom(true, x, y, id); }
