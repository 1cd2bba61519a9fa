// The root of every front-end screen: a full-window background with its palette and up
// to 256 controls; it turns the window's mouse and key messages into control changes
// and OnControl calls, steps the controls every 50 ms and paints itself with GDI.
#pragma once

#include <cstdint>

#include "frontend/Controls.h"
#include "host/timeb.h"
#include "host/windows.h"

// OnControl's indexes that are not controls.
constexpr int kIndexMouse = 100;
constexpr int kIndexKeyboard = 101;
// OnControl's message for an animation that reached its end frame.
constexpr UINT kMessageAnimationEnd = 102;

class CScreen {
 public:
  static constexpr int kMaxControls = 256;
  static constexpr int kTickMs = 50;

  CScreen();
  virtual ~CScreen();
  CScreen(const CScreen&) = delete;
  CScreen& operator=(const CScreen&) = delete;

  virtual void OnControl(UINT message, int index) = 0;

  // Null (and the control freed) once the screen holds 256.
  CControl* AddControl(CControl* control);
  int OnMouse(UINT message, WPARAM wParam, LPARAM lParam);
  int OnKey(UINT message, WPARAM wParam, LPARAM lParam);
  int Tick();
  int PaintScreen();
  void EnableGroup(int kind, int value);
  void ResetButtons(int value);
  void ClearHighlights();
  void SetRepaintBackground(int flag) { repaintBackground = flag; }
  int GetRepaintBackground() const { return repaintBackground; }
  HPALETTE GetPalette() const { return palette; }
  HBITMAP GetBackground() const { return background; }
  void Invalidate();

  CControl* Control(int index) const { return index >= 0 && index < kMaxControls ? controls[index] : nullptr; }
  int GetLastControlIndex() const { return lastControlIndex; }
  int GetControlCount() const { return controlCount; }

 protected:
  // Replaces the background and palette (the previous ones are deleted).
  void SetBackground(HBITMAP bitmap, HPALETTE newPalette);
  // Measures a bitmap by name and releases it; 0 x 0 when it is missing.
  SIZE MeasureBitmap(const char* name);

  HBITMAP background;
  HPALETTE palette;
  CControl* controls[kMaxControls];
  int32_t lastControlIndex;
  int32_t repaintBackground;
  int32_t pointerOverControl;
  BITMAP bitmapInfo;
  HBITMAP scratchBitmap;
  int32_t controlCount;
  struct _timeb lastTick;
};

// The cursor state the last full paint saved, which a match start passes back.
extern int32_t savedCursorState;
// The DirectDraw palette of the last full paint (while a display exists and the game
// does not render through Direct3D): released when the next one is made.
struct IDirectDrawPalette;
extern IDirectDrawPalette* frontEndDDPalette;
