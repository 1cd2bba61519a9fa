/*
 * Answers the display's Direct3D calls as a machine without Direct3D would: the mode choice and
 * the creation calls report failure, and drawing, clearing and flushing do nothing, so a polygon
 * sent here is dropped.
 */
#include "graphics/GraphicsStandIn.h"

// ---- Direct3D device layer: no interface, no driver, no device.

void D3DResetState() {}
void D3DRecordDisplayMode(IDirectDraw*) {}
void D3DEnumDisplayModes(IDirectDraw*) {}
void D3DCreateInterface(IDirectDraw*) {}
void D3DEnumDrivers() {}
// 0 would be a valid index into the mode list.
int D3DChooseDriverAndMode() { return -1; }
bool D3DCreateDevice(IDirectDrawSurface*) { return false; }
bool D3DCreateCameraViewport(int, CDDSurface*) { return false; }
void D3DClearViewport() {}
void D3DBeginScene() {}
void D3DEndScene() {}
void D3DDrawPolygonList(CModComp*, PolygonQueueEntry* const*, int) {}
void D3DDrawPolygon(CModComp*, uint8_t, const PolygonRecord&, const Material*, const Material*, const uint32_t*,
                    const float*, const CVector*, uint8_t) {}
void D3DFlush() {}
void D3DReleaseAll() {}

// ---- Direct3D textures: none to restore.

void RestoreAllTextures() {}
