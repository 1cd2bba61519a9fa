// Walking: a reachable destination for a clicked point, the way over the scene's path
// polygons (straight inside a path, across to the next one by a shared corner or its
// centre, along node paths, around blocking polygons and other movers), and one step a
// tick. The search for the next path between two paths that do not touch runs in the
// engine tick, for the process that waits on it.
#pragma once

#include <cstdint>

struct MoverRecord;

constexpr int32_t kStepX = 6;
constexpr int32_t kStepY = 3;

// Flags of a step: 1 x reached, 4 y reached (5 both), 8 only the x move kept, 2 only
// the y move kept, 16 blocked.
constexpr int STEP_X_REACHED = 1;
constexpr int STEP_Y_ONLY = 2;
constexpr int STEP_Y_REACHED = 4;
constexpr int STEP_X_ONLY = 8;
constexpr int STEP_BLOCKED = 16;
// Obstacles a step reports.
constexpr int32_t OBSTACLE_EDGE = 256;
constexpr int32_t OBSTACLE_BLOCKING = 512;
constexpr int32_t OBSTACLE_MOVER = 1024;

struct StepResult {
  int32_t x, y;
  int flags;
  int32_t obstacle;
  int32_t what;  // the blocking polygon, or the mover's slot
};

int32_t WorkOutDestination(MoverRecord* mover, int32_t x, int32_t y, int32_t ignorePaths, int32_t film);
// 0 found, 1 none.
int FindWalkablePoint(int32_t x, int32_t y, int32_t* outX, int32_t* outY);
void SetReferralDirection(int32_t direction);
int32_t ReferralDirection();
void SetMoverAvoidance(int on);
int MoverAvoidanceOff();
void MoverTick(MoverRecord* mover);
void StopWalking(MoverRecord* mover);
// The step from (x, y) towards the target, which it may use up or move.
StepResult StepTowards(MoverRecord* mover, int32_t x, int32_t y, int32_t* targetX, int32_t* targetY, int via, int slow);
int32_t NextPathOnRoute(int32_t from, int32_t to);
void ServiceRouteRequest();
void ClearRouteSearch();
// Searches the engine tick has run since the program started, for tests.
int RouteSearches();
MoverRecord* MoverInTheWay(MoverRecord* mover, int32_t x, int32_t y);
int32_t ChooseDirection(int32_t x, int32_t y, int32_t targetX, int32_t targetY, int32_t direction, int32_t path);
void DetourPoint(int32_t polygon, int32_t* x, int32_t* y, int32_t destX, int32_t destY);
