// Stand-ins for the units the interpreter and the script library call that are not
// built yet, one group per unit. Each goes when its unit arrives. While
// StandInRecording is on, every call below that does work is logged in StandInCalls as
// its name and its arguments ("SetActorRGB 3 7"); the ones that answer give
// StandInAnswer (a pair gives StandInAnswer and StandInAnswer + 1).
#pragma once

#include <cstdint>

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


// ---- cursor: the pointer moved by (dx, dy) with the scrolled view. Logged.
void MoveCursorBy(int32_t dx, int32_t dy);
// ---- cursor: the pointer put at a screen point; here the mouse goes there. Logged.
void SetCursorScreenPosition(int32_t x, int32_t y);
