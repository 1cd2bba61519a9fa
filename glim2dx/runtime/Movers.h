// Movers: the six records of the actors that walk. Each holds its walking state, its
// display object, its reels for every scale and facing direction, and the palette range
// whose brightness follows the floor it stands on. A mover's own process walks it a step
// or steps its film every tick.
#pragma once

#include <cstdint>

#include "runtime/AnimScript.h"

struct DisplayObject;

constexpr int kMovers = 6;
constexpr int kMoverScales = 15;
constexpr int kMoverDirections = 4;
constexpr int kScalingReels = 54;
constexpr int kSavedMoverBytes = 264;
constexpr int32_t PID_MOVER = 32976;

// Facing directions.
constexpr int32_t DIR_LEFT = 0;
constexpr int32_t DIR_RIGHT = 1;
constexpr int32_t DIR_DOWN = 2;  // towards the viewer
constexpr int32_t DIR_UP = 3;    // away from the viewer

// Node states.
constexpr int32_t NODE_NONE = 0;
constexpr int32_t NODE_FORWARDS = 1;
constexpr int32_t NODE_BACKWARDS = 2;
constexpr int32_t NODE_FAILED = 3;
constexpr int32_t NODE_ENTERED = 4;

struct MoverRecord {
  int32_t actor;  // 0: free
  DisplayObject* object;
  AnimState anim;
  int32_t x, y;
  int32_t targetX, targetY;  // the step target, -1 none
  int32_t interX, interY;
  int32_t interPoly;
  int32_t finalX, finalY;
  int32_t finalPoly;
  int32_t path;
  int32_t via;
  int32_t corner;
  int32_t nodePath;
  int32_t nodeState;
  int32_t nodeIndex;
  int32_t finalNode;
  int32_t direction;
  int32_t scale;
  int32_t brightness;
  int32_t offPath;
  int32_t ignorePaths;
  int32_t hidden;
  int32_t stopRequest;
  int32_t walkCount;
  int32_t stepCounter;
  int32_t filmOnce;
  int32_t filmPlaying;
  int32_t film;
  int32_t savedFilm;
  int32_t inEffect;
  int32_t startX, startY;
  int32_t walkReels[kMoverScales][kMoverDirections];
  int32_t standReels[kMoverScales][kMoverDirections];
  int32_t talkReels[kMoverScales][kMoverDirections];
  int32_t paletteStart, paletteCount;
  int32_t starting;  // a process was started for it and has not made its object yet
};

struct MoverParameters {
  int32_t x, y, mover;
};

void RegisterMover(int32_t actor);
MoverRecord* GetMover(int32_t actor);
MoverRecord* GetLiveMover(int32_t i);
MoverRecord* MoverSlot(int32_t i);
int MoverIsLive(const MoverRecord* mover);
int32_t MoverActor(const MoverRecord* mover);
void ClearMovers();
void ResetMovers();
void InitMoverRecord(MoverRecord* mover);

void SetMoverWalkReels(MoverRecord* mover, int32_t scale, const int32_t* films);
void SetMoverStandReels(MoverRecord* mover, int32_t scale, const int32_t* films);
void SetMoverTalkReels(MoverRecord* mover, int32_t scale, const int32_t* films);
void ScalingReels(int32_t actor, int32_t scale, int32_t downwards, const int32_t* films);
void ClearScalingReels();
void SetMoverWalkReel(MoverRecord* mover, int32_t direction, int32_t scale, int force);
int32_t GetMoverTalkReel(MoverRecord* mover, int32_t kind);
void StandMover(MoverRecord* mover);
void SetMoverFilm(MoverRecord* mover, int32_t film, int32_t mode);
void PositionMover(MoverRecord* mover, int32_t x, int32_t y);
void HideMover(MoverRecord* mover);
void UnHideMover(MoverRecord* mover);
int MoverHidden(const MoverRecord* mover);
void GetMoverPosition(MoverRecord* mover, int32_t* x, int32_t* y);
int MoverInPolygon(MoverRecord* mover, int32_t handle);
int32_t GetMoverLeft(MoverRecord* mover);
int32_t GetMoverRight(MoverRecord* mover);
int32_t GetMoverTop(MoverRecord* mover);
int32_t GetMoverBottom(MoverRecord* mover);
void GetMoverMidTop(MoverRecord* mover, int32_t* x, int32_t* y);
int32_t MoverDirection(const MoverRecord* mover);
void SetMoverDirection(MoverRecord* mover, int32_t direction);
int32_t MoverScale(const MoverRecord* mover);
int MoverIsWalking(const MoverRecord* mover);
int32_t MoverWalkCount(const MoverRecord* mover);
void RequestMoverStop(MoverRecord* mover);
void SetMoverPalette(MoverRecord* mover, int32_t start, int32_t count);
void SetMoverBrightness(MoverRecord* mover, int32_t brightness);
void SetMoverInEffect(int32_t i, int flag);
int MoverInEffect(int32_t i);
int32_t LastDestinationX();
int32_t LastDestinationY();
void SetLastDestination(int32_t x, int32_t y);

// Six saved records of kSavedMoverBytes, in slot order.
void SaveMovers(uint8_t* records);
void RestoreMovers(const uint8_t* records);

// What the walking steps ask of the mover: its depth from the path it is on, the one
// frame of walk animation a step shows, and a move to a point.
void SetMoverDepth(MoverRecord* mover);
void MoveMoverTo(MoverRecord* mover, int32_t x, int32_t y, int32_t path);
void MoverBrightnessStep(MoverRecord* mover);
void MoverProcess();
