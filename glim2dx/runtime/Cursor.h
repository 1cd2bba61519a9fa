// The cursor: a display object in playfield 1 that process 96 moves to the mouse every
// tick, animated from the scripts' cursor film, whose further reels are trailers left
// where the pointer moved; an object held from an inventory is shown centred on it.
// Player control (whether clicks reach the game) lives here too.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

constexpr int kMaxCursorTrailers = 10;
constexpr int32_t kCursorDepth = 1000;
constexpr int32_t kTrailerDepth = 999;
constexpr int32_t kHeldImageDepth = 990;
constexpr int32_t kCursorRestartHandshake = 0x8000;

// Body of process 96.
void CursorProcess();
void DeclareCursor(DataHandle film);
// The cursor's anchor on the screen, plus the view position when `inPlayfield` is set;
// (0, 0) outside a process while no cursor object exists.
void GetCursorPosition(int* x, int* y, int inPlayfield);
void SetCursorPlayfieldPosition(int32_t x, int32_t y);
void SetCursorScreenPosition(int32_t x, int32_t y);
void MoveCursorBy(int32_t dx, int32_t dy);
// The mouse position, and 1 when it lies in the 640 x 432 play area.
int MouseInPlayArea(int32_t* x, int32_t* y);
void HideCursor();
void UnhideCursor();
void FreezeCursor(int32_t flag);
void TrailsOff();
void TrailsOn();
void RestartCursorAnimation();
void SetCursorAnimation(DataHandle script);
// The held object's image on the pointer.
void ShowHeldImage(DataHandle film);
void RemoveHeldImage();
void ShowHeldObject();
// The image record of the first frame of the film's first reel; reel, frame list and
// film record are given when asked for (reel without the other two: fatal 27).
DataHandle GetPim(DataHandle film, DataHandle* reel, DataHandle* frameList, DataHandle* filmRecord);
void HideCursorForTag();
void RestoreCursorAfterTag();
void CursorSceneEnd();
void CursorSceneStart();
void ResetCursor();

// Player control.
void ControlOff();
void ControlOn();
void ResetControl();
int TakeControlIfOn();
int ControlIsOn();
void SetSavedCursorPosition(int32_t x, int32_t y);

// For tests: the cursor object, the held image, trailer slot `slot`; none when absent.
struct DisplayObject;
DisplayObject* CursorObject();
DisplayObject* HeldImageObject();
DisplayObject* TrailerObject(int slot);
int CursorIsHidden();
