/*
 * Moves sector floors and ceilings and varies sector lights over time. A starter picks its
 * sectors, often by a line's tag, gets a record from the tick-task system and fills it in; the
 * task body then works on that record frame by frame. The plane tasks go through MovePlane, whose
 * result makes them turn, wait or end. Ceilings and platforms are also kept on global lists, so
 * that a later line can find them by tag, park them and wake them. Light tasks leave activeMover
 * alone and so can share a sector with a plane mover.
 */
#include "game/Movers.h"

#include <algorithm>

#include "game/Combat.h"
#include "game/GameFlow.h"
#include "game/Level.h"
#include "game/Specials.h"
#include "game/Things.h"
#include "lib/Numbers.h"

Ceiling* ActiveCeilings = nullptr;
Platform* ActivePlatforms = nullptr;

namespace {

constexpr Fixed kFastCrusherSpeed = 4 * kFixedOne;
constexpr Fixed kFastFloorSpeed = 12 * kFixedOne;
constexpr Fixed kFloorStep = 8 * kFixedOne;
constexpr Fixed kRaiseBy24 = 24 * kFixedOne;
constexpr Fixed kLiftSpeed = 8 * kFixedOne;
constexpr Fixed kPerpetualSpeed = 2 * kFixedOne;
constexpr Fixed kRaisingPlatformSpeed = kFixedOne;
constexpr int32_t kNoLowerTexture = 32767;
constexpr uint32_t kTextureSkipBit = 0x8000;
constexpr uint32_t kGlowStep = 16;
constexpr uint32_t kFlickerBrightTime = 240, kFlickerDarkTime = 30, kStrobeBrightTime = 12;
// A floor mover with nothing to write at its end (stairs, a donut's centre).
constexpr uint32_t kPlainFloor = 1;
constexpr uint32_t kDonutRing = 10;

void SectorSound(Sector* sector, uint32_t id) { PlayPositionalSound(sector->centreX, sector->centreY, id); }

// Counts a wait down by this frame's ticks; true when it runs out.
bool CountDown(uint32_t* countdown) {
  *countdown = *countdown > TickStep ? *countdown - TickStep : 0;
  return *countdown == 0;
}

// Frees the sector for a new mover, then drops the task with its record. Call it last: a ceiling
// or platform must come off its list first, because Unlist still reads the record's next link.
void EndMover(void* mover, Sector* sector) {
  sector->activeMover = nullptr;
  RemoveTickTask(mover);
}

// The record is the tick task's own storage, which is why a mover pointer can be handed to
// EndMover or SetTickTaskFunction. Only sector is filled in here; a null result leaves the sector
// untouched.
template <typename T>
T* AddMover(TickCallback callback, Sector* sector) {
  auto* mover = static_cast<T*>(AddTickTask(callback, static_cast<uint32_t>(sizeof(T))));
  if (!mover) return nullptr;
  mover->sector = sector;
  sector->activeMover = mover;
  return mover;
}

template <typename T>
void Unlist(T** head, T* item) {
  for (T** at = head; *at; at = &(*at)->next)
    if (*at == item) {
      *at = item->next;
      return;
    }
}

// The tagged sectors without a mover, in index order.
template <typename F>
bool ForFreeTagged(Line* line, F start) {
  bool started = false;
  for (int32_t i = NextTaggedSector(line, -1); i >= 0; i = NextTaggedSector(line, i)) {
    Sector* s = &Level.sectors[i];
    // Starting here would overwrite the link to a running mover. A parked one counts as busy too,
    // since parking leaves activeMover set.
    if (s->activeMover) continue;
    started |= start(s);
  }
  return started;
}

Door* NewDoor(Sector* sector, uint32_t kind, int32_t direction, Fixed top) {
  Door* d = AddMover<Door>(DoorTask, sector);
  if (!d) return nullptr;
  d->kind = kind;
  d->direction = direction;
  d->top = top;
  d->speed = kDoorSpeed;
  d->wait = kDoorWait;
  return d;
}

Floor* NewFloor(Sector* sector, uint32_t kind, int32_t direction, Fixed destination, Fixed speed) {
  Floor* f = AddMover<Floor>(FloorTask, sector);
  if (!f) return nullptr;
  f->kind = kind;
  f->direction = direction;
  f->destination = destination;
  f->speed = speed;
  return f;
}

// The height of the shortest lower texture on the sector's two-sided lines.
Fixed ShortestLowerTexture(const Sector* sector) {
  int32_t shortest = kNoLowerTexture;
  for (uint32_t i = 0; i < sector->lineCount; ++i) {
    if (!SectorLineTwoSided(sector, i)) continue;
    const Line* l = sector->lines[i];
    for (const Side* side : {l->frontSide, l->backSide}) {
      uint32_t t = side->lowerTexture;
      if ((t & kTextureSkipBit) || t >= Level.textures.count) continue;
      shortest = std::min(shortest, static_cast<int32_t>(Level.textures.textures[t]->height));
    }
  }
  return shortest * kFixedOne;
}

void PushCeiling(Ceiling* c) {
  c->next = ActiveCeilings;
  ActiveCeilings = c;
}

void PushPlatform(Platform* p) {
  p->next = ActivePlatforms;
  ActivePlatforms = p;
}

}  // namespace

