// Stand-ins for the units the interpreter calls that are not built yet: the script
// library's dispatcher, the escape counter, the talk-escape flag, polygons' code,
// player control and the conversation window. Each goes when its unit arrives.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

struct InterpretContext;

// ---- script library: the dispatcher. Builds the numbers that need nothing beyond
// the interpreter (53 Event, 62, 91 WaitTick, 108 RandomNumber, 131 SetSystemString,
// 170 WaitTime, 182), the scene, system-variable and timer numbers (15, 23, 24, 27,
// 72, 85, 132, 144, 148, 160, 166), 93 PlayMusic and the refusals of the compiler-only numbers; any other number
// in 0-182 stops with a fatal error naming it.
int CallLibraryFunction(int32_t number, int32_t* top, InterpretContext* context, int* resume);
// The resume flag the last call was given, for tests.
extern int StandInLastResume;

// ---- user events: the escape counter (never 0), settable by tests
int32_t EscapeCount();
extern int32_t StandInEscapeCount;

// ---- speech: the talk-escape flag
void SetTalkEscape();
extern int StandInTalkEscape;

// ---- polygons: a polygon's code handle (tests set the answer)
DataHandle PolyCode(int32_t polygon);
extern DataHandle StandInPolyCode;

// ---- cursor: player control, on the platform stand-ins' StandInControlOn;
// conversation window
int TakeControlIfOn();
void ControlOn();
void HideConversation(int hide);
extern int StandInConversationHidden;
