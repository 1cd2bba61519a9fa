// Stand-ins for the graphics units not built yet, with the least bodies that let the
// display run: the Direct3D device layer (it answers "no Direct3D") and its textures.
// Each group goes when its unit lands.
#pragma once

#include <cstdint>

#include "host/ddraw.h"

class CDDSurface;
class CModComp;
struct CVector;
struct Material;
struct PolygonQueueEntry;
struct PolygonRecord;

// ---- Direct3D device layer
void D3DResetState();
void D3DRecordDisplayMode(IDirectDraw* ddraw);
void D3DEnumDisplayModes(IDirectDraw* ddraw);
void D3DCreateInterface(IDirectDraw* ddraw);
void D3DEnumDrivers();
// The index of the chosen mode in the display's mode list, or -1.
int D3DChooseDriverAndMode();
bool D3DCreateDevice(IDirectDrawSurface* backBuffer);
bool D3DCreateCameraViewport(int slot, CDDSurface* surface);
void D3DClearViewport();
void D3DBeginScene();
void D3DEndScene();
void D3DDrawPolygonList(CModComp* component, PolygonQueueEntry* const* queue, int n);
// One polygon, with the software polygon stage's arguments.
void D3DDrawPolygon(CModComp* components, uint8_t reversed, const PolygonRecord& polygon, const Material* material,
                    const Material* backMaterial, const uint32_t* cachedColour, const float* vertices,
                    const CVector* normal, uint8_t clipCode);
// Sends the polygons waiting for the device.
void D3DFlush();
void D3DReleaseAll();

// ---- Direct3D textures
void RestoreAllTextures();