// Takes one step; speed is a distance for each call, not scaled by TickStep. A step arrives only
// when it would go beyond the destination: a ceiling at 122 rising by 6 to 128 reaches 128 and
// still reports moving, and the next call, aiming for 134, is pinned to 128 and reports arrival.
int MovePlane(Sector* sector, Fixed speed, Fixed destination, bool crush, PlaneSurface surface, int32_t direction) {
  Fixed& plane = surface == kFloorPlane ? sector->floorHeight : sector->ceilingHeight;
  const Fixed old = plane;
  const int64_t next = static_cast<int64_t>(plane) + (direction > 0 ? speed : -static_cast<int64_t>(speed));
  const bool passes = direction > 0 ? next > destination : next < destination;
  if (passes) {
    plane = destination;
    if (CrushCheck(sector, crush)) {
      plane = old;
      // Checks again at the restored height, so that the last check made matches where the plane
      // is left.
      CrushCheck(sector, crush);
    }
    return kPlaneArrived;
  }
  plane = static_cast<Fixed>(next);
  // A ceiling going up never blocks; a plane closing in on things may keep
  // crushing them.
  const bool closing = (surface == kFloorPlane) == (direction > 0);
  if (!closing && surface == kCeilingPlane) {
    CrushCheck(sector, crush);
    return kPlaneMoving;
  }
  if (!CrushCheck(sector, crush)) return kPlaneMoving;
  // With crush the plane keeps the distance gained and still reports blocked, which lets
  // CeilingTask slow down. Without it the step is undone below and the caller decides, as a door
  // does by reopening.
  if (closing && crush) return kPlaneBlocked;
  plane = old;
  CrushCheck(sector, crush);
  return kPlaneBlocked;
}

// With nothing in the way, kind 0 opens, waits and closes; kind 1 closes, waits and opens again;
// kind 2 only closes and kind 3 only opens. Kind 4 sits out a first wait and then becomes kind 0.
// Nothing may touch d after EndMover.
void DoorTask(void* payload) {
  auto* d = static_cast<Door*>(payload);
  Sector* s = d->sector;
  switch (d->direction) {
    case kDoorClosing: {
      int r = MovePlane(s, d->speed, s->floorHeight, false, kCeilingPlane, -1);
      if (r == kPlaneArrived) {
        if (d->kind == 0 || d->kind == 2) {
          EndMover(d, s);
        } else if (d->kind == 1) {
          d->direction = kDoorWaiting;
          d->countdown = kDoorClosedWait;
        }
      } else if (r == kPlaneBlocked) {
        d->direction = kDoorOpening;
        SectorSound(s, kDoorSound);
      }
      break;
    }
    case kDoorWaiting:
      if (CountDown(&d->countdown)) {
        if (d->kind == 0) {
          d->direction = kDoorClosing;
          SectorSound(s, kDoorSound);
        } else if (d->kind == 1) {
          d->direction = kDoorOpening;
          SectorSound(s, kDoorSound);
        }
      }
      break;
    case kDoorOpening:
      if (MovePlane(s, d->speed, d->top, false, kCeilingPlane, 1) == kPlaneArrived) {
        if (d->kind == 0) {
          d->direction = kDoorWaiting;
          d->countdown = d->wait;
        } else if (d->kind == 1 || d->kind == 3) {
          EndMover(d, s);
        }
      }
      break;
    case kDoorInitialWait:
      // Becoming kind 0 gives the door the usual wait and close once it is up. The separate
      // direction is needed because a kind 0 door leaving kDoorWaiting closes instead of opening.
      if (CountDown(&d->countdown) && d->kind == 4) {
        d->kind = 0;
        d->direction = kDoorOpening;
        SectorSound(s, kDoorSound);
      }
      break;
    default:
      break;
  }
}

