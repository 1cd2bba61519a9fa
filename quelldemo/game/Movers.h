// Everything in a level that changes over time apart from things: doors, floors,
// ceilings and crushers, platforms, stairs and donuts move sector planes; flicker,
// strobe and glow change sector lights. Each runs as a tick task; a sector has at
// most one plane mover, named by its active-mover link while it runs.
#pragma once

#include <cstdint>

#include "lib/Fixed.h"

struct Line;
struct Sector;

constexpr Fixed kDoorSpeed = 6 * kFixedOne;
constexpr uint32_t kDoorWait = 280;
constexpr uint32_t kDoorClosedWait = 1800;   // kind 1, and a timed close
constexpr uint32_t kDoorRaiseWait = 18000;   // a timed raise
constexpr Fixed kDoorGap = 4 * kFixedOne;    // below the lowest neighbouring ceiling
constexpr Fixed kFloorSpeed = 3 * kFixedOne;
constexpr Fixed kStepSpeed = kFixedOne + kFixedOne / 2;
constexpr Fixed kCeilingSpeed = 2 * kFixedOne;
constexpr Fixed kCrushedSpeed = kFixedOne / 4;
constexpr uint32_t kPlatformWait = 180;
constexpr uint32_t kDoorSound = 27;
constexpr uint32_t kPlaneSound = 1014, kPlatformStartSound = 1012, kPlatformStopSound = 1013;

// Door directions.
constexpr int32_t kDoorClosing = -1, kDoorWaiting = 0, kDoorOpening = 1, kDoorInitialWait = 2;
// Platform status.
constexpr uint32_t kPlatformUp = 0, kPlatformDown = 1, kPlatformWaiting = 2, kPlatformStopped = 3;

struct Door {
  Sector* sector;
  Fixed top;
  Fixed speed;
  int32_t direction;
  uint32_t wait;
  uint32_t countdown;
  uint32_t kind;
};

struct Floor {
  Sector* sector;
  Fixed destination;
  Fixed speed;
  uint32_t newSpecial;
  uint32_t newTexture;
  int32_t direction;  // 1 up, -1 down
  uint32_t kind;
  bool crush;
};

struct Ceiling {
  Sector* sector;
  Ceiling* next;  // on the active-ceiling list
  Fixed bottom, top;
  Fixed speed;
  uint32_t tag;
  int32_t direction, savedDirection;  // 1 up, -1 down, 0 stopped
  uint32_t kind;
  bool crush;
};

struct Platform {
  Sector* sector;
  Platform* next;  // on the active-platform list
  Fixed speed;
  Fixed low, high;
  uint32_t wait, countdown;
  uint32_t tag;
  uint32_t status, savedStatus;
  uint32_t kind;
  bool crush;
};

struct Flicker {
  Sector* sector;
  int32_t countdown;
  uint32_t brightLevel, darkLevel;
  uint32_t brightTime, darkTime;
};
using Strobe = Flicker;

struct Glow {
  Sector* sector;
  int32_t low, high;
  int32_t direction;
};

extern Ceiling* ActiveCeilings;
extern Platform* ActivePlatforms;

// MovePlane results.
constexpr int kPlaneMoving = 0, kPlaneBlocked = 1, kPlaneArrived = 2;
enum PlaneSurface { kFloorPlane = 0, kCeilingPlane = 1 };
int MovePlane(Sector* sector, Fixed speed, Fixed destination, bool crush, PlaneSurface surface, int32_t direction);

// The task bodies, run once a frame.
void DoorTask(void* door);
void FloorTask(void* floor);
void CeilingTask(void* ceiling);
void PlatformTask(void* platform);
void FlickerTask(void* flicker);
void StrobeTask(void* strobe);
void GlowTask(void* glow);

// Starters: each returns whether some sector started.
bool StartDoors(Line* line, uint32_t kind);
void UseManualDoor(Line* line, struct Thing* thing);
void StartTimedClose(Sector* sector);
void StartTimedRaise(Sector* sector);
bool StartFloors(Line* line, uint32_t kind);
bool BuildStairs(Line* line);
bool StartDonut(Line* line);
bool StartCeilings(Line* line, uint32_t kind);
bool StopCrushers(Line* line);
bool StartPlatforms(Line* line, uint32_t kind, uint32_t amount);
void StopPlatforms(Line* line);

void StartFlicker(Sector* sector);
void StartStrobe(Sector* sector, uint32_t darkTime, bool synchronised);
void StartGlow(Sector* sector);
void StartStrobing(Line* line);
void SetTaggedLight(Line* line, uint32_t level);
void LightToDarkestNeighbour(Line* line);

void ClearCeilingList();
void ClearPlatformList();
