// Direct3D textures: a 24-bit power-of-two bitmap from the textures folder converted
// into the device's chosen texture format and loaded into a device texture whose
// handle the polygon batches use; the model library's texture list items that own
// them; and the View menu's Texture entries. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/DDSurface.h"
#include "host/d3d.h"
#include "host/windows.h"
#include "shell/RefString.h"

class CD3DTexture : public CDDSurface {
 public:
  CD3DTexture(IDirectDraw* ddraw, IDirectDrawSurface* front, IDirectDrawSurface* back);
  ~CD3DTexture() override;

  using CDDSurface::Create;
  bool Create(const char* file, bool transparent, bool systemMemory);
  bool Reload(const char* file);
  HRESULT Restore() override;
  int RestoreContents() override;
  IDirectDrawSurface* CreateSurface(int width, int height, bool transparent, bool systemMemory) override;

  // Loads and checks the bitmap; false (after its message) when it cannot serve. An
  // unreadable or badly sized file also ends the program.
  bool LoadTextureBitmap(const char* file);

  CRefString fileName;
  void* dib = nullptr;
  bool bottomUp = false;
  const uint8_t* bits = nullptr;
  int32_t rowBytes = 0;
  int32_t rowMask = 0;
  int32_t widthLog2 = 0;
  int32_t heightLog2 = 0;
  int32_t heightMask = 0;
  IDirect3DTexture* sourceTexture = nullptr;
  D3DTEXTUREHANDLE handle = 0;
  IDirect3DTexture* deviceTexture = nullptr;
  IDirectDrawSurface* deviceSurface = nullptr;
  std::vector<PALETTEENTRY> colours;  // the palettised formats' collected colours

 private:
  void FreeDib();
  void ReleaseSource();
  bool ConvertPixels(const DDSURFACEDESC& locked);
};

class TextureItem {
 public:
  explicit TextureItem(const char* name);
  ~TextureItem();
  TextureItem(const TextureItem&) = delete;
  TextureItem& operator=(const TextureItem&) = delete;

  void ReleaseTexture();

  TextureItem* next = nullptr;
  CD3DTexture* texture = nullptr;
  std::string name;
  bool hardware = false;
  int16_t refCount = 0;
};

struct TextureSettings {
  int32_t mappingAvailable = 0;
  int32_t perspectiveAvailable = 0;
  int32_t bilinearAvailable = 0;
};
extern TextureSettings textureSettings;
// The menu state; texture mapping itself is the start-up global `textureMapping`.
extern bool bilinear;
extern bool perspectiveCorrect;

int RestoreAllTextures();
void TextureMenuSetup(HMENU menu, bool mappingAvailable, bool bilinearAvailable);
// The command's new state; 0 when texture mapping is unavailable.
int OnTextureMenu(HMENU menu, int command);