bool StartDoors(Line* line, uint32_t kind) {
  if (kind > 3) return false;
  return ForFreeTagged(line, [kind](Sector* s) {
    Fixed top = LowestNeighbourCeiling(s) - kDoorGap;
    int32_t direction = kDoorOpening;
    if (kind == 1) {
      top = s->ceilingHeight;
      direction = kDoorClosing;
    } else if (kind == 2) {
      direction = kDoorClosing;
    }
    Door* d = NewDoor(s, kind, direction, top);
    if (!d) return false;
    if (direction == kDoorClosing || s->ceilingHeight != top) SectorSound(s, kDoorSound);
    return true;
  });
}

// The door is the sector behind the line, so a one-sided line does nothing. Reusable specials turn
// an active door round instead of starting a second one: a closing door reopens for any thing, an
// opening or waiting one closes only for a player.
void UseManualDoor(Line* line, Thing* thing) {
  Sector* s = line->backSector;
  if (!s) return;
  const uint32_t special = line->special;
  const bool reusable = special == 1 || (special >= 26 && special <= 28) || (special >= 106 && special <= 108);
  if (s->activeMover && reusable) {
    // Only a door answers: another mover's record is not a door's.
    if (TickTaskFunction(s->activeMover) != DoorTask) return;
    auto* d = static_cast<Door*>(s->activeMover);
    if (d->direction == kDoorClosing) {
      d->direction = kDoorOpening;
      SectorSound(s, kDoorSound);
    } else if (thing->player) {
      d->direction = kDoorClosing;
      SectorSound(s, kDoorSound);
    }
    return;
  }
  SectorSound(s, kDoorSound);
  NewDoor(s, special >= 31 && special <= 34 ? 3 : 0, kDoorOpening, LowestNeighbourCeiling(s) - kDoorGap);
}

// Enters kind 0 in the middle of its cycle: the door begins in kDoorWaiting with 1800 ticks to go,
// then closes and ends. The special is cleared whether or not a mover can be made.
void StartTimedClose(Sector* sector) {
  sector->special = 0;
  if (Door* d = NewDoor(sector, 0, kDoorWaiting, 0)) d->countdown = kDoorClosedWait;
}

void StartTimedRaise(Sector* sector) {
  sector->special = 0;
  if (Door* d = NewDoor(sector, 4, kDoorInitialWait, LowestNeighbourCeiling(sector) - kDoorGap))
    d->countdown = kDoorRaiseWait;
}

// A blocked floor tries again in the next frame, since any result but arrival returns early. The
// new special and texture are written only at arrival, so the sector keeps its old ones while it
// moves.
void FloorTask(void* payload) {
  auto* f = static_cast<Floor*>(payload);
  Sector* s = f->sector;
  int r = MovePlane(s, f->speed, f->destination, f->crush, kFloorPlane, f->direction);
  if (Pulse15) SectorSound(s, kPlaneSound);
  if (r != kPlaneArrived) return;
  if ((f->kind == kDonutRing && f->direction > 0) || (f->kind == 6 && f->direction < 0)) {
    s->special = f->newSpecial;
    s->floorTexture = f->newTexture;
  }
  EndMover(f, s);
}

