// User events: each player event (a small code and a playfield position from the window
// procedure) is counted for the scripts that watch the player, handed to an open window,
// or turned into a script event for what the pointer points at; a click on nothing
// walks the lead actor there.
#pragma once

#include <cstdint>
#include <vector>

#include "host/windows.h"

// Script event codes (the event of a code block).
constexpr int EVENT_WALKIN = 5;
constexpr int EVENT_WALKOUT = 6;
constexpr int EVENT_CLICK = 9;
constexpr int EVENT_RIGHT_CLICK = 10;
constexpr int EVENT_DOUBLE_CLICK = 11;
constexpr int EVENT_POINTER_QUERY = 19;

constexpr int32_t PID_WALK_TO_POINT = 0x80B0;

void PlayerEvent(int code, POINT position);
void PointedEvent(int event, POINT position);
// At the start of every tick: the tick's one pointed event is still to come.
void ResetEventCount();

// Never 0: a stored escape value of 0 means no escape applies.
int32_t EscapeCount();
int32_t ClickCount();
// 1 when a click came since the noted count (the pending single click is then cancelled).
int ClickSince(int32_t noted);
int32_t PlayerEventCount();
uint32_t IdleTicks();
void ResetIdleClock();
// The options key: the next F1 gives the player control back first.
void ArmOptionsKey();
void DisarmOptionsKey();

void StartWalkToPoint(int32_t x, int32_t y);
void WalkToPointProcess();

// Back to the start-up counts, for tests; the escape counter at `escapes`.
void InitUserEvents(int32_t escapes = 1);
// For tests: every player event while logging is on.
struct PlayerEventRecord {
  int code;
  int x, y;
};
extern bool PlayerEventLogging;
extern std::vector<PlayerEventRecord> PlayerEventLog;
