// Scene events: a scene's event code runs in a process of its own, and the scene-ending
// events keep a flag up until their code has finished.
#pragma once

#include <cstdint>

constexpr int32_t PID_EVENT_CODE = 0x80B0;
constexpr int EVENT_START = 1;
constexpr int EVENT_ENDSCENE = 2;
constexpr int EVENT_POINTED_ON = 3;
constexpr int EVENT_POINTED_OFF = 4;
constexpr int EVENT_SHOWN = 13;
constexpr int EVENT_HIDDEN = 14;
constexpr int EVENT_LEAVE = 17;

// Set while the code of a scene-ending event has not finished; scene end checks it.
extern int SceneEndingEvent;

void RunSceneEvent(int event);
void RunEndSceneEvent();
// Body of the event code's process: parameters {scene code handle, event}.
void SceneEventProcess();