// Kinds 0, 1, 2 and 6 go down, the others up; 2 is the fast one, and 9 alone crushes. Kind 8
// changes texture and special at the start, kind 6 at the end through FloorTask.
bool StartFloors(Line* line, uint32_t kind) {
  if (kind > 9) return false;
  return ForFreeTagged(line, [line, kind](Sector* s) {
    Fixed destination = s->floorHeight;
    int32_t direction = 1;
    Fixed speed = kFloorSpeed;
    switch (kind) {
      case 0: direction = -1; destination = HighestNeighbourFloor(s); break;
      case 1: case 6: direction = -1; destination = LowestFloorAround(s); break;
      case 2:
        direction = -1;
        destination = HighestNeighbourFloor(s) + kFloorStep;
        speed = kFastFloorSpeed;
        break;
      case 3: case 9: destination = std::min(LowestNeighbourCeiling(s), s->ceilingHeight); break;
      case 4: destination = NextHigherFloor(s, s->floorHeight); break;
      case 5: destination = s->floorHeight + ShortestLowerTexture(s); break;
      case 7: case 8: destination = s->floorHeight + kRaiseBy24; break;
      default: break;
    }
    Floor* f = NewFloor(s, kind, direction, destination, speed);
    if (!f) return false;
    f->crush = kind == 9;
    f->newSpecial = s->special;
    f->newTexture = s->floorTexture;
    if (kind == 6) {
      // From across the first two-sided line; without one the sector keeps its own.
      for (uint32_t i = 0; i < s->lineCount; ++i) {
        if (!SectorLineTwoSided(s, i)) continue;
        Sector* other = OtherSector(s->lines[i], s);
        f->newSpecial = other->special;
        f->newTexture = other->floorTexture;
        break;
      }
    } else if (kind == 8) {
      s->floorTexture = line->frontSector->floorTexture;
      s->special = line->frontSector->special;
    }
    return true;
  });
}

// Raises a chain of sectors in steps of 8 units. From a base at height 0 the tagged sector goes to
// 8, the next to 16, the one after to 24. The next step lies behind a two-sided line whose front
// is the current sector, and must have the first sector's floor texture.
bool BuildStairs(Line* line) {
  return ForFreeTagged(line, [](Sector* s) {
    const uint32_t texture = s->floorTexture;
    Fixed height = s->floorHeight + kFloorStep;
    if (!NewFloor(s, kPlainFloor, 1, height, kStepSpeed)) return false;
    for (bool found = true; found;) {
      found = false;
      for (uint32_t i = 0; i < s->lineCount; ++i) {
        Line* l = s->lines[i];
        if (!SectorLineTwoSided(s, i) || l->frontSector != s) continue;
        Sector* next = l->backSector;
        if (next->floorTexture != texture) continue;
        height += kFloorStep;
        // A busy step is passed over: the search goes on along this sector's lines.
        if (next->activeMover) continue;
        if (!NewFloor(next, kPlainFloor, 1, height, kStepSpeed)) return true;
        // The search starts again from the new sector. It must end, because a step once taken has
        // an active mover and cannot be taken twice.
        s = next;
        found = true;
        break;
      }
    }
    return true;
  });
}

// The ring lies across the centre's first line, and the outside is found through the ring's lines;
// without either, nothing starts. Ring and centre both head for the outside's floor height, one
// going up and the other down, and on arrival the ring takes the outside's texture and loses its
// special.
bool StartDonut(Line* line) {
  return ForFreeTagged(line, [](Sector* centre) {
    if (!centre->lineCount) return false;
    Sector* ring = OtherSector(centre->lines[0], centre);
    if (!ring) return false;
    Sector* outside = nullptr;
    for (uint32_t i = 0; i < ring->lineCount && !outside; ++i) {
      const Line* l = ring->lines[i];
      if ((l->flags & kLineTwoSided) && l->backSector && l->backSector != centre) outside = l->backSector;
    }
    if (!outside) return false;
    Floor* r = NewFloor(ring, kDonutRing, 1, outside->floorHeight, kStepSpeed);
    if (r) {
      r->newTexture = outside->floorTexture;
      r->newSpecial = 0;
    }
    NewFloor(centre, kPlainFloor, -1, outside->floorHeight, kStepSpeed);
    return true;
  });
}

