// Stand-ins for the graphics units not built yet, with the least bodies that let the
// display run: the Direct3D device layer (it answers "no Direct3D"), the software
// renderer's arena pass, polygon stage and render target.
// Each group goes when its unit lands.
#pragma once

#include <cstdint>

#include "graphics/RenderTargetStandIn.h"
#include "graphics/Transform.h"
#include "host/ddraw.h"

class CDDSurface;
class CModComp;
struct MaterialList;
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
void D3DDrawPolygonList(CModComp* component, PolygonRecord* polygons, int count);
// One polygon: the components, its reversed flag, its materials, its transformed
// (x, y, z, w) vertices and its clip code.
void D3DDrawPolygon(CModComp* components, uint8_t reversed, const PolygonRecord& polygon, MaterialList* materials,
                    const float* vertices, uint8_t clipCode);
void D3DReleaseAll();

// ---- software renderer
void DrawDrome();
void SoftDrawPolygonList(CModComp* component, PolygonRecord* polygons, int count);
// Counts the polygons it is given.
void SoftDrawPolygon(CModComp* components, uint8_t reversed, const PolygonRecord& polygon, MaterialList* materials,
                     const float* vertices, uint8_t clipCode);
extern int renderedPolygons;
// The view transform of the frame being drawn, and clip codes over transformed vertices.
const CTransform& CurrentViewTransform();
uint8_t PolygonClipCodes(const PolygonRecord& polygon, const float* vertices);
RenderTarget MakeRenderTarget(uint8_t* pixels, int width, int height);

// ---- Direct3D textures
void RestoreAllTextures();
