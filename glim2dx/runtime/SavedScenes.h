// Saved scenes: the whole running state of a scene in one fixed-size record, which a
// script pushes for a close-up and pops back to, and which a saved game holds. A restore
// is a small state machine ticked first by the scene-change check: an optional fade, the
// scene restarted with the restore entrance, the movers put back by a process of their
// own, then every saved script resumed at the call it was in. Also the global and scene
// process lists, through which restored processes find their code again.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

constexpr int kSavedSceneBytes = 35664;
constexpr int kMaxPushedScenes = 4;
constexpr int32_t PID_GLOBAL_PROCESS = 0x110;  // + the entry's index
constexpr int32_t PID_SCENE_PROCESS = 0x8100;  // + the entry's index

// Where each part sits in the record.
namespace saved_scene {
constexpr int kScene = 0;
constexpr int kBackground = 4;
constexpr int kMovers = 8;
constexpr int kActorCount = 1592;
constexpr int kActors = 1596;
constexpr int kViewX = 2108;
constexpr int kViewY = 2112;
constexpr int kContexts = 2116;
constexpr int kPolygons = 33220;
constexpr int kControl = 35268;
constexpr int kMusic = 35272;
constexpr int kAvoidance = 35284;
constexpr int kScroll = 35288;
constexpr int kFocus = 35564;
constexpr int kSystemVars = 35568;
}  // namespace saved_scene

// Save/restore requests, as the configuration windows see them.
enum SaveRestoreState {
  SR_IDLE,
  SR_READ_REQUESTED,
  SR_READ_DONE,
  SR_WRITE_REQUESTED,
  SR_WRITE_DONE,
  SR_READ_FAILED,
};

// With the master data: the four-record stack, once, and emptied (a restart).
void InitSavedSceneStore();
void CaptureSceneState(uint8_t* record);

// A save of the current scene under `name` (none: a new name) with `description`.
void RequestSave(const char* name, const char* description);
// A restore of listed save `index`.
void RequestRestore(int index);
// Every main-loop pass, between ticks.
void ServiceSaveRestore();
int SaveRestoreRequest();

void SaveScene();
void RestoreScene(int fade);
void RequestSceneRestore(uint8_t* record, int fade);
// 1 while a restore runs.
int RestoreSceneTick();

// The record a save captures and a read fills; the stack and its count.
uint8_t* MainSavedScene();
uint8_t* PushedScene(int i);
int32_t PushedSceneCount();
void SetPushedSceneCount(int32_t count);

// ---- process lists: entries of {process number, code handle}
void SetGlobalProcessList(int count, const uint8_t* list);
void SetSceneProcessList(int32_t count, DataHandle table);
// The current scene's entries, for tests.
int SceneProcessCount();
// With wait, inside a process: 1 when the started code ended normally.
int RunGlobalProcess(int32_t number, int32_t event, int wait, int32_t escape);
int RunSceneProcess(int32_t number, int32_t event, int wait, int32_t escape);
void KillGlobalProcess(int32_t number);
void KillSceneProcess(int32_t number);
void KillGlobalProcesses();
void RestoreGlobalProcess(const uint8_t* saved);
void RestoreSceneProcess(const uint8_t* saved);