// Kind 1 goes up once, kinds 0 and 2 come down once, and kinds 3 and 4 go up and down until
// parked. Direction 0 means parked, and neither branch acts on it. end() gives up the record, so
// nothing follows it.
void CeilingTask(void* payload) {
  auto* c = static_cast<Ceiling*>(payload);
  Sector* s = c->sector;
  auto end = [c, s] {
    Unlist(&ActiveCeilings, c);
    EndMover(c, s);
  };
  if (c->direction == 1) {
    int r = MovePlane(s, c->speed, c->top, false, kCeilingPlane, 1);
    if (Pulse30) SectorSound(s, kPlaneSound);
    if (r != kPlaneArrived) return;
    if (c->kind == 1)
      end();
    else if (c->kind == 3 || c->kind == 4)
      c->direction = -1;
  } else if (c->direction == -1) {
    int r = MovePlane(s, c->speed, c->bottom, c->crush, kCeilingPlane, -1);
    if (Pulse30) SectorSound(s, kPlaneSound);
    if (r == kPlaneArrived) {
      if (c->kind == 0 || c->kind == 2) {
        end();
      } else if (c->kind == 3) {
        c->direction = 1;
        // Undoes the slowing below; otherwise a kind 3 crusher that had met something would stay
        // at the crushed speed.
        c->speed = kCeilingSpeed;
      } else if (c->kind == 4) {
        c->direction = 1;
      }
    } else if (r == kPlaneBlocked && (c->kind == 2 || c->kind == 3)) {
      c->speed = kCrushedSpeed;
    }
  }
}

bool StartCeilings(Line* line, uint32_t kind) {
  if (kind > 4) return false;
  bool started = false;
  // Only the crusher kinds wake parked ceilings. A woken sector is skipped by the search below,
  // because its mover link was not cleared, and waking alone does not count as a start in the
  // result.
  if (kind == 3 || kind == 4) {
    for (Ceiling* c = ActiveCeilings; c; c = c->next)
      if (c->tag == line->tag && c->direction == 0) {
        c->direction = c->savedDirection;
        SetTickTaskFunction(c, CeilingTask);
      }
  }
  started |= ForFreeTagged(line, [line, kind](Sector* s) {
    Ceiling* c = AddMover<Ceiling>(CeilingTask, s);
    if (!c) return false;
    c->kind = kind;
    c->tag = line->tag;
    c->speed = kind == 4 ? kFastCrusherSpeed : kCeilingSpeed;
    c->bottom = s->floorHeight;
    c->top = kind == 1 ? HighestNeighbourCeiling(s) : s->ceilingHeight;
    c->direction = kind == 1 ? 1 : -1;
    c->crush = kind == 3 || kind == 4;
    PushCeiling(c);
    return true;
  });
  return started;
}

// Parks any moving ceiling with the line's tag, not only crushers. Taking the function away stops
// the task but keeps the record, the list entry and the sector's mover link, so StartCeilings can
// carry on later.
bool StopCrushers(Line* line) {
  bool parked = false;
  for (Ceiling* c = ActiveCeilings; c; c = c->next)
    if (c->tag == line->tag && c->direction != 0) {
      // The test for a nonzero direction protects this: a second stop would otherwise save 0, and
      // waking would leave the ceiling still.
      c->savedDirection = c->direction;
      SetTickTaskFunction(c, nullptr);
      c->direction = 0;
      parked = true;
    }
  return parked;
}

