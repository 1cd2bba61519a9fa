// Scene changes: scripts ask for a scene, and the engine ends the current one and starts
// the new one at the start of a later tick, after fading the palette and the music out.
// A hooked scene is entered first; a scene on the other disc first goes through the
// disc-change scene, which asks the player for the disc.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

constexpr int32_t kRestoreEntrance = -3458;
constexpr int kSceneRecordSize = 52;
constexpr int kEntranceRecordSize = 16;
constexpr int32_t PID_SCENE_SYSTEM = 32880;  // scroll, effect polygons
constexpr int32_t PID_SCENE_WATCHER = 32928;  // tags, polygons
constexpr int kSceneChangeFadeTicks = 6;

struct SceneRequest {
  int32_t scene;  // chain handle, 0 none
  int32_t entrance;
  int32_t transition;  // 1 no fade; 2 the change to the disc-change scene
};

// 1 while the current scene is being saved for a later return.
extern int SceneSaving;

void SetNewScene(DataHandle scene, int32_t entrance, int32_t transition);
void HookScene(DataHandle scene, int32_t entrance, int32_t transition);
void UnhookScene();
void SetDiscChangeScene(DataHandle scene);
// Library function 24, at the end of the disc-change scene: inside a process only.
void SwapDisc();
// Every tick with 0, a restart with 1. 1 while a saved-scene restore takes its place.
int CheckSceneChange(int reset);

void NewScene(DataHandle scene, int32_t entrance);
void EndScene();
void StartSceneProcesses();
void StartScene(DataHandle scene, int32_t entrance);
DataHandle GetSceneHandle();
// Makes a scene current without starting it, for tests of its events.
void SetSceneHandle(DataHandle scene);

// 0: the hooked request, 1: the delayed one; 12 bytes each in saved games.
SceneRequest* SceneHookRecords(int which);
void WriteSceneRequest(const SceneRequest& request, uint8_t* out);
SceneRequest ReadSceneRequest(const uint8_t* in);
// The request waiting for its change, for tests.
const SceneRequest& PendingScene();
// No scene asked for, as at the program's start; for tests.
void ForgetPendingScene();
