// The layer through which the shell drives the display: start-up, the software
// renderer's buffers and the cameras bound to them, the frame's render and present,
// the game's cursor against the Windows one, the window style, activation, and the
// Direct3D or software path for each polygon.
#pragma once

#include <cstdint>

#include "host/windows.h"

class CDDSurface;
class CModComp;
struct CVector;
struct Material;
struct PolygonQueueEntry;
struct PolygonRecord;

extern HWND mainWindow;
extern HDC mainDC;
extern HPALETTE gamePaletteHandle;
extern LONG_PTR windowId;
extern bool surfacesCreated;
extern RECT ScreenRect;
extern bool gameOwnsScreen;  // the cursor is hidden and frames are presented

// 0 when the display came up, else 1.
int InitDisplay(HWND window, HDC dc, HPALETTE palette);
void ResizeRenderEngine(bool reallocate);
// Frees the span tables ResizeRenderEngine made.
void FreeSpanBuffers();
void InitCameraViews();
void RenderFrame();
// DDPresent's result while the game owns the screen, else 1.
int PresentFrame();
int ActivateDisplay(int event);
// Answers whether the cursor was shown before the call.
bool ShowSystemCursor(bool show);
void SetWindowMode(HWND window, bool windowed);
void SetScreenRect(int left, int top, int right, int bottom);
// A component's queued polygons, entries 1..n of the queue.
void DrawPolygonList(CModComp* component, PolygonQueueEntry* const* queue, int n);
void RenderPolygon(CModComp* components, uint8_t reversed, const PolygonRecord& polygon, const Material* material,
                   const Material* backMaterial, const uint32_t* cachedColour, const float* vertices,
                   const CVector* normal, uint8_t clipCode);
// Where an off-screen indicator could be drawn: nothing.
void DrawOffscreenStub(int octant);
