// Palette slots: the runs of the 256-entry display palette that game palettes hold.
// Changes are queued during a tick and sent once, when the frame is redrawn; fades run
// as processes, one per slot, a step a tick.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"

constexpr int kPaletteSlots = 3;
constexpr int kMaxPaletteColours = 255;
// Set in a slot's start while the slot was moved during the current tick.
constexpr uint32_t PALETTE_MOVED = 0x8000;
// Identifier of the fader processes.
constexpr int32_t PID_FADER = 32788;

struct PaletteSlot {
  DataHandle handle;  // 0: free
  int32_t useCount;
  uint32_t start;  // first display-palette entry of the run, with PALETTE_MOVED
  int32_t count;
  int32_t fading;
  uint32_t colours[256];
};

extern PaletteSlot PaletteSlots[kPaletteSlots];

// Palette data: the colour count, then each colour as red | green << 8 | blue << 16.
// Reads it into `colours`; false (after fatal 5 naming the file) when the count is above
// 255 or below 0, or the data holds fewer colours than its count.
bool ReadPaletteData(DataHandle palette, int32_t& count, uint32_t* colours);

void ResetPalettes();
// Each record keeps its own copy of the colours, so they may go before the flush; all of
// a tick's records are sent in order.
void QueuePaletteUpdate(uint32_t start, int count, const uint32_t* colours);
void FlushPaletteQueue();
int QueuedPaletteUpdates();

PaletteSlot* AllocPalette(DataHandle palette);
void FreePalette(PaletteSlot* slot);
PaletteSlot* FindPalette(DataHandle palette);
PaletteSlot* NextPalette(PaletteSlot* slot);
void SwapPalette(PaletteSlot* slot, DataHandle palette);
void SetBackgroundColour(uint32_t colour);
uint32_t BackgroundColour();
void SetPaletteFading(PaletteSlot* slot, int fading);
void ClearPaletteFading();

// tenths: 10 the colour itself, 0 black, else each component x tenths / 10.
uint32_t ScaleColour(uint32_t colour, int tenths);
// Colours first .. first + count - 1 (from 1) of a palette in a slot, from the palette
// data scaled by tenths.
void SetPaletteBrightness(DataHandle palette, int first, int count, int tenths);

// Fades of every slot but those whose palettes are in `exceptions` (none, or a list
// ended by 0).
void FadeOutMedium(const DataHandle* exceptions);
void FadeOutFast(const DataHandle* exceptions);
void FadeInMedium(const DataHandle* exceptions);
void FadeInFast(const DataHandle* exceptions);
// Body of the fader processes.
void FaderProcess();
