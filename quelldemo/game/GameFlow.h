// The game driver: the intro and the endless title / new game / levels cycle, the
// level loop by exit codes, one game tick per shown frame, and the tick tasks that
// doors, lights and moving planes run on.
#pragma once

#include <cstdint>

constexpr uint32_t kSecretLevel = 24;
constexpr uint32_t kLastLevel = 23;
constexpr uint32_t kMaxTickStep = 8;

// LevelExitCode values.
constexpr uint32_t kExitNone = 0;
constexpr uint32_t kExitRestart = 1;
constexpr uint32_t kExitNormal = 2;
constexpr uint32_t kExitSecret = 3;
constexpr uint32_t kExitTeleport = 4;

extern uint32_t CurrentLevel;  // 1-24
extern uint32_t Difficulty;    // 0-3
extern uint32_t LevelExitCode;
extern uint32_t TickStep;      // timer ticks this frame's tick covers, at most 8
extern uint32_t ElapsedTicks;  // since the level began
extern uint32_t InputMask, PreviousInputMask, PressedMask;
extern bool Pulse60, Pulse30, Pulse15;
extern uint8_t Paused;

// One entry of the tick-task list; the owner's payload follows the header.
using TickCallback = void (*)(void* payload);
struct TickTask {
  TickTask* next;
  TickTask* previous;
  TickCallback callback;
};

[[noreturn]] void RunMainSequence();
void StartNewGame(uint32_t difficulty, uint32_t level);
void RunLevelLoop();
// The level after one left with exitCode, or 0 when the game ends there.
uint32_t LevelAfter(uint32_t level, uint32_t exitCode);
uint32_t LimitTickStep(uint32_t frameTicks);
void StartLevel();
void LoadLevelForPlay();
void PlayLevel();
void EndLevel();
uint32_t GameTick();
void DrawFrame();
void StopAllSounds();

void* AddTickTask(TickCallback callback, uint32_t payloadSize);
void RemoveTickTask(void* payload);
void SetTickTaskFunction(void* payload, TickCallback callback);
TickCallback TickTaskFunction(void* payload);
void RunTickTasks();
void FreeTickTasks();
uint32_t TickTaskCount();
void ClearLevelLists();

void ExitRestart();
void ExitNormal();
void ExitSecret();
