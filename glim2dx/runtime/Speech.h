// The script library's longer functions: spoken and printed lines, the walk and stand
// family, films and samples, scrolling the view, the send family and scene changes.
// Each runs inside the calling block's process and waits by sleeping it a tick at a
// time, stopping early once the block is escaped.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

struct InterpretContext;

// The next voiced line starts without its pause.
void SetTalkEscape();
int TalkEscapeFlag();
// Every shared flag back to its start (a restart, and the tests).
void ResetSpeechFlags();

// Send and post to a code block. With wait, 1 when the block ended normally.
enum SendTarget { SEND_ACTOR, SEND_GLOBAL_PROCESS, SEND_OBJECT, SEND_SCENE_PROCESS, SEND_TAG };
int32_t SendToBlock(int target, int32_t number, int32_t event, int wait, const InterpretContext* context);
// Mode 0 Speak, 1 SpeakAt, 2 Talk (with a film), 3 TalkAt.
void Talk(int mode, int32_t speaker, int32_t x, int32_t y, int32_t text, int32_t sustain,
          const InterpretContext* context);
void Print(int32_t x, int32_t y, int32_t text, int32_t time, int32_t sustain, const InterpretContext* context);
// An object's line at its icon under the pointer: while the pointer stays on it (the
// pointer-on event), else for its time. Texts -1 and -2 set and clear the object-text
// flag, which is also set while a line shows.
void PrintObj(int32_t text, const InterpretContext* context);
int ObjectTextFlag();
void Walk(int32_t actor, int32_t x, int32_t y, int32_t film, int32_t noWait, const InterpretContext* context);
int32_t Walked(int32_t actor, int32_t x, int32_t y, int32_t film, const InterpretContext* context);
void Swalk(int32_t actor, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t film,
           const InterpretContext* context);
void WalkPoly(int32_t actor, int32_t film, const InterpretContext* context);
void WalkTag(int32_t actor, int32_t film, const InterpretContext* context);
void Stand(int32_t actor, int32_t x, int32_t y, int32_t film);
void StandTag(int32_t actor, const InterpretContext* context);
void FaceTag(int32_t actor, const InterpretContext* context);
// Layer 0 Play, layer 1 PlayAbove.
void Play(int32_t film, int32_t x, int32_t y, int32_t wait, int layer, const InterpretContext* context);
void PlayEffectSample(int32_t sample, int32_t x, int32_t y, int32_t wait, const InterpretContext* context);
void Conversation(int32_t mode, const InterpretContext* context);
void Scroll(int32_t corner, int32_t x, int32_t y, int32_t xSpeed, int32_t ySpeed, int32_t wait,
            const InterpretContext* context);
void SetViewPosition(int32_t corner, int32_t x, int32_t y);
int32_t OtherObj(const InterpretContext* context);
int32_t ThisTag(const InterpretContext* context);
// Waits for a player event, a pointer move or a configuration window.
void WaitForPlayer();
// Requests the change; the calling process ends unless it is the master script.
void GoToScene(DataHandle scene, int32_t entrance, int32_t transition, InterpretContext* context);
void PushScene();
void PopScene(int32_t transition);
