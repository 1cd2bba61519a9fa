// The program's entry and window, the start-up of the game library, the showing of
// each finished frame, the fade from the title into a new game, and the options menu
// (key bindings and control device) that F1 opens during play.
#pragma once

#include <cstdint>

#include "host/windows.h"

constexpr int kLightTableCount = 32;

extern HINSTANCE GameInstance;
extern bool AppActive;
extern uint32_t FrameTicks;     // 16 ms ticks between the last two shown frames
extern uint32_t LastShownTick;
extern const uint8_t* PointerImages;  // shape list 6 while the options menu holds it locked
extern uint8_t* RenderBuffer;        // 640 x 480, pitch 640
extern uint8_t* LightTables;         // kLightTableCount tables of 256 colours; 31 is full light
extern const char* const kControlDeviceNames[4];

void InitGameSystem();
LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void ShowFrame();
void TitleFadeOut();
void TitleFadeStep(int step);
void OpenOptions();
void OptionsMenu();
// Flags: bit 7 upper case; 1 centred, 2 right-aligned, else left. A colour set (a
// count byte and its triples) is applied to the font first; none keeps the colours.
void DrawBoxedText(int x, int y, int width, uint32_t flags, const uint8_t* colourSet, const char* text);
int ScreenshotKeyFilter(int key);
void BuildLightTables();

// The options menu's pieces.
const char* KeyName(uint32_t code, char buffer[8]);  // buffer holds the "0x.." names
int OptionsHit(int x, int y);                          // 0 none, 1-23
// Gives action row - 1 the key; an action of 0-16 that held it takes that row's old key.
void BindKeyToRow(int row, uint32_t key);
// Scans the key states for a newly pressed key the menu accepts; 0 when none.
uint32_t FindRebindKey();
