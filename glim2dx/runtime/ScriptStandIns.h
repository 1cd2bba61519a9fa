// Stand-ins for the units the interpreter and the script library call that are not
// built yet, one group per unit. Each goes when its unit arrives. While
// StandInRecording is on, every call below that does work is logged in StandInCalls as
// its name and its arguments ("SetActorRGB 3 7"); the ones that answer give
// StandInAnswer (a pair gives StandInAnswer and StandInAnswer + 1).
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "host/windows.h"
#include "platform/DataHandles.h"

struct InterpretContext;

extern int32_t StandInAnswer;

// ---- speech, printing, walking and scene functions: the talk-escape flag, and the
// library functions whose work is more than a forward. The implicit arguments come
// from the block's context.
void SetTalkEscape();
extern int StandInTalkEscape;
// Send and post to a code block: 0 actor, 1 global process, 2 object, 3 scene process,
// 4 tag. With wait, 1 when the block ended normally (StandInAnswer).
enum SendTarget { SEND_ACTOR, SEND_GLOBAL_PROCESS, SEND_OBJECT, SEND_SCENE_PROCESS, SEND_TAG };
int32_t SendToBlock(int target, int32_t number, int32_t event, int wait, const InterpretContext* context);
// Mode 0 Speak, 1 SpeakAt, 2 Talk (with a film), 3 TalkAt.
void Talk(int mode, int32_t speaker, int32_t x, int32_t y, int32_t text, int32_t sustain,
          const InterpretContext* context);
void Print(int32_t x, int32_t y, int32_t text, int32_t time, int32_t sustain, const InterpretContext* context);
void PrintObj(int32_t text, const InterpretContext* context);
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
// Requests the change and ends the calling block unless it is the master script.
void GoToScene(DataHandle scene, int32_t entrance, int32_t transition, InterpretContext* context);
void PushScene();
void PopScene(int32_t transition);

// ---- saved scenes: the global and scene process lists
void RunGlobalProcess(int32_t number, int32_t event, int wait, int32_t escape);
void RunSceneProcess(int32_t number, int32_t event, int wait, int32_t escape);
void KillGlobalProcess(int32_t number);
void KillSceneProcess(int32_t number);

// ---- cursor: player control, on the platform stand-ins' StandInControlOn; the cursor's
// film, visibility and position
int TakeControlIfOn();
void ControlOn();
void ControlOff();
void DeclareCursor(DataHandle film);
void HideCursor();
void UnHideCursor();
void FreezeCursor(int32_t flag);
void SetCursorPlayfieldPosition(int32_t x, int32_t y);
void SetSavedCursorPosition(int32_t x, int32_t y);
// The held object's image on the pointer: made from the first reel of its icon film,
// centred on the pointer; removed; the pointer's own animation started again; the
// trailers left behind the pointer, kept off while a window is open.
void ShowHeldImage(DataHandle film);
void RemoveHeldImage();
void RestartCursorAnimation();
void TrailsOff();
void TrailsOn();

// ---- conversation and configuration windows
void HideConversation(int hide);
extern int StandInConversationHidden;
void OpenConfigWindow(int32_t n);
// The conversation window's choice: an icon index, -1 none, -2 the window closed. Logged.
void ConvAction(int32_t choice);

// ---- tagged actors: every actor is tagged unless StandInTagged is 0
extern int StandInTagged;
int IsTaggedActor(int32_t actor);
void TaggedActorTagPoint(int32_t actor, int32_t* x, int32_t* y);
void SetActorTagText(int32_t actor, int on, int followsPointer, int32_t text);
// Events of tagged actors are logged ("ActorEvent 3 14"); the ones that can be pointed
// are StandInTaggedActors, each pointed while in StandInPointedActors, its area its box.
void ActorEvent(int32_t actor, int32_t event, int wait, int32_t escape);
extern std::vector<int32_t> StandInTaggedActors;
extern std::set<int32_t> StandInPointedActors;
int32_t NextTaggedActor(int32_t actor);
void SetActorPointed(int32_t actor, int on);
int ActorIsPointed(int32_t actor);
int InTaggedActorArea(int32_t actor, int32_t x, int32_t y);

// ---- scrolling
void SetScrollFocus(int32_t actor);
void AddNoScrollLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void SetScrollParameters(const int32_t* seven);
int IsScrolling();
void StopPointerFollow();
extern int StandInScrolling;
