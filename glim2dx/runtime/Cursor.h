// The game's pointer: a display object in the interface playfield that process 96
// moves to the mouse every tick, animated from the film the scripts declare, with the
// trailers its further reels leave behind and the held object's image on it. Also the
// player's control: whether clicks reach the game at all.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

constexpr int kMaxCursorTrailers = 10;
constexpr int32_t kCursorDepth = 1000;
constexpr int32_t kTrailerDepth = 999;
constexpr int32_t kHeldImageDepth = 990;
// The handshake once the new scene's processes have started, and after the restart.
constexpr int32_t kCursorSceneStarted = 0x8000;
constexpr int32_t kCursorRestarted = -1;

struct DisplayObject;

// Body of process 96.
void CursorProcess();

void DeclareCursor(DataHandle film);
// Where the pointer's anchor stands on the screen, plus the view position when
// inPlayfield is set. Inside a process it waits for the pointer to exist; outside one
// it gives (0, 0) while there is none.
void GetCursorPosition(int* x, int* y, int inPlayfield);
void SetCursorPlayfieldPosition(int32_t x, int32_t y);
void SetCursorScreenPosition(int32_t x, int32_t y);
void MoveCursorBy(int32_t dx, int32_t dy);
// The mouse position, and whether it lies in the play area.
bool MouseInPlayArea(int32_t* x, int32_t* y);
void CursorFollowMouse();
// A button press catches the pointer up with the mouse (unless it is frozen), so that
// the press acts where it was made, not where the last tick left the pointer; scroll
// keys do not move it here.
void CursorFollowPress();

void HideCursor();
void UnhideCursor();
void FreezeCursor(int32_t flag);
void TrailsOff();
void TrailsOn();
void RestartCursorAnimation();
void SetCursorAnimation(DataHandle script);

void ShowHeldImage(DataHandle film);
void RemoveHeldImage();
void ShowHeldObject();
// The image record of the first frame of the film's first reel; the reel's object
// description, its frame and the film when asked for (the reel only with the other two).
DataHandle GetPim(DataHandle film, DataHandle* reel = nullptr, DataHandle* frameList = nullptr,
                  DataHandle* filmRecord = nullptr);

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

// What the pointer is made of at the moment, for tests.
struct CursorView {
  DataHandle film;
  int32_t trailers;  // reels after the first
  DisplayObject* cursor;
  DisplayObject* heldImage;
  int liveTrailers;
  int hidden, hiddenForTag, frozen, trailsOff;
  int32_t speed;  // 16.16
  int restart;
  int32_t handshake;
  int32_t savedX, savedY;
  int keepPosition;
};
CursorView CursorState();
