// The play area's two playfields (0: the scene, which scrolls; 1: the interface over
// it), the scene's background, the per-tick frame redraw, and the colour-index settings
// other units read.
#pragma once

#include <cstdint>

#include "platform/ClipRects.h"
#include "platform/DataHandles.h"
#include "runtime/AnimScript.h"
#include "runtime/DisplayObjects.h"

constexpr int kNumPlayfields = 2;
// Identifier of the background's process (and of film reels).
constexpr int32_t PID_BACKGROUND = 0x80E0;

struct Playfield {
  DisplayList list;
  int32_t x;  // 16.16 scroll position
  int32_t y;
  ClipRect window;
  int32_t moved;
};

struct PlayfieldLayout {
  int32_t x, y;  // whole pixels
  ClipRect window;
};

struct DisplayLayout {
  uint32_t backgroundColour;
  PlayfieldLayout playfields[kNumPlayfields];
};

// Black behind both playfields, both at (0, 0) over the whole play area.
extern const DisplayLayout SceneDisplayLayout;

void InitPlayfields(const DisplayLayout& layout = SceneDisplayLayout);
DisplayList* PlayfieldList(int playfield);
void SetPlayfieldPosition(int playfield, int32_t x, int32_t y);
void GetPlayfieldPosition(int playfield, int32_t* x, int32_t* y);
int32_t PlayfieldCentreX(int playfield);

void RedrawFrame();
void ForceFullRedraw();

// The film's one reel becomes the scene's background, made and animated by process 0x80E0.
void StartBackground(DataHandle film);
// Body of the background's process: its parameters are the reel's object description
// and animation script handles.
void BackgroundProcess();
void SetBackgroundPalette(DataHandle palette);
void ChangeBackgroundPalette(DataHandle palette);
int32_t BackgroundPaletteHandle();
DataHandle BackgroundFilm();
// Inside a process only: they sleep until the background object exists.
int32_t BackgroundWidth();
int32_t BackgroundHeight();
void SetBackgroundFadeIn(int fadeIn);
void ForgetBackground();
// The background object, or none; for tests.
DisplayObject* BackgroundObject();

// Colour-index settings.
int32_t GetTranslucentIndex();
int32_t GetTranslucentTopIndex();
void SetTranslucentIndex(int32_t index);
int32_t GetTalkPaletteIndex();
void SetTalkPaletteIndex(int32_t index);
uint32_t GetTalkColour();
void SetTalkColour(uint32_t colour);
uint32_t GetTagColour();
void SetTagColour(uint32_t colour);
// The key colour the ghost mode sees through, and the first of the ghost table's shades.
void SetGhostColour(int32_t key, int32_t base);
int32_t GetGhostColour();