// Kind 0 goes between low and high until parked; kind 1 goes down, waits and comes back up; kind 2
// rises once; kind 3 rises and then stays on the list as a waiting platform.
void PlatformTask(void* payload) {
  auto* p = static_cast<Platform*>(payload);
  Sector* s = p->sector;
  switch (p->status) {
    case kPlatformUp: {
      int r = MovePlane(s, p->speed, p->high, p->crush, kFloorPlane, 1);
      if (Pulse30 && (p->kind == 2 || p->kind == 3)) SectorSound(s, kPlaneSound);
      if (r == kPlaneBlocked && !p->crush) {
        p->status = kPlatformDown;
        p->countdown = p->wait;
        SectorSound(s, kPlatformStartSound);
      } else if (r == kPlaneArrived) {
        p->status = kPlatformWaiting;
        p->countdown = p->wait;
        SectorSound(s, kPlatformStopSound);
        if (p->kind == 1 || p->kind == 2) {
          Unlist(&ActivePlatforms, p);
          EndMover(p, s);
        }
      }
      break;
    }
    case kPlatformDown:
      if (MovePlane(s, p->speed, p->low, false, kFloorPlane, -1) == kPlaneArrived) {
        p->status = kPlatformWaiting;
        p->countdown = p->wait;
        SectorSound(s, kPlatformStopSound);
      }
      break;
    case kPlatformWaiting:
      if (p->countdown == 0) break;  // at the top for good
      if (CountDown(&p->countdown)) {
        // A completed descent leaves the floor exactly on low, because MovePlane writes the
        // destination itself, so a plain comparison tells the two ends apart.
        p->status = s->floorHeight == p->low ? kPlatformUp : kPlatformDown;
        SectorSound(s, kPlatformStartSound);
      }
      break;
    default:
      break;
  }
}

// amount is a height in whole units, used by kind 2 alone. Only kind 0 wakes parked platforms, and
// these keep their old speed and limits.
bool StartPlatforms(Line* line, uint32_t kind, uint32_t amount) {
  if (kind > 3) return false;
  if (kind == 0) {
    for (Platform* p = ActivePlatforms; p; p = p->next)
      if (p->tag == line->tag && p->status == kPlatformStopped) {
        p->status = p->savedStatus;
        SetTickTaskFunction(p, PlatformTask);
      }
  }
  return ForFreeTagged(line, [line, kind, amount](Sector* s) {
    Platform* p = AddMover<Platform>(PlatformTask, s);
    if (!p) return false;
    p->kind = kind;
    p->tag = line->tag;
    const Fixed floor = s->floorHeight;
    switch (kind) {
      case 0:
        p->speed = kPerpetualSpeed;
        // The floor's own height counts for both ends, so the platform cannot start outside its
        // travel.
        p->low = std::min(LowestFloorAround(s), floor);
        p->high = std::max(HighestNeighbourFloor(s), floor);
        p->wait = kPlatformWait;
        p->status = Random(1);
        break;
      case 1:
        p->speed = kLiftSpeed;
        p->low = std::min(LowestFloorAround(s), floor);
        p->high = floor;
        p->wait = kPlatformWait;
        p->status = kPlatformDown;
        break;
      case 2:
        p->speed = kRaisingPlatformSpeed;
        p->low = floor;
        p->high = floor + static_cast<Fixed>(amount) * kFixedOne;
        p->status = kPlatformUp;
        s->floorTexture = line->frontSector->floorTexture;
        break;
      default:
        p->speed = kRaisingPlatformSpeed;
        p->low = floor;
        p->high = NextHigherFloor(s, floor);
        p->status = kPlatformUp;
        s->special = 0;
        s->floorTexture = line->frontSector->floorTexture;
        break;
    }
    PushPlatform(p);
    SectorSound(s, kPlatformStartSound);
    return true;
  });
}

void StopPlatforms(Line* line) {
  for (Platform* p = ActivePlatforms; p; p = p->next)
    if (p->tag == line->tag && p->status != kPlatformStopped) {
      p->savedStatus = p->status;
      p->status = kPlatformStopped;
      SetTickTaskFunction(p, nullptr);
    }
}

// The sector's present light tells which phase this is, so a level set from elsewhere that is not
// brightLevel goes to bright next. The countdown is signed because a frame's ticks may carry it
// below zero.
void FlickerTask(void* payload) {
  auto* f = static_cast<Flicker*>(payload);
  f->countdown -= static_cast<int32_t>(TickStep);
  if (f->countdown > 0) return;
  if (f->sector->lightLevel != f->brightLevel) {
    f->sector->lightLevel = f->brightLevel;
    f->countdown = static_cast<int32_t>(Random(f->brightTime)) + 1;
  } else {
    f->sector->lightLevel = f->darkLevel;
    f->countdown = static_cast<int32_t>(Random(f->darkTime)) + 1;
  }
}

