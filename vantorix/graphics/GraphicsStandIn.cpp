#include "graphics/GraphicsStandIn.h"

// ---- Direct3D device layer: no interface, no driver, no device.

void D3DResetState() {}
void D3DRecordDisplayMode(IDirectDraw*) {}
void D3DEnumDisplayModes(IDirectDraw*) {}
void D3DCreateInterface(IDirectDraw*) {}
void D3DEnumDrivers() {}
int D3DChooseDriverAndMode() { return -1; }
bool D3DCreateDevice(IDirectDrawSurface*) { return false; }
bool D3DCreateCameraViewport(int, CDDSurface*) { return false; }
void D3DClearViewport() {}
void D3DBeginScene() {}
void D3DEndScene() {}
void D3DDrawPolygonList(CModComp*, PolygonRecord*, int) {}
void D3DDrawPolygon(CModComp*, uint8_t, const PolygonRecord&, MaterialList*, const float*, uint8_t) {}
void D3DReleaseAll() {}

// ---- software renderer: the arena and the polygons draw nothing yet.

void DrawDrome() {}
void SoftDrawPolygonList(CModComp*, PolygonRecord*, int) {}
int renderedPolygons = 0;
void SoftDrawPolygon(CModComp*, uint8_t, const PolygonRecord&, MaterialList*, const float*, uint8_t) {
  ++renderedPolygons;
}
const CTransform& CurrentViewTransform() {
  static const CTransform view;
  return view;
}
uint8_t PolygonClipCodes(const PolygonRecord&, const float*) { return 0; }

RenderTarget MakeRenderTarget(uint8_t* pixels, int width, int height) {
  RenderTarget t;
  int w = (width + 3) & ~3;
  t.right = w;
  t.bottom = height;
  t.pixels = pixels;
  t.width = w;
  t.height = height;
  t.size = w * height;
  t.pitch = w;
  t.clipRight = static_cast<float>(w - 1);
  t.clipBottom = static_cast<float>(height - 1);
  return t;
}


// ---- Direct3D textures: none to restore.

void RestoreAllTextures() {}
