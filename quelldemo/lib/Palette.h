// The screen palette: the copy in CurrentPalette, the entries the system keeps for
// itself, fades and colour matching.
#pragma once

#include <cstdint>

extern uint8_t CurrentPalette[768];  // red, green, blue per entry, 0-255 each
// The entries the program may change: full screen 1-254, in a window 10-244.
extern int PaletteFirstFree, PaletteEndFree;  // first, and one past the last
extern void (*FadeCallback)(int step);         // step 1-16; removed after each fade
extern uint32_t FadeStepTicks;                 // ticks waited per fade step

void SetProtectedPaletteRange(bool fullScreen);

void SetPaletteEntries(int first, int count, const uint8_t* rgb);
void SetScreenPalette(const uint8_t* rgb);  // all 256 entries
void FadeToPalette(const uint8_t* rgb);
void FadeToBlack();
void ShowPaletteResource(uint32_t id);
void FadeToPaletteResource(uint32_t id);

int NearestColour(const uint8_t* palette, int r, int g, int b);
void BuildRemapTable(uint8_t* out, const uint8_t* palette, const uint8_t* colours);
void BuildBrightnessTable(uint8_t* out, const uint8_t* palette, int redPercent, int greenPercent, int bluePercent);