void StrobeTask(void* payload) {
  auto* f = static_cast<Strobe*>(payload);
  f->countdown -= static_cast<int32_t>(TickStep);
  if (f->countdown > 0) return;
  if (f->sector->lightLevel != f->darkLevel) {
    f->sector->lightLevel = f->darkLevel;
    f->countdown = static_cast<int32_t>(f->darkTime);
  } else {
    f->sector->lightLevel = f->brightLevel;
    f->countdown = static_cast<int32_t>(f->brightTime);
  }
}

// Moves the light by 16 for each call and turns at the ends. Between 100 and 130 it runs 130, 114,
// 100, 116, 130: the steps to 98 and 132 are pinned to the limits.
void GlowTask(void* payload) {
  auto* g = static_cast<Glow*>(payload);
  int32_t light = static_cast<int32_t>(g->sector->lightLevel);
  if (g->direction < 0) {
    light -= kGlowStep;
    if (light < 0 || light <= g->low) {
      light = g->low;
      g->direction = 1;
    }
  } else {
    light += kGlowStep;
    if (light >= g->high) {
      light = g->high;
      g->direction = -1;
    }
  }
  g->sector->lightLevel = static_cast<uint32_t>(light);
}

void StartFlicker(Sector* sector) {
  sector->special = 0;
  auto* f = static_cast<Flicker*>(AddTickTask(FlickerTask, static_cast<uint32_t>(sizeof(Flicker))));
  if (!f) return;
  f->sector = sector;
  f->brightLevel = sector->lightLevel;
  f->darkLevel = LowestNeighbourLight(sector, sector->lightLevel);
  f->brightTime = kFlickerBrightTime;
  f->darkTime = kFlickerDarkTime;
  f->countdown = static_cast<int32_t>(Random(kFlickerBrightTime)) + 1;
}

void StartStrobe(Sector* sector, uint32_t darkTime, bool synchronised) {
  sector->special = 0;
  auto* f = static_cast<Strobe*>(AddTickTask(StrobeTask, static_cast<uint32_t>(sizeof(Strobe))));
  if (!f) return;
  f->sector = sector;
  f->brightLevel = sector->lightLevel;
  f->darkLevel = LowestNeighbourLight(sector, sector->lightLevel);
  // With no darker neighbour the two levels would be equal and the strobe would not show, so it
  // drops to 0.
  if (f->darkLevel == f->brightLevel) f->darkLevel = 0;
  f->brightTime = kStrobeBrightTime;
  f->darkTime = darkTime;
  f->countdown = synchronised ? 1 : static_cast<int32_t>(Random(7)) + 1;
}

void StartGlow(Sector* sector) {
  sector->special = 0;
  auto* g = static_cast<Glow*>(AddTickTask(GlowTask, static_cast<uint32_t>(sizeof(Glow))));
  if (!g) return;
  g->sector = sector;
  g->low = static_cast<int32_t>(LowestNeighbourLight(sector, sector->lightLevel));
  g->high = static_cast<int32_t>(sector->lightLevel);
  g->direction = -1;
}

void StartStrobing(Line* line) {
  ForFreeTagged(line, [](Sector* s) {
    StartStrobe(s, 60, false);
    return true;
  });
}

void SetTaggedLight(Line* line, uint32_t level) {
  for (int32_t i = NextTaggedSector(line, -1); i >= 0; i = NextTaggedSector(line, i)) {
    Sector* s = &Level.sectors[i];
    // A level of 0 asks for the brightest neighbour. The value found replaces level, so later
    // tagged sectors get it too, unless it is itself 0.
    if (level == 0) level = BrightestNeighbourLight(s, 0);
    s->lightLevel = level;
  }
}

void LightToDarkestNeighbour(Line* line) {
  for (int32_t i = NextTaggedSector(line, -1); i >= 0; i = NextTaggedSector(line, i)) {
    Sector* s = &Level.sectors[i];
    s->lightLevel = LowestNeighbourLight(s, s->lightLevel);
  }
}

// Only the head is dropped: tasks, records and the sectors' mover links are not touched here.
void ClearCeilingList() { ActiveCeilings = nullptr; }
void ClearPlatformList() { ActivePlatforms = nullptr; }
