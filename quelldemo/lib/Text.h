// The 4-bit proportional fonts and the text state.
//
// Font resource: u16 glyph height, u16 glyph count n, u16 code of the first
// character, n bytes of glyph widths, then n + 1 u16 offsets counted from the start
// of that table: entry i locates glyph i, entry n the font's own colour set. A glyph
// has glyph-height rows of (width + 1) / 2 bytes, two pixels a byte, the left one in
// the high nibble. Colour set: a count byte (above 16 counts as 16), then count red,
// green, blue triples.
#pragma once

#include <cstdint>

constexpr uint32_t kKeepFontColours = 0x8000;
constexpr int32_t kKeepPen = 32767;  // a saved pen x that RestoreTextState leaves alone

struct TextState {
  int32_t penX = 0, penY = 0;
  uint32_t font = 0;            // resource id, 0 none
  uint8_t transparent[16] = {};  // non-zero: the pixel value is not drawn
  uint8_t colours[16] = {};      // palette index of each pixel value
};

extern TextState CurrentTextState;

void SelectFont(uint32_t id);  // id | kKeepFontColours keeps the current colours
void ReleaseFont();
void ResetFontColours();
void SetFontColours(const uint8_t* colourSet);
void SetFontColour(int i, uint8_t paletteIndex);
void SetPen(int32_t x, int32_t y);
void DrawChar(uint32_t code);
void DrawString(const char* text);
int32_t StringWidth(const char* text);
void SaveTextState(TextState* record);
void RestoreTextState(const TextState* record);
int FontHeight();  // 0 without a font
