// Text and fonts: every text on screen is a chain of display objects, one per character
// image of a bitmap font in the game data. The scripts declare two fonts, the tag font
// and the talk font; strings are loaded into one shared buffer before display.
#pragma once

#include <cstdint>

#include "platform/DataHandles.h"
#include "runtime/DisplayObjects.h"

constexpr int kTextBufferSize = 512;
// Text modes: the given x is each line's left end, its centre, its right end.
constexpr int TEXT_LEFT = 0;
constexpr int TEXT_CENTRE = 1;
constexpr int TEXT_RIGHT = 2;
// The screen a text is kept inside.
constexpr int32_t kTextScreenWidth = 640;
constexpr int32_t kTextScreenHeight = 432;

char* GetTextBuffer();
DataHandle TagFont();
DataHandle TalkFont();
void SetTagFont(DataHandle font);
void SetTalkFont(DataHandle font);
// Both fonts' character template takes `palette` (the background's); with system
// variable 22 set, the tag colour goes into that palette entry.
void SetFontPalette(uint32_t palette);
// Width of the text up to its end or its first newline.
int32_t LineWidth(const char* text, DataHandle font);
int32_t LineStart(const char* text, int32_t x, DataHandle font, int mode);
// Lays the text out as character objects inserted in `list`; the first object, or none
// when no character had an image.
DisplayObject* ObjectTextOut(DisplayList* list, const char* text, uint32_t colour, int32_t x, int32_t y,
                             DataHandle font, int mode);
int CharacterHasImage(DataHandle font, int code);
// Ticks a text stays up: its length + 24, plus the text speed's share.
int32_t TextTime(const char* text);
// The text speed setting (0-100) TextTime reads.
void SetTextSpeed(int32_t speed);
int32_t TextSpeed();
// Moves the text object chain inside the 640 x 432 screen; each move is added to (x, y).
void KeepTextOnScreen(DisplayObject* text, int32_t* x, int32_t* y);
