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
#include "runtime/Speech.h"

struct InterpretContext;

extern int32_t StandInAnswer;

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
// The pointer hidden while a tag text follows it, and shown again; 1 while hidden.
void HideCursorForTag();
void RestoreCursorAfterTag();
extern int StandInCursorHiddenForTag;

// ---- conversation and configuration windows
void HideConversation(int hide);
extern int StandInConversationHidden;
void OpenConfigWindow(int32_t n);
// The conversation window's choice: an icon index, -1 none, -2 the window closed. Logged.
void ConvAction(int32_t choice);
// The conversation's placing mode and its source, a polygon or -1 and an actor. Logged.
void SetConversation(int32_t mode, int32_t polygon, int32_t actor);

// ---- tagged actors: every actor is tagged unless StandInTagged is 0
extern int StandInTagged;
int IsTaggedActor(int32_t actor);
void TaggedActorTagPoint(int32_t actor, int32_t* x, int32_t* y);
void SetActorTagText(int32_t actor, int on, int followsPointer, int32_t text);
// Events of tagged actors are logged ("ActorEvent 3 14"); the ones that can be pointed
// are StandInTaggedActors, each pointed while in StandInPointedActors, its area its box.
// With wait, whether the code ended normally (StandInAnswer).
int ActorEvent(int32_t actor, int32_t event, int wait, int32_t escape);
extern std::vector<int32_t> StandInTaggedActors;
extern std::set<int32_t> StandInPointedActors;
int32_t NextTaggedActor(int32_t actor);
void SetActorPointed(int32_t actor, int on);
int ActorIsPointed(int32_t actor);
int InTaggedActorArea(int32_t actor, int32_t x, int32_t y);
// The first of StandInTaggedActors that is pointed; the tag text of every actor is
// StandInAnswer.
int32_t PointedTaggedActor();
int32_t TaggedActorText(int32_t actor);

// ---- cursor: the pointer moved by (dx, dy) with the scrolled view. Logged.
void MoveCursorBy(int32_t dx, int32_t dy);
