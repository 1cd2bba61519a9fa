// The drawing target every primitive writes, the pixel blits and the shape image
// formats. The display itself (DirectDraw, full screen or windowed) is opened here
// too; the palette is in lib/Palette.h and the fonts in lib/Text.h.
//
// Image formats, little-endian inside type-1 resources:
//   Shape:       u16 width, u16 height, width x height bytes, rows top first.
//   PlacedShape: i16 x offset, i16 y offset, then a Shape.
//   ShapeList:   u32 offsets from the start of the list; entry n at start + offset n.
#pragma once

#include <cstdint>

#include "host/ddraw.h"
#include "host/windows.h"

constexpr int kRowTableSize = 480;
constexpr uint32_t kTypeGraphics = 1;

extern int ScreenWidth, ScreenHeight;  // 640 and 480 after start-up
extern bool FullScreen;

// Where the primitives draw: the render buffer, or the back buffer while locked.
extern uint8_t* DrawingTarget;
extern int32_t DrawingPitch;
extern uint32_t RowTable[kRowTableSize];  // row r at r x pitch
extern bool BackBufferLocked;

// The display: the game's window (the shell creates it), and the DirectDraw objects
// OpenDisplay makes; the clipper exists in a window only.
extern HWND DisplayWindow;
extern LPDIRECTDRAW DirectDrawObject;
extern LPDIRECTDRAWSURFACE FrontSurface;
extern LPDIRECTDRAWSURFACE BackSurface;
extern LPDIRECTDRAWPALETTE DisplayPalette;
extern LPDIRECTDRAWCLIPPER DisplayClipper;

// Full screen with a flipping chain, or in a window through an off-screen back buffer
// and a clipper. Every failure ends the program (code 55, the message in the log).
void OpenDisplay(int width, int height, int bits, bool fullScreen);
void ReleaseDisplay();
// Makes the back buffer the drawing target until UnlockBackBuffer.
void LockBackBuffer();
void UnlockBackBuffer();
// Sends entries of CurrentPalette to the display's palette, when there is one.
void SendPaletteToDisplay(int first, int count);

void BuildRowTable();
void SetDrawingTarget(uint8_t* pixels, int32_t pitch);  // and rebuilds the row table

void CopyRectOpaque(int x, int y, int width, int height, const uint8_t* source);
void FillScreenRect(int x, int y, int width, int height, uint8_t colour);
void ClearScreenTo(uint8_t colour);
void PlotPixel(int x, int y, uint8_t colour);
// Unclipped: the rectangle is the caller's to keep on the screen; one that is not
// is clipped rather than written past the target.
void BlitTransparent(int x, int y, int width, int height, int sourceSkip, const uint8_t* source);
void BlitOpaque(int x, int y, int width, int height, int sourceSkip, const uint8_t* source);
void BlitTransparentClipped(int x, int y, int width, int height, const uint8_t* source);

uint32_t ShapeWidth(const uint8_t* shape);
uint32_t ShapeHeight(const uint8_t* shape);
void DrawShape(int x, int y, const uint8_t* shape);             // clipped, transparent
void DrawShapeOpaque(int x, int y, const uint8_t* shape);        // unclipped
void DrawShapeTransparent(int x, int y, const uint8_t* shape);   // unclipped
void DrawPlacedShape(int x, int y, const uint8_t* placed);       // at x + x offset, y + y offset
void DrawPlacedShapeOpaque(int x, int y, const uint8_t* placed);
const uint8_t* ShapeListEntry(const uint8_t* list, uint32_t n);
// The entry when its offset lies in the list's size bytes and a Shape shapeAt bytes
// into it fits there too; else none.
const uint8_t* ShapeListEntryChecked(const uint8_t* list, uint32_t size, uint32_t n, uint32_t shapeAt);
// Whether a Shape starting at offset at of a size-byte block fits inside it.
bool ShapeFits(const uint8_t* block, uint32_t size, uint32_t at);
void DrawShapeResource(int x, int y, uint32_t id);

// Loads and locks a type-1 resource, giving its size; release with ReleaseResource.
const uint8_t* LockShapeResource(uint32_t id, uint32_t* size);
