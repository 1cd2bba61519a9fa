// The Direct3D device layer: display modes and drivers, the device on the back
// buffer with its viewports, background material and render states, and the frame's
// polygons collected as transformed-and-lit vertices and triangle fans into one
// execute buffer. The geometry is the software renderer's: polygons arrive in clip
// space and are only projected, lit and packed here. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "host/d3d.h"

class CDDSurface;
class CModComp;
struct CVector;
struct Material;
struct PolygonQueueEntry;
struct PolygonRecord;

struct D3DDriverRecord {
  char name[30] = {};
  char description[128] = {};
  D3DDEVICEDESC desc{};  // the hardware description for a hardware driver, else the emulation one
  GUID guid{};
  bool hardware = false;
  bool perspectiveTextures = false;
  DWORD devCaps = 0;
  DWORD renderDepths = 0;
};

// One run of triangles that share a texture.
struct D3DTextureBatch {
  D3DTEXTUREHANDLE handle = 0;
  uint32_t triangles = 0;
};

constexpr int kD3DMaxDrivers = 5;
constexpr int kD3DVertexSlots = 1024;
constexpr int kD3DTriangleSlots = 800;
constexpr int kD3DBatchSlots = 800;
constexpr int kD3DFlushVertices = 1014;  // more than this many waiting: execute
constexpr DWORD kD3DExecuteBufferSize = 51984;

struct Direct3DStateRecord {
  IDirect3D* d3d = nullptr;
  D3DDriverRecord drivers[kD3DMaxDrivers];
  int driverCount = 0;
  int currentDriver = -1;
  int32_t desktopWidth = 0, desktopHeight = 0, desktopDepth = 0;
  IDirect3DDevice* device = nullptr;
  IDirect3DViewport* viewports[2] = {};
  RECT viewportRects[2] = {};
  int viewportCount = 0;
  IDirect3DMaterial* background = nullptr;
  D3DMATERIALHANDLE backgroundHandle = 0;
  std::vector<DDSURFACEDESC> textureFormats;
  int textureFormatIndex = -1;
  bool perspectiveTextures = false;
  DWORD zEnable = 0, perspective = 1, shadeMode = D3DSHADE_FLAT, filter = D3DFILTER_NEAREST,
        mapBlend = D3DTBLEND_MODULATE, fillMode = D3DFILL_SOLID, cullMode = D3DCULL_CCW, dither = 0, specular = 0,
        antialias = 0, fog = 0, fogColor = 0;
  // The work areas: empty until the device is made.
  std::vector<D3DTLVERTEX> vertices;
  std::vector<D3DTRIANGLE> triangles;
  std::vector<D3DTextureBatch> batches;
  int vertexCount = 0;
  int triangleCount = 0;
  int batchCount = 0;
  D3DTEXTUREHANDLE batchHandle = static_cast<D3DTEXTUREHANDLE>(-1);
  IDirect3DExecuteBuffer* executeBuffer = nullptr;
};
extern Direct3DStateRecord D3DState;

// The DirectDraw bit-depth flag of a depth; 0 for a depth that has none.
DWORD DepthFlag(int bitsPerPixel);

void D3DResetState();
void D3DRecordDisplayMode(IDirectDraw* ddraw);
void D3DEnumDisplayModes(IDirectDraw* ddraw);
void D3DCreateInterface(IDirectDraw* ddraw);
void D3DEnumDrivers();
// The index of the chosen mode in the display's mode list, or -1.
int D3DChooseDriverAndMode();
bool D3DCreateDevice(IDirectDrawSurface* backBuffer);
bool D3DCreateViewport(int slot, IDirect3DDevice* device, int width, int height, int x, int y);
bool D3DCreateCameraViewport(int slot, CDDSurface* surface);
bool D3DSetRenderStates(IDirect3DDevice* device, IDirect3DViewport* viewport, DWORD perspective);
// Option 1: perspective correction; option 2: bilinear filtering.
void D3DSetRenderOption(int option, int value);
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
